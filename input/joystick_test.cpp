#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "input/controller_manager.h"
#include "shim/machine/desktop.h"

namespace {

uint32_t ZeroMilliseconds() {
    return 0;
}

// Virtual SDL joysticks behind the multimedia joystick calls, and a controller manager made after they are
// plugged in (the joysticks read their capabilities when they are made).
class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        shim::use_sdl_headless(true);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        g_ControllerMilliseconds = ZeroMilliseconds;
    }
    void TearDown() override {
        delete g_ControllerManager;
        g_ControllerManager = nullptr;
        for (SDL_Joystick* handle : handles)
            SDL_JoystickClose(handle);
        while (SDL_NumJoysticks() > 0)
            SDL_JoystickDetachVirtual(0);
        joyGetNumDevs(); // lets the stand-in forget them
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Plugs in a joystick with two axes and the given buttons; returns its handle.
    SDL_Joystick* Plug(int buttons) {
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, buttons, 0);
        EXPECT_GE(device, 0) << SDL_GetError();
        SDL_Joystick* handle = SDL_JoystickOpen(device);
        EXPECT_NE(handle, nullptr);
        handles.push_back(handle);
        return handle;
    }
    ControllerManager* Manager() {
        if (!g_ControllerManager)
            g_ControllerManager = new ControllerManager;
        return g_ControllerManager;
    }
    Joystick* Stick(int n) { return Manager()->joysticks[n]; }
    void Poll() { Manager()->Poll(); }
    // Which of inputs 6-31 are down.
    std::vector<int> ButtonInputs(int n) {
        std::vector<int> down;
        for (int i = InputButton0; i < kControllerInputs; ++i)
            if (Stick(n)->current[i])
                down.push_back(i);
        return down;
    }

    std::vector<SDL_Joystick*> handles;
};

TEST_F(JoystickTest, ManagerCountsSixOfTheSystemsJoysticksAndNumbersNineDevices) {
    ControllerManager* manager = Manager();
    EXPECT_EQ(manager->joystickCount, 6u); // the system offers 16 numbers
    EXPECT_EQ(manager->joystickCountAtStart, 6u);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(manager->Device(n), &g_Keyboard->players[n]);
    for (int n = 3; n < 9; ++n) {
        ASSERT_EQ(manager->Device(n), manager->joysticks[n - 3]);
        EXPECT_TRUE(manager->Device(n)->IsJoystick());
        EXPECT_EQ(manager->Device(n)->enabled, 0u); // nothing plugged in
    }
    EXPECT_EQ(manager->Device(-1), nullptr);
    EXPECT_EQ(manager->Device(9), nullptr);
}

TEST_F(JoystickTest, StickPositionsReadAsDirectionsPastTheirThresholds) {
    SDL_Joystick* handle = Plug(2);
    ASSERT_EQ(Stick(0)->enabled, 1u);
    struct Case {
        Sint16 x, y; // SDL's axis values: the system's are 32768 higher
        uint8_t up, down, left, right;
    } cases[] = {
        {-12001, 0, 0, 0, 1, 0},      // X 20767
        {-12000, 0, 0, 0, 0, 0},      // X 20768
        {12000, 12000, 0, 0, 0, 0},   // 44768
        {12001, 12001, 0, 1, 0, 1},   // 44769
        {0, -12001, 1, 0, 0, 0},      // Y 20767
        {-32768, -32768, 1, 0, 1, 0}, // up and left
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(handle, 0, c.x);
        SDL_JoystickSetVirtualAxis(handle, 1, c.y);
        Poll();
        const uint8_t* in = Stick(0)->current;
        EXPECT_EQ(in[InputUp], c.up) << c.x << "," << c.y;
        EXPECT_EQ(in[InputDown], c.down) << c.x << "," << c.y;
        EXPECT_EQ(in[InputLeft], c.left) << c.x << "," << c.y;
        EXPECT_EQ(in[InputRight], c.right) << c.x << "," << c.y;
    }
}

TEST_F(JoystickTest, ButtonsDriveInputsThroughTheInitialMap) {
    SDL_Joystick* eight = Plug(8);
    SDL_Joystick* two = Plug(2);
    SDL_Joystick* three = Plug(3);
    SDL_Joystick* five = Plug(5);
    EXPECT_EQ(Stick(0)->buttonCount, 8);
    EXPECT_EQ(Stick(1)->buttonCount, 2);

    const int eightInputs[] = {7, 8, 6, 10, 9, 11, 13, 12};
    for (int b = 0; b < 8; ++b) {
        SDL_JoystickSetVirtualButton(eight, b, SDL_PRESSED);
        Poll();
        EXPECT_EQ(ButtonInputs(0), std::vector<int>{eightInputs[b]}) << "button " << b;
        EXPECT_EQ(Stick(0)->pressed[eightInputs[b]], 1);
        EXPECT_EQ(Stick(0)->FirstPressedButton(), InputButton0 + b);
        SDL_JoystickSetVirtualButton(eight, b, SDL_RELEASED);
    }
    const int fiveInputs[] = {7, 9, 8, 6, 10};
    for (int b = 0; b < 5; ++b) {
        SDL_JoystickSetVirtualButton(five, b, SDL_PRESSED);
        Poll();
        EXPECT_EQ(ButtonInputs(3), std::vector<int>{fiveInputs[b]}) << "button " << b;
        SDL_JoystickSetVirtualButton(five, b, SDL_RELEASED);
    }

    // Two buttons: inputs 6 and 8, swapped by the configuration's swap of map entries 6 and 7.
    SDL_JoystickSetVirtualButton(two, 1, SDL_PRESSED);
    Poll();
    EXPECT_EQ(ButtonInputs(1), std::vector<int>{8});
    EXPECT_EQ(Stick(1)->LastButton(), 1);
    Controller::SwapButtons(Stick(1), 6, 7);
    Poll();
    EXPECT_EQ(ButtonInputs(1), std::vector<int>{6});
    SDL_JoystickSetVirtualButton(two, 1, SDL_RELEASED);
    SDL_JoystickSetVirtualButton(two, 0, SDL_PRESSED);
    Poll();
    EXPECT_EQ(ButtonInputs(1), std::vector<int>{8});
    EXPECT_TRUE(Controller::AnyButtonDown(Stick(1)));

    // Three buttons: the second drives input 8, as with two, and the third input 7, each pressed alone
    // seen as itself by the configuration.
    const int threeInputs[] = {6, 8, 7};
    for (int b = 0; b < 3; ++b) {
        SDL_JoystickSetVirtualButton(three, b, SDL_PRESSED);
        Poll();
        EXPECT_EQ(ButtonInputs(2), std::vector<int>{threeInputs[b]}) << "button " << b;
        EXPECT_EQ(Stick(2)->FirstPressedButton(), InputButton0 + b);
        SDL_JoystickSetVirtualButton(three, b, SDL_RELEASED);
    }
}

TEST_F(JoystickTest, ButtonsBeyondTwentySixAreNotRead) {
    SDL_Joystick* handle = Plug(32);
    EXPECT_EQ(Stick(0)->buttonCount, 26);
    for (int b = 0; b < 32; ++b)
        SDL_JoystickSetVirtualButton(handle, b, SDL_PRESSED);
    Poll();
    // The seven-or-more map reorders inputs 6-13; buttons 8-25 drive inputs 14-31, the last one included.
    std::vector<int> all;
    for (int i = InputButton0; i < kControllerInputs; ++i)
        all.push_back(i);
    EXPECT_EQ(ButtonInputs(0), all);
    EXPECT_EQ(Stick(0)->current[InputUp], 0);
    EXPECT_EQ(Stick(0)->LastButton(), 32); // what the system reported
    EXPECT_TRUE(Controller::AnyButtonPressed(Stick(0)));
}

// A button held while the front end switches the joysticks between raw buttons and their maps (a screen
// left with a press) stays held on its new input: no new press, so one press never chooses twice, and the
// input it leaves does not stay down.
TEST_F(JoystickTest, AButtonHeldAcrossTheMapSwitchIsNotPressedAgain) {
    struct Case {
        const char* what;
        int buttons, button;
        uint32_t from, to;
        int before, after;
    };
    const Case cases[] = {
        {"eight buttons, map to raw", 8, 0, 1, 0, 7, 6},
        {"eight buttons, raw to map", 8, 1, 0, 1, 7, 8},
        {"two buttons, raw to map", 2, 1, 0, 1, 7, 8},
        {"two buttons, map to raw", 2, 1, 1, 0, 8, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SDL_Joystick* handle = Plug(c.buttons);
        Joystick* stick = Stick(0);
        stick->UseButtonMap(c.from);
        SDL_JoystickSetVirtualButton(handle, c.button, SDL_PRESSED);
        Poll();
        EXPECT_EQ(ButtonInputs(0), std::vector<int>{c.before});
        EXPECT_EQ(stick->pressed[c.before], 1);

        stick->UseButtonMap(c.to);
        Poll();
        EXPECT_EQ(ButtonInputs(0), std::vector<int>{c.after});
        EXPECT_FALSE(Controller::AnyButtonPressed(stick));

        SDL_JoystickSetVirtualButton(handle, c.button, SDL_RELEASED);
        Poll();
        EXPECT_EQ(ButtonInputs(0), std::vector<int>{});
        EXPECT_EQ(stick->released[c.after], 1);
        TearDown();
        SetUp();
    }
}

TEST_F(JoystickTest, UnpluggedJoystickIsDisabledAndComesBackWithItsButtonsReadAgain) {
    SDL_Joystick* handle = Plug(4);
    Controller::SwapButtons(Stick(0), 6, 9); // the map survives the unplugging
    SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(handle, 0, -32768);
    Poll();
    EXPECT_EQ(ButtonInputs(0), std::vector<int>{6});
    EXPECT_EQ(Stick(0)->current[InputLeft], 1);

    SDL_JoystickClose(handle);
    handles.clear();
    ASSERT_EQ(SDL_JoystickDetachVirtual(0), 0);
    Poll();
    EXPECT_EQ(Stick(0)->enabled, 0u);
    EXPECT_EQ(ButtonInputs(0), std::vector<int>{});
    EXPECT_EQ(Stick(0)->current[InputLeft], 0);
    EXPECT_EQ(Stick(0)->lastButtons, 0u);
    EXPECT_FALSE(Controller::AnyButtonDown(Stick(0)));

    SDL_Joystick* again = Plug(6);
    SDL_JoystickSetVirtualButton(again, 3, SDL_PRESSED);
    Poll();
    EXPECT_EQ(Stick(0)->enabled, 1u);
    EXPECT_EQ(Stick(0)->buttonCount, 6);
    EXPECT_EQ(ButtonInputs(0), std::vector<int>{7}); // through the swapped entry, not a new map
    EXPECT_EQ(Stick(0)->pressed[7], 1);
}

} // namespace
