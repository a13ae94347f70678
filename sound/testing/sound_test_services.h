// The services the sound system runs on in a test: the root heap and the timer pool, empty game and sound
// wheels, and the sound system's control state as at a fresh start.
#pragma once

#include "base/timer_wheel.h"
#include "sound/sound_control.h"

inline void StartSoundTestServices() {
    InitSystemServices(31, "");
    if (!TimerPool)
        CreateTimerPool(40);
    GameWheel.Init();
    SoundWheel.Init();
    ResetSoundControl();
}
