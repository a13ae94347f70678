#include "game2d/shell.h"

#include <cstdio>
#include <new>

#include "base/app_state.h"
#include "base/file_system.h"
#include "base/program_start.h"
#include "base/timer_wheel.h"
#include "base/timers.h"
#include "engine/display_devices.h"
#include "frontend/front_end.h"
#include "frontend/game_cycle.h"
#include "frontend/resource_cache.h"
#include "game2d/cdisplay.h"
#include "game2d/display2d.h"
#include "game2d/loading_screen.h"
#include "game2d/match_loop2d.h"
#include "input/controller_manager.h"
#include "input/message_pump.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "session/match_inputs.h"
#include "session/match_session.h"

namespace {

bool s_shutDown = false;
int s_soundResult = 0;

// The exit code of a run that could not make its file system (not 0: that would read as success).
constexpr int kNoFileSystemExit = -1;

void HideCursor() {
    while (ShowCursor(FALSE) >= 0) {
    }
}

void ShowCursorAgain() {
    while (ShowCursor(TRUE) < 1) {
    }
}

void WindowToBottomHidden() {
    if (MainWindow)
        SetWindowPos(MainWindow, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_HIDEWINDOW);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Start-up

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand) {
    if (!RunningOnWindows95())
        return 0;
    if (previous)
        return 0;
    SetCommandLineCopy(commandLine);
    if (!FindGameFiles(CommandLineHas("99")))
        return 0;
    if (!OpenProgramWindow(instance, showCommand, kWindowClass, 101, WndProc, WS_POPUP, MainWindow))
        return 0;

    if (!Display2D::ProbeDisplay() || !Display2D::CreateDisplay())
        return 0;
    if (!Display2D::DisplaySetMode(640, 480, 16))
        return 0;
    if (!Display2D::g_Display.fullScreen && !Display2D::CreateSurfaces())
        return 0;
    // The front end presents through this layer.
    SetDisplayPresenter(Display2D::DisplayPresent);
    ShellReady = 1;
    GameInit2();

    MSG message{};
    for (;;) {
        const int pumped = DispatchPendingMessage(nullptr, &message);
        if (pumped < 0)
            break;
        if (pumped > 0)
            continue;
        if (!g_RunFlag)
            break;
        GameMain();
    }
    Display2D::ReleaseDisplay(1);
    return static_cast<int>(message.wParam);
}

int GameInit2() {
    HideCursor();
    Timers::Init();
    Timers::StartGameTimer(GameTimerTick);
    g_ControllerManager = new (std::nothrow) ControllerManager;
    return 1;
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        // The game may be running under this message's dispatch: the teardown ends the process rather than
        // return into a game whose objects it has freed.
        g_RunFlag = 0;
        ShowCursorAgain();
        ExitGame();
    case WM_SIZE:
        if (Display2D::g_Display.fullScreen) {
            Display2D::g_Display.output =
                RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        } else {
            RECT client{};
            GetClientRect(window, &client);
            POINT corner{0, 0};
            ClientToScreen(window, &corner);
            Display2D::g_Display.output =
                RECT{corner.x, corner.y, corner.x + client.right, corner.y + client.bottom};
        }
        return 0;
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP: {
        const bool active = wParam && GetForegroundWindow() == window && !IsIconic(window);
        if (active) {
            g_RunFlag = 1;
            SetForegroundWindow(window);
            g_DisplaySuspended = 0;
            g_InactiveRedraw = 0;
            // The screen was given up while away and the flags are clear again: a pause menu that looked
            // at them only before the window left and after it came back must still know to draw itself.
            if (g_CDisplay)
                g_CDisplay->pauseMenu.redraw = 1;
        } else {
            LetGoOfHeldKeys();
            g_RunFlag = 0;
            g_InactiveRedraw = 1;
            g_DisplaySuspended = 1;
            SetWindowPos(window, HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOCOPYBITS);
        }
        return 0;
    }
    default:
        break;
    }
    LRESULT result = 0;
    if (RouteInputMessage(message, wParam, lParam, &result))
        return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------------------
// The game

void GameMain() {
    // The shared simulation plays with game2d's speeds, limits and frame timing.
    SetMatchProfile(&kGame2dProfile);
    new CDisplay;
    s_soundResult = StartGameServices(kNoFileSystemExit);

    g_MenuInput = new (std::nothrow) MenuInput;
    if (g_MenuInput) {
        g_CDisplay->SetMode(0);
        if (CreateFrontEndServices(
                []() -> ResourceCache* { return new (std::nothrow) ResourceCache(g_FileSystem); })) {
            // The front end entered after a match frees the rink view's scene and art.
            g_UnloadMatchArt = [] {
                if (g_CDisplay)
                    g_CDisplay->UnloadArt();
            };
            RunFrontEndAndMatches(s_soundResult, [] { Game2D::MatchLoop(); });
        }
    }
    g_RunFlag = 0;
    ExitGame();
}

// ---------------------------------------------------------------------------------------------------------
// Teardown

void ExitGame() {
    if (!s_shutDown) {
        s_shutDown = true;
        NoteWhereTheProgramEnded(LoadingScreenActive(), g_MatchLoopState);
        // A window closed in a match ends it here: the match goes while the rink view its players stand in
        // and the timer it counts by are still there.
        delete g_Match;
        g_Match = nullptr;
        GameShutdown();
        WindowToBottomHidden();
        Display2D::ReleaseDisplay(1);
    }
    std::fflush(stdout);
    ExitProcess(0);
}

void GameShutdown() {
    LoadingScreenEnd();
    FreeFrontEndServices();
    StopGameTimersIfStarted();
    Timers::DisableGameTick();
    StopSoundSystem();
    delete g_FileSystem;
    g_FileSystem = nullptr;
    delete g_CDisplay;
    OpenFeaturesFile();
}
