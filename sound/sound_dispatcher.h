// The sound event dispatcher's place in the sound system: installed as the handler of SoundEvent at start-up.
#pragma once

#include <cstdint>

#include "match/sound_events.h"

void InstallSoundDispatcher();

// The codes' work, with the sound-ready test and the in-progress mark around it.
int DispatchSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c);
