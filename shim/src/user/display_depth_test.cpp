// What a program sees of the desktop on a real X display of the depth the run names (SHIM_TEST_X_DEPTH): a
// display the stand-in can draw on keeps the virtual desktop and its modes; one that shows only a palette
// says so, as a system whose display cannot give the modes would.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "shim/ddraw.h"
#include "shim/machine/ddraw.h"
#include "shim/machine/desktop.h"
#include "shim/testing/own_x_server.h"
#include "shim/wingdi.h"
#include "shim/winuser.h"

namespace {

HRESULT WINAPI CountMode(LPDDSURFACEDESC, LPVOID count) {
    ++*static_cast<int*>(count);
    return DDENUMRET_OK;
}

TEST(DisplayDepth, TheDesktopAndModesFollowWhatTheDisplayCanShow) {
    const char* named = std::getenv("SHIM_TEST_X_DEPTH");
    const int depth = named ? std::atoi(named) : 24;
    shim::test::OwnXServer server("1024x768x" + std::to_string(depth));
    ASSERT_FALSE(server.display().empty());
    setenv("DISPLAY", server.display().c_str(), 1);
    shim::reset_desktop();
    shim::ddraw::reset_machine();
    const bool shows = depth >= 15;

    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), shows ? 16 : 8);
    ReleaseDC(nullptr, screen);

    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    DDSURFACEDESC mode{};
    mode.dwSize = sizeof mode;
    ASSERT_EQ(dd->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, shows ? 16u : 8u);
    int modes = 0;
    ASSERT_EQ(dd->EnumDisplayModes(0, nullptr, &modes, CountMode), DD_OK);
    if (shows)
        EXPECT_GT(modes, 0);
    else
        EXPECT_EQ(modes, 0);
    dd->Release();
}

} // namespace
