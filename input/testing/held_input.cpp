/*
 * Plays held keys and pad inputs into the input layer pass by pass. A HeldInputs puts its own
 * keyboard, menu input and clock in the globals and restores the old ones when destroyed, so
 * nested ones must end in reverse order.
 */
#include "input/testing/held_input.h"

namespace inputtest {

namespace {
uint32_t s_heldMs = 0;
} // namespace

LPARAM KeyDownParam(HeldKey key, bool repeat) {
    // The extended flag is bit 8 of scan and lands in bit 24: 0x148 is the cursor block's Up.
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

HeldInputs::HeldInputs()
    : savedKeyboard_(g_Keyboard), savedMenuInput_(g_MenuInput), savedClock_(g_ControllerMilliseconds) {
    keyboard.EnterMatchMode();
    keyboard.buffering = 1;
    g_Keyboard = &keyboard;
    g_MenuInput = &menuInput;
    s_heldMs = 0;
    g_ControllerMilliseconds = [] { return s_heldMs; };
    ListPad();
}

HeldInputs::~HeldInputs() {
    g_Keyboard = savedKeyboard_;
    g_MenuInput = savedMenuInput_;
    g_ControllerMilliseconds = savedClock_;
}

void HeldInputs::Pass(const Hands& hands, int pass) {
    // A key held from before is a repeat already in pass 0.
    if (hands.key.vk)
        TypeKey(keyboard, hands.key, hands.fromBefore || pass > 0);
    pad.held = hands.pad;
    s_heldMs += 100;
    Controller::Update(&pad);
}

void HeldInputs::ListPad() {
    menuInput.Clear();
    menuInput.controllers[0] = &pad;
}

void HeldInputs::LetGo() {
    keyboard.FlushKeys();
    keyboard.ReleaseHeldKeys();
    // Cleared before the update, which would otherwise still find the inputs held.
    pad.held = 0;
    Controller::Update(&pad);
}

} // namespace inputtest
