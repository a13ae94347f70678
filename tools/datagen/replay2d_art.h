// game2d's sprite-replay control panel and its seven buttons, painted for the overlay art.
#pragma once

#include "paint.h"

namespace datagen {

// The panel behind the buttons: its title, the progress track on rows 16-18 (columns 5-107), and in row 16
// the three colours the viewer reads: pixel 5 the track, 6 the progress marker, 7 the selection frame.
Image ReplayPanel2d(FtFace& face, const char* title);
// The seven buttons side by side (widths 16, 12, 12, 12, 12, 16, 13), rows 0-8 raised and 9-17 pressed:
// to the first frame, one back, play back, play, one on, to the last frame, follow the play.
Image ReplayButtons2d();

} // namespace datagen
