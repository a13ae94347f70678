// game2d's process shell: the entry function, the window and its procedure, the idle-driven entry into the
// game, and the one teardown every way out of the program ends in.
#pragma once

#include "shim/windows.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Hides the cursor, starts the timers and makes the controller manager; 1.
int GameInit2();
// The game: front end and match loop until the game-setup state byte is 7; ends the program.
[[noreturn]] void GameMain();
// Releases what GameMain built and starts Notepad on "features.txt".
void GameShutdown();
// The teardown; ends the process with exit code 0.
[[noreturn]] void ExitGame();
constexpr const char* kWindowClass = "KTX FL98_2D";
