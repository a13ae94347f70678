/*
 * Keeps one shared window for the display tests and places it by its client area rather than its
 * outer frame. Window makes it on demand, and the size and move functions act on the stored
 * handle, so Window must have been called before them. ResetDesk drops the window and the desktop
 * settings between tests.
 */
#include "display/testing/ddraw_test_window.h"

#include <cstdio>
#include <cstdlib>

#include "shim/ddraw.h"
#include "shim/machine/ddraw.h"
#include "shim/machine/desktop.h"

namespace ddtest {

namespace {

HWND s_window = nullptr;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

void Place(int x, int y, int width, int height) {
    RECT r{x, y, x + width, y + height};
    // Grows the wanted client rectangle by the frame of the window's current styles, so the client
    // area itself lands at x, y.
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(s_window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(s_window, GWL_EXSTYLE)));
    SetWindowPos(s_window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

POINT ClientOrigin() {
    POINT p{0, 0};
    ClientToScreen(s_window, &p);
    return p;
}

} // namespace

HWND Window() {
    if (s_window && IsWindow(s_window))
        return s_window;
    // A static, so the class is registered once however often the window is remade.
    static const ATOM registered = [] {
        WNDCLASSA wc{};
        wc.style = CS_OWNDC;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DisplayTestWindow";
        return RegisterClassA(&wc);
    }();
    (void)registered;
    s_window = CreateWindowExA(0, "DisplayTestWindow", "display test", kStyle, 0, 0, 100, 100, nullptr,
                               nullptr, nullptr, nullptr);
    Place(100, 50, 640, 480);
    return s_window;
}

void ResetDesk() {
    if (s_window && IsWindow(s_window))
        DestroyWindow(s_window);
    s_window = nullptr;
    unsetenv("SHIM_DESKTOP");
    shim::reset_desktop();
    shim::ddraw::reset_machine();
}

void SetClientSize(int width, int height) {
    POINT p = ClientOrigin();
    Place(p.x, p.y, width, height);
}

void MoveClient(int x, int y) {
    // A client rectangle starts at 0, 0, so right and bottom are its width and height.
    RECT client{};
    GetClientRect(s_window, &client);
    Place(x, y, client.right, client.bottom);
}

void SetDesktop(int width, int height, int bits) {
    char text[48];
    std::snprintf(text, sizeof text, "%dx%dx%d", width, height, bits);
    setenv("SHIM_DESKTOP", text, 1);
    shim::reset_desktop();
    shim::ddraw::set_desktop(width, height, bits);
}

} // namespace ddtest
