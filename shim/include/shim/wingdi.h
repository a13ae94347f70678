// GDI as the game uses it on screens: what the desktop and the windows' device contexts report, and the stock
// brushes window classes paint their background with. Text and pixels on surfaces are in gditext.h.
#pragma once

#include "shim/types.h"

constexpr int HORZRES = 8;    // width in pixels
constexpr int VERTRES = 10;   // height in pixels
constexpr int BITSPIXEL = 12; // bits per pixel
constexpr int PLANES = 14;    // colour planes: always 1

// Desktop and window contexts report the virtual desktop, SHIM_DESKTOP=WxHxBPP (default 1024x768x16), or the
// display mode a full-screen program has set; a surface's context reports the surface.
int GetDeviceCaps(HDC dc, int index);

constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
HGDIOBJ GetStockObject(int object);
