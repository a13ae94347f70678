// A small fixture for the window layer's tests: a window class whose procedure records every message, a
// manual clock, and a clean slate (no windows, no messages, no keys held, an empty input script) around each
// test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "shim/machine/desktop.h"
#include "user/user_internal.h"

namespace shim::test {

inline std::vector<MSG>& message_log() {
    static std::vector<MSG> log;
    return log;
}

inline LRESULT CALLBACK recording_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    message_log().push_back(MSG{hwnd, msg, wParam, lParam, 0, {}});
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

inline uint32_t& manual_now() {
    static uint32_t now = 1000;
    return now;
}
inline uint32_t manual_clock() {
    return manual_now();
}

class WindowTest : public ::testing::Test {
protected:
    static constexpr const char* kClass = "ShimTestWindow";

    void SetUp() override {
        static const ATOM registered = [] {
            WNDCLASSA wc{};
            wc.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
            wc.lpfnWndProc = recording_proc;
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
            wc.lpszClassName = kClass;
            return RegisterClassA(&wc);
        }();
        ASSERT_NE(registered, 0);
        set_ui_clock(manual_clock);
        reset_input_script("");
        reset_key_state();
        drain();
        message_log().clear();
    }

    void TearDown() override {
        for (HWND h : all_windows())
            DestroyWindow(h);
        drain();
        reset_input_script(nullptr);
        reset_key_state();
        set_ui_clock(nullptr);
        message_log().clear();
        use_sdl_headless(false);
    }

    // Takes and dispatches whatever waits in this thread's queue.
    static void drain() {
        MSG msg;
        for (int i = 0; i < 1000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++i)
            DispatchMessageA(&msg);
    }

    static HWND make_window(DWORD style = WS_CAPTION | WS_SYSMENU, int width = 640, int height = 480) {
        return CreateWindowExA(WS_EX_APPWINDOW, kClass, "test", style, 100, 50, width, height, nullptr,
                               nullptr, nullptr, nullptr);
    }

    // A window shown, focused and with its start-up messages gone from the log.
    static HWND make_shown_window() {
        HWND hwnd = make_window();
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        SetFocus(hwnd);
        drain();
        message_log().clear();
        return hwnd;
    }

    // The messages the window procedure saw, in order, leaving out the ones a test does not look at.
    static std::vector<UINT> seen(std::initializer_list<UINT> only) {
        std::vector<UINT> out;
        for (const MSG& m : message_log())
            for (UINT o : only)
                if (m.message == o)
                    out.push_back(m.message);
        return out;
    }

    static const MSG* first_seen(UINT message) {
        for (const MSG& m : message_log())
            if (m.message == message)
                return &m;
        return nullptr;
    }
};

// The same with SDL behind the headless windows, for tests that push SDL's events at them.
class SdlWindowTest : public WindowTest {
protected:
    void SetUp() override {
        use_sdl_headless(true);
        WindowTest::SetUp();
    }
};

} // namespace shim::test
