#include "game2d/match_loop2d.h"

#include <cstdio>
#include <new>

#include "base/timer_wheel.h"
#include "base/timers.h"
#include "engine/fatal_check.h"
#include "frontend/resource_cache.h"
#include "game2d/cdisplay.h"
#include "input/controller_manager.h"
#include "match/clock_timer.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/sound_events.h"
#include "session/match_inputs.h"
#include "session/match_session.h"
#include "session/pause_logic.h"
#include "shim/windows.h"
#include "sound/sound_system.h"

uint32_t g_MatchLoopState2D = kLoopLeave;
uint32_t g_MatchFrameCounter2D = 0;

namespace {

// Whether the 7 ms match timer counts: the match's frame waits for its calls only then.
bool s_matchTickOn = false;

void SetMatchTick(bool on) {
    s_matchTickOn = on;
    if (on)
        Timers::EnableMatchTick();
    else
        Timers::DisableMatchTick();
}

uint32_t PlayingPasses() {
    return g_MatchFrameCounter2D;
}

bool AttractMode() {
    return g_GameData && g_GameData->setup.AttractMode();
}

} // namespace

int Game2D::MatchLoop() {
    InstallMatchInputs(PlayingPasses);
    g_MatchFrameCounter2D = 0;
    if (g_ResourceCache)
        g_ResourceCache->Trim();
    if (g_Keyboard) {
        g_Keyboard->EnterMatchMode();
        g_Keyboard->buffering = 1;
    }
    if (g_CDisplay)
        g_CDisplay->SetMode(2);

    GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
    if (setup && setup->State() == kStateMatch) {
        delete g_Match;
        g_Match = nullptr;
        MatchEnvironment env;
        env.scene = g_CDisplay;
        env.pauseRequested = [] { return InputPauseRequested(); };
        env.installMatchTimer = [](void (*callback)()) { Timers::StartMatchTimer(callback); };
        env.enableMatchTick = SetMatchTick;
        env.waitForMatchTimer = [] {
            if (!s_matchTickOn)
                return false;
            Sleep(1);
            return true;
        };
        const int32_t periodLength = int32_t(setup->PeriodMinutes()) * 60 * 65536;
        g_Match = new (std::nothrow) Match(periodLength, env);
    }
    if (g_Keyboard) {
        g_Keyboard->ClearPauseRequest();
        g_Keyboard->FlushKeys();
    }
    // Without a match, or a view to show it in, there is nothing to play: the loop ends at once, as if
    // abandoned.
    g_MatchLoopState2D = g_Match && g_CDisplay ? kLoopPlaying : kLoopLeave;
    if (g_MatchLoopState2D == kLoopLeave && setup)
        setup->SetState(kStateAbandoned);

    int endPhase = -1;
    bool scriptsReported = false;
    while (g_MatchLoopState2D != kLoopLeave) {
        if (const char* problem = PlayScriptProblemOnce(&scriptsReported))
            FatalCheck(false, problem);
        if (g_ControllerManager)
            g_ControllerManager->Poll();
        GameWheel.AdvanceTo(GameTickCount.load());
        switch (g_MatchLoopState2D) {
        case kLoopPlaying: {
            const MatchPhase phase = g_Match->Tick();
            switch (phase) {
            case kPhaseGameOver:
                endPhase = phase;
                if (setup)
                    setup->SetState(kStateEnded);
                g_MatchLoopState2D = kLoopLeave;
                break;
            case kPhasePaused:
                if (AttractMode()) {
                    if (setup)
                        setup->SetState(kStateAbandoned);
                    SoundEvent(kSoundCommentaryStop, 0, 0, 0);
                    SoundEvent(kSoundMatchOver, 2, 1, 0);
                    while (SoundPumpIsBusy()) {
                    }
                    g_MatchLoopState2D = kLoopLeave;
                } else {
                    if (setup)
                        setup->SetState(kStatePaused);
                    SetMatchTick(false);
                    g_CDisplay->pauseMenu.Enter(*g_CDisplay);
                    SoundEvent(kSoundMatchOver, 0, 0, 0);
                    g_MatchLoopState2D = kLoopPaused;
                }
                break;
            case kPhasePlaying:
                ++g_MatchFrameCounter2D;
                break;
            case kPhasePeriodOver:
                endPhase = phase;
                if (setup)
                    setup->SetState(kStateEnded);
                WaitForEndOfSpeech();
                SoundEvent(kSoundCommentaryStop, 0, 0, 0);
                g_MatchLoopState2D = kLoopLeave;
                break;
            case kPhaseAbandoned:
                endPhase = phase;
                if (setup)
                    setup->SetState(kStateAbandoned);
                SoundEvent(kSoundPeriodEnd, 1, 0, 0);
                g_MatchLoopState2D = kLoopLeave;
                break;
            default:
                break;
            }
            break;
        }
        case kLoopPaused:
            switch (g_CDisplay->pauseMenu.Run(*g_CDisplay)) {
            case kPauseResume:
                g_CDisplay->pauseMenu.Leave();
                if (g_Keyboard)
                    g_Keyboard->ClearPauseRequest();
                SetMatchTick(true);
                g_MatchLoopState2D = kLoopPlaying;
                break;
            case kPauseReplay:
                g_CDisplay->pauseMenu.Leave();
                g_SpriteReplay.Start();
                g_MatchLoopState2D = kLoopReplay;
                break;
            default:
                break;
            }
            break;
        case kLoopReplay:
            if (g_SpriteReplay.Step()) {
                g_SpriteReplay.Stop();
                SoundEvent(kSoundMenu, kMenuSoundReplayOver, 0, 0);
                g_CDisplay->pauseMenu.Enter(*g_CDisplay);
                g_MatchLoopState2D = kLoopPaused;
            }
            break;
        default:
            g_MatchLoopState2D = kLoopLeave;
            break;
        }
    }

    // Where the match stood: the period and what its clock showed.
    const int period = g_Match ? g_Match->period : 0;
    const int32_t clock = g_Match ? g_Match->gameClock.Value() / kClockSecond : 0;
    char line[128];
    std::snprintf(line, sizeof line,
                  "MatchLoop: match ended in phase %d after %u playing frames, period %d at %d:%02d\n",
                  endPhase, unsigned(g_MatchFrameCounter2D), period, int(clock / 60), int(clock % 60));
    OutputDebugStringA(line);
    if (setup && (setup->State() == kStateEnded || setup->State() == kStateAbandoned) && g_Match) {
        delete g_Match;
        g_Match = nullptr;
    }
    if (g_ControllerManager)
        g_ControllerManager->Poll();
    if (g_CDisplay)
        g_CDisplay->SetMode(0);
    if (g_Keyboard)
        g_Keyboard->EnterMenuMode();
    return 1;
}
