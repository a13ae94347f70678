/*
 * Takes messages off the window's queue and dispatches them; a window procedure passes them on to
 * RouteInputMessage, which feeds g_Keyboard when there is one.
 */
#include "input/message_pump.h"

#include "input/controller.h"
#include "shim/windows.h"

HWND MainWindow = nullptr;

int DispatchPendingMessage(HWND filter, MSG* message) {
    if (!PeekMessageA(message, filter, 0, 0, PM_NOREMOVE))
        return 0;
    // GetMessageA returns 0 for WM_QUIT, which is then off the queue and never dispatched. The
    // peek above keeps this call from waiting on an empty queue.
    if (!GetMessageA(message, filter, 0, 0))
        return -1;
    TranslateMessage(message);
    DispatchMessageA(message);
    return 1;
}

int PumpMessages() {
    MSG message;
    int pumped;
    while ((pumped = DispatchPendingMessage(MainWindow, &message)) > 0) {
    }
    return pumped < 0 ? 0 : 1;
}

void LetGoOfHeldKeys() {
    if (g_Keyboard)
        g_Keyboard->ReleaseHeldKeys();
}

int RouteInputMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (g_Keyboard)
            g_Keyboard->KeyDown(wParam, lParam);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (g_Keyboard)
            g_Keyboard->KeyUp(wParam, lParam);
        return 0;
    case WM_KILLFOCUS:
        LetGoOfHeldKeys();
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits itself, so they are masked off: SC_MONITORPOWER | 2
        // still matches.
        if ((wParam & 0xFFF0) == SC_SCREENSAVE || (wParam & 0xFFF0) == SC_MONITORPOWER) {
            *result = 1;
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}
