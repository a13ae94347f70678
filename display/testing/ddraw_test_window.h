// The display layer's tests run on a real window of the stand-in: a 640 x 480 client area whose top-left
// corner lies at (100, 50) on a 1024 x 768 x 16 virtual desktop.
#pragma once

#include "shim/windows.h"

namespace ddtest {

// The test window, made at the first call after a reset.
HWND Window();
// No window, the default desktop, a plain DirectDraw machine.
void ResetDesk();
void SetClientSize(int width, int height);
void MoveClient(int x, int y);
// The virtual desktop both the window module and DirectDraw report.
void SetDesktop(int width, int height, int bits);

} // namespace ddtest
