// game2d's entry: the command line after the program's name goes to WinMain as the system hands it over.
#include "game2d/shell.h"
#include "shim/program_entry.h"

int main(int argc, char** argv) {
    return shim::run_win_main(argc, argv, WinMain);
}
