#include <atomic>
#include <thread>

#include "shim/machine/clock.h"
#include "shim/testing/user_test_fixture.h"

namespace shim::test {
namespace {

using Queue = WindowTest;

TEST_F(Queue, FiltersTakeTheFirstMatchingMessageAndLeaveTheRestInOrder) {
    HWND a = make_shown_window();
    HWND b = make_window();
    PostMessageA(a, WM_USER + 1, 1, 0);
    PostMessageA(b, WM_USER + 2, 2, 0);
    PostMessageA(a, WM_KEYDOWN, 3, 0);
    PostMessageA(nullptr, WM_USER + 4, 4, 0); // a message of the thread, for no window
    PostMessageA(a, WM_USER + 5, 5, 0);

    MSG msg;
    // Window filter.
    ASSERT_TRUE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessageA(&msg, b, 0, 0, PM_REMOVE));
    // Range filter, not removed, then removed.
    ASSERT_TRUE(PeekMessageA(&msg, a, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    ASSERT_TRUE(PeekMessageA(&msg, a, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, a, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    // The window filter leaves the thread's own message out.
    ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 1u);
    ASSERT_TRUE(PeekMessageA(&msg, a, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    // What is left, without filters.
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_EQ(msg.wParam, 4u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(Queue, QuitComesAfterPostedMessagesWhateverTheFilter) {
    HWND hwnd = make_shown_window();
    PostQuitMessage(3);
    PostMessageA(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_FALSE(GetMessageA(&msg, hwnd, WM_KEYFIRST, WM_KEYLAST));
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 3u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

std::vector<UINT_PTR> g_timer_calls;
void CALLBACK timer_proc(HWND, UINT, UINT_PTR id, DWORD) {
    g_timer_calls.push_back(id);
}

TEST_F(Queue, TimersComeWhenDueWithoutPilingUp) {
    HWND hwnd = make_shown_window();
    EXPECT_EQ(SetTimer(hwnd, 7, 100, nullptr), 7u);
    MSG msg;
    manual_now() += 99;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    manual_now() += 1;
    // Posted messages come first.
    PostMessageA(hwnd, WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_USER);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(msg.message, WM_TIMER);
    ASSERT_TRUE(PeekMessageA(&msg, hwnd, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, hwnd);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    // A long stall gives one WM_TIMER, not ten.
    manual_now() += 1000;
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));

    // A timer procedure runs at dispatch instead of the window procedure.
    g_timer_calls.clear();
    SetTimer(hwnd, 8, 50, timer_proc);
    EXPECT_TRUE(KillTimer(hwnd, 7));
    EXPECT_FALSE(KillTimer(hwnd, 7));
    manual_now() += 50;
    message_log().clear();
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_EQ(g_timer_calls, (std::vector<UINT_PTR>{8}));
    EXPECT_EQ(first_seen(WM_TIMER), nullptr);

    // A window's timers go with it.
    DestroyWindow(hwnd);
    manual_now() += 50;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

TEST_F(Queue, WindowTimersFollowTheShimsManualClock) {
    set_ui_clock(nullptr); // timeGetTime, which the manual clock drives
    shim::clock::use_manual(0);
    HWND hwnd = make_shown_window();
    SetTimer(hwnd, 1, 1000, nullptr);
    MSG msg;
    shim::clock::advance(999);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    shim::clock::advance(1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.time, 1000u);
    KillTimer(hwnd, 1);
    shim::clock::use_real();
}

// A GetMessage with nothing to take lets the leaping clock run on to the window timer's moment.
TEST_F(Queue, GetMessageOnTheLeapingClockWaitsForATimerWithoutRealTime) {
    set_ui_clock(nullptr);
    shim::clock::use_leaping(0);
    HWND hwnd = make_shown_window();
    SetTimer(hwnd, 1, 60000, nullptr);
    MSG msg;
    ASSERT_EQ(GetMessageA(&msg, nullptr, WM_TIMER, WM_TIMER), TRUE);
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
    EXPECT_GE(msg.time, 60000u);
    EXPECT_LT(msg.time, 60010u);
    KillTimer(hwnd, 1);
    shim::clock::use_real();
}

TEST_F(Queue, ThreadTimersGetFreshIds) {
    const UINT_PTR a = SetTimer(nullptr, 0, 10, nullptr);
    const UINT_PTR b = SetTimer(nullptr, 0, 10, nullptr);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    manual_now() += 10;
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, nullptr);
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_TRUE(KillTimer(nullptr, b));
}

LRESULT CALLBACK answering_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_USER + 9)
        return static_cast<LRESULT>(wParam * 2);
    return recording_proc(hwnd, msg, wParam, lParam);
}

// A window whose procedure answers WM_USER + 9 with twice its wParam.
HWND make_answering_window() {
    static const ATOM registered = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = answering_proc;
        wc.lpszClassName = "Answering";
        return RegisterClassA(&wc);
    }();
    EXPECT_NE(registered, 0);
    return CreateWindowExA(0, "Answering", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
}

TEST_F(Queue, SendRunsTheProcedureOnTheOwningThread) {
    HWND hwnd = make_answering_window();
    EXPECT_EQ(SendMessageA(hwnd, WM_USER + 9, 21, 0), 42);

    std::atomic<LRESULT> from_other{0};
    std::thread other([&] { from_other = SendMessageA(hwnd, WM_USER + 9, 50, 0); });
    // The other thread waits until this one looks at its queue.
    MSG msg;
    while (from_other.load() == 0) {
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::yield();
    }
    other.join();
    EXPECT_EQ(from_other.load(), 100);

    // A message posted from another thread lands in the window's thread's queue.
    std::thread poster([&] { PostMessageA(hwnd, WM_USER + 1, 0, 0); });
    poster.join();
    ASSERT_TRUE(GetMessageA(&msg, nullptr, 0, 0));
    EXPECT_EQ(msg.message, WM_USER + 1);
}

// A thread waiting in SendMessage still answers what other threads send to its own windows, so two threads
// that send to each other at once both get their answers instead of waiting on each other for ever.
TEST_F(Queue, ThreadsSendingToEachOtherBothGetTheirAnswers) {
    HWND here = make_answering_window();
    std::atomic<HWND> there{nullptr};
    std::atomic<bool> done{false};
    std::atomic<LRESULT> from_other{0};
    std::thread other([&] {
        HWND mine = make_answering_window();
        there = mine;
        from_other = SendMessageA(here, WM_USER + 9, 50, 0);
        MSG msg;
        while (!done.load()) {
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
            std::this_thread::yield();
        }
        DestroyWindow(mine);
    });
    while (!there.load())
        std::this_thread::yield();
    EXPECT_EQ(SendMessageA(there.load(), WM_USER + 9, 21, 0), 42);
    MSG msg;
    while (from_other.load() == 0) {
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::yield();
    }
    done = true;
    other.join();
    EXPECT_EQ(from_other.load(), 100);
}

TEST_F(Queue, TranslateTypesCharactersOfTheUsLayout) {
    HWND hwnd = make_shown_window();
    struct Step {
        BYTE vk;
        WORD scan;
        bool down;
    };
    struct Case {
        std::vector<Step> keys;
        std::vector<UINT> chars; // WM_CHAR wParams, in order
    };
    const Case cases[] = {
        {{{'A', 0x1E, true}, {'A', 0x1E, false}}, {'a'}},
        {{{VK_SHIFT, 0x2A, true}, {'A', 0x1E, true}, {'2', 0x03, true}, {VK_SHIFT, 0x2A, false}}, {'A', '@'}},
        {{{VK_CAPITAL, 0x3A, true}, {VK_CAPITAL, 0x3A, false}, {'B', 0x30, true}}, {'B'}},
        {{{VK_CAPITAL, 0x3A, true}, {VK_CAPITAL, 0x3A, false}, {'B', 0x30, true}}, {'b'}}, // toggled back
        {{{VK_UP, 0x148, true}, {VK_NUMPAD0 + 8, 0x48, true}, {VK_RETURN, 0x1C, true}}, {'8', '\r'}},
        {{{VK_CONTROL, 0x1D, true}, {'C', 0x2E, true}, {VK_CONTROL, 0x1D, false}}, {3}},
    };
    for (const Case& c : cases) {
        for (const Step& s : c.keys)
            ASSERT_TRUE(inject_key(s.vk, s.scan, s.down));
        std::vector<UINT> chars;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            if (msg.message == WM_CHAR) {
                chars.push_back(static_cast<UINT>(msg.wParam));
                EXPECT_EQ(msg.hwnd, hwnd);
            }
        }
        EXPECT_EQ(chars, c.chars);
    }

    // With Alt held a letter is a system key and types WM_SYSCHAR, which comes before anything else waiting.
    inject_key(VK_MENU, 0x38, true);
    inject_key('X', 0x2D, true);
    PostMessageA(hwnd, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_SYSKEYDOWN);
    EXPECT_EQ(msg.wParam, VK_MENU);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_SYSKEYDOWN);
    EXPECT_TRUE(TranslateMessage(&msg));
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_SYSCHAR);
    EXPECT_EQ(msg.wParam, WPARAM('x'));
    EXPECT_FALSE(TranslateMessage(&msg));
}

} // namespace
} // namespace shim::test
