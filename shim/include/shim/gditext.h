// GDI text and pixels on the device context of a DirectDraw surface (IDirectDrawSurface::GetDC): the
// engine's text overlay and the colour match of the surface utilities. Text is drawn with FreeType and the
// DejaVu fonts straight into the surface's pixels, without smoothing, as the GDI of the time drew it.
// On a context without pixels (a window's) nothing is drawn.
#pragma once

#include "shim/types.h"

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

COLORREF SetTextColor(HDC dc, COLORREF colour); // -> previous colour
COLORREF SetBkColor(HDC dc, COLORREF colour);   // -> previous colour
int SetBkMode(HDC dc, int mode);                // -> previous mode, 0 on failure
// Draws `length` characters with the top-left corner of the text cell at (x, y).
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size);
COLORREF GetPixel(HDC dc, int x, int y);                  // CLR_INVALID outside the surface
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour); // -> the colour set, or -1 outside
