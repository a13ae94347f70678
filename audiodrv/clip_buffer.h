// The part of loading an announcer clip that both audio-driver libraries share: the clip's RIFF WAVE is read
// whole into a DirectSound buffer of its own, which stays locked for the clip's life.
#pragma once

#include "audiodrv/audio_driver.h"

// The clip with its buffer made (volume control, mixed in software), locked and filled, its file closed, its
// byte rate kept and its format in *format. Null, with nothing left to free, when the file cannot be read as
// the request says, or the buffer cannot be made, locked or filled.
ClipHandle* LoadClipBuffer(IDirectSound* directSound, const char* fileName, ClipRequest* request,
                           WAVEFORMATEX* format);

// Frees the handle alone (when there is one) and stores null; its buffer and voice are the caller's.
void DeleteClipHandleOnly(ClipHandle** clip);
