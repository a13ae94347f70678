#include "shim/testing/user_test_fixture.h"

#include <csignal>

#include "shim/winbase.h"

namespace shim::test {
namespace {

class InputScript : public WindowTest {
protected:
    // The keys the program finds when it looks at `at` ms of the stand-in's clock, as typed characters.
    std::string keys_due(uint32_t at) {
        manual_now() = at;
        MSG msg;
        std::string typed;
        while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE))
            typed += static_cast<char>(msg.wParam);
        return typed;
    }
};

TEST_F(InputScript, OnlyAPlainFileOfBoundedSizeIsRead) {
    // The script is read when it is first looked at: a device or an endless file must not hang the run.
    for (const char* path : {"/dev/zero", "/dev/urandom", "/"}) {
        SCOPED_TRACE(path);
        setenv("SHIM_INPUT", path, 1);
        testing::internal::CaptureStderr();
        reset_input_script(nullptr);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("SHIM_INPUT: cannot read"), std::string::npos);
    }
    unsetenv("SHIM_INPUT");
    reset_input_script("");
}

TEST_F(InputScript, LinesBecomeTimedEventsAndBadLinesAreSaid) {
    std::vector<std::string> errors;
    const std::vector<InputEvent> events =
        parse_input_script("# a comment line\n"
                           "\n"
                           "200 key Escape up   # trailing comment\n"
                           "100 key escape down\n"
                           "300 key Up down\n"
                           "300 key KPUp down\n"
                           "300 key KP8 down\n"
                           "300 key 0x26 down\n"
                           "300 key 65 down\n"
                           "abc key A down\n"
                           "10 key Nope down\n"
                           "10 key A sideways\n"
                           "10 key 300 down\n"
                           "10 joy 16 x=1\n"
                           "10 joy 0 x=70000\n"
                           "10 joy 0 q=1\n"
                           "10 joy 0 x\n"
                           "10 mouse 1 2\n"
                           "10 key\n"
                           "400 joy 3 x=0 y=65535 buttons=0x21 pov=9000 nbuttons=8\n"
                           "500 joy 3 unplug\n",
                           errors);
    ASSERT_EQ(events.size(), 9u);
    // Sorted by time, keeping the order of equal times.
    EXPECT_EQ(events[0].time, 100u);
    EXPECT_EQ(events[0].vk, VK_ESCAPE);
    EXPECT_TRUE(events[0].down);
    EXPECT_EQ(events[1].time, 200u);
    EXPECT_FALSE(events[1].down);
    struct Key {
        BYTE vk;
        WORD scan;
    };
    const Key keys[] = {{VK_UP, 0x148}, {VK_UP, 0x48}, {VK_NUMPAD0 + 8, 0x48}, {VK_UP, 0x148}, {'A', 0x1E}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(events[2 + i].vk, keys[i].vk) << i;
        EXPECT_EQ(events[2 + i].scan, keys[i].scan) << i;
    }
    const InputEvent& joy = events[7];
    EXPECT_EQ(joy.kind, InputEvent::Joystick);
    EXPECT_EQ(joy.joystick, 3);
    EXPECT_EQ(joy.axis_set, 3);
    EXPECT_EQ(joy.axes[1], 65535u);
    EXPECT_EQ(joy.buttons, 0x21u);
    EXPECT_EQ(joy.pov, 9000u);
    EXPECT_EQ(joy.buttons_count, 8);
    EXPECT_TRUE(events[8].unplug);

    ASSERT_EQ(errors.size(), 10u);
    EXPECT_EQ(errors[0].rfind("line 10: ", 0), 0u) << errors[0];
    EXPECT_NE(errors[1].find("unknown key 'Nope'"), std::string::npos);
    EXPECT_EQ(errors[9].rfind("line 19: ", 0), 0u) << errors[9];
}

TEST_F(InputScript, CloseSignalCardAndWaitLinesAreRead) {
    std::vector<std::string> errors;
    const std::vector<InputEvent> events = parse_input_script("100 close\n"
                                                              "200 signal INT\n"
                                                              "200 signal TERM\n"
                                                              "200 signal HUP\n"
                                                              "300 card lost\n"
                                                              "wait 5000  MatchLoop: period 1  over  # why\n"
                                                              "50 key B down\n"
                                                              "0 key A down\n"
                                                              "10 close now\n"
                                                              "10 signal KILL\n"
                                                              "10 signal\n"
                                                              "10 signal term\n"
                                                              "10 card\n"
                                                              "10 card lost now\n"
                                                              "wait 5000\n"
                                                              "wait soon text\n"
                                                              "wait 99999999999 text\n"
                                                              "10 wait 50 text\n",
                                                              errors);
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].kind, InputEvent::Close);
    EXPECT_EQ(events[0].time, 100u);
    const int signals[] = {SIGINT, SIGTERM, SIGHUP};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(events[1 + i].kind, InputEvent::Signal) << i;
        EXPECT_EQ(events[1 + i].signal_number, signals[i]) << i;
    }
    EXPECT_EQ(events[4].kind, InputEvent::CardLost);
    EXPECT_EQ(events[4].time, 300u);
    // A wait keeps its place: the lines after it are ordered among themselves, their times counted from it.
    EXPECT_EQ(events[5].kind, InputEvent::Wait);
    EXPECT_EQ(events[5].time, 5000u);
    EXPECT_EQ(events[5].text, "MatchLoop: period 1  over");
    EXPECT_EQ(events[6].vk, 'A');
    EXPECT_EQ(events[7].vk, 'B');
    EXPECT_EQ(errors.size(), 10u);
}

TEST_F(InputScript, ACloseWaitsForAWindowAndClosesItAsItsCloseBoxWould) {
    manual_now() = 0;
    reset_input_script("0 close\n");
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    HWND hwnd = make_window();
    message_log().clear();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    drain();
    EXPECT_EQ(seen({WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}),
              (std::vector<UINT>{WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(InputScript, AScriptedSignalEndsTheProgramAsTheRealOneDoes) {
    // A second end signal ends the program at once, whichever kind it is.
    EXPECT_EXIT(
        {
            make_shown_window();
            reset_input_script("0 signal HUP\n"
                               "0 signal INT\n");
            drain();
            std::_Exit(4);
        },
        ::testing::KilledBySignal(SIGINT), "");
}

TEST_F(InputScript, KeysArePlayedWhenDueIntoTheFocusWindow) {
    // The script starts before there is a window; its first key waits for one.
    manual_now() = 5000;
    reset_input_script("0 key A down\n"
                       "100 key Escape down\n"
                       "150 key Escape up\n"
                       "bad line\n");
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.wParam, WPARAM('A'));
    EXPECT_EQ(msg.hwnd, hwnd);

    manual_now() = 5099;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    manual_now() = 5200; // both due now, in order
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYDOWN);
    EXPECT_EQ(msg.wParam, VK_ESCAPE);
    EXPECT_EQ((msg.lParam >> 16) & 0x1FF, 1);
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_KEYUP);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
}

TEST_F(InputScript, AStallOfTheProgramDelaysTheScript) {
    // A long gap between two looks at input (a load, a slow frame on a busy machine) counts as 100 ms, so
    // the keys after it come when the program has looked again, not all at once on its return.
    manual_now() = 0;
    reset_input_script("0 key A down\n"
                       "150 key B down\n"
                       "300 key C down\n");
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_EQ(keys_due(0), "A");
    EXPECT_EQ(keys_due(10000), ""); // 100 ms of the script
    EXPECT_EQ(keys_due(10049), ""); // 149: the program keeps looking, the clock counts whole
    EXPECT_EQ(keys_due(10050), "B");
    EXPECT_EQ(keys_due(10150), "");
    EXPECT_EQ(keys_due(10200), "C");
}

TEST_F(InputScript, AWaitHoldsTheScriptUntilTheProgramWritesItsText) {
    manual_now() = 0;
    reset_input_script("0 key A down\n"
                       "wait 1000 period 1 over\n"
                       "0 key B down\n"
                       "50 key C down\n"
                       "wait 200 never written\n"
                       "0 key D down\n");
    HWND hwnd = make_window();
    ShowWindow(hwnd, SW_SHOWNORMAL);
    EXPECT_EQ(keys_due(0), "A");
    // Text of another line, and the text's words split over two lines, are not the text.
    OutputDebugStringA("MatchLoop: period 1\n");
    OutputDebugStringA("over\n");
    EXPECT_EQ(keys_due(500), "");
    // Written in pieces, the line holds it; the next look plays on from that moment.
    OutputDebugStringA("MatchLoop: period ");
    OutputDebugStringA("1 over at 0:00\n");
    EXPECT_EQ(keys_due(560), "B");
    EXPECT_EQ(keys_due(609), "");
    // Written before its wait began, a text does not count; a wait that runs out lets the script go on.
    OutputDebugStringA("never written\n");
    EXPECT_EQ(keys_due(610), "C");
    testing::internal::CaptureStderr();
    EXPECT_EQ(keys_due(700), "");
    EXPECT_EQ(keys_due(799), "");
    EXPECT_EQ(keys_due(810), "D");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("did not write \"never written\" in 200 ms"),
              std::string::npos);
}

TEST_F(InputScript, JoystickLinesChangeOnlyTheFieldsTheyName) {
    manual_now() = 0;
    reset_input_script("0 joy 1 x=0 buttons=1\n"
                       "100 joy 1 y=65535\n"
                       "200 joy 1 unplug\n"
                       "300 joy 1 buttons=2\n");
    play_due_input();
    std::optional<ScriptJoystick> j = script_joystick(1);
    ASSERT_TRUE(j);
    EXPECT_TRUE(j->plugged);
    EXPECT_EQ(j->axes[0], 0u);
    EXPECT_EQ(j->axes[1], 32768u);
    EXPECT_EQ(j->buttons, 1u);
    EXPECT_EQ(j->buttons_count, 4u);
    EXPECT_FALSE(script_joystick(0));

    manual_now() = 100;
    play_due_input();
    j = script_joystick(1);
    EXPECT_EQ(j->axes[0], 0u);
    EXPECT_EQ(j->axes[1], 65535u);
    EXPECT_EQ(j->buttons, 1u);

    manual_now() = 200;
    play_due_input();
    EXPECT_FALSE(script_joystick(1)->plugged);
    manual_now() = 300;
    play_due_input();
    EXPECT_TRUE(script_joystick(1)->plugged);
    EXPECT_EQ(script_joystick(1)->buttons, 2u);
}

} // namespace
} // namespace shim::test
