#include <gtest/gtest.h>

#include "input/controller.h"
#include "input/controller_manager.h"
#include "input/message_pump.h"
#include "shim/windows.h"

namespace {

// lParam of a key message: the scan code in bits 16-23, the extended bit in bit 24.
LPARAM Key(int scan, bool extended = false) {
    return LPARAM(scan) << 16 | (extended ? LPARAM(1) << 24 : 0);
}

uint32_t s_now = 0;
uint32_t ManualMilliseconds() {
    return s_now;
}

LRESULT CALLBACK PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// A game window's procedure as far as the input layer goes.
LRESULT CALLBACK RoutingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (RouteInputMessage(msg, wParam, lParam, &result))
        return result;
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

ATOM Register(const char* className, WNDPROC proc) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.lpszClassName = className;
    return RegisterClassA(&wc);
}

// A controller manager (keyboard device and six unplugged joysticks), a window to take messages from and a
// millisecond clock that moves only when told to.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const ATOM registered = Register("KeyboardTestWindow", PlainProc);
        ASSERT_NE(registered, 0);
        MainWindow = CreateWindowExA(0, "KeyboardTestWindow", "test", WS_CAPTION, 0, 0, 640, 480, nullptr,
                                     nullptr, nullptr, nullptr);
        ASSERT_NE(MainWindow, nullptr);
        PumpMessages();
        s_now = 0;
        g_ControllerMilliseconds = ManualMilliseconds;
        g_ControllerManager = new ControllerManager;
        keyboard = g_Keyboard;
        ASSERT_NE(keyboard, nullptr);
    }
    void TearDown() override {
        delete g_ControllerManager;
        g_ControllerManager = nullptr;
        DestroyWindow(MainWindow);
        PumpMessages();
        MainWindow = nullptr;
        g_InputAttractMode = nullptr;
        g_InputPlayingPasses = nullptr;
        g_ControllerDelayLength = 1;
    }
    void Poll() { keyboard->PollPlayers(); }
    KeyboardPlayer& Player(int n) { return keyboard->players[n]; }

    KeyboardDevice* keyboard = nullptr;
};

TEST(KeyboardInternalKey, KeysMapByVirtualKeyAndScanCode) {
    struct Case {
        int vk;
        LPARAM lParam;
        int code;
    } cases[] = {
        {'A', Key(30), 'A'},
        {'7', Key(8), '7'},
        {VK_ESCAPE, Key(1), 27},
        {VK_NUMPAD0 + 8, Key(72), 104},    // keypad 8 with Num Lock on
        {VK_UP, Key(72), 104},             // keypad 8 with Num Lock off
        {VK_UP, Key(72, true), VK_UP},     // the cursor block's Up
        {VK_PRIOR, Key(73), 105},          // keypad 9 as Page Up
        {VK_NEXT, Key(81, true), VK_NEXT}, // the cursor block's Page Down
        {VK_HOME, Key(71), 103},
        {VK_END, Key(79), 97},
        {VK_LEFT, Key(75), 100},
        {VK_RIGHT, Key(77), 102},
        {VK_DOWN, Key(80), 98},
        {VK_RETURN, Key(28), 13},        // main Enter
        {VK_RETURN, Key(28, true), 151}, // keypad Enter
        {VK_SHIFT, Key(42), 145},
        {VK_SHIFT, Key(54), 146},
        {VK_CONTROL, Key(29), 147},
        {VK_CONTROL, Key(29, true), 148},
        {VK_MENU, Key(56), 149},
        {VK_MENU, Key(56, true), 150},
        {VK_INSERT, Key(82, true), VK_INSERT},
        {VK_INSERT, Key(82), 96}, // keypad 0
        {VK_DELETE, Key(83, true), VK_DELETE},
        {VK_DELETE, Key(83), 152}, // keypad point
        {VK_F1 + 11, Key(88), VK_F12},
        {0xBA, Key(39), 153}, // other keys by scan code
        {0xBF, Key(53), 157},
        {0xBF, Key(53, true), -1},
        {0xDE, Key(40), 155},
        {0xBC, Key(51), 154},
        {0xC0, Key(41), -1}, // unknown: ignored
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeyboardDevice::InternalKey(WPARAM(c.vk), c.lParam), c.code)
            << "vk " << c.vk << " lParam " << std::hex << c.lParam;
}

TEST_F(KeyboardTest, PlayersReadTheirKeysIncludingDiagonals) {
    // Keypad 8 drives player 0's up with Num Lock on and off; the cursor Up key drives player 2 only.
    keyboard->KeyDown(VK_UP, Key(72));
    Poll();
    EXPECT_EQ(Player(0).current[InputUp], 1);
    EXPECT_EQ(Player(2).current[InputUp], 0);
    keyboard->KeyUp(VK_UP, Key(72));
    keyboard->KeyDown(VK_UP, Key(72, true));
    Poll();
    EXPECT_EQ(Player(0).current[InputUp], 0);
    EXPECT_EQ(Player(0).released[InputUp], 1);
    EXPECT_EQ(Player(2).current[InputUp], 1);
    EXPECT_EQ(Player(2).pressed[InputUp], 1);
    keyboard->KeyUp(VK_UP, Key(72, true));

    // W and D together: up and right. Q alone: up and left.
    keyboard->KeyDown('W', Key(17));
    keyboard->KeyDown('D', Key(32));
    Poll();
    const uint8_t upRight[] = {1, 0, 0, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Player(1).current[i], upRight[i]) << i;
    keyboard->KeyUp('W', Key(17));
    keyboard->KeyUp('D', Key(32));
    keyboard->KeyDown('Q', Key(16));
    Poll();
    const uint8_t upLeft[] = {1, 0, 1, 0};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Player(1).current[i], upLeft[i]) << i;
    keyboard->KeyUp('Q', Key(16));

    // Buttons: player 0's main Enter and right Shift, player 1's left Ctrl, player 2's Page Up.
    keyboard->KeyDown(VK_RETURN, Key(28));
    keyboard->KeyDown(VK_SHIFT, Key(54));
    keyboard->KeyDown(VK_CONTROL, Key(29));
    keyboard->KeyDown(VK_PRIOR, Key(73, true));
    Poll();
    EXPECT_EQ(Player(0).current[6], 1);
    EXPECT_EQ(Player(0).current[7], 1);
    EXPECT_EQ(Player(1).current[8], 1);
    EXPECT_EQ(Player(2).current[8], 1);
    EXPECT_TRUE(Controller::AnyButtonPressed(&Player(0)));
    EXPECT_TRUE(Controller::AnyButtonDown(&Player(2)));
    EXPECT_EQ(Player(2).current[6], 0);
}

// The keypad's and the letters' players on one keyboard in a match: every key of both held at once, with the
// two sides' line-change keys, each player reads his own inputs and nothing of the other's; each key let go
// lets go of its input alone. Once left Alt is down the keys come as system key messages.
TEST_F(KeyboardTest, TwoPlayersHoldingEveryKeyAtOnceReadOnlyTheirOwn) {
    struct HeldKey {
        WPARAM vk;
        int scan;
        bool extended;
        int player; // -1: a line-change key, no player's
        int input;
    };
    const HeldKey keys[] = {
        {VK_NUMPAD0 + 8, 72, false, 0, InputUp},
        {VK_NUMPAD0 + 4, 75, false, 0, InputLeft},
        {VK_NUMPAD0 + 2, 80, false, 0, InputDown},
        {VK_NUMPAD0 + 6, 77, false, 0, InputRight},
        {VK_RETURN, 28, false, 0, InputButton0},
        {VK_SHIFT, 54, false, 0, InputButton0 + 1},
        {0xDE, 40, false, 0, InputButton0 + 2},
        {0xBF, 53, false, 0, InputButton0 + 3},
        {'W', 17, false, 1, InputUp},
        {'A', 30, false, 1, InputLeft},
        {'X', 45, false, 1, InputDown},
        {'D', 32, false, 1, InputRight},
        {VK_CAPITAL, 58, false, 1, InputButton0},
        {VK_SHIFT, 42, false, 1, InputButton0 + 1},
        {VK_CONTROL, 29, false, 1, InputButton0 + 2},
        {VK_MENU, 56, false, 1, InputButton0 + 3},
        {VK_SPACE, 57, false, -1, 0},
        {'3', 4, false, -1, 0},
        {VK_F1 + 1, 60, false, -1, 0},
        {VK_INSERT, 82, true, -1, 0},
    };
    keyboard->EnterMatchMode();
    auto expectHeld = [&](const bool* down, const char* when) {
        uint8_t want[2][kControllerInputs] = {};
        for (size_t k = 0; k < std::size(keys); ++k)
            if (down[k] && keys[k].player >= 0)
                want[keys[k].player][keys[k].input] = 1;
        for (int n = 0; n < 2; ++n)
            for (int i = 0; i < 10; ++i)
                EXPECT_EQ(Player(n).current[i], want[n][i]) << when << ": player " << n << ", input " << i;
    };
    bool down[std::size(keys)] = {};
    bool alt = false;
    LRESULT result = 0;
    for (size_t k = 0; k < std::size(keys); ++k) {
        const HeldKey& key = keys[k];
        alt = alt || key.vk == VK_MENU;
        const LPARAM lParam = Key(key.scan, key.extended) | (alt ? LPARAM(1) << 29 : 0);
        RouteInputMessage(alt ? WM_SYSKEYDOWN : WM_KEYDOWN, key.vk, lParam, &result);
        down[k] = true;
    }
    Poll();
    expectHeld(down, "all held");
    for (size_t k = 0; k < std::size(keys); ++k) {
        const HeldKey& key = keys[k];
        const LPARAM lParam = Key(key.scan, key.extended) | LPARAM(3) << 30 | LPARAM(1) << 29;
        RouteInputMessage(WM_SYSKEYUP, key.vk, lParam, &result);
        down[k] = false;
        Poll();
        expectHeld(down, "after a release");
    }
}

TEST_F(KeyboardTest, MatchModeDisablesTheArrowKeys) {
    keyboard->EnterMatchMode();
    EXPECT_EQ(keyboard->IsPlayerEnabled(0), 1);
    EXPECT_EQ(keyboard->IsPlayerEnabled(1), 1);
    EXPECT_EQ(keyboard->IsPlayerEnabled(2), 0);
    EXPECT_EQ(keyboard->matchMode, 1u);
    keyboard->KeyDown(VK_DOWN, Key(80, true));
    Poll();
    EXPECT_EQ(Player(2).pressed[InputDown], 0);
    keyboard->EnterMenuMode();
    EXPECT_EQ(keyboard->IsPlayerEnabled(2), 1);
    EXPECT_EQ(keyboard->matchMode, 0u);
    // The key went down while the player was off: no edge for it, but for the next one.
    Poll();
    EXPECT_EQ(Player(2).pressed[InputDown], 0);
    keyboard->KeyDown(VK_RIGHT, Key(77, true));
    Poll();
    EXPECT_EQ(Player(2).pressed[InputRight], 1);
}

TEST_F(KeyboardTest, KeyRingHoldsTenKeysAndOnlyWhileBuffering) {
    keyboard->KeyDown('A', Key(30));
    EXPECT_EQ(keyboard->ReadKey(), 0); // buffering off
    keyboard->buffering = 1;
    for (int i = 0; i < 11; ++i)
        keyboard->KeyDown(WPARAM('A' + i), Key(30));
    EXPECT_EQ(keyboard->pending, 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(keyboard->ReadKey(), 'A' + i);
    EXPECT_EQ(keyboard->ReadKey(), 0); // the eleventh was dropped
    // The ring wraps around its eleven places.
    for (int round = 0; round < 3; ++round) {
        keyboard->KeyDown(VK_SPACE, Key(57));
        keyboard->KeyDown('P', Key(25));
        EXPECT_EQ(keyboard->KeyPending(), 1);
        EXPECT_EQ(keyboard->ReadKey(), VK_SPACE);
        EXPECT_EQ(keyboard->ReadKey(), 'P');
    }
    keyboard->KeyDown('B', Key(48));
    keyboard->FlushKeys();
    EXPECT_EQ(keyboard->KeyPending(), 0);
    EXPECT_EQ(keyboard->ReadKey(), 0);
}

TEST_F(KeyboardTest, ReadKeyTakesOneKeyMessageAndDropsCharacters) {
    keyboard->buffering = 1;
    PostMessageA(MainWindow, WM_CHAR, 'x', 0);
    PostMessageA(MainWindow, WM_KEYDOWN, VK_RETURN, Key(28));
    EXPECT_EQ(keyboard->KeyPending(), 1);
    EXPECT_EQ(keyboard->ReadKey(), 0); // the character was taken and lost
    EXPECT_EQ(keyboard->ReadKey(), VK_RETURN);
    EXPECT_EQ(keyboard->IsKeyDown(VK_RETURN), 1);
    PostMessageA(MainWindow, WM_KEYUP, VK_RETURN, Key(28));
    EXPECT_EQ(keyboard->ReadKey(), 0);
    EXPECT_EQ(keyboard->IsKeyDown(VK_RETURN), 0);

    // In attract mode the system key messages are dropped.
    g_InputAttractMode = [] { return 1; };
    PostMessageA(MainWindow, WM_SYSKEYDOWN, VK_MENU, Key(56));
    EXPECT_EQ(keyboard->ReadKey(), 0);
    EXPECT_EQ(keyboard->IsKeyDown(149), 0);
    g_InputAttractMode = nullptr;
    PostMessageA(MainWindow, WM_SYSKEYDOWN, VK_MENU, Key(56));
    EXPECT_EQ(keyboard->ReadKey(), 149);
}

TEST_F(KeyboardTest, ADelayLongerThanTheRingDelaysByTheRingAndWritesNothingElse) {
    struct Case {
        uint32_t length;
        int framesToArrive; // the held key's first frame as input
    };
    const Case cases[] = {{0, 0},
                          {1, 0},
                          {2, 1},
                          {kDelayRingLength, kDelayRingLength - 1},
                          {kDelayRingLength + 1, kDelayRingLength - 1},
                          {40, kDelayRingLength - 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        g_ControllerDelayLength = c.length;
        g_ControllerManager->delayIndex = 0;
        for (KeyboardPlayer& player : keyboard->players)
            player.ClearState();
        keyboard->KeyDown('W', Key(17)); // player 1 up
        int arrived = -1;
        for (int frame = 0; frame < 3 * kDelayRingLength; ++frame) {
            g_ControllerManager->Poll();
            if (arrived < 0 && Player(1).current[InputUp])
                arrived = frame;
            for (int i = InputButton0 + 4; i < kControllerInputs; ++i)
                ASSERT_EQ(Player(1).current[i], 0) << "frame " << frame << ", input " << i;
        }
        EXPECT_EQ(arrived, c.framesToArrive);
        keyboard->KeyUp('W', Key(17));
    }
}

TEST_F(KeyboardTest, HeldInputRepeatsAfter200AndThenEvery100Milliseconds) {
    keyboard->KeyDown('X', Key(45)); // player 1 down
    std::vector<uint32_t> pulses;
    for (s_now = 0; s_now <= 450; s_now += 10) {
        Poll();
        if (Player(1).repeat[InputDown])
            pulses.push_back(s_now);
    }
    EXPECT_EQ(pulses, (std::vector<uint32_t>{0, 200, 300, 400}));
    // Only the millisecond field counts: the clock passing a whole second wraps, not stalls.
    keyboard->KeyUp('X', Key(45));
    s_now = 990;
    Poll();
    keyboard->KeyDown('X', Key(45));
    Poll(); // pressed at 990
    EXPECT_EQ(Player(1).repeat[InputDown], 1);
    s_now = 1190 % 1000;
    Poll();
    EXPECT_EQ(Player(1).repeat[InputDown], 1);
}

TEST_F(KeyboardTest, EscapeIsThePauseInputOfEveryControllerUntilTaken) {
    keyboard->KeyDown(VK_ESCAPE, Key(1));
    Poll();
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(Player(n).current[InputPause], 1) << n;

    uint32_t passes = 2;
    g_InputPlayingPasses = [] { return uint32_t(0); };
    EXPECT_FALSE(InputPauseRequested());
    static uint32_t* passCounter;
    passCounter = &passes;
    g_InputPlayingPasses = [] { return *passCounter; };
    EXPECT_FALSE(InputPauseRequested()); // not before the third playing pass
    passes = 3;
    EXPECT_TRUE(InputPauseRequested());
    EXPECT_FALSE(InputPauseRequested()); // taken
    Poll();
    EXPECT_EQ(Player(0).current[InputPause], 0);

    // In attract mode any button down pauses.
    g_InputAttractMode = [] { return 1; };
    EXPECT_FALSE(InputPauseRequested());
    keyboard->KeyDown(VK_CAPITAL, Key(58)); // player 1's first button
    Poll();
    EXPECT_TRUE(InputPauseRequested());
}

// A held key repeats its key-down with bit 30 set. Held Escape must not pause, resume and pause again; a
// held arrow still steps a menu that reads the ring.
TEST_F(KeyboardTest, AHeldEscapeAsksForOnePauseAndAHeldArrowStillRepeats) {
    const LPARAM again = LPARAM(1) << 30;
    keyboard->buffering = 1;
    for (UINT message : {WM_KEYDOWN, WM_SYSKEYDOWN}) {
        SCOPED_TRACE(message);
        keyboard->FlushKeys();
        PostMessageA(MainWindow, message, VK_ESCAPE, Key(1));
        EXPECT_EQ(keyboard->ReadKey(), VK_ESCAPE);
        EXPECT_EQ(keyboard->TakePauseRequest(), 1);
        for (int i = 0; i < 5; ++i)
            PostMessageA(MainWindow, message, VK_ESCAPE, Key(1) | again);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(keyboard->ReadKey(), 0);
        EXPECT_EQ(keyboard->TakePauseRequest(), 0);
        EXPECT_EQ(keyboard->IsKeyDown(VK_ESCAPE), 1);
        PostMessageA(MainWindow, WM_KEYUP, VK_ESCAPE, Key(1) | again | LPARAM(1) << 31);
        EXPECT_EQ(keyboard->ReadKey(), 0);
        EXPECT_EQ(keyboard->IsKeyDown(VK_ESCAPE), 0);
    }
    // A new press after the release asks again.
    keyboard->KeyDown(VK_ESCAPE, Key(1));
    EXPECT_EQ(keyboard->TakePauseRequest(), 1);
    EXPECT_EQ(keyboard->ReadKey(), VK_ESCAPE);
    // Other keys' repeats are buffered as presses.
    keyboard->KeyDown(VK_DOWN, Key(80, true));
    keyboard->KeyDown(VK_DOWN, Key(80, true) | again);
    keyboard->KeyDown(VK_DOWN, Key(80, true) | again);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(keyboard->ReadKey(), VK_DOWN) << i;
}

// The repeats of other keys are buffered marked, whichever way their messages come (the window procedure,
// or taken off the queue by ReadKey); a menu takes every pending key and keeps the last one that acts.
TEST_F(KeyboardTest, RepeatsAreBufferedMarkedAndAMenuKeepsTheLastKeyThatActs) {
    const LPARAM again = LPARAM(1) << 30;
    keyboard->buffering = 1;
    keyboard->KeyDown(VK_RETURN, Key(28) | again);
    PostMessageA(MainWindow, WM_KEYDOWN, VK_RETURN, Key(28));
    PostMessageA(MainWindow, WM_KEYDOWN, VK_RETURN, Key(28) | again);
    PostMessageA(MainWindow, WM_SYSKEYDOWN, VK_RETURN, Key(28) | again);
    const bool marks[] = {true, false, true, true};
    for (bool repeated : marks) {
        EXPECT_EQ(keyboard->ReadKey(), VK_RETURN);
        EXPECT_EQ(keyboard->LastKeyRepeated(), repeated);
    }
    EXPECT_EQ(keyboard->ReadKey(), 0);
    EXPECT_FALSE(keyboard->LastKeyRepeated());

    auto arrows = [](int code) { return code == VK_DOWN || code == VK_UP; };
    int between = 0;
    auto count = [&between] { ++between; };
    keyboard->KeyDown(VK_DOWN, Key(80, true));
    PostMessageA(MainWindow, WM_KEYDOWN, VK_RETURN, Key(28) | again);
    EXPECT_EQ(keyboard->TakeLastKey(arrows, count), VK_DOWN) << "Enter's repeat passed over";
    EXPECT_EQ(between, 2);
    PostMessageA(MainWindow, WM_KEYDOWN, VK_RETURN, Key(28));
    PostMessageA(MainWindow, WM_KEYDOWN, VK_UP, Key(72, true) | again);
    PostMessageA(MainWindow, WM_KEYUP, VK_UP, Key(72, true) | again | LPARAM(1) << 31);
    EXPECT_EQ(keyboard->TakeLastKey(arrows, count), VK_UP) << "an arrow's repeat counts";
    EXPECT_EQ(keyboard->IsKeyDown(VK_UP), 0) << "the release after it taken too";
    EXPECT_EQ(keyboard->TakeLastKey(arrows, count), 0);
    keyboard->KeyDown(VK_RETURN, Key(28) | again);
    keyboard->FlushKeys();
    EXPECT_FALSE(keyboard->LastKeyRepeated());
    EXPECT_EQ(keyboard->TakeLastKey(arrows, count), 0);
}

TEST_F(KeyboardTest, MenuInputCombinesRepeatsAndNewButtons) {
    MenuInput menu;
    // The system offers 16 joystick numbers: six are counted and listed, plugged in or not, then the arrow
    // keys.
    ASSERT_EQ(g_ControllerManager->joystickCount, 6u);
    menu.AddControllers();
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(menu.controllers[n], g_ControllerManager->Device(3 + n));
    ASSERT_EQ(menu.controllers[6], &Player(2));
    EXPECT_EQ(menu.controllers[7], nullptr);

    keyboard->KeyDown(VK_LEFT, Key(75, true));
    keyboard->KeyDown(VK_DELETE, Key(83, true));
    Poll();
    EXPECT_EQ(menu.CombinedButtons(), 0x20 | 0x80);
    EXPECT_EQ(menu.flags, 0x20 | 0x80);
    s_now += 50;
    Poll();
    EXPECT_EQ(menu.CombinedButtons(), 0); // no repeat yet, no new button

    menu.Clear();
    EXPECT_EQ(menu.controllers[0], nullptr);
    keyboard->EnterMatchMode();
    menu.AddControllers();
    EXPECT_EQ(menu.controllers[6], nullptr);
}

TEST_F(KeyboardTest, ControlSchemeSizesTheActionSetByButtons) {
    struct Case {
        int buttons;
        uint8_t actions;
        uint16_t few, eight;
    } cases[] = {{0, 2, 1, 1}, {3, 2, 1, 1}, {4, 4, 0, 1}, {7, 4, 0, 1}, {8, 8, 0, 0}, {26, 8, 0, 0}};
    for (const Case& c : cases) {
        g_ControllerManager->Device(3)->buttonCount = c.buttons;
        ControlScheme scheme(3);
        EXPECT_EQ(scheme.device, g_ControllerManager->Device(3));
        EXPECT_EQ(scheme.actionCount, c.actions) << c.buttons;
        EXPECT_EQ(scheme.fewButtons, c.few) << c.buttons;
        EXPECT_EQ(scheme.fewerThanEight, c.eight) << c.buttons;
        EXPECT_EQ(scheme.fewerThanEightToo, c.eight) << c.buttons;
        EXPECT_EQ(scheme.lastPickTime, 0x0FFFFFFFu);
        EXPECT_EQ(scheme.player, nullptr);
    }
    // The keyboard players have four buttons.
    EXPECT_EQ(ControlScheme(0).actionCount, 4);
    EXPECT_EQ(ControlScheme(9).device, nullptr);
}

TEST_F(KeyboardTest, WindowMessagesReachTheKeyboardAndTheScreenSaverIsRefused) {
    struct Case {
        UINT message;
        WPARAM wParam;
        int answered;
        LRESULT result;
        int keyDownAfter; // IsKeyDown('A') after the message
    } cases[] = {
        {WM_KEYDOWN, 'A', 0, 0, 1},
        {WM_KEYUP, 'A', 0, 0, 0},
        {WM_SYSKEYDOWN, 'A', 0, 0, 1},
        {WM_SYSKEYUP, 'A', 0, 0, 0},
        {WM_SYSCOMMAND, SC_SCREENSAVE, 1, 1, 0},
        {WM_SYSCOMMAND, SC_MONITORPOWER | 2, 1, 1, 0},
        {WM_SYSCOMMAND, SC_CLOSE, 0, 0, 0},
        {WM_PAINT, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        LRESULT result = 0;
        EXPECT_EQ(RouteInputMessage(c.message, c.wParam, Key(30), &result), c.answered) << c.message;
        EXPECT_EQ(result, c.result) << c.message;
        EXPECT_EQ(keyboard->IsKeyDown('A'), c.keyDownAfter) << c.message;
    }
    // Without a keyboard the key messages are let through.
    g_Keyboard = nullptr;
    LRESULT result = 0;
    EXPECT_EQ(RouteInputMessage(WM_KEYDOWN, 'A', Key(30), &result), 0);
    g_Keyboard = keyboard;
}

// The player switches to another window with keys held and lets them go there: their releases never reach
// the game, which must not play on with them held, nor miss the press when the player holds them again.
TEST_F(KeyboardTest, KeysHeldWhenTheWindowLosesTheFocusAreLetGo) {
    static const ATOM registered = Register("KeyboardTestGameWindow", RoutingProc);
    ASSERT_NE(registered, 0);
    HWND game = CreateWindowExA(0, "KeyboardTestGameWindow", "game", WS_CAPTION, 0, 0, 640, 480, nullptr,
                                nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "KeyboardTestWindow", "other", WS_CAPTION, 0, 0, 64, 48, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(other, nullptr);
    SetFocus(game);
    struct Held {
        WPARAM vk;
        LPARAM lParam;
        int code;
    } held[] = {
        {'W', Key(17), 'W'},                              // player 1 up
        {VK_UP, Key(72), VK_NUMPAD0 + 8},                 // player 0 up (Num Lock off)
        {VK_SHIFT, Key(54), InternalKeyCode::RightShift}, // player 0's second button
        {VK_SPACE, Key(57), VK_SPACE},                    // the line change
        {VK_ESCAPE, Key(1), VK_ESCAPE},                   // pause
    };
    for (const Held& h : held)
        SendMessageA(game, WM_KEYDOWN, h.vk, h.lParam);
    Poll();
    ASSERT_EQ(Player(1).current[InputUp], 1);
    ASSERT_EQ(Player(0).current[InputUp], 1);
    ASSERT_EQ(Player(0).current[InputButton0 + 1], 1);

    SetFocus(other);
    for (const Held& h : held)
        EXPECT_EQ(keyboard->IsKeyDown(h.code), 0) << h.code;
    Poll();
    EXPECT_EQ(Player(1).released[InputUp], 1);
    EXPECT_EQ(Player(0).released[InputUp], 1);
    EXPECT_EQ(Player(0).released[InputButton0 + 1], 1);
    // The pause asked for before the switch still stands.
    EXPECT_EQ(keyboard->TakePauseRequest(), 1);

    // Back in the game, a key held again is a new press.
    SetFocus(game);
    SendMessageA(game, WM_KEYDOWN, 'W', Key(17));
    Poll();
    EXPECT_EQ(Player(1).pressed[InputUp], 1);
    DestroyWindow(other);
    DestroyWindow(game);
    PumpMessages();
}

TEST_F(KeyboardTest, DispatchTakesOnePendingMessageAndReportsTheQuit) {
    MSG message{};
    EXPECT_EQ(DispatchPendingMessage(MainWindow, &message), 0);
    PostMessageA(MainWindow, WM_USER, 0, 0);
    PostMessageA(MainWindow, WM_USER + 1, 0, 0);
    EXPECT_EQ(DispatchPendingMessage(MainWindow, &message), 1);
    EXPECT_EQ(message.message, UINT(WM_USER));
    EXPECT_EQ(DispatchPendingMessage(MainWindow, &message), 1);
    EXPECT_EQ(DispatchPendingMessage(MainWindow, &message), 0);
    PostQuitMessage(3);
    EXPECT_EQ(DispatchPendingMessage(nullptr, &message), -1);
    EXPECT_EQ(message.wParam, WPARAM(3));
}

} // namespace
