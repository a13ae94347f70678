// launch's entry: the command line after the program's name goes to WinMain.
#include "install/launch/launch.h"
#include "shim/program_entry.h"

int main(int argc, char** argv) {
    return shim::run_win_main(argc, argv, WinMain);
}
