// The render port the settings word asks for: the display mode, the driver library and the device, as the
// start-up opens it.
#pragma once

#include <cstdint>

#include "base/driver_library.h"
#include "base/file_access.h"
#include "engine/render_port.h" // tPortSettings
#include "shim/types.h"

// Port display modes.
constexpr int32_t kPortModeWindow = 0;
constexpr int32_t kPortModeCustom = 7;

// What a display nibble asks of the start-up.
struct PortChoice {
    int32_t mode;        // kPortModeWindow or kPortModeCustom
    int32_t hardware;    // the settings' hardware flag
    const char* library; // the render-driver library, relative to the data root
    bool primaryDriver;  // select the primary display driver (no GUID) and device 0
    bool direct3DMode;   // hardware driver: second display device when there are two, Direct3DMode set
};

// The choice for a word's display nibble; false for any nibble other than 0x50000, 0x60000 and 0x90000
// (a window with the hardware driver included).
bool ChoosePort(uint32_t word, PortChoice* choice);

// The settings record as GameInit starts it: the window, 640 x 480 x 16, user flag 0, the mode and hardware
// flag of the choice, an empty driver path.
tPortSettings MakePortSettings(HWND window, const PortChoice& choice);

// Copies a resolved library file path without its extension into the settings' driver path. A path that
// does not fit (an install folder deep in the tree) leaves the field empty, so that the port reports the
// library as not loadable rather than loading a cut path. Returns 1 when the path was taken.
int SetDriverPath(tPortSettings* settings, const char* resolvedFile);

// The part of a resolved library file's path below the folder of the program file (both Windows paths, the
// folders compared as the system compares names), or null when the file lies elsewhere. A path too long for
// the record is named so from an install folder deep in the tree: the library loader looks in the program's
// folder first.
const char* BelowProgramFolder(const char* resolvedFile, const char* programFile);
