// SDL, opened at its first use: a headless run, which draws, plays and reads its input without a display,
// never maps it and the libraries under it. The stand-in's sources include this header instead of <SDL.h>;
// their calls go through the table that load() fills, and every path to them starts at load() or at
// sdl_init(), which calls it.
#pragma once

// The stand-in uses none of the processor intrinsics SDL would otherwise include, which are more than half of
// what every source of the stand-in compiles.
#define SDL_DISABLE_MMINTRIN_H
#define SDL_DISABLE_XMMINTRIN_H
#define SDL_DISABLE_EMMINTRIN_H
#define SDL_DISABLE_PMMINTRIN_H
#define SDL_DISABLE_IMMINTRIN_H
#include <SDL.h>

namespace shim::sdl {

// The one list behind both the members of Api and the names looked up at load, so the two cannot
// drift apart. With SHIM_SDL_SYMBOL as X, the entry SDL_GetError becomes {"SDL_GetError",
// &api.SDL_GetError}. A new function needs an entry here and a call macro at the end of the
// header: without the macro, callers would refer to SDL's own symbol and need it at link time;
// without the entry, the macro names a member that does not exist. Each entry is also a
// requirement, since one missing function makes the whole load fail.
#define SHIM_SDL_FUNCTIONS(X)                                                                                \
    X(SDL_CloseAudioDevice)                                                                                  \
    X(SDL_CreateRenderer)                                                                                    \
    X(SDL_CreateTexture)                                                                                     \
    X(SDL_CreateWindow)                                                                                      \
    X(SDL_DestroyRenderer)                                                                                   \
    X(SDL_DestroyTexture)                                                                                    \
    X(SDL_DestroyWindow)                                                                                     \
    X(SDL_GetCurrentVideoDriver)                                                                             \
    X(SDL_GetDesktopDisplayMode)                                                                             \
    X(SDL_GetDisplayBounds)                                                                                  \
    X(SDL_GetError)                                                                                          \
    X(SDL_GetRenderer)                                                                                       \
    X(SDL_GetRendererInfo)                                                                                   \
    X(SDL_GetRendererOutputSize)                                                                             \
    X(SDL_GetWindowDisplayIndex)                                                                             \
    X(SDL_GetWindowFlags)                                                                                    \
    X(SDL_GetWindowID)                                                                                       \
    X(SDL_GetWindowPosition)                                                                                 \
    X(SDL_GetWindowSize)                                                                                     \
    X(SDL_HideWindow)                                                                                        \
    X(SDL_InitSubSystem)                                                                                     \
    X(SDL_JoystickClose)                                                                                     \
    X(SDL_JoystickEventState)                                                                                \
    X(SDL_JoystickGetAttached)                                                                               \
    X(SDL_JoystickGetAxis)                                                                                   \
    X(SDL_JoystickGetButton)                                                                                 \
    X(SDL_JoystickGetDeviceInstanceID)                                                                       \
    X(SDL_JoystickGetHat)                                                                                    \
    X(SDL_JoystickGetProduct)                                                                                \
    X(SDL_JoystickGetVendor)                                                                                 \
    X(SDL_JoystickName)                                                                                      \
    X(SDL_JoystickNumAxes)                                                                                   \
    X(SDL_JoystickNumButtons)                                                                                \
    X(SDL_JoystickNumHats)                                                                                   \
    X(SDL_JoystickOpen)                                                                                      \
    X(SDL_JoystickUpdate)                                                                                    \
    X(SDL_MinimizeWindow)                                                                                    \
    X(SDL_NumJoysticks)                                                                                      \
    X(SDL_OpenAudioDevice)                                                                                   \
    X(SDL_PauseAudioDevice)                                                                                  \
    X(SDL_PollEvent)                                                                                         \
    X(SDL_RaiseWindow)                                                                                       \
    X(SDL_RenderClear)                                                                                       \
    X(SDL_RenderCopy)                                                                                        \
    X(SDL_RenderPresent)                                                                                     \
    X(SDL_RestoreWindow)                                                                                     \
    X(SDL_SetHint)                                                                                           \
    X(SDL_SetRenderDrawColor)                                                                                \
    X(SDL_SetWindowAlwaysOnTop)                                                                              \
    X(SDL_SetWindowBordered)                                                                                 \
    X(SDL_SetWindowFullscreen)                                                                               \
    X(SDL_SetWindowPosition)                                                                                 \
    X(SDL_SetWindowResizable)                                                                                \
    X(SDL_SetWindowSize)                                                                                     \
    X(SDL_ShowCursor)                                                                                        \
    X(SDL_ShowWindow)                                                                                        \
    X(SDL_UpdateTexture)                                                                                     \
    X(SDL_WasInit)

// Plain function pointers, all null until load() succeeds and null again after a load that failed
// halfway. Nothing checks them at the call, so calling through one too early jumps to address
// zero.
struct Api {
// Takes the exact pointer type from SDL's own declaration, so a call through the table is checked
// like a direct one: SDL_GetError becomes a const char* (*)(). The leading :: reaches the global
// function rather than the member of the same name. decltype does not evaluate its operand, so no
// link-time reference to SDL arises.
#define SHIM_SDL_MEMBER(name) decltype(&::name) name;
    // Must stand before the call macros below, which would otherwise rewrite the names inside the
    // decltype.
    SHIM_SDL_FUNCTIONS(SHIM_SDL_MEMBER)
#undef SHIM_SDL_MEMBER
};

// SDL's functions; valid once load() has answered true.
extern Api api;

// Loads SDL once; false, with a line on standard error, when it is not installed or lacks a function.
bool load();

// Whether load() has succeeded: SDL's state can be asked for without loading it.
bool ready();

// Whether SDL is mapped in the process (a test's check that a path did not load it).
bool in_process();

// Why the last SDL call failed: SDL's own message, or that SDL could not be loaded at all.
const char* error();

} // namespace shim::sdl

// Tests that drive SDL themselves (pushed events, virtual joysticks) link it and call it directly.
#ifndef SHIM_SDL_NO_CALL_MACROS
#define SDL_CloseAudioDevice (shim::sdl::api.SDL_CloseAudioDevice)
// These macros take no parameters, so a function's bare name, passed as a deleter for example, is
// redirected just like a call. The pointer is read at that moment and is null before load(). The
// name inside the replacement is not expanded again, so it ends as the plain member.
#define SDL_CreateRenderer (shim::sdl::api.SDL_CreateRenderer)
#define SDL_CreateTexture (shim::sdl::api.SDL_CreateTexture)
#define SDL_CreateWindow (shim::sdl::api.SDL_CreateWindow)
// Destroying a renderer frees its textures as well, so texture pointers made from it must not be
// used or destroyed afterwards.
#define SDL_DestroyRenderer (shim::sdl::api.SDL_DestroyRenderer)
#define SDL_DestroyTexture (shim::sdl::api.SDL_DestroyTexture)
#define SDL_DestroyWindow (shim::sdl::api.SDL_DestroyWindow)
// Null while no video driver is initialised, even when the library itself is loaded.
#define SDL_GetCurrentVideoDriver (shim::sdl::api.SDL_GetCurrentVideoDriver)
#define SDL_GetDesktopDisplayMode (shim::sdl::api.SDL_GetDesktopDisplayMode)
#define SDL_GetDisplayBounds (shim::sdl::api.SDL_GetDisplayBounds)
// Usable only once SDL is loaded. After a failed load() this slot is null, so code that reports
// failures should call shim::sdl::error(), which tests ready() first.
#define SDL_GetError (shim::sdl::api.SDL_GetError)
#define SDL_GetRenderer (shim::sdl::api.SDL_GetRenderer)
#define SDL_GetRendererInfo (shim::sdl::api.SDL_GetRendererInfo)
// Counts pixels, whereas SDL_GetWindowSize counts screen coordinates; the two can differ on a
// high-density display.
#define SDL_GetRendererOutputSize (shim::sdl::api.SDL_GetRendererOutputSize)
// Negative on failure, so check it before using it as a display number.
#define SDL_GetWindowDisplayIndex (shim::sdl::api.SDL_GetWindowDisplayIndex)
#define SDL_GetWindowFlags (shim::sdl::api.SDL_GetWindowFlags)
// Events name their window by this number and not by pointer; zero means failure.
#define SDL_GetWindowID (shim::sdl::api.SDL_GetWindowID)
#define SDL_GetWindowPosition (shim::sdl::api.SDL_GetWindowPosition)
#define SDL_GetWindowSize (shim::sdl::api.SDL_GetWindowSize)
#define SDL_HideWindow (shim::sdl::api.SDL_HideWindow)
// Subsystems are counted: each successful start needs its own quit before the subsystem really
// stops.
#define SDL_InitSubSystem (shim::sdl::api.SDL_InitSubSystem)
#define SDL_JoystickClose (shim::sdl::api.SDL_JoystickClose)
// With joystick events switched off, SDL no longer refreshes the sticks while pumping events, and
// SDL_JoystickUpdate has to be called before reading them.
#define SDL_JoystickEventState (shim::sdl::api.SDL_JoystickEventState)
#define SDL_JoystickGetAttached (shim::sdl::api.SDL_JoystickGetAttached)
// Ranges from -32768 to 32767. Zero is also the failure answer, so a centred axis and an error
// look alike.
#define SDL_JoystickGetAxis (shim::sdl::api.SDL_JoystickGetAxis)
#define SDL_JoystickGetButton (shim::sdl::api.SDL_JoystickGetButton)
// Takes a device index, unlike the calls that take an opened joystick. The index can shift as
// devices come and go, while the instance number it returns stays with the device.
#define SDL_JoystickGetDeviceInstanceID (shim::sdl::api.SDL_JoystickGetDeviceInstanceID)
// A set of direction bits: up is 1 and right is 2, so pushing up and right reads 3.
#define SDL_JoystickGetHat (shim::sdl::api.SDL_JoystickGetHat)
#define SDL_JoystickGetProduct (shim::sdl::api.SDL_JoystickGetProduct)
#define SDL_JoystickGetVendor (shim::sdl::api.SDL_JoystickGetVendor)
#define SDL_JoystickName (shim::sdl::api.SDL_JoystickName)
#define SDL_JoystickNumAxes (shim::sdl::api.SDL_JoystickNumAxes)
#define SDL_JoystickNumButtons (shim::sdl::api.SDL_JoystickNumButtons)
#define SDL_JoystickNumHats (shim::sdl::api.SDL_JoystickNumHats)
// Opening a stick that is already open returns the same object with its count raised, so each open
// needs its own SDL_JoystickClose.
#define SDL_JoystickOpen (shim::sdl::api.SDL_JoystickOpen)
#define SDL_JoystickUpdate (shim::sdl::api.SDL_JoystickUpdate)
#define SDL_MinimizeWindow (shim::sdl::api.SDL_MinimizeWindow)
// Can be negative on failure, so it must not be turned into an unsigned count unchecked.
#define SDL_NumJoysticks (shim::sdl::api.SDL_NumJoysticks)
// Returns zero on failure. A new device starts paused, and a callback given to it runs on a thread
// of SDL's, so data it shares with the program needs a lock.
#define SDL_OpenAudioDevice (shim::sdl::api.SDL_OpenAudioDevice)
// Passing zero starts playback; a newly opened device stays silent until then.
#define SDL_PauseAudioDevice (shim::sdl::api.SDL_PauseAudioDevice)
// Also pumps the window system's events, so it belongs on the thread that initialised video.
#define SDL_PollEvent (shim::sdl::api.SDL_PollEvent)
#define SDL_RaiseWindow (shim::sdl::api.SDL_RaiseWindow)
#define SDL_RenderClear (shim::sdl::api.SDL_RenderClear)
#define SDL_RenderCopy (shim::sdl::api.SDL_RenderCopy)
// The back buffer's contents are undefined after this, so the next frame must be drawn in full.
#define SDL_RenderPresent (shim::sdl::api.SDL_RenderPresent)
#define SDL_RestoreWindow (shim::sdl::api.SDL_RestoreWindow)
// Needs a loaded library, yet many hints are read only when a subsystem starts or a window is
// created, so they go between load() and that step.
#define SDL_SetHint (shim::sdl::api.SDL_SetHint)
#define SDL_SetRenderDrawColor (shim::sdl::api.SDL_SetRenderDrawColor)
// A later addition to SDL 2: an installed library too old to export it fails load() as a whole.
#define SDL_SetWindowAlwaysOnTop (shim::sdl::api.SDL_SetWindowAlwaysOnTop)
#define SDL_SetWindowBordered (shim::sdl::api.SDL_SetWindowBordered)
// Takes window flags and not a boolean; zero returns to a window.
#define SDL_SetWindowFullscreen (shim::sdl::api.SDL_SetWindowFullscreen)
#define SDL_SetWindowPosition (shim::sdl::api.SDL_SetWindowPosition)
#define SDL_SetWindowResizable (shim::sdl::api.SDL_SetWindowResizable)
#define SDL_SetWindowSize (shim::sdl::api.SDL_SetWindowSize)
#define SDL_ShowCursor (shim::sdl::api.SDL_ShowCursor)
#define SDL_ShowWindow (shim::sdl::api.SDL_ShowWindow)
// The pitch is the length of a source row in bytes, not pixels: 640 pixels of four bytes need
// 2560.
#define SDL_UpdateTexture (shim::sdl::api.SDL_UpdateTexture)
// Asking this before SDL is loaded would itself call through null, so test ready() first; when
// that is false, no subsystem was started through this table.
#define SDL_WasInit (shim::sdl::api.SDL_WasInit)
#endif
