// The joysticks over the multimedia joystick interface, and the controller manager that owns every input
// device, numbers them 0-8 for the rest of the game and polls them once per frame.
#pragma once

#include <cstdint>

#include "input/controller.h"
#include "shim/windows.h"

class Joystick final : public Controller {
public:
    explicit Joystick(UINT id);

    bool IsJoystick() override { return true; }
    uint8_t* ButtonMap() override { return buttonMap + InputButton0; }
    int LastButton() override { return lastButtonNumber; }
    // The map index (6-31) whose entry is the first input among 6-31 that is down; 6 when none.
    int FirstPressedButton() override;
    void Poll() override;
    // Sets the use-button-map flag. The buttons held stay held, on the inputs the new setting gives them, and
    // an input no button drives now is released: otherwise the next poll would take a held button, arriving
    // on its new input, for a new press.
    void UseButtonMap(uint32_t on);

    UINT id;
    JOYINFOEX position{};
    JOYCAPSA caps{};
    uint32_t lastButtons = 0;
    uint8_t lastButtonNumber = 0;

private:
    // The button count of the capabilities, at most the 26 buttons the inputs have room for.
    int ReadButtonCount();
    // Inputs 6-31 from the buttons of a state word, through the map when it is in use.
    void SetButtonInputs(uint32_t word);
    void Forget(); // last buttons, button number and the state arrays cleared
};

// Stick positions (0-65535) beyond these read as a direction.
constexpr DWORD kStickLow = 20768;
constexpr DWORD kStickHigh = 44768;

class ControllerManager {
public:
    static constexpr int kJoysticks = 6;
    static constexpr int kDevices = 3 + kJoysticks;

    ControllerManager();
    ~ControllerManager();
    ControllerManager(const ControllerManager&) = delete;
    ControllerManager& operator=(const ControllerManager&) = delete;

    // Once per frame: paint request, delay index, keyboard players, counted joysticks, then the messages.
    void Poll();
    // 0-2 the keyboard players, 3-8 the joysticks (all six exist, counted or not), else null.
    Controller* Device(int n);

    uint32_t delayIndex = 0;
    uint32_t joystickCount = 0; // joyGetNumDevs() capped at 6
    uint32_t joystickCountAtStart = 0;
    Joystick* joysticks[kJoysticks] = {};
};

extern ControllerManager* g_ControllerManager;
