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

namespace shim {

// Every HDC points at one of these. Window and desktop contexts have no pixels of their own (the window
// module makes them); a DirectDraw surface's context draws GDI text and pixels straight into the
// surface's memory (the DirectDraw module makes those).
struct DeviceContext {
    virtual ~DeviceContext() = default;
    HWND window = nullptr;

    // The pixels a surface context draws into; null for window and desktop contexts.
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;         // bytes per row, may be wider than the row
    int bits_per_pixel = 0; // 8 or 16
    uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
    void* surface = nullptr; // the DirectDraw surface behind a surface context (palette, colour matching)

    COLORREF text_color = 0;           // black
    COLORREF background_color = 0xFFFFFF; // white
    int background_mode = 2;           // OPAQUE
    HGDIOBJ font = nullptr;
};

inline DeviceContext* context_of(HDC dc) { return reinterpret_cast<DeviceContext*>(dc); }
inline HDC handle_of(DeviceContext* c) { return reinterpret_cast<HDC>(c); }

} // namespace shim
