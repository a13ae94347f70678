// Test hooks: make kernel calls fail so that the retry and error paths of the game run.
#pragma once

#include "shim/types.h"

namespace shim {

enum class KernelCall {
    CreateFile,    // CreateFileA
    ReadFile,      // ReadFile
    WriteFile,     // WriteFile
    OpenStream,    // shim_fopen
    LoadLibrary,   // LoadLibraryA
    CreateProcess, // CreateProcessA, WinExec, _spawnl/_spawnv
    RegOpenKey,    // RegOpenKeyExA, RegCreateKeyExA
    RegQueryValue, // RegQueryValueExA
    RegSetValue,   // RegSetValueExA
};

// The next `count` calls of `call` (from any thread) fail with `error` as the last error (for the registry
// calls, as their result), without touching anything.
void fail_next(KernelCall call, int count, DWORD error);
// Disarms every pending fault, and the two controls below.
void clear_faults();

// New files (shim/new_file.h) are made under a name, as on a file system without unnamed files.
void refuse_unnamed_files(bool refuse);
// Runs once each named new file has been made, before its maker locks it (nullptr: nothing).
void on_new_file_made(void (*hook)());

} // namespace shim
