// Run with SHIM_CAPTURE and SHIM_CAPTURE_EVERY set: of the presented frames only every n-th is written, under
// its number among all of them. CAPTURE_TEST_EVERY says which n the run's setting should come to.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "shim/ddraw.h"
#include "shim/machine/ddraw.h"

namespace {

TEST(DirectDrawCapture, EveryNthFrameIsWritten) {
    const char* folder = std::getenv("SHIM_CAPTURE");
    ASSERT_NE(folder, nullptr);
    std::filesystem::remove_all(folder);

    shim::ddraw::reset_machine();
    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    const HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(320, 240, 16), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &front, nullptr), DD_OK);
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    front->Release();
    dd->Release();

    const char* expected = std::getenv("CAPTURE_TEST_EVERY");
    ASSERT_NE(expected, nullptr);
    const int every = std::atoi(expected);
    for (int i = 0; i < 7; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame%05d.bmp", i);
        EXPECT_EQ(std::filesystem::exists(std::string(folder) + name), i % every == 0) << name;
    }
    std::filesystem::remove_all(folder);
}

} // namespace
