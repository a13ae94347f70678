// The sound system's start-up, shutdown and busy tests, as the program shell, the match loop and the front
// end call them. Everything here runs on the main thread; the 16 ms tick services the sound system through
// the platform's sound hooks, which SoundInit installs.
#pragma once

#include <atomic>
#include <cstdint>

#include "shim/types.h"

// The directories of the audio-driver libraries, the effect banks, the front-end music, the rink organ music,
// the general announcer files and the player and team announcer files: each a full path ending in a
// backslash. A path that does not fit the 256-byte buffer leaves the directory empty, and the files are then
// looked for by bare name.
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
extern HWND g_SoundWindow;
extern std::atomic<uint8_t> g_SoundVoiceUpdate;

// 0 when the audio driver started (every sound event is accepted from then on); 1 when no DirectSound object
// could be created; -1 when the cooperative level or a voice driver's start was refused; -2 when the
// audio-driver library could not be loaded. The game runs silent on any failure.
constexpr int kSoundNoDirectSound = 1;
int SoundInit();

// Stops music, announcer and crowd, deletes the announcer cache file and stops the audio driver.
void SoundShutdown();

// 1 while a music stream plays, commentary runs or waits to be composed, or the crowd has a sound going.
int SoundIsBusy();
// Advances the game wheel to the game tick first, so that waiting on it lets the sound timers run.
int SoundPumpIsBusy();
// 1 while commentary runs or waits to be composed (after advancing the game wheel).
int CommentaryPumpIsBusy();

// Services the voice drivers: the 16 ms tick, and long file reads on the main thread.
void UpdateSound();
