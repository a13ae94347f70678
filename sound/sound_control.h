// The sound system's control state: channel volumes and their enables, the sound phase, the music state, the
// timers the dispatcher starts on the game wheel, the organ tune sets and the commentary request ring.
// One instance for the whole run, on the main thread; the flags the 16 ms tick reads are atomics beside it.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/timer_wheel.h"

// The kinds of commentary call. The penalty shot and kind 8 are posted but have nothing to say.
enum CallKind : int32_t {
    kCallGoal = 0,
    kCallPenalty = 1,
    kCallPenaltyShot = 2,
    kCallLastMinute = 3,
    kCallGoalTime = 4,
    kCallPenaltyTime = 5,
    kCallHomeCheer = 6,
    kCallPlayer = 7,
    kCallKind8 = 8,
    kCallName = 9,
};

// One commentary call waiting to be composed: its record, kind, the game tick it was posted at and the
// ticks after that before it is due.
struct CommentaryRequest {
    int32_t data[10];
    int32_t kind;
    uint32_t posted;
    int32_t delay;
};
constexpr int kCommentaryRing = 10;

// The announcer's cache of a match's phrases: each build writes the name the last one did not, and the
// shutdown deletes both.
inline constexpr const char* kAnnouncerCacheFiles[] = {".\\soundtmp\\ancache0.anc",
                                                       ".\\soundtmp\\ancache1.anc"};

struct TuneSet {
    const char* const* names; // file names in the rink music directory
    uint8_t count;
};

// Sound phases: what the game is doing, as the scheduler and the organ see it.
enum SoundPhase : int32_t {
    kPhaseFrontEnd = 0,
    kPhaseFrontEndFading = 1,
    kPhaseInPlay = 2,
    kPhasePeriodBreak = 3,
    kPhaseMatchOver = 5,
    kPhaseMatchEnding = 6,
    kPhaseFinalHorn = 9,
    kPhaseSilent = 10,
};

// Music states.
enum MusicState : int32_t { kMusicNone = 0, kMusicPlaying = 1, kMusicFading = -1 };

struct SoundControl {
    int32_t matchSoundOn = 1;
    int32_t musicOn = 1, announcerOn = 1, organOn = 1, crowdOn = 1, effectsOn = 1;
    uint16_t musicVolume = 65535, announcerVolume = 65535, effectsVolume = 65535, crowdVolume = 65535;
    uint16_t organVolume = 22768;
    uint16_t homeCallLoudness = 65000; // x/65536 on the announcer volume for the home side's calls
    uint16_t callLoudness = 55000;     // for every other call
    int32_t musicState = kMusicNone;
    int32_t commentaryRunning = 0;
    int32_t soundPhase = kPhaseSilent;
    int32_t sidePair[2] = {0, 0};
    int32_t builtPair[2] = {-1, -1};
    int32_t frontEndSetLoaded = 0, matchSetLoaded = 0;
    int32_t cacheBuilt = 0, cacheIndex = 0;
    TimerNode* musicFadeTimer = nullptr;
    TimerNode* frontEndMusicTimer = nullptr;
    TimerNode* organStartTimer = nullptr;
    TimerNode* schedulerTimer = nullptr;
    TimerNode* queueTimer = nullptr;
    TimerNode* waitTimer = nullptr;
    int32_t frontEndMusicCategory = 0, frontEndTuneIndex = 0;
    TuneSet tuneSets[4] = {};
    int32_t currentTuneSet = 0;
    CommentaryRequest requests[kCommentaryRing] = {};
    int32_t writeIndex = 0, readIndex = 0;
};

extern SoundControl g_SoundControl;

// What the 16 ms tick and the timer-thread callbacks read.
extern std::atomic<uint8_t> g_SoundReady;           // the audio driver started: events are accepted
extern std::atomic<uint8_t> g_VoicesTick;           // the tick runs UpdateSound
extern std::atomic<int32_t> g_SoundEventInProgress; // the sequence work of the sound tick waits while set
extern std::atomic<uint8_t> g_BankLoaded;
extern std::atomic<uint8_t> g_MusicDriverAlive;
extern std::atomic<uint8_t> g_AnnouncerAlive;
extern std::atomic<uint8_t> g_CrowdAlive;

// Back to the state of a fresh start (tests).
void ResetSoundControl();
