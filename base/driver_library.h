// Where a driver library named by the data root's Windows path is on this platform.
#pragma once

#include "base/file_access.h"

// The file a driver library of the data root is on this platform ("system\softraster.dll" is
// "softraster.so"), null for a library the game does not know.
const char* DriverLibraryFile(const char* library);

// Finds a driver library's file: in the data root's SYSTEM folder, where the installer puts it, else beside
// the program. Returns 1 with the full path in `out`, 0 with `out` empty.
int ResolveDriverLibrary(const char* library, char (&out)[FileAccess::kPathSize]);
