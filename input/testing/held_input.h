// A player's hands as the platform hands them to the game: a key held down sends its key-down again and
// again with bit 30 set (the key was already down) until it is let go, and a pad's inputs are whatever is
// held at each poll.
#pragma once

#include <cstdint>

#include "input/controller.h"
#include "shim/types.h"

namespace inputtest {

// A key by its virtual-key code and scan code; kExtended marks the cursor block's keys. A vk of 0 is no key.
struct HeldKey {
    int vk = 0, scan = 0;
};
constexpr int kExtended = 0x100;

// The lParam of a key-down message of the key: a repeat has bit 30 set.
LPARAM KeyDownParam(HeldKey key, bool repeat);
// The key's press (repeat false) or one of its repeats, as the window procedure hands it to the keyboard.
void TypeKey(KeyboardDevice& keyboard, HeldKey key, bool repeat);

// A pad whose inputs the test holds: each poll reads `held`, bit n for input n.
class TestPad final : public Controller {
public:
    explicit TestPad(int buttons = 4);
    bool IsJoystick() override { return true; }
    uint8_t* ButtonMap() override { return nullptr; }
    int LastButton() override { return 0; }
    int FirstPressedButton() override { return InputButton0; }
    void Poll() override;

    uint32_t held = 0;
};

// What a player holds over the passes of a menu: a key, pressed at the first pass or already held from
// before the menu (then only its repeats come), and a pad's inputs (bits by input).
struct Hands {
    HeldKey key;
    bool fromBefore = false;
    uint32_t pad = 0;
};

// A keyboard in match mode that buffers its keys, a pad listed in a menu input and the controllers' clock,
// installed for the object's life (the globals they replace come back afterwards).
class HeldInputs {
public:
    HeldInputs();
    ~HeldInputs();
    HeldInputs(const HeldInputs&) = delete;
    HeldInputs& operator=(const HeldInputs&) = delete;

    // One pass of holding: the key's press or its next repeat, the clock 100 ms on and the pad polled.
    void Pass(const Hands& hands, int pass);
    // Lists the pad first in the menu input again, after a menu listed its controllers anew.
    void ListPad();
    // Lets go of everything: the keys pending and the pad's inputs.
    void LetGo();

    KeyboardDevice keyboard;
    TestPad pad;
    MenuInput menuInput;

private:
    KeyboardDevice* savedKeyboard_;
    MenuInput* savedMenuInput_;
    uint32_t (*savedClock_)();
};

} // namespace inputtest
