/*
 * Drives one match from loading to teardown as a small state machine. Begin prepares the input
 * and, when the setup asks for it, a new match. Pass then runs one step of the current state
 * (playing, paused or replay), and the matching After... method turns that step's result into the
 * next state. When the state becomes kLoopLeave the loop stops and End takes over. The setup's own
 * state is written along the way, and End reads it to decide whether the match object is deleted
 * or kept.
 */
#include "session/match_session.h"

#include <cstdio>

#include "base/timer_wheel.h"
#include "base/timers.h"
#include "engine/fatal_check.h"
#include "frontend/resource_cache.h"
#include "input/controller_manager.h"
#include "match/clock_timer.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/sound_events.h"
#include "session/match_inputs.h"
#include "session/pause_logic.h"
#include "shim/windows.h"
#include "sound/sound_system.h"

uint32_t g_MatchLoopState = kLoopLeave;
uint32_t g_MatchFrameCounter = 0;

namespace {

bool s_matchTickOn = false;

GameSetup* Setup() {
    return g_GameData ? &g_GameData->setup : nullptr;
}

// Without game data the write is dropped, so callers need no check of their own.
void SetState(uint8_t value) {
    if (GameSetup* s = Setup())
        s->SetState(value);
}

bool InAttractMode() {
    const GameSetup* s = Setup();
    return s && s->AttractMode();
}

void Note(const char* text, int value) {
    char line[80];
    std::snprintf(line, sizeof line, "MatchLoop: %s %d\n", text, value);
    OutputDebugStringA(line);
}

uint32_t PlayingPasses() {
    return g_MatchFrameCounter;
}

void PollControllers() {
    if (g_ControllerManager)
        g_ControllerManager->Poll();
}

} // namespace

// The flag only remembers the last request for MatchTickOn; a pause turns the tick off and only
// resuming turns it on again, so it stays off through a replay.
void SetMatchTick(bool on) {
    s_matchTickOn = on;
    if (on)
        Timers::EnableMatchTick();
    else
        Timers::DisableMatchTick();
}

bool MatchTickOn() {
    return s_matchTickOn;
}

void MatchSession::Begin() {
    Note("loading", 0);
    InstallMatchInputs(PlayingPasses);
    g_MatchFrameCounter = 0;
    if (g_ResourceCache)
        g_ResourceCache->Trim();
    if (g_Keyboard) {
        g_Keyboard->EnterMatchMode();
        g_Keyboard->buffering = 1;
    }
    screen_.ShowMatch();
    GameSetup* setup = Setup();
    // In any other setup state the existing g_Match is left in place and played on.
    if (setup && setup->State() == kStateMatch) {
        delete g_Match;
        // Cleared before the new match is made, so nothing reached from NewMatch can see the
        // deleted one through the global.
        g_Match = nullptr;
        g_Match = screen_.NewMatch(*setup);
        screen_.MatchMade(*setup);
    }
    if (g_Keyboard) {
        // Pause requests and keys gathered while loading are dropped here, before the first pass
        // can act on them.
        g_Keyboard->ClearPauseRequest();
        g_Keyboard->FlushKeys();
    }
    state = kLoopPlaying;
    Note("state", int(state));
}

// Turns the phase of a match tick into the next loop state. Cases that break end the session: they
// record the phase in endPhase for End's log line and leave. Cases that return keep the loop
// going, and an unlisted phase plays on without being counted as a playing frame.
uint32_t MatchSession::AfterTick(int phase) {
    switch (phase) {
    case kPhaseGameOver:
        SetState(kStateEnded);
        if (steps_.speechAfterGameOver) {
            WaitForEndOfSpeech();
            SoundEvent(kSoundCommentaryStop, 0, 0, 0);
        }
        break;
    case kPhasePaused:
        screen_.HoldCamera();
        // A pause in attract mode opens no menu: it abandons the match and leaves once the sounds
        // are over.
        if (InAttractMode()) {
            SetState(kStateAbandoned);
            if (steps_.attractStopsCommentary)
                SoundEvent(kSoundCommentaryStop, 0, 0, 0);
            SoundEvent(kSoundMatchOver, 2, 1, 0);
            // The sounds end on the sound timer's tick: the processor is given away between two looks.
            while (SoundPumpIsBusy())
                Sleep(1);
            break;
        }
        SetState(kStatePaused);
        SetMatchTick(false);
        screen_.EnterPauseMenu();
        SoundEvent(kSoundMatchOver, 0, 0, 0);
        return kLoopPaused;
    case kPhasePlaying:
        ++g_MatchFrameCounter;
        return kLoopPlaying;
    case kPhasePeriodOver: {
        screen_.HoldCameraAtPeriodEnd();
        SetState(kStateEnded);
        // True when a button cut the wait short, false when the commentary ran out by itself; the
        // horn sounds only in the first case.
        const bool button = WaitForEndOfSpeech() != 0;
        if (steps_.hornAndFadeAtPeriodEnd && button)
            SoundEvent(kSoundFinalHorn, 0, 0, 0);
        SoundEvent(kSoundCommentaryStop, 0, 0, 0);
        if (steps_.hornAndFadeAtPeriodEnd)
            SoundEvent(kSoundMatchOver, 1, 0, 0);
        break;
    }
    case kPhaseAbandoned:
        SetState(kStateAbandoned);
        SoundEvent(kSoundPeriodEnd, 1, 0, 0);
        break;
    default:
        return kLoopPlaying;
    }
    endPhase = phase;
    return kLoopLeave;
}

uint32_t MatchSession::AfterPauseMenu(int32_t answer) {
    switch (answer) {
    case kPauseResume:
        screen_.LeavePauseMenu();
        if (g_Keyboard)
            g_Keyboard->ClearPauseRequest();
        SetAsideHeldKeys();
        SetMatchTick(true);
        screen_.ReleaseCamera();
        return kLoopPlaying;
    case kPauseReplay:
        screen_.CameraReplayMode(1);
        screen_.LeavePauseMenu();
        screen_.StartReplay();
        screen_.ReleaseCamera();
        return kLoopReplay;
    case kPauseLeavePaused:
    case kPauseLeaveQuit:
        screen_.LeavePauseMenu();
        // Neither of these states counts as over in End, so leaving from the menu keeps g_Match
        // alive.
        SetState(answer == kPauseLeavePaused ? uint8_t(kStatePaused) : uint8_t(kStateQuitAnswered));
        screen_.ReleaseCamera();
        return kLoopLeave;
    default:
        return kLoopPaused;
    }
}

// A replay always returns to the pause menu, never straight to play.
uint32_t MatchSession::AfterReplayStep(bool viewerLeft) {
    if (!viewerLeft)
        return kLoopReplay;
    screen_.StopReplay();
    SoundEvent(kSoundMenu, kMenuSoundReplayOver, 0, 0);
    screen_.EnterPauseMenu();
    screen_.CameraReplayMode(2);
    return kLoopPaused;
}

void MatchSession::Pass() {
    if (const char* problem = PlayScriptProblemOnce(&scriptsReported_))
        FatalCheck(false, problem);
    PollControllers();
    ForgetReleasedKeys();
    // While the screen isn't showing, input is still polled, but the wheel, the state and the
    // match stand still.
    if (!screen_.Showing())
        return;
    GameWheel.AdvanceTo(GameTickCount.load());
    // Published before the step runs, so readers see the state being executed; a change made by
    // the step shows from the next pass.
    g_MatchLoopState = state;
    const uint32_t before = state;
    switch (state) {
    // A match that could not be made is abandoned.
    case kLoopPlaying:
        state = AfterTick(g_Match ? g_Match->Tick() : kPhaseAbandoned);
        break;
    case kLoopPaused:
        state = AfterPauseMenu(screen_.RunPauseMenu());
        break;
    case kLoopReplay:
        state = AfterReplayStep(screen_.StepReplay());
        break;
    default:
        state = kLoopLeave;
        break;
    }
    // Leaving is not noted here because End writes its own line.
    if (state != before && state != kLoopLeave)
        Note("state", int(state));
    // The period's end, once: from here the match stands still at its final clock until the loop leaves.
    const bool periodEnding = g_Match && g_Match->IsPlayState(kPlayPeriodEnd);
    if (periodEnding && !periodEndNoted_) {
        char line[64];
        std::snprintf(line, sizeof line, "MatchLoop: period %d over\n", int(g_Match->period));
        OutputDebugStringA(line);
    }
    // Following the current value re-arms the note: it is written once per period end, and again
    // after a later period.
    periodEndNoted_ = periodEnding;
}

void MatchSession::End() {
    g_MatchLoopState = kLoopLeave;
    // Where the match stood: the period and what its clock showed.
    const int period = g_Match ? g_Match->period : 0;
    // Whole seconds, split below into minutes and seconds: 754 prints as 12:34. Both values must
    // be read before g_Match is deleted.
    const int32_t clock = g_Match ? g_Match->gameClock.Value() / kClockSecond : 0;
    char line[128];
    std::snprintf(line, sizeof line,
                  "MatchLoop: match ended in phase %d after %u playing frames, period %d at %d:%02d\n",
                  endPhase, unsigned(g_MatchFrameCounter), period, int(clock / 60), int(clock % 60));
    OutputDebugStringA(line);
    const GameSetup* setup = Setup();
    const bool over = setup && (setup->State() == kStateEnded || setup->State() == kStateAbandoned);
    if (over) {
        delete g_Match;
        g_Match = nullptr;
    }
    screen_.ReleaseMatchArt(over);
    PollControllers();
    screen_.ShowMenus();
    if (g_Keyboard)
        g_Keyboard->EnterMenuMode();
    // Done last, since it overwrites the state from which `over` was worked out.
    if (steps_.quitStateAtEnd)
        SetState(kStateQuit);
}

int RunMatchSession(MatchScreen& screen, const MatchSessionSteps& steps) {
    MatchSession session(screen, steps);
    session.Begin();
    while (session.state != kLoopLeave)
        session.Pass();
    session.End();
    return 1;
}
