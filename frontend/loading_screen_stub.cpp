// The loading screen counting its steps without a picture.
#include "frontend/loading_screen.h"

void LoadingScreen::Begin(int total) {
    base = 0.0;
    steps = total;
    done = 0;
    active = 1;
}

void LoadingScreen::Progress(double) {
    if (active)
        ++done;
}

void LoadingScreen::End() {
    active = 0;
}
