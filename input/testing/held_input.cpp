#include "input/testing/held_input.h"

namespace inputtest {

LPARAM KeyDownParam(HeldKey key, bool repeat) {
    return LPARAM(1) | LPARAM(key.scan & 0x1FF) << 16 | (repeat ? LPARAM(1) << 30 : 0);
}

void TypeKey(KeyboardDevice& keyboard, HeldKey key, bool repeat) {
    keyboard.KeyDown(WPARAM(key.vk), KeyDownParam(key, repeat));
}

TestPad::TestPad(int buttons) {
    enabled = 1;
    useMap = 0;
    buttonCount = buttons;
}

void TestPad::Poll() {
    for (int i = 0; i < kControllerInputs; ++i)
        current[i] = (held >> i) & 1;
}

} // namespace inputtest
