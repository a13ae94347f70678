// game2d's loading screen is the front end's picture and bar, shown first by the first step that moves the
// bar: the rink view's set-up begins it while the menu display still shows the front end.
#include "game2d/loading_screen.h"

#include <memory>
#include <new>

#include "frontend/loading_screen.h"

namespace {
std::unique_ptr<LoadingScreen> s_screen;
}

void LoadingScreenBegin(int steps) {
    if (!s_screen)
        s_screen.reset(new (std::nothrow) LoadingScreen(false));
    if (s_screen)
        s_screen->Begin(steps);
}

void LoadingScreenStep() {
    if (s_screen)
        s_screen->Progress(0);
}

void LoadingScreenEnd() {
    s_screen.reset();
}

int LoadingScreenActive() {
    return s_screen && s_screen->active;
}
