#include "present/match_loop.h"

#include <cstdio>
#include <memory>

#include "base/app_state.h"
#include "base/timer_wheel.h"
#include "base/timers.h"
#include "engine/fatal_check.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/play_script.h"
#include "match/team.h"
#include "present/camera_director.h"
#include "present/world.h"
#include "shim/windows.h"

uint32_t MatchLoopState = 0;
uint32_t MatchFrameCounter = 0;

namespace {

// A counter that moves a fixed number of ticks on every pass of the loop.
class PassClock : public MatchClockSource {
public:
    int64_t Counter() override { return now; }
    int64_t Frequency() override { return 60; }
    int64_t now = 0;
};
constexpr int64_t kTicksPerPass = 15;

// No match runs forever: a stuck match ends after this many passes with the display active (about ten game
// hours); passes while the display is away do not count.
constexpr uint32_t kMaxPasses = 1u << 20;

uint32_t PlayingPasses() {
    return MatchFrameCounter;
}

} // namespace

int MatchLoop() {
    InstallMatchInputs(PlayingPasses);
    MatchFrameCounter = 0;
    if (g_Keyboard) {
        g_Keyboard->EnterMatchMode();
        g_Keyboard->buffering = 1;
    }
    if (g_World)
        g_World->Activate(2);
    MemoryStatus::Refresh();

    PassClock clock;
    GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
    if (setup && setup->State() == kStateMatch) {
        delete g_Match;
        g_Match = nullptr;
        MatchEnvironment env;
        env.scene = g_World;
        env.makeCamera = [] { return std::unique_ptr<CameraDirectorInterface>(new CameraDirector); };
        env.clock = &clock;
        env.pauseRequested = [] { return InputPauseRequested(); };
        env.installMatchTimer = [](void (*callback)()) { Timers::StartMatchTimer(callback); };
        const int32_t periodLength = int32_t(setup->PeriodMinutes()) * 60 * 65536;
        g_Match = new Match(periodLength, env);
    }
    if (g_Keyboard) {
        g_Keyboard->ClearPauseRequest();
        g_Keyboard->FlushKeys();
    }
    MatchLoopState = 1;

    if (g_Match)
        Timers::EnableMatchTick();
    int endPhase = -1;
    bool scriptsReported = false;
    for (uint32_t pass = 0; g_Match && pass < kMaxPasses;) {
        // Without its scripts the match would play on with players who never choose a play.
        if (const char* problem = PlayScriptProblem(g_Match->playScripts); problem && !scriptsReported) {
            scriptsReported = true;
            FatalCheck(false, problem);
        }
        if (g_ControllerManager)
            g_ControllerManager->Poll();
        if (!DisplayActive)
            continue;
        ++pass;
        GameWheel.AdvanceTo(GameTickCount.load());
        clock.now += kTicksPerPass;
        const MatchPhase phase = g_Match->Tick();
        if (phase == kPhasePlaying)
            ++MatchFrameCounter;
        else if (phase == kPhaseGameOver || phase == kPhasePeriodOver || phase == kPhaseAbandoned) {
            endPhase = phase;
            if (setup)
                setup->SetState(phase == kPhaseAbandoned ? kStateAbandoned : kStateEnded);
            break;
        }
    }
    Timers::DisableMatchTick();
    char line[96];
    std::snprintf(line, sizeof line, "MatchLoop: match ended in phase %d after %u playing frames\n", endPhase,
                  unsigned(MatchFrameCounter));
    OutputDebugStringA(line);
    delete g_Match;
    g_Match = nullptr;

    if (g_Keyboard)
        g_Keyboard->EnterMenuMode();
    if (g_World)
        g_World->Activate(0);
    MatchLoopState = 0;
    if (setup)
        setup->SetState(kStateQuit);
    return 1;
}
