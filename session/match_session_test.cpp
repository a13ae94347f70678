// The match session's steps with a screen that only records what it is asked: what each phase of the match
// tick, each pause-menu answer and the replay's end lead to in both games, the way out, and a session that
// finds no match to play.
#include "session/match_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/controller.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/sound_events.h"
#include "match/team.h"
#include "match/testing/match_harness.h"
#include "match/testing/recording_sound_sink.h"
#include "session/match_inputs.h"
#include "session/pause_logic.h"

namespace {

// Stands in for a game's display: nearly every call appends its word and a space to `calls`, so
// one string comparison checks both which calls came and in what order. MatchMade keeps its empty
// default and StepReplay adds no word, so neither shows up in the string.
class RecordingScreen : public MatchScreen {
public:
    void ShowMatch() override { calls += "show "; }
    bool Showing() override { return showing; }
    // Answers null as a display does that cannot make the match, which lets a whole session run to
    // its end without one.
    Match* NewMatch(const GameSetup&) override {
        calls += "new ";
        return nullptr;
    }
    void EnterPauseMenu() override { calls += "enter "; }
    int32_t RunPauseMenu() override {
        calls += "run ";
        return answer;
    }
    void LeavePauseMenu() override { calls += "leave "; }
    void StartReplay() override { calls += "start "; }
    bool StepReplay() override { return true; }
    void StopReplay() override { calls += "stop "; }
    void HoldCamera() override { calls += "hold "; }
    void HoldCameraAtPeriodEnd() override { calls += "holdbyte "; }
    void ReleaseCamera() override { calls += "release "; }
    void CameraReplayMode(int mode) override { calls += "replay" + std::to_string(mode) + " "; }
    // The word depends on the argument: "unload" when the session says the match has gone, "keep"
    // when it will be taken up again.
    void ReleaseMatchArt(bool freed) override { calls += freed ? "unload " : "keep "; }
    void ShowMenus() override { calls += "menus "; }

    std::string calls;
    // What RunPauseMenu hands back; staying is the default, so a menu pass changes nothing unless
    // a test asks for it.
    int32_t answer = kPauseStay;
    bool showing = true;
};

// The part of a recorded sound event the tests compare: its code and first argument. The other
// arguments are dropped, so a difference in them goes unnoticed here. The defaulted comparison is
// what lets whole vectors be compared.
struct Event {
    int code, a;
    bool operator==(const Event&) const = default;
};

// Gives each test fresh game data, a recording sound sink and a recording screen. The session
// works through globals, so what SetUp installs TearDown has to take away again.
class MatchSessionTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSoundEventSink(&sound);
        data = AllocGameData();
        data->setup.SetState(kStateMatch);
    }
    // The sink is a member of the fixture, so the global pointer to it must be cleared before the
    // fixture goes. Deleting the controller manager is harmless in tests that made none, since the
    // pointer is then null.
    void TearDown() override {
        delete g_ControllerManager;
        g_ControllerManager = nullptr;
        FreeGameData();
        SetSoundEventSink(nullptr);
    }
    std::vector<Event> Events() const {
        std::vector<Event> out;
        for (const auto& e : sound.events)
            out.push_back({e.code, int(e.a)});
        return out;
    }
    // A button down on the first keyboard player: the wait for the end of speech ends at once with it.
    void HoldAButton() {
        g_ControllerManager = new ControllerManager;
        Controller* c = g_ControllerManager->Device(0);
        ASSERT_NE(c, nullptr);
        c->useMap = 0;
        c->buttonCount = 4;
        c->current[InputButton0] = 1;
    }

    RecordingSoundSink sound;
    RecordingScreen screen;
    GameData* data = nullptr;
};

// Bits of a row's `flags`: attract mode is set in the mode word, and a held button cuts short the
// wait for the speech.
constexpr int kAttract = 1, kButton = 2;

// Feeds AfterTick one phase at a time and checks four results together: the next loop state, the
// state byte, the sounds in order and the screen's calls. Rows that differ only in the game pin
// down what MatchSessionSteps switches.
TEST_F(MatchSessionTest, EachPhaseOfTheTickLeadsOnAsItsGameSays) {
    const bool k3d = true, k2d = false;
    struct Case {
        bool game3d;
        int phase, flags;
        uint32_t next;
        uint8_t stateByte;
        std::vector<Event> events;
        std::string calls;
    };
    // A pause shows how the rows work. In normal play both games hold the camera and open the
    // menu; in attract mode there is no "enter", the state byte becomes abandoned and the
    // match-over sound carries 2 instead of 0. Game2d then sends a commentary stop ahead of that
    // sound. At a period's end with a button held, game3d sounds the horn first and game2d sends
    // neither horn nor match-over. The row with phase 9 expects play to go on with nothing
    // touched.
    const Case cases[] = {
        {k3d, kPhaseGameOver, 0, kLoopLeave, kStateEnded, {{kSoundCommentaryStop, 0}}, ""},
        {k2d, kPhaseGameOver, 0, kLoopLeave, kStateEnded, {}, ""},
        {k3d, kPhasePaused, 0, kLoopPaused, kStatePaused, {{kSoundMatchOver, 0}}, "hold enter "},
        {k2d, kPhasePaused, 0, kLoopPaused, kStatePaused, {{kSoundMatchOver, 0}}, "hold enter "},
        {k3d, kPhasePaused, kAttract, kLoopLeave, kStateAbandoned, {{kSoundMatchOver, 2}}, "hold "},
        {k2d,
         kPhasePaused,
         kAttract,
         kLoopLeave,
         kStateAbandoned,
         {{kSoundCommentaryStop, 0}, {kSoundMatchOver, 2}},
         "hold "},
        {k3d, kPhaseStartPending, 0, kLoopPlaying, kStateMatch, {}, ""},
        {k3d,
         kPhasePeriodOver,
         0,
         kLoopLeave,
         kStateEnded,
         {{kSoundCommentaryStop, 0}, {kSoundMatchOver, 1}},
         "holdbyte "},
        {k3d,
         kPhasePeriodOver,
         kButton,
         kLoopLeave,
         kStateEnded,
         {{kSoundFinalHorn, 0}, {kSoundCommentaryStop, 0}, {kSoundMatchOver, 1}},
         "holdbyte "},
        {k2d, kPhasePeriodOver, kButton, kLoopLeave, kStateEnded, {{kSoundCommentaryStop, 0}}, "holdbyte "},
        {k3d, kPhaseAbandoned, 0, kLoopLeave, kStateAbandoned, {{kSoundPeriodEnd, 1}}, ""},
        {k2d, kPhaseAbandoned, 0, kLoopLeave, kStateAbandoned, {{kSoundPeriodEnd, 1}}, ""},
        {k2d, 9, 0, kLoopPlaying, kStateMatch, {}, ""},
    };
    for (const Case& c : cases) {
        // Sink, screen and state byte outlive a row, so each is put back first; otherwise a row
        // would also be compared with what the rows before it left.
        sound.events.clear();
        screen.calls.clear();
        data->setup.SetState(kStateMatch);
        data->setup.SetModeWord(c.flags & kAttract ? kModeAttract : 0);
        // The manager of the previous row goes before HoldAButton may make another. A row without
        // the button flag runs with none at all.
        delete g_ControllerManager;
        g_ControllerManager = nullptr;
        if (c.flags & kButton)
            HoldAButton();
        MatchSession session(screen, c.game3d ? kGame3dSession : kGame2dSession);
        const std::string what = (c.game3d ? "game3d phase " : "game2d phase ") + std::to_string(c.phase);
        EXPECT_EQ(session.AfterTick(c.phase), c.next) << what;
        EXPECT_EQ(data->setup.State(), c.stateByte) << what;
        EXPECT_EQ(Events(), c.events) << what;
        EXPECT_EQ(screen.calls, c.calls) << what;
        // Going to the pause menu must also stop the 7 ms timer's counting, or the match would
        // gather ticks while the menu is up.
        if (c.next == kLoopPaused) {
            EXPECT_FALSE(MatchTickOn()) << what;
        }
    }
    // Only the playing phase counts a playing pass.
    g_MatchFrameCounter = 0;
    // Two passes from a counter of 0, the first playing and the second waiting for a start: 1 is
    // expected, not 2.
    MatchSession session(screen, kGame2dSession);
    session.AfterTick(kPhasePlaying);
    session.AfterTick(kPhaseStartPending);
    EXPECT_EQ(g_MatchFrameCounter, 1u);
}

// Covers the menu's five answers first, then the replay's two outcomes. All answers but "stay"
// close the menu and let the camera go.
TEST_F(MatchSessionTest, ThePauseMenusAnswersAndTheReplaysEnd) {
    struct Case {
        int32_t answer;
        uint32_t next;
        uint8_t stateByte;
        std::string calls;
    };
    // The replay row fixes an order: the camera is told of the replay before the menu closes, and
    // is released after the replay has started. The state byte stays at paused in all rows but the
    // last, where quitting was answered.
    const Case cases[] = {
        {kPauseStay, kLoopPaused, kStatePaused, ""},
        {kPauseResume, kLoopPlaying, kStatePaused, "leave release "},
        {kPauseReplay, kLoopReplay, kStatePaused, "replay1 leave start release "},
        {kPauseLeavePaused, kLoopLeave, kStatePaused, "leave release "},
        {kPauseLeaveQuit, kLoopLeave, kStateQuitAnswered, "leave release "},
    };
    for (const Case& c : cases) {
        screen.calls.clear();
        data->setup.SetState(kStatePaused);
        // Starting from a stopped timer means that a running one afterwards can only be
        // AfterPauseMenu's doing.
        SetMatchTick(false);
        MatchSession session(screen, kGame3dSession);
        EXPECT_EQ(session.AfterPauseMenu(c.answer), c.next) << c.answer;
        EXPECT_EQ(data->setup.State(), c.stateByte) << c.answer;
        EXPECT_EQ(screen.calls, c.calls) << c.answer;
        // Resuming alone starts the timer again: the replay and both ways of leaving keep it
        // stopped.
        EXPECT_EQ(MatchTickOn(), c.answer == kPauseResume) << c.answer;
    }
    EXPECT_TRUE(sound.events.empty());

    screen.calls.clear();
    MatchSession session(screen, kGame2dSession);
    EXPECT_EQ(session.AfterReplayStep(false), kLoopReplay);
    EXPECT_EQ(screen.calls, "");
    // A viewer who leaves the replay comes back to the pause menu, not to play, so the menu is
    // entered again before the camera hears that the replay is over.
    EXPECT_EQ(session.AfterReplayStep(true), kLoopPaused);
    EXPECT_EQ(screen.calls, "stop enter replay2 ");
    EXPECT_EQ(Events(), (std::vector<Event>{{kSoundMenu, kMenuSoundReplayOver}}));
}

// Space chose "resume" in the menu and is still down as play resumes: the home side's line change takes it
// once it has been let go, which the passes after the poll notice.
TEST_F(MatchSessionTest, KeysHeldAsPlayResumesAreSetAsideUntilLetGo) {
    g_ControllerManager = new ControllerManager;
    InstallMatchInputs(nullptr);
    ASSERT_NE(g_LineChangeKeyDown, nullptr);
    // The lParam of a key message carries the scan code from bit 16 up, so 57 becomes 0x390000.
    // Bit 30 stays clear, which marks a first press and not a repeat.
    const LPARAM space = LPARAM(57) << 16;
    g_Keyboard->KeyDown(VK_SPACE, space);
    MatchSession session(screen, kGame2dSession);
    EXPECT_EQ(session.AfterPauseMenu(kPauseResume), kLoopPlaying);
    screen.showing = false; // the passes only poll
    session.Pass();
    EXPECT_FALSE(g_LineChangeKeyDown(0, 0)) << "held from the menu";
    g_Keyboard->KeyUp(VK_SPACE, space);
    // This pass between the release and the next press is needed: it is where the session's poll
    // sees the key up and stops setting it aside.
    session.Pass();
    g_Keyboard->KeyDown(VK_SPACE, space);
    EXPECT_TRUE(g_LineChangeKeyDown(0, 0)) << "pressed again in play";
    // Held again as the next pause ends: set aside again. Play that resumes with no key down sets none.
    EXPECT_EQ(session.AfterPauseMenu(kPauseResume), kLoopPlaying);
    EXPECT_FALSE(g_LineChangeKeyDown(0, 0)) << "held as the next pause ended";
    g_Keyboard->KeyUp(VK_SPACE, space);
    // No pass is run after this release: resuming with the key already up leaves nothing set
    // aside, so the next press counts at once.
    EXPECT_EQ(session.AfterPauseMenu(kPauseResume), kLoopPlaying);
    g_Keyboard->KeyDown(VK_SPACE, space);
    EXPECT_TRUE(g_LineChangeKeyDown(0, 0)) << "pressed in play after a pause that ended with it up";
    // These hooks are globals that outlive the test, so they are cleared to keep later tests from
    // reading input through them.
    g_LineChangeKeyDown = nullptr;
    g_ReadControllerInputs = nullptr;
    g_InputAttractMode = nullptr;
    g_InputPlayingPasses = nullptr;
}

// Runs the whole session with a screen that makes no match. The first pass finds nothing to tick
// and abandons, so the art is unloaded as after a real abandoned match, and the return value is
// still 1.
TEST_F(MatchSessionTest, WithoutAMatchTheSessionIsAbandonedAndOnlyGame3dLeavesTheQuitState) {
    for (const bool game3d : {true, false}) {
        sound.events.clear();
        screen.calls.clear();
        data->setup.SetState(kStateMatch);
        EXPECT_EQ(RunMatchSession(screen, game3d ? kGame3dSession : kGame2dSession), 1);
        EXPECT_EQ(screen.calls, "show new unload menus ") << game3d;
        // The one difference between the games here: quitStateAtEnd makes game3d overwrite the
        // abandoned state, while game2d leaves it for the front end to read.
        EXPECT_EQ(data->setup.State(), game3d ? kStateQuit : kStateAbandoned) << game3d;
        EXPECT_EQ(Events(), (std::vector<Event>{{kSoundPeriodEnd, 1}})) << game3d;
        EXPECT_EQ(g_MatchLoopState, kLoopLeave);
    }
}

TEST_F(MatchSessionTest, APassWhileTheDisplayShowsNothingOnlyPolls) {
    MatchSession session(screen, kGame3dSession);
    // Set by hand to a value the session's own state does not have, so that a write by the hidden
    // pass would show.
    g_MatchLoopState = kLoopLeave;
    screen.showing = false;
    session.Pass();
    EXPECT_EQ(session.state, kLoopPlaying);
    EXPECT_EQ(g_MatchLoopState, kLoopLeave);
    EXPECT_TRUE(sound.events.empty());
    screen.showing = true;
    session.Pass(); // no match to tick: abandoned
    // The global holds the state the pass was run in, while session.state already holds the one
    // that follows; they differ until the loop ends.
    EXPECT_EQ(g_MatchLoopState, kLoopPlaying);
    EXPECT_EQ(session.state, kLoopLeave);
    EXPECT_EQ(Events(), (std::vector<Event>{{kSoundPeriodEnd, 1}}));
}

// Uses the harness's game data in place of the fixture's, because End needs a real match to free
// or to keep.
TEST(MatchSessionEnd, TheMatchIsFreedOnlyWhenItEndedOrWasAbandoned) {
    const struct {
        uint8_t stateByte;
        bool freed;
    } cases[] = {
        {kStateEnded, true}, {kStateAbandoned, true}, {kStatePaused, false}, {kStateQuitAnswered, false}};
    for (const auto& c : cases) {
        MatchHarness h;
        RecordingScreen screen;
        h.Setup().SetState(c.stateByte);
        // Ownership moves from the harness to the global, since End may delete the match; left
        // with the harness it would be freed twice.
        g_Match = h.match.release();
        MatchSession session(screen, kGame2dSession);
        session.End();
        EXPECT_EQ(g_Match == nullptr, c.freed) << int(c.stateByte);
        EXPECT_EQ(screen.calls, c.freed ? "unload menus " : "keep menus ") << int(c.stateByte);
        EXPECT_EQ(h.Setup().State(), c.stateByte);
        // Frees the match in the rows where End kept it; in the others the pointer is null and
        // this does nothing.
        delete g_Match;
        g_Match = nullptr;
    }
}

} // namespace
