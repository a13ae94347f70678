// The match loop: a whole one-minute match of the two stand-in teams, paused and resumed, played to the end
// of its period on clocks of the test's own; and a loop that finds no match to play.
#include <gtest/gtest.h>

#include <vector>

#include "base/app_state.h"
#include "base/file_access.h"
#include "input/controller.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/testing/stand_in_teams.h"
#include "match/lineup.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/motion_tables.h"
#include "match/testing/recording_sound_sink.h"
#include "present/frame_render.h"
#include "present/match_loop.h"
#include "present/scene_files.h"
#include "present/world.h"

namespace {

class NoFiles : public SceneFiles {
public:
    bool Resolve(const std::string&, std::string*) override { return false; }
    bool Load(const std::string&, std::vector<uint8_t>*) override { return false; }
};

// Each look of the frame's pacing is a millisecond; the counter follows the milliseconds. The player asks
// for a pause during the first frame of play.
class PlayerClock : public FrameClock {
public:
    int64_t Counter() override { return int64_t(ms) * 1000; }
    int64_t Frequency() override { return 1000000; }
    uint32_t Milliseconds() override { return ms; }
    void Idle() override {
        ++ms;
        if (!pressed && MatchFrameCounter == 1 && g_Keyboard) {
            g_Keyboard->pauseRequest = 1;
            pressed = true;
        }
    }
    uint32_t ms = 0;
    bool pressed = false;
};

// The sound events with the playing frames counted when each was posted.
class CountingSink : public RecordingSoundSink {
public:
    int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) override {
        frames.push_back(MatchFrameCounter);
        return RecordingSoundSink::OnSoundEvent(code, a, b, c);
    }
    std::vector<uint32_t> frames;
};

class MatchLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousFiles = SetSceneFiles(&files);
        previousClock = SetFrameClock(&clock);
        SetSoundEventSink(&sound);
        SetMatchProfile(&kGame3dProfile);
        AnimTables::Init();
        FileAccess::LocateCd(); // the play scripts are read from the install folder
        data = AllocGameData();
        data->setup.SetMatchDefaults();
        data->setup.bytes[79] = 1; // a one-minute period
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
    EXPECT_EQ(MatchLoopState, kLoopLeave);
    EXPECT_EQ(g_Match, nullptr);
    // One minute of game clock is half a minute of play: about a thousand frames of 30 ms.
    EXPECT_GT(MatchFrameCounter, 800u);
    const std::vector<int> codes = Codes();
    // The pause asked for in the first frame of play waits until three frames were played; then the match
    // plays on.
    size_t pause = 0;
    while (pause < codes.size() && !(codes[pause] == 66 && sound.events[pause].a == 0))
        ++pause;
    ASSERT_LT(pause, codes.size()) << "no pause";
    EXPECT_EQ(sound.frames[pause], 3u);
    EXPECT_EQ(sound.Count(66), 2);
    EXPECT_EQ(sound.events.back().code, 66); // the end of the match
    EXPECT_EQ(sound.events.back().a, 1);
    // The period's end: nobody pressed a button and the commentary is silent, so no 167.
    EXPECT_EQ(sound.Count(167), 0);
    EXPECT_EQ(sound.Count(169), 1);
    EXPECT_FALSE(g_World->ArtLoaded());
}

TEST_F(MatchLoopTest, WithoutAMatchToPlayTheLoopEndsAtOnce) {
    data->setup.SetState(kStatePaused); // no new match was set up
    EXPECT_EQ(MatchLoop(), 1);
    EXPECT_EQ(data->setup.State(), kStateQuit);
    ASSERT_EQ(sound.Count(73), 1);
    EXPECT_EQ(sound.WithCode(73)[0].a, 1);
}

} // namespace
