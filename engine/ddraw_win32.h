// The window and GDI calls the display layer makes, declared here until the stand-in's window module
// declares them in shim/windows.h. Signatures are the platform's own.
#pragma once

#include "shim/types.h"
#include "shim/winbase.h"

BOOL GetClientRect(HWND window, LPRECT rect);
BOOL ClientToScreen(HWND window, LPPOINT point);
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
int GetDeviceCaps(HDC dc, int index);
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
LONG GetWindowLongA(HWND window, int index);
LONG SetWindowLongA(HWND window, int index, LONG value);
BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
HMENU GetMenu(HWND window);

namespace ddwin {
constexpr int kHorzRes = 8;
constexpr int kVertRes = 10;
constexpr int kBitsPixel = 12;
constexpr int kPlanes = 14;
inline HWND TopMost() {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(-1));
}
inline HWND NoTopMost() {
    return reinterpret_cast<HWND>(static_cast<intptr_t>(-2));
}
constexpr UINT kSwpNoSize = 0x0001;
constexpr UINT kSwpNoMove = 0x0002;
constexpr UINT kSwpNoZOrder = 0x0004;
constexpr UINT kSwpNoActivate = 0x0010;
constexpr UINT kMbOk = 0x0;
constexpr int kGwlStyle = -16;
constexpr int kGwlExStyle = -20;
constexpr LONG kWsPopup = static_cast<LONG>(0x80000000u);
constexpr LONG kWsCaption = 0x00C00000;
constexpr LONG kWsSysMenu = 0x00080000;
} // namespace ddwin
