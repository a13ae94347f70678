// The game's layer over the audio driver's one music stream: front-end and rink organ tunes, the 16 ms
// service, fades and the timers on the game wheel that start, restart and fade the music.
#pragma once

#include <cstdint>

#include "audiodrv/audio_driver.h"
#include "base/timer_wheel.h"
#include "sound/music_guards.h"

// 0 when the stream object was made and opened; anything else leaves no stream.
int32_t MusicDriverCreate();
void MusicDriverDestroy();
void MusicService();
// 0 started, 1 not (refill held or the file missing).
int32_t MusicPlay(const char* fileName, StreamCallback callback, int32_t flags, int32_t loop);
void MusicStop();
void MusicSetVolume(uint16_t volume);
int32_t MusicStatus();
void MusicSuspendRefill(int32_t milliseconds);
void MusicCatchUp();
void MusicEnableRefill();

// Starts a fade on the game wheel: every 10 ticks the volume goes down by `step` from `from`; then the music
// stops and the music state is 0.
void StartMusicFade(uint16_t step, uint16_t from);

// Plays the front-end tune from the front-end music directory at the music volume: of the five front-end
// tunes, the game plays only this one.
void PlayFrontEndTune();
constexpr int32_t kFrontEndTuneIndex = 4;
// Ticks between the front-end tune's checks that it still plays.
constexpr int32_t kFrontEndMusicPeriod = 60;

// Wheel callbacks: the front-end tune's restart every kFrontEndMusicPeriod ticks, the organ's start, the
// fade.
int FrontEndMusicTick(TimerNode* timer);
int StartRinkMusic(TimerNode* timer);
int MusicFadeTick(TimerNode* timer);
