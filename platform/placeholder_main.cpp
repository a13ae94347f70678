// game3d until the program shell is here: opens the game's window, pumps its messages and ends on Escape or
// when the window is closed.
#include "shim/windows.h"

namespace {

// Escape only destroys the window; the WM_DESTROY that follows posts the quit message, so the key
// and the close button end the message loop by the same path.
LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            DestroyWindow(hwnd);
            return 0;
        }
        break;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

} // namespace

int main() {
    WNDCLASSA wc{};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_OWNDC;
    wc.lpfnWndProc = WndProc;
    wc.hIcon = LoadIconA(nullptr, MAKEINTRESOURCEA(103));
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    wc.lpszClassName = "KTX FL98_3D";
    if (!RegisterClassA(&wc))
        return 0;

    // The rectangle starts as the wanted client area. AdjustWindowRectEx grows it outwards by the
    // frame and caption, so its left and top turn negative and the window's size has to be taken
    // as differences.
    RECT r{0, 0, 640, 480};
    const DWORD style = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_APPWINDOW);
    HWND hwnd =
        CreateWindowExA(WS_EX_APPWINDOW, "KTX FL98_3D", "KTX FL98_3D", style, CW_USEDEFAULT, CW_USEDEFAULT,
                        r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    if (!hwnd)
        return 0;
    ShowWindow(hwnd, SW_SHOWDEFAULT);
    UpdateWindow(hwnd);
    SetFocus(hwnd);

    MSG msg;
    // GetMessageA gives 0 for WM_QUIT and -1 on an error, so the comparison ends the loop on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return static_cast<int>(msg.wParam);
}
