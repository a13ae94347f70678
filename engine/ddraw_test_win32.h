// A stand-in for the window the display layer works with, for its tests: a client area at a place on the
// desktop, the desktop's depth and size, and what the message boxes received.
#pragma once

#include <string>
#include <vector>

#include "shim/types.h"

namespace ddtest {

struct Desk {
    int clientWidth = 640, clientHeight = 480;
    int clientX = 100, clientY = 50; // the client area's top-left corner on the desktop
    int desktopWidth = 1024, desktopHeight = 768, desktopBits = 16;
    LONG style = 0, exStyle = 0;
    bool failSetWindowPos = false;
    std::vector<std::string> boxes; // "caption|text"
    std::vector<std::string> windowCalls;
};

Desk& desk();
void reset_desk();
HWND window();

} // namespace ddtest
