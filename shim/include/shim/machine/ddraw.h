// The machine behind the DirectDraw stand-in, for tests and headless runs: its drivers, desktop, modes and
// faults. Nothing in the game calls these.
#pragma once

#include "shim/ddraw.h"

namespace shim::ddraw {

// One DirectDraw driver as the enumeration reports it. The first entry is the primary display driver
// (enumerated without a GUID); the others are extra cards with a GUID each.
struct DriverSpec {
    const char* name = "display";
    const char* description = "Primary Display Driver";
    bool has3d = false; // DDCAPS_3D
    // DDCAPS_3D when an OpenGL ES 3 context can be made, asked the first time it matters (the machine's own
    // display driver); otherwise the driver says once, in a line on standard error, why it has no 3D board.
    bool has3dWhenGl = false;
    // A 2D and 3D card of its day: 8 MiB holds the largest mode the game offers (1024 x 768 x 16), its flip
    // chain and depth buffer, with room for a match's textures beside them.
    DWORD videoMemory = 8u << 20;   // total video memory; video-memory surfaces draw on it
    DWORD textureMemory = 4u << 20; // what GetAvailableVidMem reports for textures
    bool noBlitHardware = false;    // colour fills answer DDERR_NOBLTHW
    bool fillRejectsEdge = false;   // a fill rectangle reaching the right or bottom edge is refused
    bool failCreate = false;        // DirectDrawCreate on this driver fails
};

// Calls whose results tests can replace.
enum class Call {
    DirectDrawCreate,
    DirectDrawEnumerate,
    CreateSurface,
    GetCaps,
    SetCooperativeLevel,
    SetDisplayMode,
    Lock,
    Unlock,
    Blt,
    BltFast,
    Flip,
    GetSurfaceDesc,
    Restore,
    GetDC,
    Count
};

// Whether a driver reports DDCAPS_3D (has3d, or has3dWhenGl and an OpenGL ES 3 context can be made).
bool driver_has3d(const DriverSpec& driver);

// Back to a plain machine: one primary driver without 3D, the window module's desktop (SHIM_DESKTOP), no
// faults, no pitch padding.
// (The machine a program starts on has the graphics card's 3D board when there is one: has3dWhenGl.)
void reset_machine();
// The drivers the enumeration reports (at least one; the first is the primary display driver).
void set_drivers(const DriverSpec* drivers, int count);
// The desktop the window mode runs on (also what GetDisplayMode reports outside full screen), in place of the
// window module's until the next reset_machine.
void set_desktop(int width, int height, int bitsPerPixel);
// The display modes EnumDisplayModes lists: width, height, bits per pixel triples.
void set_modes(const int (*modes)[3], int count);
// Extra bytes at the end of every surface row of surfaces created from now on.
void set_pitch_padding(int bytes);
// The next `count` calls of `call` answer `result` without doing anything (count < 0: every call).
void inject_fault(Call call, HRESULT result, int count);
// Every existing surface becomes lost, as after another program took the display; Restore brings each back.
void lose_surfaces();
// How many times `call` was made since the last reset (faulted calls included).
int call_count(Call call);
// Frames presented since the last reset.
int presented_frames();
// Pictures the display showed since the last reset, and the frame (numbered from 1 as presented_frames
// counts) it shows now, 0 before any. It shows at most one frame a refresh, 60 a second of the program's
// clock; a frame presented sooner waits for the next refresh, and shows when the thread that presented it
// reads the clock at that moment or waits past it, unless a newer frame came first.
int shown_pictures();
int shown_frame();
// The picture last presented, as 0x00RRGGBB words, row by row; width and height of that picture.
const uint32_t* presented_pixels(int* width, int* height);

} // namespace shim::ddraw
