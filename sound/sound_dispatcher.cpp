// The sound event dispatcher: turns each event code into bank samples, crowd steering, music, commentary
// requests and announcer set-up. All calls come from the main thread.
#include "sound/sound_dispatcher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audiodrv/sound_file.h"
#include "match/game_data.h"
#include "match/lineup.h"
#include "sound/announcer.h"
#include "sound/commentary.h"
#include "sound/crowd.h"
#include "sound/music.h"
#include "sound/sound_bank.h"
#include "sound/sound_control.h"
#include "sound/sound_posters.h"
#include "sound/sound_system.h"

SoundControl Sound;
std::atomic<uint8_t> SoundReady{0};
std::atomic<uint8_t> VoicesTick{0};
std::atomic<int32_t> SoundEventInProgress{0};
std::atomic<uint8_t> BankLoaded{0};
std::atomic<uint8_t> MusicDriverAlive{0};
std::atomic<uint8_t> AnnouncerAlive{0};
std::atomic<uint8_t> CrowdAlive{0};

namespace {

// The event codes.
enum : int {
    kStartUp = 51,
    kMatchSoundOn = 52,
    kMatchSoundOff = 53,
    kCrowdVolume = 55,
    kAnnouncerVolume = 56,
    kEffectsVolume = 57,
    kMusicVolume = 58,
    kScreenMusic = 61,
    kTeams = 62,
    kShutdown = 64,
    kAnnouncerCache = 65,
    kMatchEnd = 66,
    kMatchResume = 67,
    kSoundSet = 68,
    kOrganVolume = 69,
    kFrontEndMusic = 70,
    kFrontEndMusicStop = 71,
    kMatchStart = 72,
    kPeriodEnd = 73,
    kGoal = 100,
    kPenalty = 101,
    kShotWide = 102,
    kWhistle = 104,
    kFaceoffSet = 105,
    kCheck = 107,
    kStickHit = 108,
    kStickHitAlt = 109,
    kBoards = 110,
    kBigHit = 111,
    kPuckOffGlass = 112,
    kPlayerLands = 113,
    kPass = 114,
    kShot = 115,
    kPost = 116,
    kPuckLands = 117,
    kBaseCrowd = 118,
    kCrowdReaction = 119,
    kPunch = 120,
    kPokeCheck = 123,
    kSkate = 124,
    kBump = 125,
    kStoppage = 126,
    kFaceoffWon = 127,
    kFightStart = 144,
    kPunchBlocked = 145,
    kPunchLanded = 146,
    kPlayerDown = 147,
    kSave = 153,
    kFightOver = 154,
    kMenu = 155,
    kStickOnPuck = 158,
    kStickValue = 159,
    kLastMinute = 160,
    kGoalTime = 161,
    kPenaltyTime = 162,
    kCallKind6 = 163,
    kPlayerCall = 164,
    kCallKind8 = 165,
    kNameCall = 166,
    kFinalHorn = 167,
    kCommentaryStop = 169,
};

// Samples of the banks.
constexpr int32_t kWhistleSample = 0;
constexpr int32_t kHornSample = 36;
constexpr int32_t kPausedMenuSamples[] = {37, 38, 39}; // kind 0, kind 2, any other kind
// The front end's menu sounds by kind; -1 plays nothing.
constexpr int32_t kFrontEndMenuSamples[] = {0, 1, 2, 3, -1, -1, 5, 6, 7, 8, 7, 10, 11, 12, 13, 14, 16, 17, 15};

constexpr int32_t kHomeTeamOfPairZero = 8; // the home team whose phrases come first
constexpr int kPreloadNodes = 100;
constexpr int kTeamSheet = 33;
constexpr int32_t kFixedPhrases[] = {3500, 3501, 4500, 4501, 4502, 4503, 3502, 3503, 3504, 3505, 4504,
                                     4505, 3118, 3120, 3122, 3124, 3127, 3119, 3121, 3123, 3125};
constexpr int32_t kHomeNameOffset = 5000;
const char* const kPlayerFiles[] = {"ktxbstn.anc", "ktxbstx.anc", "teamsx.anc", "teamsn.anc"};
const char* const kCacheFiles[] = {".\\soundtmp\\ancache0.anc", ".\\soundtmp\\ancache1.anc"};

const char* const kTunesA[] = {"rock05.wav"};
const char* const kTunesB[] = {"organ01.wav", "organ02.wav", "organ03.wav"};
const char* const kTunesC[] = {"organ17.wav", "organ20.wav", "organ21.wav"};
const char* const kTunesD[] = {"organ18.wav", "organ19.wav"};
constexpr int32_t kTuneSetA = 0;
constexpr int32_t kTuneSetB = 1;
const char* const kFrontEndTunes[] = {"aim.wav", "puck.wav", "icecow.wav", "kovrin.wav", "hell.wav"};
constexpr int32_t kFrontEndTune = 4; // the only one played

constexpr int32_t kCommentaryDelay = 30;
constexpr int32_t kFrontEndMusicPeriod = 60;

CrowdGroup g_crowdGroups[kCrowdGroups];
PhraseNode g_preload[kPreloadNodes];
std::string g_announcerPaths[6];
int32_t g_categoryToggle = 0;

// ---------------------------------------------------------------------------------------------------------
// Helpers

bool EffectsOn() {
    return Sound.matchSoundOn && Sound.effectsOn;
}
bool CrowdOn() {
    return Sound.matchSoundOn && Sound.crowdOn;
}
bool AnnouncerOn() {
    return Sound.matchSoundOn && Sound.announcerOn;
}

uint16_t Loudness(SoundArg a) {
    return static_cast<uint16_t>(a & 0xFFFF);
}

// A crowd level 0..127 from a loudness shifted down.
uint8_t CrowdLevel(SoundArg a, int shift) {
    return static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(a) >> shift, 0, 127));
}

// Plays a sample at effects volume x fraction / 65536, without the enable tests.
void PlayEffect(int32_t sample, uint32_t fraction) {
    PlaySample(sample, static_cast<uint16_t>(static_cast<uint64_t>(Sound.effectsVolume) * fraction / 65536), 0);
}

// The same, when match sound and effects are on.
void Effect(int32_t sample, uint32_t fraction) {
    if (EffectsOn())
        PlayEffect(sample, fraction);
}

// The first of two samples on an odd sound tick, the second on an even one.
int32_t ByParity(int32_t odd, int32_t even) {
    return (SoundTickCount.load() & 1) ? odd : even;
}

void CancelTimer(TimerNode*& timer) {
    if (timer) {
        GameWheel.Cancel(timer);
        timer = nullptr;
    }
}

void StartOrgan(int32_t tuneSet, int32_t delay) {
    Sound.currentTuneSet = tuneSet;
    CancelTimer(Sound.organStartTimer);
    Sound.organStartTimer = GameWheel.Add(StartRinkMusic, delay);
}

void StopCommentary() {
    if (AnnouncerIsActive())
        AnnouncerStop();
    CancelTimer(Sound.waitTimer);
    CancelTimer(Sound.queueTimer);
}

// Queues a commentary call. A full ring drops its oldest call, so it never reads as empty while it holds
// calls.
void PostCommentary(int32_t kind, const int32_t* data, int words, int32_t delay) {
    CommentaryRequest& r = Sound.requests[Sound.writeIndex];
    std::memset(r.data, 0, sizeof r.data);
    if (data)
        std::memcpy(r.data, data, sizeof(int32_t) * static_cast<size_t>(words));
    r.kind = kind;
    r.posted = GameTickCount.load();
    r.delay = delay;
    Sound.writeIndex = (Sound.writeIndex + 1) % kCommentaryRing;
    if (Sound.writeIndex == Sound.readIndex)
        Sound.readIndex = (Sound.readIndex + 1) % kCommentaryRing;
    if (!Sound.schedulerTimer)
        Sound.schedulerTimer = GameWheel.Add(CommentaryScheduler, kCommentaryDelay);
}

void PostRecord(int32_t kind, SoundArg record, int32_t delay) {
    if (AnnouncerOn() && record)
        PostCommentary(kind, reinterpret_cast<const int32_t*>(record), 10, delay);
}

void PostValues(int32_t kind, int words, SoundArg a, SoundArg b, SoundArg c, int32_t delay) {
    if (!AnnouncerOn())
        return;
    const int32_t values[3] = {static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)};
    PostCommentary(kind, values, words, delay);
}

std::string InDir(SoundDir dir, const char* name) {
    return std::string(SoundDirectory(dir)) + name;
}

// Reads the ".wap" and ".wax" files of a bank and loads them.
void LoadBank(const char* name) {
    uint32_t size = 0;
    uint8_t* header = LoadSoundFile(InDir(kSoundEffectsDir, (std::string(name) + ".wap").c_str()).c_str(), nullptr, &size);
    if (!header)
        return;
    LoadSoundBank(header, size);
    FreeSoundFile(header);
    uint8_t* data = LoadSoundFile(InDir(kSoundEffectsDir, (std::string(name) + ".wax").c_str()).c_str(), nullptr, &size);
    if (!data)
        return;
    LoadSoundSamples(data, size);
    FreeSoundFile(data);
    BankLoaded = 1;
}

int CreateMusic() {
    MusicDriverAlive = 0;
    const int result = MusicDriverCreate();
    if (result == 0) {
        MusicDriverAlive = 1;
        MusicEnableRefill();
    }
    return result;
}

void SetTuneSets() {
    Sound.tuneSets[0] = {kTunesA, 1};
    Sound.tuneSets[1] = {kTunesB, 3};
    Sound.tuneSets[2] = {kTunesC, 3};
    Sound.tuneSets[3] = {kTunesD, 2};
    Sound.currentTuneSet = kTuneSetA;
}

int LoadFrontEndSet() {
    if (Sound.frontEndSetLoaded)
        return 0;
    CancelTimer(Sound.schedulerTimer);
    Sound.readIndex = Sound.writeIndex;
    DispatchSoundEvent(kPeriodEnd, 1, 0, 0);
    LoadBank("fl98fem");
    Sound.frontEndSetLoaded = 1;
    Sound.matchSetLoaded = 0;
    const int result = CreateMusic();
    Sound.soundPhase = kPhaseFrontEnd;
    return result;
}

int LoadMatchSet() {
    if (Sound.matchSetLoaded)
        return 0;
    DispatchSoundEvent(kFrontEndMusicStop, 1, 0, 0);
    Sound.soundPhase = kPhaseInPlay;
    LoadBank("fl98pem");
    FillCrowdGroups(g_crowdGroups);
    CrowdAmbience::Init(g_crowdGroups);
    CrowdAlive = 1;
    SetTuneSets();
    Sound.matchSetLoaded = 1;
    Sound.frontEndSetLoaded = 0;
    return CreateMusic();
}

void StartUp() {
    if (AnnouncerAlive.load())
        return;
    const char* general[] = {"generaln.anc", "generalx.anc"};
    const char* paths[7] = {};
    for (int i = 0; i < 6; ++i) {
        g_announcerPaths[i] = i < 2 ? InDir(kGeneralAnnouncerDir, general[i]) : InDir(kPlayerAnnouncerDir, kPlayerFiles[i - 2]);
        paths[i] = g_announcerPaths[i].c_str();
    }
    AnnouncerInit(paths);
    AnnouncerAlive = 1;
}

void StartFrontEndMusic(SoundArg category) {
    if (!Sound.frontEndSetLoaded)
        DispatchSoundEvent(kSoundSet, 1, 0, 0);
    if (!Sound.matchSoundOn || category == 8)
        return;
    if (category == 0 || category == 1)
        Sound.frontEndMusicCategory = 4;
    else if (category == 6)
        Sound.frontEndMusicCategory = 1;
    else
        Sound.frontEndMusicCategory = (g_categoryToggle ^= 1) ? 3 : 0;
    Sound.frontEndTuneIndex = kFrontEndTune;
    if (Sound.musicState == kMusicPlaying || !Sound.musicOn)
        return;
    MusicSetVolume(Sound.musicVolume);
    MusicPlay(InDir(kFrontEndMusicDir, kFrontEndTunes[kFrontEndTune]).c_str(), nullptr, 0, 0);
    MusicCatchUp();
    CancelTimer(Sound.frontEndMusicTimer);
    Sound.frontEndMusicTimer = GameWheel.Add(FrontEndMusicTick, kFrontEndMusicPeriod);
    Sound.musicState = kMusicPlaying;
}

void StopFrontEndMusic(SoundArg how) {
    if (how == 1) {
        CancelTimer(Sound.frontEndMusicTimer);
        CancelTimer(Sound.musicFadeTimer);
        if (MusicStatus() && Sound.musicState != kMusicNone) {
            Sound.musicState = kMusicNone;
            MusicStop();
        }
        Sound.soundPhase = kPhaseSilent;
        return;
    }
    Sound.soundPhase = kPhaseFrontEndFading;
    CancelTimer(Sound.frontEndMusicTimer);
    if (MusicStatus() && Sound.musicState == kMusicPlaying) {
        Sound.musicState = kMusicFading;
        StartMusicFade(static_cast<uint16_t>(Sound.musicVolume * 1000 / 9000), Sound.musicVolume);
    }
}

// The announcer cache of this match: the phrases its two rosters and the fixed calls can need.
void BuildAnnouncerCache(SoundArg homeIds, SoundArg awayIds) {
    if (Sound.sidePair[0] == Sound.builtPair[0] && Sound.sidePair[1] == Sound.builtPair[1])
        return;
    Sound.builtPair[0] = Sound.sidePair[0];
    Sound.builtPair[1] = Sound.sidePair[1];
    MusicCatchUp();
    MusicSuspendRefill(0);

    int32_t home[kTeamSheet] = {};
    int32_t away[kTeamSheet] = {};
    for (auto [from, to] : {std::pair{homeIds, home}, std::pair{awayIds, away}}) {
        const auto* ids = reinterpret_cast<const int32_t*>(from);
        for (int i = 0; ids && i < kTeamSheet - 1 && ids[i]; ++i)
            to[i] = ids[i];
    }
    const int homeCount = SortUniqueIds(home, kTeamSheet);
    int awayCount = 0;
    while (awayCount < kTeamSheet - 1 && away[awayCount])
        ++awayCount;

    int32_t all[2 * kTeamSheet + 24] = {};
    int n = 0;
    for (int i = 0; i < homeCount; ++i)
        all[n++] = home[i];
    for (int i = 0; i < awayCount; ++i)
        all[n++] = away[i];
    for (int32_t id : kFixedPhrases)
        all[n++] = id;
    const int count = SortUniqueIds(all, static_cast<int>(std::size(all)));

    int nodes = 0;
    for (int i = 0; i < count && nodes < kPreloadNodes; ++i)
        g_preload[nodes++] = PhraseNode{nullptr, 0, 0, 0, static_cast<uint16_t>(all[i])};
    for (int i = 0; i < homeCount && nodes < kPreloadNodes; ++i)
        g_preload[nodes++] = PhraseNode{nullptr, 0, 0, 0, static_cast<uint16_t>(home[i] + kHomeNameOffset)};
    for (int i = 0; i < nodes; ++i)
        g_preload[i].next = i + 1 < nodes ? &g_preload[i + 1] : nullptr;

    if (AnnouncerIsActive())
        AnnouncerStop();
    std::string players[4];
    const char* playerPaths[5] = {};
    for (int i = 0; i < 4; ++i) {
        players[i] = InDir(kPlayerAnnouncerDir, kPlayerFiles[i]);
        playerPaths[i] = players[i].c_str();
    }
    PhraseNode* preload = nodes ? g_preload : nullptr;
    if (!Sound.cacheBuilt) {
        AnnouncerBuildCache(playerPaths, preload, kCacheFiles[Sound.cacheIndex]);
        Sound.cacheBuilt = 1;
    } else {
        const char* remove[6] = {kCacheFiles[Sound.cacheIndex], playerPaths[0], playerPaths[1], playerPaths[2],
                                 playerPaths[3], nullptr};
        Sound.cacheIndex = 1 - Sound.cacheIndex;
        AnnouncerAddAndBuild(playerPaths, remove, preload, kCacheFiles[Sound.cacheIndex]);
    }
    MusicEnableRefill();
}

void EndMatch(SoundArg a) {
    if (Sound.soundPhase == kPhaseFinalHorn)
        return;
    if (CrowdOn())
        CrowdAmbience::FadeOutAll(2500);
    if (a != 0) {
        Sound.soundPhase = kPhaseMatchEnding;
        return;
    }
    Sound.soundPhase = kPhaseMatchOver;
    if (Sound.musicState == kMusicPlaying) {
        if (MusicStatus())
            MusicStop();
        CancelTimer(Sound.frontEndMusicTimer);
        Sound.musicState = kMusicNone;
    }
    StopCommentary();
    Sound.commentaryRunning = 0;
}

void ResumeMatch() {
    if (!Sound.matchSetLoaded)
        DispatchSoundEvent(kSoundSet, 2, 0, 0);
    if (CrowdOn()) {
        CrowdAmbience::Start();
        CrowdAmbience::Swell(80, 60, 200, 400);
    }
    Sound.soundPhase = kPhaseInPlay;
}

void StartMatch(SoundArg period) {
    if (!Sound.matchSetLoaded)
        DispatchSoundEvent(kSoundSet, 2, 0, 0);
    Sound.soundPhase = kPhaseInPlay;
    if (!Sound.matchSoundOn)
        return;
    if (Sound.crowdOn) {
        CrowdAmbience::Start();
        if (period == 0) {
            CrowdAmbience::Swell(80, 100, 400, 400);
        } else if (period <= 1) {
            CrowdAmbience::Cheer(127, 20, 600, 450);
            CrowdAmbience::Swell(127, 20, 800, 400);
        } else if (period <= 3) {
            CrowdAmbience::Cheer(127, 20, 500, 500);
            CrowdAmbience::Swell(127, 20, 400, 400);
        } else {
            CrowdAmbience::Cheer(127, 20, 400, 300);
            CrowdAmbience::Swell(127, 20, 400, 400);
        }
    }
    if (Sound.musicOn && period == 1)
        StartOrgan(kTuneSetA, 30);
}

void EndPeriod(SoundArg a) {
    if (a == 1) {
        Sound.soundPhase = kPhaseSilent;
        CrowdAlive = 0;
        CrowdAmbience::Shutdown();
        StopCommentary();
        CancelTimer(Sound.schedulerTimer);
        Sound.readIndex = Sound.writeIndex;
        Sound.commentaryRunning = 0;
        if (Sound.musicState != kMusicNone) {
            CancelTimer(Sound.frontEndMusicTimer);
            if (MusicStatus())
                MusicStop();
            Sound.musicState = kMusicNone;
        }
        return;
    }
    Sound.soundPhase = kPhasePeriodBreak;
    Effect(kHornSample, 65535);
    if (CrowdOn()) {
        CrowdAmbience::Swell(110, 40, 300, 400);
        CrowdAmbience::SetBaseVariant(0);
    }
}

void Goal(SoundArg recordArg) {
    const auto* record = reinterpret_cast<const int32_t*>(recordArg);
    const bool home = record && record[0] == 0;
    if (CrowdOn() && record) {
        CrowdAmbience::GoalReaction(record[0]);
        CrowdAmbience::SetBaseVariant(0);
        if (home) {
            CrowdAmbience::Cheer(120, 10, 800, 400);
            CrowdAmbience::Swell(120, 25, 800, 700);
        } else {
            CrowdAmbience::Cheer(100, 10, 500, 400);
            CrowdAmbience::Swell(100, 25, 600, 700);
        }
    }
    if (home && Sound.matchSoundOn && Sound.organOn)
        StartOrgan(kTuneSetA, 30);
    PostRecord(0, recordArg, 700);
}

void MenuSound(SoundArg kind) {
    int32_t sample = -1;
    if (Sound.soundPhase == kPhaseFrontEnd) {
        if (kind >= 0 && kind < static_cast<SoundArg>(std::size(kFrontEndMenuSamples)))
            sample = kFrontEndMenuSamples[kind];
    } else if (Sound.soundPhase == kPhaseMatchOver || Sound.soundPhase == kPhaseMatchEnding) {
        sample = kPausedMenuSamples[kind == 0 ? 0 : kind == 2 ? 1 : 2];
    }
    if (sample >= 0)
        Effect(sample, 65536);
}

int Run(int code, SoundArg a, SoundArg b, SoundArg c) {
    switch (code) {
    case kStartUp:
        StartUp();
        break;
    case kMatchSoundOn:
    case kMatchSoundOff:
        Sound.matchSoundOn = code == kMatchSoundOn;
        break;
    case kCrowdVolume:
        Sound.crowdVolume = Loudness(a);
        Sound.crowdOn = Sound.crowdVolume != 0;
        CrowdAmbience::SetVolume(Sound.crowdVolume);
        break;
    case kAnnouncerVolume:
        Sound.announcerVolume = Loudness(a);
        Sound.announcerOn = Sound.announcerVolume != 0;
        break;
    case kEffectsVolume:
        Sound.effectsVolume = Loudness(a);
        Sound.effectsOn = Sound.effectsVolume != 0;
        break;
    case kMusicVolume:
        Sound.musicVolume = Loudness(a);
        Sound.musicOn = Sound.musicVolume != 0;
        if (MusicDriverAlive.load())
            MusicSetVolume(Sound.musicVolume);
        break;
    case kOrganVolume:
        Sound.organVolume = Loudness(a);
        Sound.organOn = Sound.organVolume != 0;
        break;
    case kScreenMusic:
        if (a == 7)
            DispatchSoundEvent(kFrontEndMusic, 0, 0, 0);
        break;
    case kTeams:
        Sound.sidePair[0] = a == kHomeTeamOfPairZero ? 0 : 1;
        Sound.sidePair[1] = a == kHomeTeamOfPairZero ? 1 : 0;
        break;
    case kShutdown:
        DispatchSoundEvent(Sound.matchSetLoaded ? kPeriodEnd : kFrontEndMusicStop, 1, 0, 0);
        break;
    case kAnnouncerCache:
        BuildAnnouncerCache(a, b);
        break;
    case kSoundSet:
        if (a == 1 || a == 3)
            return LoadFrontEndSet();
        if (a == 2)
            return LoadMatchSet();
        break;
    case kFrontEndMusic:
        StartFrontEndMusic(a);
        break;
    case kFrontEndMusicStop:
        StopFrontEndMusic(a);
        break;
    case kMatchEnd:
        EndMatch(a);
        break;
    case kMatchResume:
        ResumeMatch();
        break;
    case kMatchStart:
        StartMatch(a);
        break;
    case kPeriodEnd:
        EndPeriod(a);
        break;
    case kFinalHorn:
        if (Sound.soundPhase == kPhaseFinalHorn)
            break;
        Effect(kHornSample, 65535);
        if (CrowdOn()) {
            CrowdAmbience::Cheer(95, 10, 200, 300);
            CrowdAmbience::Swell(85, 10, 400, 400);
            CrowdAmbience::SetBaseVariant(0);
        }
        Sound.soundPhase = kPhaseFinalHorn;
        break;
    case kCommentaryStop:
        StopCommentary();
        CancelTimer(Sound.schedulerTimer);
        Sound.readIndex = Sound.writeIndex = 0;
        Sound.commentaryRunning = 0;
        break;

    case kGoal:
        Goal(a);
        break;
    case kPenalty:
        PostRecord(1, a, 700);
        break;
    case kShotWide:
        if (CrowdOn())
            CrowdAmbience::Cheer(65, 5, 60, 300);
        break;
    case kWhistle:
        Effect(kWhistleSample, 45600);
        break;
    case kFaceoffSet:
        break; // the crowd keeps its mood through a faceoff
    case kCheck:
        Effect(ByParity(18, 19), Loudness(a));
        if (CrowdOn())
            CrowdAmbience::Reaction(CrowdLevel(a, 11));
        break;
    case kStickHit:
    case kStickHitAlt:
        Effect(1, Loudness(a));
        break;
    case kBoards: {
        static constexpr int32_t kBoardSamples[] = {16, 17, 15, 14};
        if (c >= 0 && c < 4)
            Effect(kBoardSamples[c], Loudness(a));
        if (Sound.crowdOn && Sound.effectsOn) {
            if (b == 0)
                CrowdAmbience::Reaction(CrowdLevel(a, 9));
            else
                CrowdAmbience::AltReaction(CrowdLevel(a, 9));
            CrowdAmbience::Cheer(65, 10, 200, 300);
        }
        break;
    }
    case kBigHit:
        Effect(26, Loudness(a));
        if (CrowdOn())
            CrowdAmbience::AltReaction(CrowdLevel(a, 9));
        break;
    case kPuckOffGlass:
        Effect(27, Loudness(a));
        if (CrowdOn())
            CrowdAmbience::Cheer(80, 10, 200, 300);
        break;
    case kPlayerLands:
        Effect(28, Loudness(a));
        break;
    case kPass:
        Effect(ByParity(24, 25), Loudness(a));
        break;
    case kShot:
        Effect(ByParity(12, 13), Loudness(a));
        break;
    case kPost:
        Effect(ByParity(29, 30), Loudness(a));
        break;
    case kPuckLands:
        Effect(5, Loudness(a));
        break;
    case kBaseCrowd:
        if (CrowdOn())
            CrowdAmbience::SetBaseVariant(0);
        break;
    case kCrowdReaction:
        if (!CrowdOn())
            break;
        if (b == 0)
            CrowdAmbience::Reaction(CrowdLevel(a, 9));
        else
            CrowdAmbience::AltReaction(CrowdLevel(a, 9));
        break;
    case kPunch:
        Effect(11, Loudness(a));
        break;
    case kPokeCheck:
        Effect(23, Loudness(a));
        break;
    case kSkate:
        Effect(ByParity(1, 2), 10000);
        break;
    case kBump:
        Effect(ByParity(3, 4), Loudness(a));
        break;
    case kStoppage:
        if (a != 5) {
            if (Sound.matchSoundOn && Sound.organOn)
                StartOrgan(kTuneSetB, 120);
        } else {
            PostRecord(2, b, 610);
        }
        if (EffectsOn())
            DispatchSoundEvent(kWhistle, 65535, 0, 0);
        if (CrowdOn())
            CrowdAmbience::SetBaseVariant(0);
        break;
    case kFaceoffWon:
        if (MusicStatus() && Sound.musicState == kMusicPlaying) {
            Sound.musicState = kMusicFading;
            StartMusicFade(static_cast<uint16_t>(Sound.organVolume * 1000 / 5400), Sound.organVolume);
        }
        if (CrowdOn()) {
            CrowdAmbience::Swell(85, 10, 200, 300);
            CrowdAmbience::SetBaseVariant(1);
        }
        break;
    case kFightStart:
        if (CrowdOn())
            CrowdAmbience::Cheer(127, 20, 300, 400);
        break;
    case kPunchBlocked:
    case kPunchLanded:
        Effect(34, 38000);
        if (CrowdOn()) {
            if (code == kPunchBlocked)
                CrowdAmbience::AltReaction(60);
            else
                CrowdAmbience::Reaction(70);
        }
        break;
    case kPlayerDown:
        if (CrowdOn()) {
            CrowdAmbience::Reaction(100);
            CrowdAmbience::Cheer(124, 20, 300, 400);
            CrowdAmbience::Swell(125, 20, 300, 460);
        }
        break;
    case kSave:
        Effect(9, Loudness(a));
        break;
    case kFightOver:
        Effect(10, Loudness(a));
        break;
    case kMenu:
        MenuSound(a);
        break;
    case kStickOnPuck:
        PlayEffect(22, Loudness(a));
        break;
    case kStickValue:
        PlayEffect(31, Loudness(a));
        break;
    case kLastMinute:
        PostValues(3, 3, a, b, c, 10);
        break;
    case kGoalTime:
        PostValues(4, 3, a, b, c, 5);
        break;
    case kPenaltyTime:
        PostValues(5, 3, a, b, c, 700);
        break;
    case kCallKind6:
        PostValues(6, 3, a, b, c, 0);
        break;
    case kPlayerCall:
        PostRecord(7, a, 10);
        break;
    case kCallKind8:
        PostValues(8, 2, a, b, 0, 700);
        break;
    case kNameCall:
        PostValues(9, 2, a, b, 0, 100);
        break;
    default:
        break; // codes without work are accepted
    }
    return 0;
}

class SoundDispatcher final : public SoundEventSink {
public:
    int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) override {
        return DispatchSoundEvent(code, a, b, c);
    }
    void OnPeriodEndSound() override { DispatchSoundEvent(kPeriodEnd, 0, 0, 0); }
};

SoundDispatcher g_dispatcher;

void PostVolume(int code, uint8_t level, uint8_t flag) {
    const uint8_t bounded = std::min<uint8_t>(level, 10);
    SoundEvent(code, static_cast<uint16_t>(bounded * 6553), flag, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

void InstallSoundDispatcher() {
    SetSoundEventSink(&g_dispatcher);
}

// The mark counts the events that run (an event may post others): the sound tick's sequence work waits until
// the outermost one is done.
int DispatchSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) {
    if (!SoundReady.load())
        return -1;
    ++SoundEventInProgress;
    const int result = Run(code, a, b, c);
    --SoundEventInProgress;
    return result;
}

void ResetSoundControl() {
    Sound = SoundControl{};
    SoundReady = 0;
    VoicesTick = 0;
    SoundEventInProgress = 0;
    BankLoaded = 0;
    MusicDriverAlive = 0;
    AnnouncerAlive = 0;
    CrowdAlive = 0;
    g_categoryToggle = 0;
}

void SetCrowdVolume(uint8_t level, uint8_t flag) {
    PostVolume(kCrowdVolume, level, flag);
}
void SetAnnouncerVolume(uint8_t level, uint8_t flag) {
    PostVolume(kAnnouncerVolume, level, flag);
}
void SetEffectsVolume(uint8_t level, uint8_t flag) {
    PostVolume(kEffectsVolume, level, flag);
}
void SetMusicVolume(uint8_t level, uint8_t flag) {
    PostVolume(kMusicVolume, level, flag);
}
void SetOrganVolume(uint8_t level, uint8_t flag) {
    PostVolume(kOrganVolume, level, flag);
}

void PostFrontEndSoundSet() {
    SoundEvent(kSoundSet, 3, 0, 0);
}

void PostFrontEndMusicStop(int32_t how) {
    SoundEvent(kFrontEndMusicStop, how, 0, 0);
}

void FrontEndMusicForScreen(int32_t screen) {
    struct ScreenCategory {
        int32_t screen, category;
    };
    static constexpr ScreenCategory kSingles[] = {{7, 3},   {10, 4},  {11, 5},  {14, 6},  {19, 13}, {20, 11},
                                                  {21, 10}, {26, 14}, {35, 9},  {69, 12}, {70, 12}, {72, 7},
                                                  {73, 8},  {87, 87}};
    static constexpr int32_t kPlainScreens[] = {1,  4,  6,  8,  15, 16, 17, 22, 24, 25, 27, 29,
                                                32, 33, 37, 38, 39, 40, 44, 46, 48, 67, 68, 71,
                                                81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 254};
    for (const ScreenCategory& s : kSingles)
        if (s.screen == screen) {
            SoundEvent(kScreenMusic, s.category, 0, 0);
            return;
        }
    for (int32_t s : kPlainScreens)
        if (s == screen) {
            SoundEvent(kScreenMusic, 15, 0, 0);
            return;
        }
}

void AnnouncerTeamSheets() {
    if (!g_GameData)
        return;
    static int32_t sheets[2][kTeamSheet];
    for (int side = 0; side < 2; ++side) {
        int32_t* sheet = sheets[side];
        const TeamRecord& team = g_GameData->Record(side);
        const PlayerRecord* players = g_GameData->Players(side);
        int n = 0;
        for (int i = 0; i < BoundedSkaterCount(team); ++i)
            sheet[n++] = players[i].Id();
        for (int i = 0; i < BoundedGoalieCount(team); ++i)
            sheet[n++] = players[29 + i].Id();
        sheet[n] = 0;
    }
    const GameSetup& setup = g_GameData->setup;
    SoundEvent(kTeams, setup.HomeTeam(), setup.AwayTeam(), 0);
    SoundEvent(kAnnouncerCache, reinterpret_cast<SoundArg>(sheets[0]), reinterpret_cast<SoundArg>(sheets[1]),
               setup.State() == 6 ? 1 : 0);
}

uint8_t SortUniqueIds(int32_t* ids, int capacity) {
    int n = 0;
    while (n < capacity && ids[n])
        ++n;
    int32_t* end = std::remove_if(ids, ids + n, [](int32_t id) { return id <= 0 || id >= 20000; });
    std::sort(ids, end);
    end = std::unique(ids, end);
    const int kept = static_cast<int>(end - ids);
    if (kept < capacity)
        ids[kept] = 0;
    return static_cast<uint8_t>(kept);
}
