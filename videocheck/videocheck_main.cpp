// videocheck's entry: the command line after the program's name goes to WinMain as the system hands it over,
// and WinMain's result (the recommendation mask) is the exit code, all 32 bits of it.
#include "shim/program_entry.h"
#include "shim/windows.h"
#include "videocheck/video_check.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    return VideoCheckMain(instance, commandLine);
}

int main(int argc, char** argv) {
    return shim::run_win_main(argc, argv, WinMain);
}
