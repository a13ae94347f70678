// game2d's loading screen is the front end's picture and bar, shown first by the first step that moves the
// bar: the rink view's set-up begins it while the menu display still shows the front end.
#include "game2d/loading_screen.h"

#include <new>

#include "frontend/loading_screen.h"

namespace {
// Not an object with a destructor of its own: the window can close inside a step, and the teardown that then
// ends the process must free the screen's surfaces before it releases the display they belong to.
LoadingScreen* s_screen = nullptr;
} // namespace

void LoadingScreenBegin(int steps) {
    if (!s_screen)
        s_screen = new (std::nothrow) LoadingScreen(false);
    if (s_screen)
        s_screen->Begin(steps);
}

void LoadingScreenStep() {
    if (s_screen)
        s_screen->Progress(0);
}

void LoadingScreenEnd() {
    delete s_screen;
    s_screen = nullptr;
}

int LoadingScreenActive() {
    return s_screen && s_screen->active;
}
