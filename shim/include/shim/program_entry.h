// A program's entry on the host: the words after the program's name, joined by single spaces as they came,
// go to WinMain as the system hands the command line over.
#pragma once

#include <string>

#include "shim/types.h"
#include "shim/winbase.h"
#include "shim/winuser.h"

namespace shim {

using WinMainFunction = int(WINAPI*)(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);

// The command line WinMain is handed for these arguments (argv[0], the program's name, left out).
inline std::string win_main_command_line(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    return line;
}

// Runs `win_main` as the program's entry and answers its result.
inline int run_win_main(int argc, char** argv, WinMainFunction win_main) {
    std::string line = win_main_command_line(argc, argv);
    return win_main(GetModuleHandleA(nullptr), nullptr, line.data(), SW_SHOWDEFAULT);
}

} // namespace shim
