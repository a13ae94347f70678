// The services the sound system runs on in a test: the root heap and the timer pool, empty game and sound
// wheels, and the sound system's control state as at a fresh start.
#pragma once

#include <string>

#include "base/timer_wheel.h"
#include "shim/machine/clock.h"
#include "shim/machine/dsound.h"
#include "sound/sound_control.h"
#include "sound/sound_system.h"

inline void StartSoundTestServices() {
    InitSystemServices(31, "");
    if (!g_TimerPool)
        CreateTimerPool(40);
    GameWheel.Init();
    SoundWheel.Init();
    ResetSoundControl();
}

// The same on the manual clock and a fresh stand-in DirectSound, with the voices serviced at once and the
// audio driver and sound banks taken from an install tree ("dir/").
inline void StartInstalledSoundServices(const std::string& install) {
    shim::clock::use_manual(0);
    shim::dsound::reset_machine();
    StartSoundTestServices();
    g_SoundVoiceUpdate = 1;
    SetAudioDriverDir(install.c_str());
    SetSoundEffectsDir((install + "sound/data/").c_str());
}
