// The libraries under the stand-in are opened at their first use: what opening one answers when it is missing
// or incomplete, and that a headless program's start (a window, its messages, its pictures, DirectDraw,
// DirectSound and the joysticks) maps none of them. This program links neither SDL nor FreeType, so only the
// stand-in can load them.
#include "lazy_library.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "freetype_api.h"
#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/ddraw.h"
#include "shim/dsound.h"
#include "shim/gditext.h"
#include "shim/joystick.h"
#include "shim/machine/clock.h"
#include "shim/resource.h"
#include "shim/windlg.h"
#include "shim/wingdi.h"
#include "shim/winuser.h"
#include "user/gtk_api.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LAZY_TEST_CHECKS_LEAKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(LAZY_TEST_CHECKS_LEAKS)
#define LAZY_TEST_CHECKS_LEAKS 1
#endif
#ifdef LAZY_TEST_CHECKS_LEAKS
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Function = int (*)();

// The test library built beside this program.
std::string test_library() {
    return shim::kernel::program_folder() + "/shim_testlib.so";
}

TEST(LazyLibrary, OpensOnceAndSaysOnceWhatIsMissing) {
    struct Case {
        const char* what;
        std::string soname;
        std::vector<const char*> names;
        bool loads;
        const char* message; // found in the one line on standard error
    };
    const Case cases[] = {
        {"complete", test_library(), {"NotInTable"}, true, ""},
        {"a function missing",
         test_library(),
         {"NotInTable", "NoSuchFunction"},
         false,
         "shim: Test library (" /* soname */},
        {"not installed",
         "libshim-not-installed.so.0",
         {"NotInTable"},
         false,
         "shim: Test library cannot be loaded (libshim-not-installed.so.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Function> table(c.names.size(), nullptr);
        std::vector<shim::LazySymbol> symbols;
        for (size_t i = 0; i < c.names.size(); ++i)
            symbols.push_back({c.names[i], &table[i]});
        shim::LazyLibrary library(c.soname.c_str(), "Test library", "tests go on without it", false, symbols);

        EXPECT_FALSE(library.ready());
        testing::internal::CaptureStderr();
        EXPECT_EQ(library.load(), c.loads);
        EXPECT_EQ(library.load(), c.loads) << "the second call answers the first one's result";
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(library.ready(), c.loads);
        if (c.loads) {
            EXPECT_EQ(said, "");
            ASSERT_NE(table[0], nullptr);
            EXPECT_EQ(table[0](), 7);
            EXPECT_TRUE(library.in_process());
            continue;
        }
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        EXPECT_NE(said.find("tests go on without it"), std::string::npos) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line, once: " << said;
        for (Function f : table)
            EXPECT_EQ(f, nullptr) << "an incomplete table is left empty";
        if (c.names.size() > 1) {
            EXPECT_NE(said.find("lacks NoSuchFunction"), std::string::npos) << said;
        }
    }
    EXPECT_FALSE(shim::LazyLibrary("libshim-not-installed.so.0", "", "", false, {}).in_process());
}

// The libraries mapped into this process, from the kernel's own list.
std::string mapped_files() {
    std::ifstream maps("/proc/self/maps");
    return std::string(std::istreambuf_iterator<char>(maps), std::istreambuf_iterator<char>());
}

// A picture of 2 x 1 pixels, 24 bits: blue, white.
const unsigned char kPicture[] = {'B', 'M', 62, 0, 0, 0, 0,   0, 0, 0,   54,  0,   0,  0, 40, 0,
                                  0,   0,   2,  0, 0, 0, 1,   0, 0, 0,   1,   0,   24, 0, 0,  0,
                                  0,   0,   8,  0, 0, 0, 0,   0, 0, 0,   0,   0,   0,  0, 0,  0,
                                  0,   0,   0,  0, 0, 0, 255, 0, 0, 255, 255, 255, 0,  0};
SHIM_BITMAP_RESOURCE("LAZYPIC", kPicture, sizeof kPicture)

LRESULT CALLBACK plain_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A headless program's start: its window shown and pumped, a picture of its resources loaded, a full-screen
// display with a flipping chain, a sound buffer playing, its joysticks read. None of it needs SDL, FreeType
// or GTK; the first text drawn on a surface then loads FreeType, and only it.
TEST(LazyLibrary, AHeadlessStartMapsNoneOfTheLibraries) {
    ASSERT_TRUE(shim::is_headless());
    ASSERT_FALSE(shim::sdl::in_process()) << "nothing may load SDL before the test";

    WNDCLASSA wc{};
    wc.lpfnWndProc = plain_proc;
    wc.lpszClassName = "LazyLibraryTest";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND hwnd = CreateWindowExA(0, wc.lpszClassName, "game", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);

    HANDLE picture = LoadImageA(nullptr, "LAZYPIC", IMAGE_BITMAP, 0, 0, 0);
    ASSERT_NE(picture, nullptr);
    BITMAP bitmap{};
    ASSERT_EQ(GetObjectA(picture, sizeof bitmap, &bitmap), static_cast<int>(sizeof bitmap));
    EXPECT_EQ(static_cast<const uint32_t*>(bitmap.bmBits)[1], 0xFFFFFFu);
    DeleteObject(picture);

    IDirectDraw* dd = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd, nullptr), DD_OK);
    ASSERT_EQ(dd->SetCooperativeLevel(hwnd, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16), DD_OK);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    IDirectDrawSurface* front = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &front, nullptr), DD_OK);
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);

    shim::clock::use_manual(0);
    IDirectSound* ds = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &ds, nullptr), DS_OK);
    ASSERT_EQ(ds->SetCooperativeLevel(hwnd, DSSCL_NORMAL), DS_OK);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC sound{};
    sound.dwSize = sizeof sound;
    sound.dwBufferBytes = 4410;
    sound.lpwfxFormat = &format;
    IDirectSoundBuffer* buffer = nullptr;
    ASSERT_EQ(ds->CreateSoundBuffer(&sound, &buffer, nullptr), DS_OK);
    ASSERT_EQ(buffer->Play(0, 0, 0), DS_OK);
    shim::clock::advance(50);

    JOYINFOEX position{};
    position.dwSize = sizeof position;
    position.dwFlags = JOY_RETURNALL;
    EXPECT_EQ(joyGetPosEx(0, &position), JOYERR_UNPLUGGED);
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);

    const std::string maps = mapped_files();
    EXPECT_EQ(maps.find("libSDL2"), std::string::npos);
    EXPECT_EQ(maps.find("libfreetype"), std::string::npos);
    EXPECT_EQ(maps.find("libgtk"), std::string::npos);
    EXPECT_FALSE(shim::sdl::in_process());
    EXPECT_FALSE(shim::freetype::in_process());
    EXPECT_FALSE(shim::gtk::in_process());

    IDirectDrawSurface* back = nullptr;
    DDSCAPS caps{DDSCAPS_BACKBUFFER};
    ASSERT_EQ(front->GetAttachedSurface(&caps, &back), DD_OK);
    HDC dc = nullptr;
    ASSERT_EQ(back->GetDC(&dc), DD_OK);
    TextOutA(dc, 4, 4, "Face-off", 8);
    back->ReleaseDC(dc);
    EXPECT_TRUE(shim::freetype::in_process());
    EXPECT_FALSE(shim::sdl::in_process());

    buffer->Release();
    ds->Release();
    shim::clock::use_real();
    back->Release();
    front->Release();
    dd->Release();
    DestroyWindow(hwnd);
}

// What cairo keeps for the life of the process is cairo's, however the leak check comes to count it as lost:
// a program that draws a dialog on a display of 256 colours does not end with a leak report of cairo's. The
// options cairo hands out, dropped here, stand for what it keeps.
TEST(LazyLibrary, WhatCairoKeepsIsNoLeakOfTheProgram) {
#ifndef LAZY_TEST_CHECKS_LEAKS
    GTEST_SKIP() << "only the checked build checks for leaks";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Loaded in a process of its own: cairo brings FreeType along, which the test above looks for.
            void* cairo = dlopen("libcairo.so.2", RTLD_NOW | RTLD_LOCAL);
            auto create =
                cairo ? reinterpret_cast<void* (*)()>(dlsym(cairo, "cairo_font_options_create")) : nullptr;
            for (int i = 0; create && i < 4; ++i)
                create();
            _exit(__lsan_do_recoverable_leak_check() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

} // namespace
