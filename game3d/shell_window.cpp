// The window procedure of the game window and the debug keys of a match.
#include "base/app_state.h"
#include "engine/display_devices.h"
#include "engine/render_port.h"
#include "game3d/shell.h"
#include "input/controller.h"
#include "input/message_pump.h"
#include "match/game_data.h"
#include "present/world.h"
#include "session/match_session.h"

namespace {

void Toggle(int& flag) {
    flag = flag ? 0 : 1;
}

// The drawing options of the game-setup record that the debug keys toggle.
void ToggleDrawing(DrawingOption option) {
    if (g_GameData)
        g_GameData->setup.SetDrawingOption(option, g_GameData->setup.Draws(option) ? 0 : 1);
}

// The display comes back: drawing allowed, surfaces and scene textures restored.
void DisplayBack() {
    DisplayActive = 1;
    tPort::display->Activate();
    RestoreSceneTextures();
}

void DisplayGone(HWND window) {
    InvalidateRect(window, nullptr, FALSE);
    DisplayActive = 0;
}

} // namespace

void DebugKey(WPARAM virtualKey) {
    switch (virtualKey) {
    case '0':
        tPort::SetRenderState(tPort::kPoints, 1);
        break;
    case '8':
        tPort::SetRenderState(tPort::kSolid, 1);
        break;
    case '9':
        tPort::SetRenderState(tPort::kWireframe, 1);
        break;
    case 'E':
        ToggleDrawing(kDrawBenches);
        break;
    case 'F':
        if (FullScreen) {
            FixedFrustumDebug = 0;
        } else {
            Toggle(FixedFrustumDebug);
            if (!FixedFrustumDebug && g_World && g_World->CurrentRig())
                g_World->CurrentRig()->ResetFrustum();
        }
        break;
    case 'M':
        ToggleDrawing(kDrawIceTextures);
        break;
    case 'N':
        Toggle(g_HudNameTags);
        break;
    case 'S':
        Toggle(g_HudShown);
        break;
    case 'U':
        Toggle(g_HudReplayPanel);
        break;
    case 'O':
        ToggleDrawing(kDrawShadows);
        break;
    case 'Q':
        ToggleDrawing(kDrawCrowd);
        break;
    case 'W':
        ToggleDrawing(kDrawGlass);
        break;
    case 'Y':
        // The boards, and the benches and glass with them.
        ToggleDrawing(kDrawBoards);
        if (g_GameData) {
            GameSetup& setup = g_GameData->setup;
            setup.SetDrawingOption(kDrawBenches, setup.DrawingOptionByte(kDrawBoards));
            setup.SetDrawingOption(kDrawGlass, setup.DrawingOptionByte(kDrawBoards));
        }
        break;
    default:
        break;
    }
}

LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_DESTROY:
        AppActive = 0;
        ExitGame();
    case WM_MOVE:
        if (ShellReady)
            tPort::WindowMoved();
        break;
    case WM_SIZE:
        // The screens and their art are 640 x 480 alone: a window sized otherwise (maximized, or by a window
        // manager) keeps its display at that size and shows the picture scaled to its client area. Surfaces
        // made at the client's size would stay black, since nothing draws the screens at another size.
        if (wParam == SIZE_MINIMIZED)
            DisplayActive = 0;
        return 0;
    case WM_ACTIVATE:
        if (ShellReady) {
            // In full screen as in a window: activation brings the display back, so that it ends up active
            // again after every reactivation, whatever order the activation messages come in.
            const WORD state = LOWORD(wParam);
            if (state == WA_ACTIVE || state == WA_CLICKACTIVE)
                DisplayBack();
            else
                DisplayGone(window);
        }
        return 0;
    case WM_ACTIVATEAPP:
        AppActive = (wParam && GetForegroundWindow() == MainWindow && !IsIconic(MainWindow)) ? 1 : 0;
        if (!wParam)
            LetGoOfHeldKeys();
        if (ShellReady) {
            if (wParam)
                DisplayBack();
            else
                DisplayGone(window);
        }
        return 0;
    case WM_DISPLAYCHANGE:
        ScreenWidth = LOWORD(lParam);
        ScreenHeight = HIWORD(lParam);
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        // W, Q and E steer the letter keys' player too: pressed to skate, they would switch the glass, the
        // crowd and the benches on and off, and the settings saved at the end would keep what they left. A
        // held key's repeats (bit 30) would flip an option on and off for as long as it is held.
        if (g_MatchLoopState != kLoopLeave && !(lParam & (LPARAM(1) << 30)) &&
            !(g_Keyboard && g_Keyboard->PlayersKey(wParam, lParam)))
            DebugKey(wParam);
        break;
    default:
        break;
    }
    LRESULT result = 0;
    if (RouteInputMessage(message, wParam, lParam, &result))
        return result;
    return DefWindowProcA(window, message, wParam, lParam);
}
