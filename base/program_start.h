// How both games begin: they run on Windows 95 alone, find their files on the disk and the CD, and open
// their one window.
#pragma once

#include "shim/windows.h"

// The start-up's box on any other system.
constexpr const char* kWin95Text = "Sorry, Frostline 98  must run under Windows 95.";
constexpr const char* kWin95Caption = "Error: Windows 95 Required";

// False, once the box has told the player, on a system other than Windows 95.
bool RunningOnWindows95();

// Finds the install folder and the CD (FileAccess::LocateCd's `anyDrive`). False, once the player has been
// told, when the install folder's path is too long to name the game's files below it: each would be missed,
// and the first one missed named as damaged.
bool FindGameFiles(int anyDrive);

// Registers the window class `className` for `procedure` with the program's icon, opens the 640 x 480 window
// of `style`, shows it as `showCommand` asks and gives it the focus. `window` is set as soon as the window is
// made: the procedure may look at it for the messages that showing the window sends. False when the class or
// the window could not be made.
bool OpenProgramWindow(HINSTANCE instance, int showCommand, const char* className, int icon,
                       WNDPROC procedure, DWORD style, HWND& window);
