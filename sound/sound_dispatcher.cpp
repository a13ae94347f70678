// The sound event dispatcher: turns each event code into bank samples, crowd steering, music, commentary
// requests and announcer set-up. All calls come from the main thread.
#include "sound/sound_dispatcher.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "audiodrv/sound_file.h"
#include "base/damaged_file.h"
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

// Turns numbered sound events into work for the sample bank, the crowd, the music driver and the
// announcer. An event enters at DispatchSoundEvent, which refuses it until the sound system is
// ready, counts it as in progress and hands it to Run; a step that needs another event's work
// dispatches that event from inside its own. Volumes, enables, phase, timers and waiting calls are
// kept in g_SoundControl, and the handlers consult them before they make a sound. The front-end
// set and the match set exclude each other, so loading one first shuts down what the other had
// running. Commentary is not spoken here: calls go into a ring that a wheel timer drains later.
SoundControl g_SoundControl;
std::atomic<uint8_t> g_SoundReady{0};
std::atomic<uint8_t> g_VoicesTick{0};
std::atomic<int32_t> g_SoundEventInProgress{0};
std::atomic<uint8_t> g_BankLoaded{0};
std::atomic<uint8_t> g_MusicDriverAlive{0};
std::atomic<uint8_t> g_AnnouncerAlive{0};
std::atomic<uint8_t> g_CrowdAlive{0};

namespace {

// Samples of the banks.
constexpr int32_t kWhistleSample = 0;
constexpr int32_t kHornSample = 36;
constexpr int32_t kPausedMenuSamples[] = {37, 38, 39}; // kind 0, kind 2, any other kind
// The front end's menu sounds by kind; -1 plays nothing.
constexpr int32_t kFrontEndMenuSamples[] = {0, 1,  2,  3,  -1, -1, 5,  6,  7, 8,
                                            7, 10, 11, 12, 13, 14, 16, 17, 15};

// Compared with the first argument of kSoundTeams: this id gives the side pair {0, 1}, any other
// home team {1, 0}.
constexpr int32_t kHomeTeamOfPairZero = 8; // the home team whose phrases come first
// The closing 0 is part of the size, so loops that fill a sheet stop at kTeamSheet - 1.
constexpr int kTeamSheet = 33;             // up to 32 ids, then 0
constexpr int32_t kFixedPhrases[] = {3500, 3501, 4500, 4501, 4502, 4503, 3502, 3503, 3504, 3505, 4504,
                                     4505, 3118, 3120, 3122, 3124, 3127, 3119, 3121, 3123, 3125};
// Room for every phrase two full team sheets can need: each id, the fixed calls and each home id's home
// call. A shorter list would leave the last home names out of the cache, and so out of the match.
constexpr int kPreloadNodes = 3 * (kTeamSheet - 1) + static_cast<int>(std::size(kFixedPhrases));
// Named for two uses: StartUp puts them in the announcer's first search list, and
// BuildAnnouncerCache builds each match's cache from them.
const char* const kPlayerFiles[] = {"ktxbstn.anc", "ktxbstx.anc", "teamsx.anc", "teamsn.anc"};

// The counts in SetTuneSets are written by hand; a tune added to or taken from one of these arrays
// needs its count changed there too.
const char* const kTunesA[] = {"rock05.wav"};
const char* const kTunesB[] = {"organ01.wav", "organ02.wav", "organ03.wav"};
const char* const kTunesC[] = {"organ17.wav", "organ20.wav", "organ21.wav"};
const char* const kTunesD[] = {"organ18.wav", "organ19.wav"};
constexpr int32_t kTuneSetA = 0;
constexpr int32_t kTuneSetB = 1;

constexpr int32_t kCommentaryDelay = 30;

CrowdGroup s_crowdGroups[kCrowdGroups];
// Static storage, because the nodes point at one another. Each ListPreload call overwrites the
// previous list.
PhraseNode s_preload[kPreloadNodes];
// Owns the text behind the pointers StartUp passes to AnnouncerInit, so they stay valid after
// StartUp returns.
std::string s_announcerPaths[6];
// Flips between 1 and 0 so that ordinary front-end categories alternate between two kinds of tune.
int32_t s_categoryToggle = 0;
int32_t s_builtSheets[2][kTeamSheet] = {}; // the rosters the announcer cache was last built for, sorted

// ---------------------------------------------------------------------------------------------------------
// Helpers

bool EffectsOn() {
    return g_SoundControl.matchSoundOn && g_SoundControl.effectsOn;
}
bool CrowdOn() {
    return g_SoundControl.matchSoundOn && g_SoundControl.crowdOn;
}
bool AnnouncerOn() {
    return g_SoundControl.matchSoundOn && g_SoundControl.announcerOn;
}

// Keeps the low 16 bits and does not clamp: 65535 stays 65535, but 65536 becomes 0, which as a
// volume would switch the channel off.
uint16_t Loudness(SoundArg a) {
    return static_cast<uint16_t>(a & 0xFFFF);
}

// A crowd level 0..127 from a loudness shifted down.
uint8_t CrowdLevel(SoundArg a, int shift) {
    // The shift sets how strongly the crowd answers. Full loudness 65535 gives 127 with a shift of
    // 9, but only 31 with the 11 used for slap shots. Negative values become 0.
    return static_cast<uint8_t>(std::clamp<int64_t>(static_cast<int64_t>(a) >> shift, 0, 127));
}

// Plays a sample at effects volume x fraction / 65536, without the enable tests.
void PlayEffect(int32_t sample, uint32_t fraction) {
    // A fraction of 65536 leaves the effects volume unchanged; a larger one could overflow the
    // 16-bit result. The whistle's 45600 at full volume gives 65535 * 45600 / 65536 = 45599.
    PlaySample(sample,
               static_cast<uint16_t>(static_cast<uint64_t>(g_SoundControl.effectsVolume) * fraction / 65536),
               0);
}

// The same, when match sound and effects are on.
void Effect(int32_t sample, uint32_t fraction) {
    if (EffectsOn())
        PlayEffect(sample, fraction);
}

// The first of two samples on an odd sound tick, the second on an even one.
int32_t ByParity(int32_t odd, int32_t even) {
    // The sound tick serves as a cheap source of variety, so repeated shots or passes do not
    // always use the same sample.
    return (SoundTickCount.load() & 1) ? odd : even;
}

// Takes the pointer by reference so that it is cleared along with the timer. A second call then
// does nothing, and code that tests the pointer sees that no timer is pending.
void CancelTimer(TimerNode*& timer) {
    if (timer) {
        GameWheel.Cancel(timer);
        timer = nullptr;
    }
}

// The latest request wins. If a stoppage comes while a home goal's start is still pending, set B
// after 120 ticks replaces set A after 30. The set is chosen now, not when the timer fires.
void StartOrgan(int32_t tuneSet, int32_t delay) {
    g_SoundControl.currentTuneSet = tuneSet;
    CancelTimer(g_SoundControl.organStartTimer);
    g_SoundControl.organStartTimer = GameWheel.Add(StartRinkMusic, delay);
}

// Silences the announcer and the two timers that carry a call forward. The scheduler timer, the
// ring and commentaryRunning are left alone; callers that want waiting calls gone must clear those
// themselves.
void StopCommentary() {
    if (AnnouncerIsActive())
        AnnouncerStop();
    CancelTimer(g_SoundControl.waitTimer);
    CancelTimer(g_SoundControl.queueTimer);
}

// Queues a commentary call. A full ring drops its oldest call, so it never reads as empty while it holds
// calls.
void PostCommentary(int32_t kind, const int32_t* data, int words, int32_t delay) {
    // The slot at writeIndex never holds a waiting call, because one slot is kept free: the ring
    // of 10 holds at most 9 calls.
    CommentaryRequest& r = g_SoundControl.requests[g_SoundControl.writeIndex];
    // Callers may pass only two or three words; clearing first keeps an older call's data out of
    // the rest.
    std::memset(r.data, 0, sizeof r.data);
    if (data)
        std::memcpy(r.data, data, sizeof(int32_t) * static_cast<size_t>(words));
    r.kind = kind;
    r.posted = GameTickCount.load();
    r.delay = delay;
    g_SoundControl.writeIndex = (g_SoundControl.writeIndex + 1) % kCommentaryRing;
    // Equal indices mean empty, so a write that catches up with the reader must push it on. With
    // readIndex 0 and writeIndex 9, the new call goes in slot 9, writeIndex wraps to 0 and
    // readIndex moves to 1: the call in slot 0 is lost and nine remain.
    if (g_SoundControl.writeIndex == g_SoundControl.readIndex)
        g_SoundControl.readIndex = (g_SoundControl.readIndex + 1) % kCommentaryRing;
    // One scheduler timer serves the whole ring, so a post starts it only when none is recorded.
    if (!g_SoundControl.schedulerTimer)
        g_SoundControl.schedulerTimer = GameWheel.Add(CommentaryScheduler, kCommentaryDelay);
}

// The record argument is an address that must have ten readable 32-bit words. They are copied at
// once, so the caller may reuse the record afterwards. A null record posts nothing.
void PostRecord(int32_t kind, SoundArg record, int32_t delay) {
    if (AnnouncerOn() && record)
        PostCommentary(kind, reinterpret_cast<const int32_t*>(record), 10, delay);
}

// Each argument is cut to 32 bits, and words may be at most 3, the size of the local array. With
// 2, the third word of the request stays 0.
void PostValues(int32_t kind, int words, SoundArg a, SoundArg b, SoundArg c, int32_t delay) {
    if (!AnnouncerOn())
        return;
    const int32_t values[3] = {static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)};
    PostCommentary(kind, values, words, delay);
}

// Adds no separator, so the directory text has to end in one already.
std::string InDir(SoundDir dir, const char* name) {
    return std::string(SoundDirectory(dir)) + name;
}

// Reads the ".wap" and ".wax" files of a bank and loads them.
void LoadBank(const char* name) {
    // The header must be loaded before the samples, since it makes the room they go into. Without
    // a header file the function stops here, and g_BankLoaded keeps its earlier value.
    uint32_t size = 0;
    const std::string headerFile = InDir(kSoundEffectsDir, (std::string(name) + ".wap").c_str());
    uint8_t* header = LoadSoundFile(headerFile.c_str(), nullptr, &size);
    if (!header)
        return;
    const bool headerUsable = LoadSoundBank(header, size);
    if (!headerUsable)
        ReportDamagedFile(headerFile.c_str(),
                          "it is no bank header the game can use; its effects stay silent");
    FreeSoundFile(header);
    const std::string dataFile = InDir(kSoundEffectsDir, (std::string(name) + ".wax").c_str());
    uint8_t* data = LoadSoundFile(dataFile.c_str(), nullptr, &size);
    if (!data)
        return;
    // Against a header that made no room for its samples, any data file looks damaged: it is not.
    if (!LoadSoundSamples(data, size) && headerUsable)
        ReportDamagedFile(dataFile.c_str(),
                          "a part of it lies past its end; the samples it leaves out stay silent");
    FreeSoundFile(data);
    // Set once a data file was read, even when part of it was rejected: the remaining samples can
    // still play.
    g_BankLoaded = 1;
}

// The alive flag is lowered before the driver is created and raised only on success, so the tick
// does not take a half-made driver for a working one. A result of 0 means success, and it travels
// back as the result of the load event.
int CreateMusic() {
    g_MusicDriverAlive = 0;
    const int result = MusicDriverCreate();
    if (result == 0) {
        g_MusicDriverAlive = 1;
        MusicEnableRefill();
    }
    return result;
}

void SetTuneSets() {
    g_SoundControl.tuneSets[0] = {kTunesA, 1};
    g_SoundControl.tuneSets[1] = {kTunesB, 3};
    g_SoundControl.tuneSets[2] = {kTunesC, 3};
    g_SoundControl.tuneSets[3] = {kTunesD, 2};
    g_SoundControl.currentTuneSet = kTuneSetA;
}

// Does nothing when the set is already loaded, so screens may ask for it freely. Otherwise it ends
// the match side first: waiting calls are dropped, and a nested period end with 1 shuts down the
// crowd, the commentary and the music.
int LoadFrontEndSet() {
    if (g_SoundControl.frontEndSetLoaded)
        return 0;
    CancelTimer(g_SoundControl.schedulerTimer);
    g_SoundControl.readIndex = g_SoundControl.writeIndex;
    DispatchSoundEvent(kSoundPeriodEnd, 1, 0, 0);
    LoadBank("fl98fem");
    // The two loaded flags are always switched together, so that going back to the other set loads
    // its bank again.
    g_SoundControl.frontEndSetLoaded = 1;
    g_SoundControl.matchSetLoaded = 0;
    const int result = CreateMusic();
    // Has to come after the nested period end, which leaves the phase at kPhaseSilent; MenuSound
    // would then play none of the front end's sounds.
    g_SoundControl.soundPhase = kPhaseFrontEnd;
    return result;
}

// The counterpart of LoadFrontEndSet. The front-end music is stopped at once, not faded, before
// the new bank and a new music driver come in. That stop also sets the phase to silent, so
// kPhaseInPlay is set after it.
int LoadMatchSet() {
    if (g_SoundControl.matchSetLoaded)
        return 0;
    DispatchSoundEvent(kSoundFrontEndMusicStop, 1, 0, 0);
    g_SoundControl.soundPhase = kPhaseInPlay;
    LoadBank("fl98pem");
    FillCrowdGroups(s_crowdGroups);
    CrowdAmbience::Init(s_crowdGroups);
    // Raised only after Init has finished, and lowered in EndPeriod before Shutdown, because the
    // tick reads it from outside this code.
    g_CrowdAlive = 1;
    SetTuneSets();
    g_SoundControl.matchSetLoaded = 1;
    g_SoundControl.frontEndSetLoaded = 0;
    return CreateMusic();
}

// Runs once: g_AnnouncerAlive turns away later calls. The list has six files, two general and four
// player ones, and its seventh entry stays null to mark the end.
void StartUp() {
    if (g_AnnouncerAlive.load())
        return;
    const char* general[] = {"generaln.anc", "generalx.anc"};
    const char* paths[7] = {};
    for (int i = 0; i < 6; ++i) {
        s_announcerPaths[i] =
            i < 2 ? InDir(kGeneralAnnouncerDir, general[i]) : InDir(kPlayerAnnouncerDir, kPlayerFiles[i - 2]);
        paths[i] = s_announcerPaths[i].c_str();
    }
    AnnouncerInit(paths);
    g_AnnouncerAlive = 1;
}

// Loads the front-end set if needed, then maps the category: 0 and 1 give 4, 6 gives 1, 8 starts
// nothing, and the others alternate between 3 and 0, beginning with 3. The choice is stored even
// when a tune is already playing or music is off.
void StartFrontEndMusic(SoundArg category) {
    if (!g_SoundControl.frontEndSetLoaded)
        DispatchSoundEvent(kSoundLoadSet, 1, 0, 0);
    if (!g_SoundControl.matchSoundOn || category == 8)
        return;
    if (category == 0 || category == 1)
        g_SoundControl.frontEndMusicCategory = 4;
    else if (category == 6)
        g_SoundControl.frontEndMusicCategory = 1;
    else
        g_SoundControl.frontEndMusicCategory = (s_categoryToggle ^= 1) ? 3 : 0;
    g_SoundControl.frontEndTuneIndex = kFrontEndTuneIndex;
    if (g_SoundControl.musicState == kMusicPlaying || !g_SoundControl.musicOn)
        return;
    PlayFrontEndTune();
    // An older tick timer may still be recorded; cancelling it keeps a single one running.
    CancelTimer(g_SoundControl.frontEndMusicTimer);
    g_SoundControl.frontEndMusicTimer = GameWheel.Add(FrontEndMusicTick, kFrontEndMusicPeriod);
    g_SoundControl.musicState = kMusicPlaying;
}

// With 1 the music stops at once and the phase becomes silent, as a change of sound set needs. Any
// other value starts a fade and returns while the music is still sounding.
void StopFrontEndMusic(SoundArg how) {
    if (how == 1) {
        CancelTimer(g_SoundControl.frontEndMusicTimer);
        CancelTimer(g_SoundControl.musicFadeTimer);
        if (MusicStatus() && g_SoundControl.musicState != kMusicNone) {
            g_SoundControl.musicState = kMusicNone;
            MusicStop();
        }
        g_SoundControl.soundPhase = kPhaseSilent;
        return;
    }
    g_SoundControl.soundPhase = kPhaseFrontEndFading;
    CancelTimer(g_SoundControl.frontEndMusicTimer);
    // Only a playing tune is faded. The state changes to kMusicFading here, so a second stop
    // request does not start another fade.
    if (MusicStatus() && g_SoundControl.musicState == kMusicPlaying) {
        g_SoundControl.musicState = kMusicFading;
        // The first argument is a ninth of the volume: 65535 * 1000 / 9000 = 7281.
        StartMusicFade(static_cast<uint16_t>(g_SoundControl.musicVolume * 1000 / 9000),
                       g_SoundControl.musicVolume);
    }
}

// Lists in s_preload the phrases two rosters and the fixed calls can need: every id once, in order, then the
// home call of each home id. Null when there is none. The home sheet is sorted in place.
PhraseNode* ListPreload(int32_t* home, const int32_t* away) {
    // Home ids are cleaned here because they are used twice, once as they are and once with the
    // home-call offset. The away ids are only counted, as the merged list is cleaned as a whole
    // below.
    const int homeCount = SortUniqueIds(home, kTeamSheet);
    int awayCount = 0;
    while (awayCount < kTeamSheet - 1 && away[awayCount])
        ++awayCount;

    // Both sheets, the fixed calls and the 0 that ends the list.
    int32_t all[2 * (kTeamSheet - 1) + std::size(kFixedPhrases) + 1] = {};
    int n = 0;
    for (int i = 0; i < homeCount; ++i)
        all[n++] = home[i];
    for (int i = 0; i < awayCount; ++i)
        all[n++] = away[i];
    for (int32_t id : kFixedPhrases)
        all[n++] = id;
    // Removes ids that appear on both sheets or among the fixed calls, so each phrase gets one
    // node. With two full sheets, at most 32 + 32 + 21 = 85 ids remain; the 32 home calls then
    // bring the nodes to 117, exactly kPreloadNodes.
    const int count = SortUniqueIds(all, static_cast<int>(std::size(all)));

    int nodes = 0;
    for (int i = 0; i < count && nodes < kPreloadNodes; ++i)
        s_preload[nodes++] = PhraseNode{nullptr, 0, 0, 0, static_cast<uint16_t>(all[i])};
    for (int i = 0; i < homeCount && nodes < kPreloadNodes; ++i)
        s_preload[nodes++] = PhraseNode{nullptr, 0, 0, 0, static_cast<uint16_t>(home[i] + kHomeNameOffset)};
    // Linking is done last, when the number of nodes is known, so that the final node gets a null
    // next.
    for (int i = 0; i < nodes; ++i)
        s_preload[i].next = i + 1 < nodes ? &s_preload[i + 1] : nullptr;
    return nodes ? s_preload : nullptr;
}

// The announcer cache of this match: the phrases its two rosters and the fixed calls can need.
void BuildAnnouncerCache(SoundArg homeIds, SoundArg awayIds) {
    // Zero-filled and loaded with at most 32 ids, so both sheets always end in 0. A null address
    // leaves its sheet empty.
    int32_t home[kTeamSheet] = {};
    int32_t away[kTeamSheet] = {};
    for (auto [from, to] : {std::pair{homeIds, home}, std::pair{awayIds, away}}) {
        const auto* ids = reinterpret_cast<const int32_t*>(from);
        for (int i = 0; ids && i < kTeamSheet - 1 && ids[i]; ++i)
            to[i] = ids[i];
    }
    // The player files leave the search order once the first cache is built, so a match of other rosters
    // needs a cache of its own even when its side pair is the last one's: else its names are never found.
    // The same players in another order need none.
    int32_t sheets[2][kTeamSheet];
    std::memcpy(sheets[0], home, sizeof home);
    std::memcpy(sheets[1], away, sizeof away);
    // Sorts the whole arrays, unused zeros included, so that they compare byte for byte: {7, 3,
    // 0...} and {3, 7, 0...} both become {0..., 3, 7}. The unsorted home and away copies stay as
    // they are for ListPreload.
    for (int32_t* sheet : sheets)
        std::sort(sheet, sheet + kTeamSheet);
    const bool sameSheets = std::memcmp(sheets, s_builtSheets, sizeof sheets) == 0;
    // builtPair starts at -1 while sidePair holds only 0 or 1, so the first build is never
    // skipped, not even with empty sheets.
    if (sameSheets && g_SoundControl.sidePair[0] == g_SoundControl.builtPair[0] &&
        g_SoundControl.sidePair[1] == g_SoundControl.builtPair[1])
        return;
    g_SoundControl.builtPair[0] = g_SoundControl.sidePair[0];
    g_SoundControl.builtPair[1] = g_SoundControl.sidePair[1];
    std::memcpy(s_builtSheets, sheets, sizeof sheets);
    // Music refill is held off during the build. Every path from here must reach MusicEnableRefill
    // at the end, so an early return belongs above this line.
    MusicCatchUp();
    MusicSuspendRefill(0);

    PhraseNode* preload = ListPreload(home, away);
    // Speech is stopped before the files the announcer draws on are changed.
    if (AnnouncerIsActive())
        AnnouncerStop();
    std::string players[4];
    const char* playerPaths[5] = {};
    for (int i = 0; i < 4; ++i) {
        players[i] = InDir(kPlayerAnnouncerDir, kPlayerFiles[i]);
        playerPaths[i] = players[i].c_str();
    }
    if (!g_SoundControl.cacheBuilt) {
        AnnouncerBuildCache(playerPaths, preload, kAnnouncerCacheFiles[g_SoundControl.cacheIndex]);
        g_SoundControl.cacheBuilt = 1;
    } else {
        // Both cache names go: after a build that could not be written, the cache still in the search order
        // is the one whose name this build writes, and its old table must not outlast the new file.
        const char* remove[7] = {kAnnouncerCacheFiles[g_SoundControl.cacheIndex],
                                 kAnnouncerCacheFiles[1 - g_SoundControl.cacheIndex],
                                 playerPaths[0],
                                 playerPaths[1],
                                 playerPaths[2],
                                 playerPaths[3],
                                 nullptr};
        // The two names take turns: the first build writes ancache0, the second ancache1, the
        // third ancache0 again.
        g_SoundControl.cacheIndex = 1 - g_SoundControl.cacheIndex;
        AnnouncerAddAndBuild(playerPaths, remove, preload, kAnnouncerCacheFiles[g_SoundControl.cacheIndex]);
    }
    MusicEnableRefill();
}

// After the final horn this does nothing, so the horn's phase stays. With a nonzero argument only
// the crowd fades and the phase changes, while music and commentary go on; with 0 both are stopped
// too. Either phase makes MenuSound use the paused-menu samples.
void EndMatch(SoundArg a) {
    if (g_SoundControl.soundPhase == kPhaseFinalHorn)
        return;
    if (CrowdOn())
        CrowdAmbience::FadeOutAll(2500);
    if (a != 0) {
        g_SoundControl.soundPhase = kPhaseMatchEnding;
        return;
    }
    g_SoundControl.soundPhase = kPhaseMatchOver;
    if (g_SoundControl.musicState == kMusicPlaying) {
        if (MusicStatus())
            MusicStop();
        CancelTimer(g_SoundControl.frontEndMusicTimer);
        g_SoundControl.musicState = kMusicNone;
    }
    StopCommentary();
    g_SoundControl.commentaryRunning = 0;
}

// Brings the crowd back after EndMatch faded it and returns the phase to play, which ends the
// paused-menu sounds.
void ResumeMatch() {
    if (!g_SoundControl.matchSetLoaded)
        DispatchSoundEvent(kSoundLoadSet, 2, 0, 0);
    if (CrowdOn()) {
        CrowdAmbience::Start();
        CrowdAmbience::Swell(80, 60, 200, 400);
    }
    g_SoundControl.soundPhase = kPhaseInPlay;
}

// The phase is set even with match sound off, because other events depend on it. Period 0 gets a
// swell alone, period 1 the longest cheer, periods 2 and 3 a shorter one and later periods the
// shortest.
void StartMatch(SoundArg period) {
    if (!g_SoundControl.matchSetLoaded)
        DispatchSoundEvent(kSoundLoadSet, 2, 0, 0);
    g_SoundControl.soundPhase = kPhaseInPlay;
    if (!g_SoundControl.matchSoundOn)
        return;
    if (g_SoundControl.crowdOn) {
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
    if (g_SoundControl.musicOn && period == 1)
        StartOrgan(kTuneSetA, 30);
}

// Has two jobs. With 1 it tears down the match sound, for a change of set or the shutdown; with
// any other value it marks a normal period break with the horn and a crowd swell, and leaves
// commentary and music running.
void EndPeriod(SoundArg a) {
    if (a == 1) {
        g_SoundControl.soundPhase = kPhaseSilent;
        g_CrowdAlive = 0;
        CrowdAmbience::Shutdown();
        StopCommentary();
        CancelTimer(g_SoundControl.schedulerTimer);
        // Making the indices equal empties the ring. Together with the cancelled scheduler timer,
        // this keeps match calls from being spoken in the front end.
        g_SoundControl.readIndex = g_SoundControl.writeIndex;
        g_SoundControl.commentaryRunning = 0;
        if (g_SoundControl.musicState != kMusicNone) {
            CancelTimer(g_SoundControl.frontEndMusicTimer);
            // The music stops here; a fade left running would go on to fade and stop the next tune.
            CancelTimer(g_SoundControl.musicFadeTimer);
            if (MusicStatus())
                MusicStop();
            g_SoundControl.musicState = kMusicNone;
        }
        return;
    }
    g_SoundControl.soundPhase = kPhasePeriodBreak;
    Effect(kHornSample, 65535);
    if (CrowdOn()) {
        CrowdAmbience::Swell(110, 40, 300, 400);
        CrowdAmbience::SetBaseVariant(0);
    }
}

// The first word of the record is the scoring side, 0 for home. A home goal gets a louder, longer
// crowd and the organ; an away goal gets the smaller reaction and no organ. Without a record there
// is no crowd, organ or call.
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
    if (home && g_SoundControl.matchSoundOn && g_SoundControl.organOn)
        StartOrgan(kTuneSetA, 30);
    PostRecord(kCallGoal, recordArg, 700);
}

// The phase picks the table, since sample numbers belong to the bank loaded for it. In the front
// end kind 6 plays sample 5, while kinds 4 and 5 and those outside the table are silent. In the
// two match-end phases kind 2 plays 38 and kind 5 plays 39. Other phases play nothing.
void MenuSound(SoundArg kind) {
    int32_t sample = -1;
    if (g_SoundControl.soundPhase == kPhaseFrontEnd) {
        if (kind >= 0 && kind < static_cast<SoundArg>(std::size(kFrontEndMenuSamples)))
            sample = kFrontEndMenuSamples[kind];
    } else if (g_SoundControl.soundPhase == kPhaseMatchOver ||
               g_SoundControl.soundPhase == kPhaseMatchEnding) {
        sample = kPausedMenuSamples[kind == 0 ? 0 : kind == 2 ? 1 : 2];
    }
    if (sample >= 0)
        Effect(sample, 65536);
}

// Returns 0 for every event but kSoundLoadSet, whose result is that of creating the music driver.
// Cases that need another event go through DispatchSoundEvent, so the in-progress count stays
// above 0 until the outer event ends.
int Run(int code, SoundArg a, SoundArg b, SoundArg c) {
    switch (code) {
    case kSoundStartUp:
        StartUp();
        break;
    case kSoundMatchSoundOn:
    case kSoundMatchSoundOff:
        g_SoundControl.matchSoundOn = code == kSoundMatchSoundOn;
        break;
    case kSoundCrowdVolume:
        // Each volume event also sets its channel's enable: volume 0 turns the channel off and any
        // other value turns it on again.
        g_SoundControl.crowdVolume = Loudness(a);
        g_SoundControl.crowdOn = g_SoundControl.crowdVolume != 0;
        CrowdAmbience::SetVolume(g_SoundControl.crowdVolume);
        break;
    case kSoundAnnouncerVolume:
        g_SoundControl.announcerVolume = Loudness(a);
        g_SoundControl.announcerOn = g_SoundControl.announcerVolume != 0;
        break;
    case kSoundEffectsVolume:
        g_SoundControl.effectsVolume = Loudness(a);
        g_SoundControl.effectsOn = g_SoundControl.effectsVolume != 0;
        break;
    case kSoundMusicVolume:
        g_SoundControl.musicVolume = Loudness(a);
        g_SoundControl.musicOn = g_SoundControl.musicVolume != 0;
        // The stored volume is kept in any case; only a living driver is told of it at once.
        if (g_MusicDriverAlive.load())
            MusicSetVolume(g_SoundControl.musicVolume);
        break;
    case kSoundOrganVolume:
        g_SoundControl.organVolume = Loudness(a);
        g_SoundControl.organOn = g_SoundControl.organVolume != 0;
        break;
    case kSoundScreenMusic:
        // Of the screen categories only 7 starts music, and it does so as front-end category 0,
        // which StartFrontEndMusic maps to 4.
        if (a == 7)
            DispatchSoundEvent(kSoundFrontEndMusic, 0, 0, 0);
        break;
    case kSoundTeams:
        g_SoundControl.sidePair[0] = a == kHomeTeamOfPairZero ? 0 : 1;
        g_SoundControl.sidePair[1] = a == kHomeTeamOfPairZero ? 1 : 0;
        break;
    case kSoundShutdown:
        // The loaded set tells which side has something running; the argument 1 asks for an
        // immediate stop.
        DispatchSoundEvent(g_SoundControl.matchSetLoaded ? kSoundPeriodEnd : kSoundFrontEndMusicStop, 1, 0,
                           0);
        break;
    case kSoundAnnouncerCache:
        BuildAnnouncerCache(a, b);
        break;
    case kSoundLoadSet:
        if (a == 1 || a == 3)
            return LoadFrontEndSet();
        if (a == 2)
            return LoadMatchSet();
        break;
    case kSoundFrontEndMusic:
        StartFrontEndMusic(a);
        break;
    case kSoundFrontEndMusicStop:
        StopFrontEndMusic(a);
        break;
    case kSoundMatchOver:
        EndMatch(a);
        break;
    case kSoundMatchResumed:
        ResumeMatch();
        break;
    case kSoundPeriodStart:
        StartMatch(a);
        break;
    case kSoundPeriodEnd:
        EndPeriod(a);
        break;
    case kSoundFinalHorn:
        // A repeated final horn is ignored, so the horn and the cheer sound once until another
        // event changes the phase.
        if (g_SoundControl.soundPhase == kPhaseFinalHorn)
            break;
        Effect(kHornSample, 65535);
        if (CrowdOn()) {
            CrowdAmbience::Cheer(95, 10, 200, 300);
            CrowdAmbience::Swell(85, 10, 400, 400);
            CrowdAmbience::SetBaseVariant(0);
        }
        g_SoundControl.soundPhase = kPhaseFinalHorn;
        break;
    case kSoundCommentaryStop:
        StopCommentary();
        CancelTimer(g_SoundControl.schedulerTimer);
        g_SoundControl.readIndex = g_SoundControl.writeIndex = 0;
        g_SoundControl.commentaryRunning = 0;
        break;

    case kSoundGoal:
        Goal(a);
        break;
    case kSoundPenalty:
        PostRecord(kCallPenalty, a, 700);
        break;
    case kSoundShotWide:
        if (CrowdOn())
            CrowdAmbience::Cheer(65, 5, 60, 300);
        break;
    case kSoundWhistle:
        Effect(kWhistleSample, 45600);
        break;
    case kSoundFaceoffSet:
        break; // the crowd keeps its mood through a faceoff
    case kSoundSlapShot:
        Effect(ByParity(18, 19), Loudness(a));
        if (CrowdOn())
            CrowdAmbience::Reaction(CrowdLevel(a, 11));
        break;
    case kSoundWristShot:
    case kSoundWristShotAlt:
        Effect(1, Loudness(a));
        break;
    case kSoundHit: {
        static constexpr int32_t kBoardSamples[] = {16, 17, 15, 14};
        // c chooses the board sample; a value outside 0 to 3 plays none, but the crowd still
        // answers below.
        if (c >= 0 && c < 4)
            Effect(kBoardSamples[c], Loudness(a));
        if (g_SoundControl.crowdOn && g_SoundControl.effectsOn) {
            if (b == 0)
                CrowdAmbience::Reaction(CrowdLevel(a, 9));
            else
                CrowdAmbience::AltReaction(CrowdLevel(a, 9));
            CrowdAmbience::Cheer(65, 10, 200, 300);
        }
        break;
    }
    case kSoundBigHit:
        Effect(26, Loudness(a));
        if (CrowdOn())
            CrowdAmbience::AltReaction(CrowdLevel(a, 9));
        break;
    case kSoundPlayerBoards:
        Effect(27, Loudness(a));
        if (CrowdOn())
            CrowdAmbience::Cheer(80, 10, 200, 300);
        break;
    case kSoundPlayerThrown:
        Effect(28, Loudness(a));
        break;
    case kSoundPuckGlass:
        Effect(ByParity(24, 25), Loudness(a));
        break;
    case kSoundPuckBoards:
        Effect(ByParity(12, 13), Loudness(a));
        break;
    case kSoundPost:
        Effect(ByParity(29, 30), Loudness(a));
        break;
    case kSoundPuckLanding:
        Effect(5, Loudness(a));
        break;
    case kSoundCrowdBase:
        if (CrowdOn())
            CrowdAmbience::SetBaseVariant(0);
        break;
    case kSoundSave:
        break; // a carries the save's class, not a loudness: the crowd answers the follow-up below
    case kSoundSaveFollowUp:
    case kSoundSaveFollowUp + 1:
    case kSoundSaveFollowUp + 2:
        // Three consecutive codes share this case. Only the first plays the save sample; the crowd
        // reacts to all three.
        if (code == kSoundSaveFollowUp)
            Effect(11, Loudness(a));
        // The follow-up carries the save's loudness and the goalie's side, which the crowd's reaction
        // needs: taken from the class, its level would be 0 and every save would pass in silence.
        if (CrowdOn()) {
            if (b == 0)
                CrowdAmbience::Reaction(CrowdLevel(a, 9));
            else
                CrowdAmbience::AltReaction(CrowdLevel(a, 9));
        }
        break;
    case kSoundStickCheck:
        Effect(23, Loudness(a));
        break;
    case kSoundPass:
        Effect(ByParity(1, 2), 10000);
        break;
    case kSoundPassReceived:
        Effect(ByParity(3, 4), Loudness(a));
        break;
    case kSoundStoppage:
        // An ordinary stoppage starts the organ. A penalty shot posts its record from b instead
        // and leaves the organ alone. The whistle and the crowd's base variant follow in both
        // cases.
        if (a != kStoppagePenaltyShot) {
            if (g_SoundControl.matchSoundOn && g_SoundControl.organOn)
                StartOrgan(kTuneSetB, 120);
        } else {
            PostRecord(kCallPenaltyShot, b, 610);
        }
        if (EffectsOn())
            DispatchSoundEvent(kSoundWhistle, 65535, 0, 0);
        if (CrowdOn())
            CrowdAmbience::SetBaseVariant(0);
        break;
    case kSoundFaceoffWon:
        // The organ gives way to play here. The fade's first argument comes from the organ volume:
        // 22768 * 1000 / 5400 = 4216.
        if (MusicStatus() && g_SoundControl.musicState == kMusicPlaying) {
            g_SoundControl.musicState = kMusicFading;
            StartMusicFade(static_cast<uint16_t>(g_SoundControl.organVolume * 1000 / 5400),
                           g_SoundControl.organVolume);
        }
        if (CrowdOn()) {
            CrowdAmbience::Swell(85, 10, 200, 300);
            // The only place that selects variant 1; goals, stoppages, the period end and the
            // final horn put it back to 0.
            CrowdAmbience::SetBaseVariant(1);
        }
        break;
    case kSoundFightStart:
        if (CrowdOn())
            CrowdAmbience::Cheer(127, 20, 300, 400);
        break;
    case kSoundPunch:
    case kSoundPunchBlocked:
        Effect(34, 38000);
        if (CrowdOn()) {
            if (code == kSoundPunch)
                CrowdAmbience::AltReaction(60);
            else
                CrowdAmbience::Reaction(70);
        }
        break;
    case kSoundFightOver:
        if (CrowdOn()) {
            CrowdAmbience::Reaction(100);
            CrowdAmbience::Cheer(124, 20, 300, 400);
            CrowdAmbience::Swell(125, 20, 300, 460);
        }
        break;
    case kSoundSaveAlt:
        Effect(9, Loudness(a));
        break;
    case kSoundPlayerDown:
        Effect(10, Loudness(a));
        break;
    case kSoundMenu:
        MenuSound(a);
        break;
    case kSoundPokeCheck:
        PlayEffect(22, Loudness(a));
        break;
    case kSoundStickOnPuck:
        PlayEffect(31, Loudness(a));
        break;
    case kSoundLastMinute:
        PostValues(kCallLastMinute, 3, a, b, c, 10);
        break;
    case kSoundGoalTime:
        PostValues(kCallGoalTime, 3, a, b, c, 5);
        break;
    case kSoundPenaltyTime:
        PostValues(kCallPenaltyTime, 3, a, b, c, 700);
        break;
    case kSoundCallKind6:
        PostValues(kCallHomeCheer, 3, a, b, c, 0);
        break;
    case kSoundPlayerCall:
        PostRecord(kCallPlayer, a, 10);
        break;
    case kSoundCallKind8:
        PostValues(kCallKind8, 2, a, b, 0, 700);
        break;
    case kSoundNameCall:
        PostValues(kCallName, 2, a, b, 0, 100);
        break;
    default:
        break; // codes without work are accepted
    }
    return 0;
}

// Connects the event sink interface to DispatchSoundEvent, so that code posting events need not
// know this dispatcher. Its period end passes 0, which gives the horn and the break, not the
// teardown.
class SoundDispatcher final : public SoundEventSink {
public:
    int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) override {
        return DispatchSoundEvent(code, a, b, c);
    }
    void OnPeriodEndSound() override { DispatchSoundEvent(kSoundPeriodEnd, 0, 0, 0); }
};

// Lives as long as the program, since InstallSoundDispatcher hands out its address.
SoundDispatcher s_dispatcher;

// Maps a slider level of 0 to 10 onto 16 bits. Level 10 gives 65530; a factor of 6554 would give
// 65540, which wraps to 4. Levels outside the range are clamped, and level 0 switches the channel
// off.
void PostVolume(int code, int level, int flag) {
    SoundEvent(code, static_cast<uint16_t>(std::clamp(level, 0, 10) * 6553), flag, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

void InstallSoundDispatcher() {
    SetSoundEventSink(&s_dispatcher);
}

// The mark counts the events that run (an event may post others): the sound tick's sequence work waits until
// the outermost one is done.
int DispatchSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) {
    // Before the audio driver has started, events are dropped and not kept for later; -1 tells the
    // caller so.
    if (!g_SoundReady.load())
        return -1;
    ++g_SoundEventInProgress;
    const int result = Run(code, a, b, c);
    --g_SoundEventInProgress;
    return result;
}

// Timer pointers are overwritten without being cancelled on the wheel, so pending timers have to
// be dealt with before this call. The built sheets are cleared along with builtPair, so the next
// cache request builds afresh.
void ResetSoundControl() {
    g_SoundControl = SoundControl{};
    g_SoundReady = 0;
    g_VoicesTick = 0;
    g_SoundEventInProgress = 0;
    g_BankLoaded = 0;
    g_MusicDriverAlive = 0;
    g_AnnouncerAlive = 0;
    g_CrowdAlive = 0;
    s_categoryToggle = 0;
    std::memset(s_builtSheets, 0, sizeof s_builtSheets);
}

void SetCrowdVolume(int level, int flag) {
    PostVolume(kSoundCrowdVolume, level, flag);
}
void SetAnnouncerVolume(int level, int flag) {
    PostVolume(kSoundAnnouncerVolume, level, flag);
}
void SetEffectsVolume(int level, int flag) {
    PostVolume(kSoundEffectsVolume, level, flag);
}
void SetMusicVolume(int level, int flag) {
    PostVolume(kSoundMusicVolume, level, flag);
}
void SetOrganVolume(int level, int flag) {
    PostVolume(kSoundOrganVolume, level, flag);
}

// Run treats 3 like 1: both load the front-end set.
void PostFrontEndSoundSet() {
    SoundEvent(kSoundLoadSet, 3, 0, 0);
}

void PostFrontEndMusicStop(int how) {
    SoundEvent(kSoundFrontEndMusicStop, how, 0, 0);
}

// Looks for the screen first among those with a category of their own, then among the plain ones,
// which all post 15. Screen 72 posts 7, the one category that starts music; an unlisted screen
// posts nothing.
void FrontEndMusicForScreen(int screen) {
    struct ScreenCategory {
        int32_t screen, category;
    };
    static constexpr ScreenCategory kSingles[] = {{7, 3},   {10, 4},  {11, 5},  {14, 6}, {19, 13},
                                                  {20, 11}, {21, 10}, {26, 14}, {35, 9}, {69, 12},
                                                  {70, 12}, {72, 7},  {73, 8},  {87, 87}};
    static constexpr int32_t kPlainScreens[] = {1,  4,  6,  8,  15, 16, 17, 22, 24, 25, 27, 29,
                                                32, 33, 37, 38, 39, 40, 44, 46, 48, 67, 68, 71,
                                                81, 82, 83, 84, 85, 86, 88, 89, 90, 91, 254};
    for (const ScreenCategory& s : kSingles)
        if (s.screen == screen) {
            SoundEvent(kSoundScreenMusic, s.category, 0, 0);
            return;
        }
    for (int32_t s : kPlainScreens)
        if (s == screen) {
            SoundEvent(kSoundScreenMusic, 15, 0, 0);
            return;
        }
}

void AnnouncerTeamSheets() {
    if (!g_GameData)
        return;
    // Static because the event carries only the addresses of the sheets, not their contents.
    static int32_t sheets[2][kTeamSheet];
    for (int side = 0; side < 2; ++side) {
        int32_t* sheet = sheets[side];
        const TeamRecord& team = g_GameData->Record(side);
        const PlayerRecord* players = g_GameData->Players(side);
        int n = 0;
        for (int i = 0; i < BoundedSkaterCount(team); ++i)
            sheet[n++] = players[i].Id();
        // Goalies are stored from index 29 of the player array. Skaters and goalies together may
        // number at most 32, or the closing 0 would not fit the sheet.
        for (int i = 0; i < BoundedGoalieCount(team); ++i)
            sheet[n++] = players[29 + i].Id();
        sheet[n] = 0;
    }
    const GameSetup& setup = g_GameData->setup;
    // The teams must be posted before the cache request, which compares the side pair they set
    // with the one last built.
    SoundEvent(kSoundTeams, setup.HomeTeam(), setup.AwayTeam(), 0);
    SoundEvent(kSoundAnnouncerCache, reinterpret_cast<SoundArg>(sheets[0]),
               reinterpret_cast<SoundArg>(sheets[1]), setup.State() == kStateEnded ? 1 : 0);
}

// Reads up to the first 0 or the capacity and works in place: {7, 3, 7, 25000, 0} loses 25000 as
// out of range, is sorted to 3, 7, 7 and ends as {3, 7, 0}, returning 2. The closing 0 is written
// only if there is room. The count is returned in 8 bits, so a list must not keep more than 255
// ids.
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
