// What the parts of the stand-in share among themselves; never included by game code.
#pragma once

#include <SDL.h>

#include <string>

#include "shim/types.h"

namespace shim {

// True when no display is to be used: SDL's dummy video driver or SHIM_HEADLESS=1.
// Dialogs and message boxes then answer from SHIM_ANSWERS, and nothing is shown.
bool is_headless();

// Starts an SDL subsystem once per process, from any thread. False when SDL refuses.
bool sdl_init(uint32_t subsystem);

// The value of an environment setting, or an empty string.
std::string env(const char* name);

// The SDL window behind a window handle, or null (window module).
SDL_Window* sdl_window_for(HWND hwnd);

} // namespace shim
