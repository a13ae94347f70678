// The pictures of the front end's screens, painted for the stand-in data: shared pieces (the ice, the rink's
// lines, the game's logo) and each screen's archives (menu_art.cpp), the team emblems and controller
// pictures (menu_icons.cpp).
#pragma once

#include <string>

#include "frontend_data.h"
#include "ft_text.h"
#include "paint.h"

namespace datagen {

// The faces the art writes with.
struct ArtFaces {
    FtFace bold{"DejaVuSans-Bold.ttf"};
    FtFace plain{"DejaVuSans.ttf"};
};

// Ice: a cold white with grain and skate scratches, from a fixed seed.
void paint_ice(Image& image, float x0, float y0, float x1, float y1, uint32_t seed);
// The chrome of the game's headings between two rows.
Paint chrome(float top, float bottom);
// "FROSTLINE" with "98", its left end of the baseline at (x, y), in a size; the logo's width.
int paint_logo(Image& image, ArtFaces& faces, float x, float y, int size);
// A text centred on x.
void centred_text(Image& image, ArtFaces& faces, float x, float y, int size, double slant,
                  const std::string& cp1252, const Paint& fill, float outline, float shadow = 0);

// The controller configuration's background: the panels of the button column and the actions, and the signs
// under the three tabs.
Image controller_config_picture();

// A team's emblem (96 x 80, transparent around the shield); without a team, the league's.
Image team_emblem(ArtFaces& faces, const TeamInfo* team);
// Frame f (0-5) of the turning picture of controller slot s (0-7: six joysticks, then two keyboards).
Image controller_picture(int slot, int frame);
// The label plate of slot s.
Image slot_label(ArtFaces& faces, int slot);

} // namespace datagen
