// The services the sound system runs on in a test: the root heap and the timer pool, empty game and sound
// wheels, and the sound system's control state as at a fresh start.
#pragma once

#include <string>

#include "base/tick_services.h"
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

// The same for a match's sound: the rink music and the announcer's files from the same tree too.
inline void StartInstalledMatchSound(const std::string& install) {
    StartInstalledSoundServices(install);
    SetRinkMusicDir((install + "sound/music/rink/").c_str());
    SetGeneralAnnouncerDir((install + "sound/announce/general/").c_str());
    SetPlayerAnnouncerDir((install + "sound/announce/players/").c_str());
}

// One frame of a match's sound, a game tick long: the 16 ms tick services the voices and the announcer, the
// game wheel moves with the match and the clock with the frame, and the device mixes (with the effects silent
// nothing else would call it).
inline void AdvanceSoundFrame(int& frame) {
    RunTickServices();
    const DWORD was = static_cast<DWORD>(frame * 1000 / 60);
    ++frame;
    ++GameTickCount;
    GameWheel.AdvanceTo(GameTickCount.load());
    shim::clock::advance(static_cast<DWORD>(frame * 1000 / 60) - was);
    shim::dsound::catch_up();
}
