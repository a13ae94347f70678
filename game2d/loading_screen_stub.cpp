// Stands in for game2d's loading screen (its picture and progress bar): it keeps only whether a loading
// screen is running, which the art loader asks, and shows nothing.
#include "game2d/loading_screen.h"

namespace {
int s_active = 0;
}

void LoadingScreenBegin(int) {
    s_active = 1;
}

void LoadingScreenStep() {}

void LoadingScreenEnd() {
    s_active = 0;
}

int LoadingScreenActive() {
    return s_active;
}
