// The game window and the pump of its messages, shared by the shell and the input devices.
#pragma once

#include "shim/types.h"

struct MSG;

// The game window; message retrieval is filtered to it.
extern HWND MainWindow;

// Takes and dispatches one pending message for `filter` (nullptr: any window of the thread): 1 when one was
// dispatched, 0 when none was pending, -1 when a WM_QUIT was taken (`message` holds it, with the exit code).
int DispatchPendingMessage(HWND filter, MSG* message);

// Dispatches every pending message of the main window; 0 when a WM_QUIT was taken, else 1.
int PumpMessages();

// What the game's window procedure leaves to the input layer: key presses and releases go to the keyboard,
// which lets go of every key when the window loses the focus (LetGoOfHeldKeys), and while the game runs
// neither the screen saver nor the monitor's power-down may take the screen. Returns 1 with `*result` set
// when the message is answered here, 0 when the window procedure goes on with it (the key messages still
// reach the default processing).
int RouteInputMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);

// The player types to another window now, which the releases of the keys held here will reach: the keyboard
// lets go of them all, so that none stays held when the game comes back (a key still held then is pressed
// anew). Window procedures call it when their program loses the activation, which they answer themselves.
void LetGoOfHeldKeys();
