// The sound system's start-up, shutdown, busy test and the servicing routines the 16 ms tick runs.
//
// This one reports no sound: the sound system proper (DirectSound, the audio-driver library, banks,
// announcer, music and crowd) replaces it behind the same calls. It keeps the directories it is given,
// answers every call and never marks anything ready, so the 16 ms tick calls nothing and every sound event
// answers -1.
#pragma once

#include <atomic>
#include <cstdint>

#include "shim/types.h"

// The directories of the audio-driver libraries, the effect banks, the front-end music, the rink organ music,
// the general announcer files and the player and team announcer files: each a full path ending in a
// backslash. A path that does not fit the 256-byte buffer leaves the directory empty.
void SetAudioDriverDir(const char* dir);
void SetSoundEffectsDir(const char* dir);
void SetFrontEndMusicDir(const char* dir);
void SetRinkMusicDir(const char* dir);
void SetGeneralAnnouncerDir(const char* dir);
void SetPlayerAnnouncerDir(const char* dir);

enum SoundDir {
    kAudioDriverDir,
    kSoundEffectsDir,
    kFrontEndMusicDir,
    kRinkMusicDir,
    kGeneralAnnouncerDir,
    kPlayerAnnouncerDir,
    kSoundDirs
};
const char* SoundDirectory(SoundDir which);

// Written by the game before SoundInit: its window (the cooperative window) and the voice-update switch
// (UpdateSound does nothing while it is 0).
extern HWND SoundWindow;
extern std::atomic<uint8_t> SoundVoiceUpdate;

// The ready flags the 16 ms tick tests, in its order: voices, music, announcer, crowd.
extern std::atomic<uint8_t> SoundVoicesReady;
extern std::atomic<uint8_t> SoundMusicActive;
extern std::atomic<uint8_t> SoundAnnouncerReady;
extern std::atomic<uint8_t> SoundCrowdActive;

// 0 when the audio driver started, 1 when there is no DirectSound (this one's answer), other values for
// other failures.
constexpr int kSoundNoDirectSound = 1;
int SoundInit();

// Stops music, announcer and crowd, the audio driver, and clears the ready flags.
void SoundShutdown();

// 1 while music plays, commentary runs, the crowd is busy or a phrase is pending.
int SoundIsBusy();

void UpdateSound();
void MusicService();
void AnnouncerTick();

class CrowdAmbience {
public:
    static void Tick();
};
