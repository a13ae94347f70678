// game3d's entry: the engine's checks get the system's boxes and debugger output, and the command line after
// the program's name goes to WinMain as the system hands it over.
#include <string>

#include "engine/fatal_check.h"
#include "game3d/shell.h"

namespace {

// An engine check that failed: the "Error" box with OK and Cancel, Cancel preselected; OK goes on.
bool FatalBox(const char* text) {
    return MessageBoxA(nullptr, text, "Error", MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2) == IDOK;
}

void DebugOutput(const char* text) {
    OutputDebugStringA(text);
}

} // namespace

int main(int argc, char** argv) {
    SetFatalBox(FatalBox);
    SetDebugOutput(DebugOutput);
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            commandLine += ' ';
        commandLine += argv[i];
    }
    return WinMain(GetModuleHandleA(nullptr), nullptr, commandLine.data(), SW_SHOWDEFAULT);
}
