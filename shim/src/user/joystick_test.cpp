/*
 * Checks the joystick calls against SDL virtual joysticks and a scripted one. The tests change a
 * device through their own SDL handle and then read it back through joyGetPosEx and
 * joyGetDevCapsA. Because devices are polled only when a read starts a round, the order of the
 * joystick numbers read decides which changes a test can see. The slots and the last number read
 * outlive a test, so the fixture resets them after each one.
 */
#include "shim/testing/user_test_fixture.h"

namespace shim::test {
namespace {

class Joystick : public SdlWindowTest {
protected:
    void SetUp() override {
        SdlWindowTest::SetUp();
        ASSERT_TRUE(sdl_init(SDL_INIT_JOYSTICK));
    }
    void TearDown() override {
        reset_joysticks();
        WindowTest::TearDown();
    }

    // The joystick number the stand-in gave the virtual joystick (the only one there is).
    static int find_plugged() {
        JOYCAPSA caps;
        // Starting from 0, which is never above the last number read, makes the search begin a new
        // round and notice joysticks just plugged in or removed.
        for (UINT n = 0; n < joyGetNumDevs(); ++n)
            if (joyGetDevCapsA(n, &caps, sizeof caps) == JOYERR_NOERROR)
                return static_cast<int>(n);
        return -1;
    }

    // Builds a request with its size filled in, which joyGetPosEx insists on, and hands the call's
    // status back through result.
    static JOYINFOEX position(UINT id, MMRESULT& result, DWORD flags = JOY_RETURNALL) {
        JOYINFOEX info{};
        info.dwSize = sizeof info;
        info.dwFlags = flags;
        info.dwZpos = 0xDEAD; // left alone unless asked for
        result = joyGetPosEx(id, &info);
        return info;
    }
};

TEST_F(Joystick, VirtualJoystickAxesAndButtonsReadAsTheSystemReportsThem) {
    EXPECT_EQ(joyGetNumDevs(), 16u);
    EXPECT_EQ(find_plugged(), -1);
    // Four axes, six buttons and one hat, the counts the capabilities below must repeat.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 6, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The test's own handle, used to move the virtual controls. The calls under test open the
    // device for themselves.
    SDL_Joystick* handle = SDL_JoystickOpen(device);
    ASSERT_NE(handle, nullptr);

    const int n = find_plugged();
    ASSERT_EQ(n, 0); // the lowest free number
    JOYCAPSA caps;
    ASSERT_EQ(joyGetDevCapsA(n, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumButtons, 6u);
    EXPECT_EQ(caps.wNumAxes, 4u);
    EXPECT_EQ(caps.wXmin, 0u);
    EXPECT_EQ(caps.wXmax, 65535u);
    EXPECT_TRUE(caps.wCaps & JOYCAPS_HASPOV);

    struct Case {
        Sint16 x, y;
        DWORD wx, wy;
    };
    // Both ends, the centre and a pair between: -12000 + 32768 = 20768 and 12000 + 32768 = 44768.
    const Case cases[] = {{-32768, 32767, 0, 65535}, {0, 0, 32768, 32768}, {-12000, 12000, 20768, 44768}};
    MMRESULT result;
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(handle, 0, c.x);
        SDL_JoystickSetVirtualAxis(handle, 1, c.y);
        // Reading the same number each time starts a round each time, so the values just set are
        // polled before they are returned.
        const JOYINFOEX info = position(n, result, JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS);
        ASSERT_EQ(result, JOYERR_NOERROR);
        EXPECT_EQ(info.dwXpos, c.wx);
        EXPECT_EQ(info.dwYpos, c.wy);
        // Z was not among the flags, so the marker put there by position() must survive.
        EXPECT_EQ(info.dwZpos, 0xDEADu);
    }
    SDL_JoystickSetVirtualButton(handle, 0, SDL_PRESSED);
    SDL_JoystickSetVirtualButton(handle, 5, SDL_PRESSED);
    SDL_JoystickSetVirtualHat(handle, 0, SDL_HAT_RIGHT);
    JOYINFOEX info = position(n, result);
    // Buttons 0 and 5 give bits 0x01 and 0x20, two buttons in all.
    EXPECT_EQ(info.dwButtons, 0x21u);
    EXPECT_EQ(info.dwButtonNumber, 2u);
    EXPECT_EQ(info.dwPOV, JOY_POVRIGHT);

    // Unplugged: the number answers so; plugged again, the joystick gets it back.
    SDL_JoystickClose(handle);
    ASSERT_EQ(SDL_JoystickDetachVirtual(device), 0);
    // This read repeats number 0, so it polls, finds the device detached and frees its slot.
    position(n, result);
    EXPECT_EQ(result, JOYERR_UNPLUGGED);
    EXPECT_EQ(joyGetDevCapsA(n, &caps, sizeof caps), JOYERR_UNPLUGGED);
    const int again = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
    ASSERT_GE(again, 0);
    // The new device has another instance id but takes the same number, as that is again the
    // lowest one free.
    EXPECT_EQ(find_plugged(), n);
    SDL_JoystickDetachVirtual(again);
}

// The devices are polled once per round of reads in rising order: what moves or is plugged in during a round
// shows in the next one, and never later.
TEST_F(Joystick, EachRoundOfReadsSeesTheDevicesAsTheyAreAtItsStart) {
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
    ASSERT_GE(device, 0) << SDL_GetError();
    SDL_Joystick* handle = SDL_JoystickOpen(device);
    ASSERT_NE(handle, nullptr);
    MMRESULT result;
    // Plays one round: number 0 starts it and polls, then the axis moves, and number 1 is read
    // without polling because it is above 0.
    auto round = [&](DWORD& x, MMRESULT& second) {
        x = position(0, result, JOY_RETURNX).dwXpos;
        EXPECT_EQ(result, JOYERR_NOERROR);
        SDL_JoystickSetVirtualAxis(handle, 0, 32767); // moved during the round
        position(1, second);
    };
    DWORD x = 0;
    MMRESULT second;
    // Set before the first round, so that round must read the low end, 0, and not the move made
    // while it runs.
    SDL_JoystickSetVirtualAxis(handle, 0, -32768);
    round(x, second);
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(second, JOYERR_UNPLUGGED);
    // Plugged in between rounds. The next read of number 0 gives it number 1, and that same poll
    // picks up the axis move from the round before.
    const int other = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
    ASSERT_GE(other, 0);
    round(x, second);
    EXPECT_EQ(x, 65535u);
    EXPECT_EQ(second, JOYERR_NOERROR);
    SDL_JoystickClose(handle);
    SDL_JoystickDetachVirtual(device);
    SDL_JoystickDetachVirtual(other);
}

TEST_F(Joystick, BadArgumentsAreRefused) {
    JOYINFOEX info{};
    // Any size other than that of the full structure is refused.
    info.dwSize = 40;
    EXPECT_EQ(joyGetPosEx(0, &info), JOYERR_PARMS);
    EXPECT_EQ(joyGetPosEx(0, nullptr), JOYERR_PARMS);
    info.dwSize = sizeof info;
    // 16 is the first number out of range, while 5 below is valid and merely has nothing plugged
    // in.
    EXPECT_EQ(joyGetPosEx(16, &info), JOYERR_PARMS);
    EXPECT_EQ(joyGetPosEx(5, &info), JOYERR_UNPLUGGED);
    JOYCAPSA caps;
    EXPECT_EQ(joyGetDevCapsA(0, &caps, sizeof caps - 1), JOYERR_PARMS);
    EXPECT_EQ(joyGetDevCapsA(99, &caps, sizeof caps), JOYERR_PARMS);
}

TEST_F(Joystick, ScriptedJoysticksComeAndGoOnTime) {
    manual_now() = 0;
    // Two timed lines: at 0 joystick 2 appears with eight buttons, the first two held, and at 500
    // it is unplugged.
    reset_input_script("0 joy 2 nbuttons=8 x=0 y=65535 buttons=0x3\n"
                       "500 joy 2 unplug\n");
    JOYCAPSA caps;
    // The call plays the script's due input before looking the joystick up, so the line for time 0
    // already counts here.
    ASSERT_EQ(joyGetDevCapsA(2, &caps, sizeof caps), JOYERR_NOERROR);
    EXPECT_EQ(caps.wNumButtons, 8u);
    MMRESULT result;
    const JOYINFOEX info = position(2, result, JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS);
    ASSERT_EQ(result, JOYERR_NOERROR);
    EXPECT_EQ(info.dwXpos, 0u);
    EXPECT_EQ(info.dwYpos, 65535u);
    EXPECT_EQ(info.dwButtons, 3u);
    EXPECT_EQ(info.dwButtonNumber, 2u);
    // The program keeps polling (a script's clock counts whole only between looks at input).
    for (uint32_t at = 100; at < 500; at += 100) {
        // Steps through 100, 200, 300 and 400, all before the unplugging is due.
        manual_now() = at;
        position(2, result);
        EXPECT_EQ(result, JOYERR_NOERROR) << at;
    }
    // A line takes effect at its very time, so the read at 500 already finds the joystick gone.
    manual_now() = 500;
    position(2, result);
    EXPECT_EQ(result, JOYERR_UNPLUGGED);
}

} // namespace
} // namespace shim::test
