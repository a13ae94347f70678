#include "game2d/match_loop2d.h"

#include <new>

#include "base/timers.h"
#include "game2d/cdisplay.h"
#include "game2d/replay.h"
#include "input/controller.h"
#include "match/game_data.h"
#include "match/match.h"
#include "session/match_session.h"
#include "session/pause_logic.h"
#include "shim/windows.h"

namespace {

// game2d's side of the match session: the rink view shows the match, its image pause menu and the sprite
// replay; there is no camera to follow play. The match counts its ticks by the 7 ms timer's calls.
class RinkScreen : public MatchScreen {
public:
    void ShowMatch() override {
        if (g_CDisplay)
            g_CDisplay->SetMode(2);
    }
    // Without a view to show it in there is no match to play.
    Match* NewMatch(const GameSetup& setup) override {
        if (!g_CDisplay)
            return nullptr;
        MatchEnvironment env;
        env.scene = g_CDisplay;
        env.pauseRequested = [] { return InputPauseRequested(); };
        env.installMatchTimer = [](void (*callback)()) { Timers::StartMatchTimer(callback); };
        env.enableMatchTick = SetMatchTick;
        env.waitForMatchTimer = [] {
            if (!MatchTickOn())
                return false;
            Sleep(1);
            return true;
        };
        const int32_t periodLength = int32_t(setup.PeriodMinutes()) * 60 * 65536;
        return new (std::nothrow) Match(periodLength, env);
    }

    void EnterPauseMenu() override { g_CDisplay->pauseMenu.Enter(*g_CDisplay); }
    int32_t RunPauseMenu() override { return g_CDisplay->pauseMenu.Run(*g_CDisplay); }
    void LeavePauseMenu() override { g_CDisplay->pauseMenu.Leave(); }
    void StartReplay() override { g_SpriteReplay.Start(); }
    bool StepReplay() override { return g_SpriteReplay.Step() != 0; }
    void StopReplay() override { g_SpriteReplay.Stop(); }

    void ShowMenus() override {
        if (g_CDisplay)
            g_CDisplay->SetMode(0);
    }
};

} // namespace

int Game2D::MatchLoop() {
    RinkScreen screen;
    return RunMatchSession(screen, kGame2dSession);
}
