// The window calls of the display layer, answered from ddtest::desk() (tests only).
#include "engine/ddraw_test_win32.h"

#include <cstdio>

#include "engine/ddraw_win32.h"

namespace ddtest {
// Answers the window and GDI calls from one shared record, so display code runs without a real
// window. A test fills in the record, runs the code, then reads back the sizes, styles, logged
// calls and box texts it left. The record outlives a test, so reset_desk has to put the defaults
// back between tests.
Desk& desk() {
    static Desk d;
    return d;
}
void reset_desk() {
    desk() = Desk{};
}
HWND window() {
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(0xD15));
}
} // namespace ddtest

using ddtest::desk;

BOOL GetClientRect(HWND, LPRECT rect) {
    *rect = RECT{0, 0, desk().clientWidth, desk().clientHeight};
    return TRUE;
}
BOOL ClientToScreen(HWND, LPPOINT point) {
    point->x += desk().clientX;
    point->y += desk().clientY;
    return TRUE;
}
HDC GetDC(HWND) {
    return reinterpret_cast<HDC>(static_cast<uintptr_t>(0xDC));
}
int ReleaseDC(HWND, HDC) {
    return 1;
}
int GetDeviceCaps(HDC, int index) {
    switch (index) {
    case ddwin::kBitsPixel:
        return desk().desktopBits;
    case ddwin::kPlanes:
        return 1;
    case ddwin::kHorzRes:
        return desk().desktopWidth;
    case ddwin::kVertRes:
        return desk().desktopHeight;
    default:
        return 0;
    }
}
BOOL SetWindowPos(HWND, HWND after, int, int, int cx, int cy, UINT flags) {
    // Logged before the failure check, so a refused call still shows up in windowCalls, while the
    // client size stays as it was.
    char line[96];
    std::snprintf(line, sizeof line, "SetWindowPos %ld %d %d %u",
                  static_cast<long>(reinterpret_cast<intptr_t>(after)), cx, cy, flags);
    desk().windowCalls.push_back(line);
    if (desk().failSetWindowPos)
        return FALSE;
    // The window size is stored as the client size, which fits AdjustWindowRectEx below: it adds
    // no frame, so a 640 x 480 request gives a 640 x 480 client area.
    if (!(flags & ddwin::kSwpNoSize)) {
        desk().clientWidth = cx;
        desk().clientHeight = cy;
    }
    return TRUE;
}
int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    desk().boxes.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
    std::fprintf(stderr, "box %s: %s\n", caption ? caption : "", text ? text : "");
    return 1;
}
LONG GetWindowLongA(HWND, int index) {
    return index == ddwin::kGwlStyle ? desk().style : desk().exStyle;
}
LONG SetWindowLongA(HWND, int index, LONG value) {
    LONG& field = index == ddwin::kGwlStyle ? desk().style : desk().exStyle;
    LONG old = field;
    field = value;
    return old;
}
BOOL AdjustWindowRectEx(LPRECT, DWORD, BOOL, DWORD) {
    return TRUE;
}
HMENU GetMenu(HWND) {
    return nullptr;
}
