#include "input/controller_manager.h"

#include <cstring>

#include "input/message_pump.h"

ControllerManager* g_ControllerManager = nullptr;

// ---------------------------------------------------------------------------------------------------------
// Joysticks

Joystick::Joystick(UINT joystickId) : id(joystickId) {
    position.dwSize = sizeof position;
    position.dwFlags = JOY_RETURNX | JOY_RETURNY | JOY_RETURNBUTTONS;
    if (joyGetDevCapsA(id, &caps, sizeof caps) == JOYERR_NOERROR) {
        enabled = 1;
        buttonCount = ReadButtonCount();
    } else {
        enabled = 0;
        buttonCount = 0;
    }
    // Every entry maps to itself, the last one included: with 26 buttons, button 25 drives input 31.
    for (int i = 0; i < kControllerInputs; ++i)
        buttonMap[i] = uint8_t(i);
    if (buttonCount <= 3) {
        // The second button takes input 8 and the third the second's input 7: given 8 too, the third would
        // do nothing, as the second's state on a shared input is the one that stays, and the configuration
        // could never see it pressed nor give it an action.
        buttonMap[7] = 8;
        buttonMap[8] = 7;
    } else if (buttonCount <= 6) {
        const uint8_t map[] = {7, 9, 8, 6};
        std::memcpy(buttonMap + InputButton0, map, sizeof map);
    } else {
        const uint8_t map[] = {7, 8, 6, 10, 9, 11, 13, 12};
        std::memcpy(buttonMap + InputButton0, map, sizeof map);
    }
}

int Joystick::ReadButtonCount() {
    // The state word and the inputs hold 26 buttons; a device reporting more gets the first 26.
    const UINT count = caps.wNumButtons;
    return count > UINT(kMaxControllerButtons) ? kMaxControllerButtons : int(count);
}

void Joystick::Forget() {
    lastButtons = 0;
    lastButtonNumber = 0;
    ClearState();
}

int Joystick::FirstPressedButton() {
    int input = InputButton0;
    for (int i = InputButton0; i < kControllerInputs; ++i)
        if (current[i]) {
            input = i;
            break;
        }
    for (int j = InputButton0; j < kControllerInputs; ++j)
        if (buttonMap[j] == input)
            return j;
    return InputButton0;
}

void Joystick::Poll() {
    if (joyGetPosEx(id, &position) != JOYERR_NOERROR) {
        // Unplugged: not polled for edges until it answers again.
        if (enabled) {
            Forget();
            enabled = 0;
        }
        return;
    }
    if (!enabled) {
        // Plugged (back) in: its buttons are read again; the button map stays as it was.
        if (joyGetDevCapsA(id, &caps, sizeof caps) == JOYERR_NOERROR)
            buttonCount = ReadButtonCount();
        else
            buttonCount = 0;
        Forget();
        enabled = 1;
    }
    uint32_t state = 0;
    if (position.dwYpos < kStickLow)
        state |= 1u << InputUp;
    if (position.dwYpos > kStickHigh)
        state |= 1u << InputDown;
    if (position.dwXpos < kStickLow)
        state |= 1u << InputLeft;
    if (position.dwXpos > kStickHigh)
        state |= 1u << InputRight;
    for (int n = 0; n < buttonCount; ++n)
        if (position.dwButtons & (1u << n))
            state |= 1u << (InputButton0 + n);
    const uint32_t word = DelayWord(state);
    for (int i = InputUp; i <= InputRight; ++i)
        current[i] = (word >> i) & 1;
    SetButtonInputs(word);
    lastButtons = position.dwButtons;
    lastButtonNumber = uint8_t(position.dwButtonNumber);
}

void Joystick::SetButtonInputs(uint32_t word) {
    // From the highest button down, so that of two buttons on one input the lower-numbered one stays.
    for (int n = buttonCount - 1; n >= 0; --n) {
        const int input = useMap ? buttonMap[InputButton0 + n] : InputButton0 + n;
        current[input & (kControllerInputs - 1)] = (word >> (InputButton0 + n)) & 1;
    }
}

void Joystick::UseButtonMap(uint32_t on) {
    if (useMap == on)
        return;
    useMap = on;
    if (!enabled)
        return;
    // The word the last poll read: the manager's index has not moved since.
    std::memset(current + InputButton0, 0, kControllerInputs - InputButton0);
    SetButtonInputs(DelayedWord());
}

// ---------------------------------------------------------------------------------------------------------
// Controller manager

ControllerManager::ControllerManager() {
    const UINT devices = joyGetNumDevs();
    joystickCount = devices > UINT(kJoysticks) ? kJoysticks : devices;
    joystickCountAtStart = joystickCount;
    for (int i = 0; i < kJoysticks; ++i)
        joysticks[i] = new Joystick(UINT(i));
    g_Keyboard = new KeyboardDevice;
    delayIndex = 0;
}

ControllerManager::~ControllerManager() {
    delete g_Keyboard;
    g_Keyboard = nullptr;
    for (Joystick*& joystick : joysticks) {
        delete joystick;
        joystick = nullptr;
    }
}

void ControllerManager::Poll() {
    if (MainWindow)
        PostMessageA(MainWindow, WM_PAINT, 0, 0);
    delayIndex = (delayIndex + 1) % ControllerDelayLength();
    if (g_Keyboard)
        g_Keyboard->PollPlayers();
    for (uint32_t i = 0; i < joystickCount; ++i)
        Controller::Update(joysticks[i]);
    PumpMessages();
}

Controller* ControllerManager::Device(int n) {
    if (n >= 0 && n < 3)
        return g_Keyboard ? &g_Keyboard->players[n] : nullptr;
    if (n >= 3 && n < kDevices)
        return joysticks[n - 3];
    return nullptr;
}
