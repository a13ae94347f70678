// What the platform layer calls in the sound system: the servicing routines that the 16 ms tick and long
// file reads run, each behind the sound system's own ready flag. The sound system installs its table at
// start-up; until then (and in programs and tests without sound) nothing is called.
#pragma once

struct SoundHooks {
    // The servicing routines, in the order the 16 ms tick runs them.
    void (*UpdateSound)() = nullptr;
    void (*MusicService)() = nullptr;
    void (*AnnouncerTick)() = nullptr;
    void (*CrowdTick)() = nullptr; // the crowd ambience's tick

    // The ready flags guarding each routine. Read from the timer thread as well as the main thread.
    bool (*VoicesReady)() = nullptr;
    bool (*MusicActive)() = nullptr;
    bool (*AnnouncerReady)() = nullptr;
    bool (*CrowdActive)() = nullptr;
};

// Installs the table (null removes it). The table is read from the timer thread without a lock, so it must
// stay valid, unchanged, for the rest of the process: a static table.
void SetSoundHooks(const SoundHooks* hooks);

// The installed table, or null.
const SoundHooks* GetSoundHooks();

// UpdateSound when the voices are ready; what long loads call between their steps.
void UpdateSoundIfReady();

// The sound system's servicing on the 16 ms tick: the voices, the music stream, the announcer and the crowd
// fades, each behind its own ready flag.
void ServiceSoundTick();
