/*
 * Drives windows through Win32 calls or pushed SDL events, then checks window state and the
 * messages their procedure received. The fixture's `recording_proc` logs a message before passing
 * it to `DefWindowProcA`, and `seen` and `first_seen` read that log. Calls such as `ShowWindow`
 * reach the procedure directly, while posted messages and SDL events wait until `PeekMessageA` or
 * `drain` reads the queue. The log is one shared vector, so a test with several steps clears it
 * between them. The expected numbers mostly follow from the fixture's 640x480 outer window at
 * (100, 50) and a captioned frame of 3 pixels, 22 at the top.
 */
#include "shim/testing/user_test_fixture.h"

#include "shim/wingdi.h"

#include <csignal>
#include <cstdlib>
#include <string>

namespace shim::test {
namespace {

using Window = WindowTest;
using DisplayWindow = SdlWindowTest;

// Checks `AdjustWindowRectEx` against the frame table, then against a real window, so the two
// calculations cannot drift apart. The third case turns {0, 0, 640, 480} into {-3, -22, 643, 483},
// an outer size of 646x505.
TEST_F(Window, FrameSizesFollowTheStyle) {
    struct Case {
        DWORD style;
        RECT frame; // how far the outer rectangle reaches out of a client rectangle
    };
    const Case cases[] = {
        {WS_POPUP, {0, 0, 0, 0}},
        {WS_POPUP | WS_BORDER, {1, 1, 1, 1}},
        {WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, {3, 22, 3, 3}},
        {WS_OVERLAPPEDWINDOW, {4, 23, 4, 4}},
    };
    for (const Case& c : cases) {
        RECT r{0, 0, 640, 480};
        ASSERT_TRUE(AdjustWindowRectEx(&r, c.style, FALSE, 0));
        EXPECT_EQ(r.left, -c.frame.left);
        EXPECT_EQ(r.top, -c.frame.top);
        EXPECT_EQ(r.right, 640 + c.frame.right);
        EXPECT_EQ(r.bottom, 480 + c.frame.bottom);

        // A window made that size has exactly the client area asked for.
        HWND hwnd = make_window(c.style, r.right - r.left, r.bottom - r.top);
        RECT client;
        ASSERT_TRUE(GetClientRect(hwnd, &client));
        EXPECT_EQ(client.right, 640);
        EXPECT_EQ(client.bottom, 480);
        POINT origin{0, 0};
        // `make_window` puts the outer corner at (100, 50), so the client origin lies one frame
        // further in: (103, 72) for the third case.
        ClientToScreen(hwnd, &origin);
        EXPECT_EQ(origin.x, 100 + c.frame.left);
        EXPECT_EQ(origin.y, 50 + c.frame.top);
        DestroyWindow(hwnd);
    }
}

TEST_F(Window, ShowingActivatesFocusesAndReportsTheClientArea) {
    HWND hwnd = make_window();
    // The default style has no `WS_VISIBLE`, so creation alone must not activate anything.
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    // `ShowWindow` returns whether the window was visible before the call, not whether it
    // succeeded.
    EXPECT_FALSE(ShowWindow(hwnd, SW_SHOWDEFAULT));
    // `seen` keeps the log's order and its duplicates, so this fixes the order of the five
    // messages and also that each arrives once.
    EXPECT_EQ(seen({WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE, WM_SETFOCUS, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(first_seen(WM_ACTIVATEAPP)->wParam, WPARAM(TRUE));
    EXPECT_EQ(LOWORD(first_seen(WM_ACTIVATE)->wParam), WA_ACTIVE);
    EXPECT_EQ(first_seen(WM_SIZE)->wParam, SIZE_RESTORED);
    // Here 640x480 is the outer size: the frame takes 3 + 3 across and 22 + 3 down, leaving a
    // client area of 634x455.
    EXPECT_EQ(first_seen(WM_SIZE)->lParam, MAKELONG(640 - 6, 480 - 25));
    // `WM_MOVE` carries the client origin, not the window corner: 100 + 3 and 50 + 22.
    EXPECT_EQ(first_seen(WM_MOVE)->lParam, MAKELONG(103, 72));
    EXPECT_EQ(GetForegroundWindow(), hwnd);
    EXPECT_EQ(GetFocus(), hwnd);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE);
    EXPECT_TRUE(ShowWindow(hwnd, SW_SHOW)); // was visible

    // The new window waits for its first paint; UpdateWindow sends it, erasing the background first.
    message_log().clear();
    // The erase is sent from inside default paint processing, and the log is written on entry to
    // the procedure, so `WM_PAINT` comes first.
    UpdateWindow(hwnd);
    EXPECT_EQ(seen({WM_PAINT, WM_ERASEBKGND}), (std::vector<UINT>{WM_PAINT, WM_ERASEBKGND}));
    MSG msg;
    // Default processing has validated the window, so no paint is left to report.
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(Window, MinimizingDeactivatesAndRestoringReportsTheSizeAgain) {
    HWND hwnd = make_shown_window();
    ShowWindow(hwnd, SW_MINIMIZE);
    EXPECT_TRUE(IsIconic(hwnd));
    // The size report comes before the deactivation, and `WM_ACTIVATE` before `WM_ACTIVATEAPP`,
    // the reverse of the order on showing.
    EXPECT_EQ(seen({WM_SIZE, WM_ACTIVATE, WM_ACTIVATEAPP}),
              (std::vector<UINT>{WM_SIZE, WM_ACTIVATE, WM_ACTIVATEAPP}));
    EXPECT_EQ(first_seen(WM_SIZE)->wParam, SIZE_MINIMIZED);
    EXPECT_EQ(LOWORD(first_seen(WM_ACTIVATE)->wParam), WA_INACTIVE);
    EXPECT_EQ(HIWORD(first_seen(WM_ACTIVATE)->wParam), 1); // minimized
    EXPECT_EQ(first_seen(WM_ACTIVATEAPP)->wParam, WPARAM(FALSE));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 0);

    // Without this, `first_seen` would find the `SIZE_MINIMIZED` report from the step before.
    message_log().clear();
    ShowWindow(hwnd, SW_RESTORE);
    EXPECT_FALSE(IsIconic(hwnd));
    // `first_seen` returns null when nothing matches, so the test must stop here before the lines
    // below dereference it.
    ASSERT_NE(first_seen(WM_SIZE), nullptr);
    EXPECT_EQ(first_seen(WM_SIZE)->wParam, SIZE_RESTORED);
    EXPECT_EQ(first_seen(WM_SIZE)->lParam, MAKELONG(634, 455));
    EXPECT_EQ(GetForegroundWindow(), hwnd);
}

TEST_F(Window, StyleChangesAndRepositioningGiveTheWindowModeClientArea) {
    // The full-screen popup turned back into a captioned window of 640x480 client pixels.
    HWND hwnd = CreateWindowExA(WS_EX_APPWINDOW, kClass, "t", WS_POPUP, 0, 0, 800, 600, nullptr, nullptr,
                                nullptr, nullptr);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    drain();
    message_log().clear();

    LONG style = GetWindowLongA(hwnd, GWL_STYLE);
    EXPECT_EQ(static_cast<DWORD>(style), WS_POPUP | WS_VISIBLE);
    // The style word read back still holds `WS_VISIBLE`. The casts are needed because the style
    // constants are unsigned, with `WS_POPUP` in the top bit, while `LONG` is signed.
    style = (style & ~static_cast<LONG>(WS_POPUP)) | static_cast<LONG>(WS_CAPTION | WS_SYSMENU);
    // `SetWindowLongA` returns the previous word, so the popup style is expected here and not the
    // new one.
    EXPECT_EQ(static_cast<DWORD>(SetWindowLongA(hwnd, GWL_STYLE, style)), WS_POPUP | WS_VISIBLE);
    // Visibility stays what the window is, whatever the word says.
    SetWindowLongA(hwnd, GWL_STYLE, style & ~static_cast<LONG>(WS_VISIBLE));
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE);

    RECT r{0, 0, 640, 480};
    AdjustWindowRectEx(&r, static_cast<DWORD>(style), FALSE, 0);
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The log has not been cleared since before the style change, so the first `WM_SIZE` must
    // already be the final one: the outer 646x505 less the new frame gives 640x480.
    ASSERT_NE(first_seen(WM_SIZE), nullptr);
    EXPECT_EQ(first_seen(WM_SIZE)->lParam, MAKELONG(640, 480));
    RECT client;
    GetClientRect(hwnd, &client);
    EXPECT_EQ(client.right, 640);
    EXPECT_EQ(client.bottom, 480);

    // Moving reports the client origin; the same place again says nothing.
    message_log().clear();
    // `SWP_NOSIZE` makes the zero width and height ignored. The client origin becomes 10 + 3 and
    // 20 + 22, and the single `WM_MOVE` expected below covers both calls.
    SetWindowPos(hwnd, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(hwnd, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(seen({WM_MOVE, WM_SIZE}), (std::vector<UINT>{WM_MOVE}));
    EXPECT_EQ(first_seen(WM_MOVE)->lParam, MAKELONG(13, 42));

    // The topmost bit follows the insert-after handle, with position, size and activation left
    // alone by the flags.
    SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_TRUE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    SetWindowPos(hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_FALSE(GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

// `DestroyWindow` sends these messages before it returns, so no `drain` is needed. Afterwards the
// handle must be dead: a second destroy, a post and `GetDC` all fail on it.
TEST_F(Window, DestroyingTheActiveWindowDeactivatesItFirst) {
    HWND hwnd = make_shown_window();
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_EQ(seen({WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_DESTROY}),
              (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(GetForegroundWindow(), nullptr);
    EXPECT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(PostMessageA(hwnd, WM_USER, 0, 0));
    EXPECT_EQ(GetDC(hwnd), nullptr);
}

// The posted command needs `drain` to be dispatched. `recording_proc` then hands it to
// `DefWindowProcA`, which leads from `WM_SYSCOMMAND` to `WM_CLOSE` and on to destruction.
TEST_F(Window, TheCloseBoxEndsInWmDestroyThroughDefaultProcessing) {
    HWND hwnd = make_shown_window();
    PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    drain();
    EXPECT_EQ(seen({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
}

// Returning -1 from `WM_CREATE` makes `CreateWindowExA` fail. Nothing is logged, as this procedure
// does not go through `recording_proc`.
LRESULT CALLBACK refusing_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE)
        return -1;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

TEST_F(Window, ClassesAreFoundWithoutCaseAndRefusedTwice) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = refusing_proc;
    wc.lpszClassName = "Refusing";
    EXPECT_NE(RegisterClassA(&wc), 0);
    wc.lpszClassName = "REFUSING";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    // The window procedure refuses its window at WM_CREATE.
    EXPECT_EQ(CreateWindowExA(0, "refusing", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    // A refused creation must also leave no half-made window in the list.
    EXPECT_EQ(all_windows().size(), 0u);
    EXPECT_EQ(
        CreateWindowExA(0, "NoSuchClass", "x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    // The name in its first spelling removes the class, which leaves it free to be registered
    // again if the test is repeated in the same process.
    EXPECT_TRUE(UnregisterClassA("Refusing", nullptr));
    EXPECT_NE(LoadIconA(nullptr, MAKEINTRESOURCEA(103)), nullptr);
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
}

TEST_F(Window, CursorCountStartsAtZero) {
    int n;
    // `ShowCursor` returns the count after the change. From 0 the first call gives -1 and ends the
    // loop; the second loop then passes 0 and stops at 1.
    while ((n = ShowCursor(FALSE)) >= 0) {
    }
    EXPECT_EQ(n, -1);
    while ((n = ShowCursor(TRUE)) < 1) {
    }
    EXPECT_EQ(n, 1);
    // Takes the count from 1 back to 0 for the tests that follow.
    ShowCursor(FALSE);
}

TEST_F(Window, InvalidWindowsGetOnePaintUntilValidated) {
    HWND hwnd = make_shown_window();
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // A null window invalidates all windows, here just the one.
    InvalidateRect(nullptr, nullptr, FALSE);
    // A paint message is made from the window's invalid state and not stored in the queue, so
    // `PM_REMOVE` does not use it up; only validation ends it.
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(msg.hwnd, hwnd);
    // Not validated yet: still there.
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg); // default processing validates
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    // Hidden windows are not painted.
    ShowWindow(hwnd, SW_HIDE);
    InvalidateRect(hwnd, nullptr, TRUE);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
}

// Queues an SDL window event for the window, which must have an SDL window behind it to supply the
// ID. Nothing reaches the window procedure until the queue is next read. The assertion leaves only
// this helper, so a failed push does not stop the calling test.
void display_event(HWND hwnd, Uint8 event, int data1 = 0, int data2 = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(sdl_window_for(hwnd));
    e.window.event = event;
    e.window.data1 = data1;
    e.window.data2 = data2;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

TEST_F(DisplayWindow, DisplayEventsBecomeMessages) {
    HWND hwnd = make_shown_window();
    MSG msg;
    display_event(hwnd, SDL_WINDOWEVENT_FOCUS_LOST);
    // Peeking is enough: reading the queue takes in the SDL event, and the activation messages are
    // sent straight to the procedure without a dispatch.
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_EQ(seen({WM_ACTIVATE, WM_ACTIVATEAPP}), (std::vector<UINT>{WM_ACTIVATE, WM_ACTIVATEAPP}));
    EXPECT_EQ(GetForegroundWindow(), nullptr);

    message_log().clear();
    display_event(hwnd, SDL_WINDOWEVENT_FOCUS_GAINED);
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // The argument of `seen` is only a filter; the expected vector gives the order, which on
    // gaining focus puts `WM_ACTIVATEAPP` first.
    EXPECT_EQ(seen({WM_ACTIVATE, WM_ACTIVATEAPP}), (std::vector<UINT>{WM_ACTIVATEAPP, WM_ACTIVATE}));
    EXPECT_EQ(LOWORD(first_seen(WM_ACTIVATE)->wParam), WA_CLICKACTIVE);
    EXPECT_EQ(GetForegroundWindow(), hwnd);

    // The window manager moved the client area to (200, 100) and made it 320x240.
    message_log().clear();
    display_event(hwnd, SDL_WINDOWEVENT_MOVED, 200, 100);
    display_event(hwnd, SDL_WINDOWEVENT_SIZE_CHANGED, 320, 240);
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    ASSERT_NE(first_seen(WM_MOVE), nullptr);
    EXPECT_EQ(first_seen(WM_MOVE)->lParam, MAKELONG(200, 100));
    ASSERT_NE(first_seen(WM_SIZE), nullptr);
    EXPECT_EQ(first_seen(WM_SIZE)->lParam, MAKELONG(320, 240));
    RECT r;
    GetWindowRect(hwnd, &r);
    // SDL reports the client area, so the outer rectangle is worked out backwards: 200 - 3 = 197
    // on the left, and 320 + 3 + 3 = 326 across.
    EXPECT_EQ(r.left, 197);
    EXPECT_EQ(r.right - r.left, 326);

    message_log().clear();
    display_event(hwnd, SDL_WINDOWEVENT_MINIMIZED);
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
    EXPECT_TRUE(IsIconic(hwnd));
    EXPECT_EQ(first_seen(WM_SIZE)->wParam, SIZE_MINIMIZED);

    message_log().clear();
    display_event(hwnd, SDL_WINDOWEVENT_CLOSE);
    drain();
    EXPECT_EQ(seen({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
}

// A display on which no renderer can be made (an X server of 256 colours) leaves the window blank: the
// player is told once, not at every frame the program presents, and the renderer is not asked for again.
TEST_F(DisplayWindow, AWindowWithoutARendererIsToldOnceAndNotTriedAgain) {
    // A lambda converts to a plain function pointer only if it captures nothing, so the counter
    // has to be static. It is reset below for repeated runs.
    static int s_attempts = 0;
    s_attempts = 0;
    ASSERT_TRUE(sdl::load());
    const auto create = sdl::api.SDL_CreateRenderer;
    sdl::api.SDL_CreateRenderer = [](SDL_Window*, int, Uint32) -> SDL_Renderer* {
        ++s_attempts;
        return nullptr;
    };
    // Made after the swap, so an attempt to create a renderer while the window is shown would be
    // counted as well.
    HWND hwnd = make_shown_window();
    ::testing::internal::CaptureStderr();
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_EQ(sdl_renderer_for(hwnd), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The function table is shared by the whole process, so the real function goes back before the
    // results are checked.
    sdl::api.SDL_CreateRenderer = create;
    EXPECT_EQ(s_attempts, 1);
    size_t lines = 0;
    // Stepping one past each match keeps `find` from returning the same one again.
    for (size_t at = 0; (at = said.find("cannot be drawn on this display", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 1u) << said;
}

// A game's window that sends itself to the bottom as it loses activation, without SWP_NOACTIVATE.
LRESULT CALLBACK bottom_when_inactive_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // One loss of activation can pass here twice, once for each message. The nested `SetWindowPos`
    // runs before the message is logged, so whatever it sends is recorded ahead of the message
    // that caused it.
    if ((msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE) || (msg == WM_ACTIVATEAPP && !wParam))
        SetWindowPos(hwnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOREDRAW | SWP_NOCOPYBITS);
    return recording_proc(hwnd, msg, wParam, lParam);
}

TEST_F(DisplayWindow, AWindowThatSinksAsItLosesActivationIsActiveAgainWhenGivenBack) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = bottom_when_inactive_proc;
    wc.lpszClassName = "ShimTestSinkingWindow";
    // Static, because the class stays registered and a second registration under the same name
    // would be refused.
    static const ATOM registered = RegisterClassA(&wc);
    ASSERT_NE(registered, 0);
    struct Case {
        const char* how;
        void (*take)(HWND);
        void (*give_back)(HWND);
    };
    const Case cases[] = {
        {"the program minimizes it", [](HWND h) { ShowWindow(h, SW_MINIMIZE); },
         [](HWND h) { ShowWindow(h, SW_RESTORE); }},
        {"the display minimizes it",
         [](HWND h) {
             display_event(h, SDL_WINDOWEVENT_MINIMIZED);
             display_event(h, SDL_WINDOWEVENT_FOCUS_LOST);
         },
         [](HWND h) {
             display_event(h, SDL_WINDOWEVENT_RESTORED);
             display_event(h, SDL_WINDOWEVENT_FOCUS_GAINED);
         }},
        {"another window takes the focus", [](HWND h) { display_event(h, SDL_WINDOWEVENT_FOCUS_LOST); },
         [](HWND h) { display_event(h, SDL_WINDOWEVENT_FOCUS_GAINED); }},
    };
    // Searches from the end because sinking may cause further messages, and only the last state
    // told to the program counts. -1 means none was sent, distinct from `FALSE`, which is 0.
    const auto last_activate_app = [] {
        for (auto it = message_log().rbegin(); it != message_log().rend(); ++it)
            if (it->message == WM_ACTIVATEAPP)
                return static_cast<int>(it->wParam);
        return -1;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        HWND hwnd = CreateWindowExA(WS_EX_APPWINDOW, "ShimTestSinkingWindow", "game", WS_CAPTION | WS_SYSMENU,
                                    100, 50, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        drain();
        ASSERT_EQ(GetForegroundWindow(), hwnd);
        message_log().clear();

        c.take(hwnd);
        drain();
        // The window must stay inactive although its own `SetWindowPos` call did not ask to be
        // left so.
        EXPECT_EQ(GetForegroundWindow(), nullptr);
        EXPECT_EQ(last_activate_app(), FALSE);
        // While the window is minimized or the focus is elsewhere, the program cannot claim
        // activation itself; it has to come from `give_back`.
        EXPECT_FALSE(SetForegroundWindow(hwnd));
        EXPECT_EQ(GetForegroundWindow(), nullptr);

        message_log().clear();
        c.give_back(hwnd);
        drain();
        EXPECT_FALSE(IsIconic(hwnd));
        EXPECT_EQ(GetForegroundWindow(), hwnd);
        EXPECT_EQ(last_activate_app(), TRUE);
        DestroyWindow(hwnd);
        drain();
        message_log().clear();
    }
}

// Headless windows need no SDL; a test that pushes SDL's events at them asks for SDL's dummy video driver.
TEST_F(Window, HeadlessWindowsHaveAnSdlWindowOnlyWhenATestAsks) {
    HWND plain = make_shown_window();
    EXPECT_EQ(sdl_window_for(plain), nullptr);
    // The setting acts on windows made afterwards, so `plain` stays without an SDL window.
    // `TearDown` switches it off again.
    use_sdl_headless(true);
    HWND on_sdl = make_shown_window();
    EXPECT_NE(sdl_window_for(on_sdl), nullptr);
    EXPECT_EQ(sdl_window_for(nullptr), nullptr);
}

// `EXPECT_EXIT` runs each block in a child process, so the signals do not touch the test run. In
// the first block, exit code 3 means `WM_CLOSE` was seen and 4 that it was not. In the second no
// message is read between the signals, and the child must die of the signal itself; reaching
// `_Exit(4)` fails the test.
TEST_F(Window, TheFirstEndSignalClosesTheWindowsAndTheSecondEndsTheProgram) {
    // Ctrl+C, a kill and the terminal's hang-up all end the program through its own teardown.
    for (int end_signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(end_signal);
        // The first reaches the program as WM_CLOSE to its windows.
        EXPECT_EXIT(
            {
                make_shown_window();
                message_log().clear();
                raise(end_signal);
                drain();
                std::_Exit(seen({WM_CLOSE}).empty() ? 4 : 3);
            },
            ::testing::ExitedWithCode(3), "");
        // A program stuck where it reads no messages still ends at the second.
        EXPECT_EXIT(
            {
                make_shown_window();
                raise(end_signal);
                raise(end_signal);
                std::_Exit(4);
            },
            ::testing::KilledBySignal(end_signal), "");
    }
}

} // namespace
} // namespace shim::test
