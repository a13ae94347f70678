// The match loop: a whole one-minute match of the two stand-in teams, paused and resumed, played to the end
// of its period on clocks of the test's own; a match paused for the instant replay, rewound, played forward,
// resumed and then quit from the menu; a loop that finds no match to play; and a second match in one process.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "base/app_state.h"
#include "base/file_access.h"
#include "input/controller.h"
#include "input/controller_manager.h"
#include "match/actor.h"
#include "match/game_data.h"
#include "match/lineup.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/motion_tables.h"
#include "match/sound_events.h"
#include "match/testing/recording_sound_sink.h"
#include "match/testing/stand_in_teams.h"
#include "present/camera_director.h"
#include "present/frame_render.h"
#include "present/instant_replay.h"
#include "present/match_loop.h"
#include "present/scene_files.h"
#include "present/world.h"
#include "shim/crt.h"
#include "shim/windows.h"

namespace {

class NoFiles : public SceneFiles {
public:
    bool Resolve(const std::string&, std::string*) override { return false; }
    bool Load(const std::string&, SceneBytes*) override { return false; }
};

// Each look of the frame's pacing is a millisecond; the counter follows the milliseconds. Without a script
// the player asks for a pause during the first frame of play and leaves the menu as soon as it is open; a
// script is the player instead, given its turn once a frame.
class PlayerClock : public FrameClock {
public:
    int64_t Counter() override { return int64_t(ms) * 1000; }
    int64_t Frequency() override { return 1000000; }
    uint32_t Milliseconds() override { return ms; }
    void Idle() override {
        ++ms;
        if (script) {
            if (g_FrameStats.frames != lastFrame) {
                lastFrame = g_FrameStats.frames;
                script();
            }
            return;
        }
        if (!pressed && g_MatchFrameCounter == 1 && g_Keyboard) {
            g_Keyboard->pauseRequest = 1;
            pressed = true;
        }
        if (g_MatchLoopState == kLoopPaused && g_Keyboard && !g_Keyboard->KeyPending())
            g_Keyboard->KeyDown(VK_ESCAPE, 0);
    }
    uint32_t ms = 0;
    bool pressed = false;
    std::function<void()> script;
    uint32_t lastFrame = ~0u;
};

// The sound events with the playing frames counted when each was posted.
class CountingSink : public RecordingSoundSink {
public:
    int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) override {
        frames.push_back(g_MatchFrameCounter);
        return RecordingSoundSink::OnSoundEvent(code, a, b, c);
    }
    std::vector<uint32_t> frames;
};

class MatchLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousFiles = SetSceneFiles(&files);
        previousClock = SetFrameClock(&clock);
        // The frame count is the process's: each test counts its frames (and its scripts' limits) from its
        // own first frame, whatever ran before it.
        g_FrameStats = FrameStatistics{};
        SetSoundEventSink(&sound);
        SetMatchProfile(&kGame3dProfile);
        AnimTables::Init();
        FileAccess::LocateCd(); // the play scripts are read from the install folder
        data = AllocGameData();
        data->setup.SetMatchDefaults();
        data->setup.SetPeriodMinutes(1);
        FillStandInLineup(data);
        g_ControllerManager = new ControllerManager;
        g_World = new World;
    }
    void TearDown() override {
        delete g_World;
        g_World = nullptr;
        delete g_ControllerManager;
        g_ControllerManager = nullptr;
        FreeGameData();
        SetMatchProfile(nullptr);
        SetSoundEventSink(nullptr);
        SetFrameClock(previousClock);
        SetSceneFiles(previousFiles);
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const auto& e : sound.events)
            codes.push_back(e.code);
        return codes;
    }

    NoFiles files;
    PlayerClock clock;
    CountingSink sound;
    GameData* data = nullptr;
    SceneFiles* previousFiles = nullptr;
    FrameClock* previousClock = nullptr;
};

TEST_F(MatchLoopTest, AMatchIsPausedResumedAndPlayedToTheEndOfItsPeriod) {
    EXPECT_EQ(MatchLoop(), 1);
    EXPECT_EQ(data->setup.State(), kStateQuit);
    EXPECT_EQ(g_MatchLoopState, kLoopLeave);
    EXPECT_EQ(g_Match, nullptr);
    // One minute of game clock is half a minute of play: about a thousand frames of 30 ms.
    EXPECT_GT(g_MatchFrameCounter, 800u);
    const std::vector<int> codes = Codes();
    // The pause asked for in the first frame of play waits until three frames were played; then the match
    // plays on.
    size_t pause = 0;
    while (pause < codes.size() && !(codes[pause] == kSoundMatchOver && sound.events[pause].a == 0))
        ++pause;
    ASSERT_LT(pause, codes.size()) << "no pause";
    EXPECT_EQ(sound.frames[pause], 3u);
    EXPECT_EQ(sound.Count(kSoundMatchOver), 2);
    EXPECT_EQ(sound.events.back().code, kSoundMatchOver); // the end of the match
    EXPECT_EQ(sound.events.back().a, 1);
    // The period's end: nobody pressed a button and the commentary is silent, so no horn.
    EXPECT_EQ(sound.Count(kSoundFinalHorn), 0);
    EXPECT_EQ(sound.Count(kSoundCommentaryStop), 1);
    EXPECT_FALSE(g_World->ArtLoaded());
}

TEST_F(MatchLoopTest, WithoutAMatchToPlayTheLoopEndsAtOnce) {
    data->setup.SetState(kStatePaused); // no new match was set up
    EXPECT_EQ(MatchLoop(), 1);
    EXPECT_EQ(data->setup.State(), kStateQuit);
    ASSERT_EQ(sound.Count(kSoundPeriodEnd), 1);
    EXPECT_EQ(sound.WithCode(kSoundPeriodEnd)[0].a, 1);
}

// What the simulation is: every actor's place and motion, the clocks and the play state.
std::vector<int32_t> SimulationState() {
    std::vector<int32_t> s;
    if (!g_Match)
        return s;
    for (ActorNode* n = g_Match->actorList; n; n = n->next)
        if (const Actor* a = n->actor)
            s.insert(s.end(), {a->x, a->y, a->z, a->speed, a->heading, a->facing, a->verticalSpeed});
    s.insert(s.end(), {g_Match->gameClock.Value(), g_Match->gameClock.GetState(), int32_t(g_Match->playState),
                       int32_t(g_Match->tickCounter), int32_t(g_Match->period), int32_t(g_Match->phase)});
    return s;
}

void Press(int key, int scan = 0) {
    g_Keyboard->KeyDown(WPARAM(key), LPARAM(scan) << 16);
    g_Keyboard->KeyUp(WPARAM(key), LPARAM(scan) << 16);
}

void Hold(int key, bool down) {
    g_Keyboard->keyState[key] = down ? 1 : 0;
}

TEST_F(MatchLoopTest, PausedTheReplayRewindsAndPlaysForwardAndTheMatchResumesAsItWas) {
    constexpr uint32_t kPauseAt = 150; // more frames than the ring holds
    enum Step { kPlay, kPaused, kReplay, kBackInMenu, kPlayOn, kQuitting, kDone };
    Step step = kPlay;
    int framesInStep = 0;
    std::vector<uint32_t> shown; // the frame start the replay showed, frame by frame
    std::vector<int32_t> positions;
    // The simulation as the menu first showed it and as it was when the menu was left.
    std::vector<int32_t> atPause, atResume;
    bool ringWrapped = false;
    uint32_t lastWrite = 0;
    uint32_t playingAfterResume = 0;
    const ReplayRing& ring = g_World->replayRing;
    auto next = [&](Step s) {
        step = s;
        framesInStep = 0;
    };
    clock.script = [&] {
        ++framesInStep;
        switch (step) {
        case kPlay:
            ringWrapped |= ring.write < lastWrite;
            lastWrite = ring.write;
            if (g_MatchFrameCounter == kPauseAt)
                g_Keyboard->pauseRequest = 1;
            if (g_MatchLoopState == kLoopPaused)
                next(kPaused);
            break;
        case kPaused:
            if (framesInStep == 1)
                atPause = SimulationState();
            // Down to the instant replay, then confirm it.
            if (framesInStep == 3)
                Press(VK_DOWN);
            if (framesInStep == 5)
                Press(VK_RETURN, 28);
            if (g_MatchLoopState == kLoopReplay)
                next(kReplay);
            break;
        case kReplay:
            shown.push_back(ring.play);
            positions.push_back(g_InstantReplay.position);
            // Rewind for 30 frames (the arrow keys' player: Delete), rest, forward for 12 (Page Down), out.
            Hold(VK_DELETE, framesInStep >= 2 && framesInStep < 32);
            Hold(VK_NEXT, framesInStep >= 40 && framesInStep < 52);
            if (framesInStep == 60)
                Press(VK_ESCAPE);
            if (g_MatchLoopState == kLoopPaused)
                next(kBackInMenu);
            break;
        case kBackInMenu:
            if (g_MatchLoopState == kLoopPaused)
                atResume = SimulationState();
            if (framesInStep == 3)
                Press(VK_ESCAPE);
            if (g_MatchLoopState == kLoopPlaying)
                next(kPlayOn);
            break;
        case kPlayOn:
            ++playingAfterResume;
            if (framesInStep == 30)
                g_Keyboard->pauseRequest = 1;
            if (g_MatchLoopState == kLoopPaused)
                next(kQuitting);
            break;
        case kQuitting:
            // Up from the first line wraps to the last: quit; the confirmation page opens on "no": up, yes.
            if (framesInStep == 3)
                Press(VK_UP);
            if (framesInStep == 4)
                Press(VK_RETURN, 28);
            if (framesInStep == 5)
                Press(VK_UP);
            if (framesInStep == 6)
                Press(VK_RETURN, 28);
            break;
        case kDone:
            break;
        }
        ASSERT_LT(g_FrameStats.frames, 5000u) << "the script lost its way";
    };

    EXPECT_EQ(MatchLoop(), 1);
    EXPECT_EQ(data->setup.State(), kStateQuit);
    EXPECT_TRUE(ringWrapped);

    // The replay opened on the newest frame at rest, went back one recorded frame a displayed frame, stopped
    // at the oldest, and came forward again.
    ASSERT_GT(shown.size(), 50u);
    EXPECT_EQ(positions[0], kAtNewest);
    const uint32_t newest = shown[0];
    int back = 0, forward = 0;
    for (size_t i = 1; i < shown.size(); ++i) {
        if (shown[i] == shown[i - 1])
            continue;
        const bool earlier = (shown[i - 1] + ReplayRing::kEntries - shown[i]) % ReplayRing::kEntries <
                             ReplayRing::kEntries / 2;
        (earlier ? back : forward)++;
    }
    EXPECT_GE(back, 25);
    EXPECT_GE(forward, 10);
    EXPECT_NE(shown.back(), newest);

    // Nothing of the simulation moved while the menu and the replay were open; afterwards it played on.
    ASSERT_FALSE(atPause.empty());
    EXPECT_EQ(atPause, atResume);
    EXPECT_GE(playingAfterResume, 30u);
    // The replay's end reopened the menu with its sound.
    bool replayLeft = false;
    for (const auto& e : sound.events)
        replayLeft |= e.code == kSoundMenu && e.a == 4;
    EXPECT_TRUE(replayLeft);
}

// A settings file that named an empty camera preset: the match plays on preset 0, and the pause menu's camera
// page opens on that camera instead of moving off the empty one to another.
TEST_F(MatchLoopTest, TheCameraPageOpensOnTheCameraInUseAfterAnEmptyPresetWasNamed) {
    data->setup.SetCameraPreset(3);
    int framesPaused = 0;
    int32_t presetInPlay = -1, presetOnThePage = -1;
    clock.script = [&] {
        if (g_MatchLoopState == kLoopPlaying && g_MatchFrameCounter == 2) {
            presetInPlay = g_CameraDirector ? g_CameraDirector->currentPreset : -1;
            g_Keyboard->pauseRequest = 1;
        }
        if (g_MatchLoopState != kLoopPaused)
            return;
        // Up twice from the first line (wrapping past quit) to the camera line, into its page and out; then
        // quit, and yes.
        const int keys[][2] = {{3, VK_UP},  {5, VK_UP},      {7, VK_RETURN}, {11, VK_RETURN},
                               {13, VK_UP}, {15, VK_RETURN}, {17, VK_UP},    {19, VK_RETURN}};
        ++framesPaused;
        if (framesPaused == 10)
            presetOnThePage = g_CameraDirector ? g_CameraDirector->currentPreset : -1;
        for (const auto& [frame, key] : keys)
            if (framesPaused == frame)
                Press(key, key == VK_RETURN ? 28 : 0);
        ASSERT_LT(framesPaused, 100) << "the script lost its way";
    };
    EXPECT_EQ(MatchLoop(), 1);
    EXPECT_EQ(presetInPlay, 0);
    EXPECT_EQ(presetOnThePage, 0);
    EXPECT_EQ(data->setup.CameraPreset(), 0);
}

// What one match left behind and what it did: its sounds, the simulation now and then, the records it wrote
// and the camera it ended on.
struct MatchTrace {
    std::vector<int> codes;
    std::vector<uint32_t> soundFrames;
    std::vector<std::vector<int32_t>> simulation;
    uint32_t playingFrames = 0;
    std::vector<uint8_t> records;
    int32_t preset = -1;
    uint32_t replayFrames = 0;
    std::vector<uint32_t> replayShown; // the ring's frame the replay showed, frame by frame
};

template <typename T> void AppendBytes(std::vector<uint8_t>* out, const T& value) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(&value);
    out->insert(out->end(), bytes, bytes + sizeof value);
}

// Two matches in one process: the second starts from what the front end resets, with the same seed, and
// must play as the first did. Whatever the first left in the world, the camera, the replay or the match's
// globals would show as a difference.
TEST_F(MatchLoopTest, ASecondMatchInTheSameProcessPlaysAsTheFirst) {
    auto playOne = [&] {
        MatchTrace t;
        // What the front end does before each match.
        GameSetup& s = data->setup;
        s.SetState(kStateMatch);
        s.SetScore(0, 0);
        s.SetScore(1, 0);
        s.SetEventTime(s.PeriodMinutes(), 0);
        s.SetRecordPeriod(1);
        std::memset(&data->playerStats, 0, sizeof data->playerStats);
        std::memset(&data->teamStats, 0, sizeof data->teamStats);
        std::memset(&data->eventLog, 0, sizeof data->eventLog);
        crt_srand(7);
        sound.events.clear();
        sound.frames.clear();
        // Some play, the instant replay rewound to the match's start, then play to the end of the period.
        int pausedFrames = 0;
        bool replayed = false;
        clock.script = [&] {
            if (g_MatchLoopState == kLoopPlaying && g_MatchFrameCounter % 25 == 1)
                t.simulation.push_back(SimulationState());
            if (g_MatchLoopState == kLoopPlaying && g_MatchFrameCounter == 40 && !replayed)
                g_Keyboard->pauseRequest = 1;
            if (g_MatchLoopState == kLoopPaused) {
                ++pausedFrames;
                if (!replayed && pausedFrames == 3)
                    Press(VK_DOWN);
                if (!replayed && pausedFrames == 5)
                    Press(VK_RETURN, 28);
                if (replayed && pausedFrames == 3)
                    Press(VK_ESCAPE);
            } else {
                pausedFrames = 0;
            }
            if (g_MatchLoopState == kLoopReplay) {
                ++t.replayFrames;
                replayed = true;
                t.replayShown.push_back(g_World->replayRing.play);
                // Back past the first frame of the match: only this match's frames may be there.
                Hold(VK_DELETE, t.replayFrames < 70);
                if (t.replayFrames == 80)
                    Press(VK_ESCAPE);
            }
            ASSERT_LT(g_FrameStats.frames, 20000u) << "the script lost its way";
        };
        EXPECT_EQ(MatchLoop(), 1);
        t.codes = Codes();
        t.soundFrames = sound.frames;
        t.playingFrames = g_MatchFrameCounter;
        AppendBytes(&t.records, data->setup);
        AppendBytes(&t.records, data->teamStats);
        AppendBytes(&t.records, data->playerStats);
        AppendBytes(&t.records, data->eventLog);
        t.preset = g_CameraDirector ? g_CameraDirector->currentPreset : -1;
        return t;
    };
    const MatchTrace first = playOne();
    const MatchTrace second = playOne();

    EXPECT_GT(first.playingFrames, 800u);
    EXPECT_GE(first.replayFrames, 80u);
    EXPECT_EQ(second.playingFrames, first.playingFrames);
    EXPECT_EQ(second.replayFrames, first.replayFrames);
    EXPECT_EQ(second.replayShown, first.replayShown);
    EXPECT_EQ(second.codes, first.codes);
    EXPECT_EQ(second.soundFrames, first.soundFrames);
    EXPECT_EQ(second.records, first.records);
    EXPECT_EQ(second.preset, first.preset);
    ASSERT_EQ(second.simulation.size(), first.simulation.size());
    for (size_t i = 0; i < first.simulation.size(); ++i)
        ASSERT_EQ(second.simulation[i], first.simulation[i]) << "sample " << i << " of the second match";
}

} // namespace
