// The game window and the pump of its messages, shared by the shell and the input devices.
#pragma once

#include "shim/types.h"

// The game window; message retrieval is filtered to it.
extern HWND MainWindow;

// Dispatches every pending message of the main window; 0 when a WM_QUIT was taken, else 1.
int PumpMessages();
