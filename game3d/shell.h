// game3d's process shell: the entry function, the start-up sequence, the window procedure, the idle-driven
// entry into the game and the one teardown sequence every way out of the program ends in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/file_access.h"
#include "shim/windows.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int showCommand);
// 1 ready, 0 failed (a box was shown, or a window call failed).
int GameInit(HINSTANCE instance, int showCommand);
// Always 1.
int GameInit2();
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The game: front end and match loop until the game-setup state byte is 7; never returns.
[[noreturn]] void GameMain();
// Releases what GameMain built and starts Notepad on "features.txt".
void GameShutdown();
// The teardown sequence; ends the process.
[[noreturn]] void ExitGame();
// Five 16-bit identifier words, set to 1-5 with the animation tables at start-up.
extern uint16_t g_IdWords[5];
void InitIdWords();
// The sound system's servicing on the 16 ms tick, each routine behind its own ready flag.
void SoundTick();

// --- parts of the above, on their own ---

// Whether the command line asks for the configuration dialog: its first blank-separated token, unless it
// is "-r0" in any mix of capitals. No token: no dialog.
int CommandLineAsksForConfig(const char* commandLine);

// A key of the match's debug keys (while the match loop runs).
void DebugKey(WPARAM virtualKey);

// The start-up's message boxes.
constexpr const char* kInitText = "Can't initialize KTX Frostline(tm) 98";
constexpr const char* kInitCaption = "Error: Initialization error";
constexpr const char* kWindowClass = "KTX FL98_3D";
