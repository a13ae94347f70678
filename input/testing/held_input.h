// A player's hands as the platform hands them to the game: a key held down sends its key-down again and
// again with bit 30 set (the key was already down) until it is let go, and a pad's inputs are whatever is
// held at each poll.
#pragma once

#include <cstdint>

#include "input/controller.h"
#include "shim/types.h"

namespace inputtest {

// A key by its virtual-key code and scan code; kExtended marks the cursor block's keys.
struct HeldKey {
    int vk, scan;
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

} // namespace inputtest
