/*
 * Turns Windows key messages into held-key state and a small key buffer, and turns polled device
 * state into presses, releases and timed repeats for players and menus. Key messages set keyState
 * by internal code; each KeyboardPlayer reads its keys from there, passes them through a delay
 * ring shared in position with the controller manager, and Controller::Update compares the result
 * with the poll before. MenuInput and the pause test read what Update left, so polling has to come
 * before them. Escape takes a second path: it raises pauseRequest, which stays set until
 * TakePauseRequest collects it.
 */
#include "input/controller.h"

#include <algorithm>
#include <cstring>

#include "input/controller_manager.h"
#include "input/message_pump.h"
#include "shim/windows.h"

namespace {

// Gives only the millisecond part of the system time, 0 to 999, so a caller has to handle the wrap
// at each full second.
uint32_t SystemMilliseconds() {
    SYSTEMTIME now;
    GetSystemTime(&now);
    return now.wMilliseconds;
}

// A buffered key that a held key's repeat put there: above the byte that ReadKey returns.
constexpr uint32_t kRepeatedKey = 0x100;

// Repeat timing: the first pulse at the press, the next after 200 ms, then every 100 ms.
constexpr int32_t kFirstRepeatMs = 200;
constexpr int32_t kRepeatMs = 100;

} // namespace

// Update calls this with no test for null, so a replacement has to be a real function; it may
// count past 999, since Update takes the value modulo 1000.
uint32_t (*g_ControllerMilliseconds)() = SystemMilliseconds;
uint32_t g_ControllerDelayLength = 1;
KeyboardDevice* g_Keyboard = nullptr;
MenuInput* g_MenuInput = nullptr;
// This hook and the next may stay null: no attract hook means no attract mode, and no passes hook
// means InputPauseRequested is always false.
int (*g_InputAttractMode)() = nullptr;
uint32_t (*g_InputPlayingPasses)() = nullptr;

// ---------------------------------------------------------------------------------------------------------
// Controller

Controller::Controller() = default;

// The length used is at least 1, which keeps the modulo operations below from dividing by zero,
// and at most the ring's size, which keeps their results inside it.
uint32_t ControllerDelayLength() {
    return std::clamp<uint32_t>(g_ControllerDelayLength, 1, kDelayRingLength);
}

namespace {
uint32_t DelayIndex() {
    return (g_ControllerManager ? g_ControllerManager->delayIndex : 0) % ControllerDelayLength();
}
} // namespace

// Writes the newest word at the current slot and returns the one in the slot after it, the oldest
// still in the ring. With length 3 and index 2, the write goes to slot 2 and the read comes from
// slot 0, filled two steps earlier if the index moves by one each time. With length 1 both are
// slot 0, so there is no delay.
uint32_t Controller::DelayWord(uint32_t state) {
    delayRing[DelayIndex()] = state;
    return DelayedWord();
}

uint32_t Controller::DelayedWord() const {
    return delayRing[(DelayIndex() + 1) % ControllerDelayLength()];
}

// The delay ring goes too, or input from before the clear would still come out of it later. The
// countdowns can stay: with repeatState at 0, the next press sets them afresh.
void Controller::ClearState() {
    std::memset(current, 0, sizeof current);
    std::memset(delayRing, 0, sizeof delayRing);
    std::memset(pressed, 0, sizeof pressed);
    std::memset(released, 0, sizeof released);
    std::memset(repeat, 0, sizeof repeat);
    std::memset(previous, 0, sizeof previous);
    std::memset(repeatState, 0, sizeof repeatState);
}

// One polling step: keep the old state, poll, then derive edges and repeats. The copy to previous
// has to come before Poll overwrites current, or no change would ever be seen.
void Controller::Update(Controller* controller) {
    Controller& c = *controller;
    if (c.enabled)
        std::memcpy(c.previous, c.current, sizeof c.current);
    // A disabled controller is polled as well, so a keyboard player's delay ring keeps filling;
    // its pressed, released and repeat values then stay as the last enabled update left them.
    c.Poll();
    if (!c.enabled)
        return;
    // Set after Poll, from the keyboard's request and not from the device, so every enabled
    // controller shows the pause input until the request is taken.
    c.current[InputPause] = (g_Keyboard && g_Keyboard->pauseRequest) ? 1 : 0;
    for (int i = 0; i < kControllerInputs; ++i) {
        if (c.current[i] == c.previous[i]) {
            c.pressed[i] = 0;
            c.released[i] = 0;
        } else {
            c.pressed[i] = c.current[i] != 0;
            c.released[i] = c.current[i] == 0;
        }
    }
    // Only the millisecond field is kept, so a gap of a second or more counts modulo 1000.
    const uint32_t now = g_ControllerMilliseconds() % 1000;
    int32_t elapsed = int32_t(now) - int32_t(c.lastPollTime);
    // A negative difference means the clock passed a full second: from 990 to 20 gives -970,
    // corrected to 30 ms.
    if (elapsed < 0)
        elapsed += 1000;
    c.lastPollTime = now;
    for (int i = 0; i < kControllerInputs; ++i) {
        if (c.current[i] == 0) {
            c.repeatState[i] = 0;
            c.repeat[i] = 0;
        }
        // A new press pulses in the same update that sees it. A released input was set back to
        // state 0 just above, so pressing again starts with the long wait.
        if (c.repeatState[i] == 0) {
            if (c.current[i]) {
                c.countdown[i] = kFirstRepeatMs;
                c.repeat[i] = c.current[i];
                c.repeatState[i] = 1;
            }
        } else {
            // A pulse lasts one update: repeat falls to 0 while the countdown runs and is set
            // again when it reaches 0 or less. Polled every 16 ms, the second pulse comes at the
            // 13th poll after the press, 208 ms on.
            c.countdown[i] -= elapsed;
            if (c.countdown[i] > 0) {
                c.repeat[i] = 0;
            } else {
                c.repeat[i] = c.current[i];
                c.repeatState[i] = 2;
                // The overshoot is dropped, not carried over, so at 16 ms a poll the later pulses
                // are 7 polls, or 112 ms, apart. However late a poll is, it gives one pulse at
                // most.
                c.countdown[i] = kRepeatMs;
            }
        }
    }
}

namespace {
// Limits the device's own count to 0 through kMaxControllerButtons, so the loops over buttons stay
// within the inputs set aside for them.
int ButtonsOf(const Controller* controller) {
    const int count = controller->buttonCount;
    return count < 0 ? 0 : (count > kMaxControllerButtons ? kMaxControllerButtons : count);
}
} // namespace

// Looks at press edges, so a held button counts in one update only, and reads the button inputs
// directly, without the button map.
bool Controller::AnyButtonPressed(Controller* controller) {
    const int count = ButtonsOf(controller);
    for (int n = 0; n < count; ++n)
        if (controller->pressed[InputButton0 + n])
            return true;
    return false;
}

// Looks at the held state, and goes through the controller's button map when useMap is set.
bool Controller::AnyButtonDown(Controller* controller) {
    const int count = ButtonsOf(controller);
    const uint8_t* map = controller->useMap ? controller->ButtonMap() : nullptr;
    for (int n = 0; n < count; ++n) {
        const int input = map ? map[n] : InputButton0 + n;
        // The mask keeps a mapped number inside the array; it works as a modulo only while
        // kControllerInputs is a power of two.
        if (controller->current[input & (kControllerInputs - 1)])
            return true;
    }
    return false;
}

// An index out of range leaves the map as it was. For a keyboard player the entries are key codes,
// so swapping 8 and 9 on the keypad player makes Enter and right Shift trade buttons.
void Controller::SwapButtons(Controller* controller, int a, int b) {
    if (a < 0 || b < 0 || a >= kControllerInputs || b >= kControllerInputs)
        return;
    const uint8_t keep = controller->buttonMap[a];
    controller->buttonMap[a] = controller->buttonMap[b];
    controller->buttonMap[b] = keep;
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard players

namespace {

using namespace InternalKeyCode;

constexpr uint8_t Keypad(int digit) {
    return uint8_t(VK_NUMPAD0 + digit);
}
constexpr uint8_t kVkCancel = 0x03; // Ctrl+Break

// Up, up-left, left, down-left, down, down-right, right, up-right; inputs 6-9; inputs 4 and 5.
constexpr uint8_t kKeyMaps[KeyboardDevice::kPlayers][14] = {
    // The numeric keypad.
    {Keypad(8), Keypad(7), Keypad(4), Keypad(1), Keypad(2), Keypad(3), Keypad(6), Keypad(9), VK_RETURN,
     RightShift, QuoteKey, SlashKey, NoKey, NoKey},
    // The letter block.
    {'W', 'Q', 'A', 'Z', 'X', 'C', 'D', 'E', VK_CAPITAL, LeftShift, LeftCtrl, LeftAlt, NoKey, NoKey},
    // The arrow keys: no diagonals.
    {VK_UP, NoKey, VK_LEFT, NoKey, VK_DOWN, NoKey, VK_RIGHT, NoKey, VK_NEXT, VK_DELETE, VK_PRIOR, VK_INSERT,
     NoKey, NoKey},
};

} // namespace

// The map is copied, so later swaps change this player alone and a new Init restores the default
// keys.
void KeyboardPlayer::Init(KeyboardDevice* owner, int player) {
    device = owner;
    enabled = 1;
    buttonCount = 4;
    std::memcpy(buttonMap, kKeyMaps[player], sizeof kKeyMaps[player]);
}

// Entries 0 to 7 run round the compass from up, so a diagonal key sets two directions: entry 1,
// up-left, counts for up and for left. Unused entries look up keyState[NoKey], which has to stay 0
// or they would act as held keys.
void KeyboardPlayer::Poll() {
    auto s = [this](int entry) { return device->keyState[buttonMap[entry]] != 0; };
    uint32_t state = 0;
    if (s(0) || s(1) || s(7))
        state |= 1u << InputUp;
    if (s(4) || s(3) || s(5))
        state |= 1u << InputDown;
    if (s(2) || s(1) || s(3))
        state |= 1u << InputLeft;
    if (s(6) || s(7) || s(5))
        state |= 1u << InputRight;
    if (s(12))
        state |= 1u << 4;
    if (s(13))
        state |= 1u << 5;
    for (int n = 0; n < 4; ++n)
        if (s(8 + n))
            state |= 1u << (InputButton0 + n);
    // All ten inputs travel as bits of one word, so directions and buttons are delayed together.
    const uint32_t word = DelayWord(state);
    for (int i = 0; i < 10; ++i)
        current[i] = (word >> i) & 1;
}

// ---------------------------------------------------------------------------------------------------------
// Keyboard device

KeyboardDevice::KeyboardDevice() {
    for (int n = 0; n < kPlayers; ++n)
        players[n].Init(this, n);
}

// Maps a key message to the code that indexes keyState, or -1 for a key the game does not use.
// Windows gives both Shifts, both Enters and the like one virtual key, so the scan code with its
// extended bit, worth 256, tells them apart: the main Enter has 28, the keypad's 284.
int KeyboardDevice::InternalKey(WPARAM virtualKey, LPARAM lParam) {
    const int vk = int(virtualKey & 0xFF);
    const int scan = int((lParam >> 16) & 0x1FF); // the extended bit counts
    if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9'))
        return vk;
    switch (vk) {
    case kVkCancel:
    case VK_BACK:
    case VK_TAB:
    case VK_PAUSE:
    case VK_CAPITAL:
    case VK_ESCAPE:
    case VK_SPACE:
    case VK_SNAPSHOT:
    case VK_NUMLOCK:
    case VK_SCROLL:
        return vk;
    case VK_RETURN:
        return scan == 28 ? VK_RETURN : KeypadEnter;
    case VK_SHIFT:
        return scan == 42 ? LeftShift : RightShift;
    case VK_CONTROL:
        return scan == 29 ? LeftCtrl : RightCtrl;
    case VK_MENU:
        return scan == 56 ? LeftAlt : RightAlt;
    // The cursor block with Num Lock off on the keypad: the keypad's codes.
    case VK_PRIOR:
        // Without the extended bit, 73 is the keypad's 9 key; the separate Page Up key sends 329
        // and keeps its own code. The cases below work the same way, and Insert and Delete test
        // for the extended number instead.
        return scan == 73 ? VK_NUMPAD9 : vk;
    case VK_NEXT:
        return scan == 81 ? Keypad(3) : vk;
    case VK_END:
        return scan == 79 ? Keypad(1) : vk;
    case VK_HOME:
        return scan == 71 ? Keypad(7) : vk;
    case VK_LEFT:
        return scan == 75 ? Keypad(4) : vk;
    case VK_UP:
        return scan == 72 ? Keypad(8) : vk;
    case VK_RIGHT:
        return scan == 77 ? Keypad(6) : vk;
    case VK_DOWN:
        return scan == 80 ? Keypad(2) : vk;
    case VK_INSERT:
        return scan == 338 ? vk : VK_NUMPAD0;
    case VK_DELETE:
        return scan == 339 ? vk : KeypadPoint;
    default:
        break;
    }
    if ((vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) || (vk >= VK_F1 && vk <= VK_F12))
        return vk;
    // These four punctuation keys are known by position, since their virtual keys vary with the
    // keyboard layout. The keypad's divide key has 309, not 53, and so gives -1.
    switch (scan) {
    case 39:
        return SemicolonKey;
    case 51:
        return CommaKey;
    case 40:
        return QuoteKey;
    case 53:
        return SlashKey;
    default:
        return -1;
    }
}

void KeyboardDevice::KeyDown(WPARAM virtualKey, LPARAM lParam) {
    const int code = InternalKey(virtualKey, lParam);
    if (code < 0)
        return;
    // Set before the tests below, so the key counts as held even when it is a repeat, when
    // buffering is off or when the buffer is full.
    keyState[code] = 1;
    // Escape pauses and, in the pause menu and the replays, resumes: the key's own repeats, which a held key
    // sends while the player still holds it from the first press, would take him straight back out.
    const bool repeat = (lParam & (LPARAM(1) << 30)) != 0;
    if (code == VK_ESCAPE && repeat)
        return;
    if (code == VK_ESCAPE)
        pauseRequest = 1;
    // A full buffer drops the new key and keeps the older ones. The limit must not exceed
    // kRingSize, or writing would run over keys not yet read.
    if (pending < kMaxPending && buffering) {
        keyRing[writeIndex] = uint32_t(code) | (repeat ? kRepeatedKey : 0);
        writeIndex = (writeIndex + 1) % kRingSize;
        ++pending;
    }
}

int KeyboardDevice::KeyUp(WPARAM virtualKey, LPARAM lParam) {
    const int code = InternalKey(virtualKey, lParam);
    if (code >= 0)
        keyState[code] = 0;
    return code;
}

// Handles at most one waiting key message, then returns the oldest buffered key, or 0 for none.
// Messages taken here are not dispatched, apart from Alt+F4, so WndProc does not see them and they
// cannot act as debug keys.
int KeyboardDevice::ReadKey() {
    MSG message;
    if (PeekMessageA(&message, MainWindow, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        // In attract mode only the plain key messages count. Characters are dropped.
        const bool attract = g_InputAttractMode && g_InputAttractMode();
        switch (message.message) {
        case WM_KEYDOWN:
            KeyDown(message.wParam, message.lParam);
            break;
        case WM_SYSKEYDOWN:
            // Alt+F4 goes on to the window, whose default handling closes it: taken here, it would be lost
            // wherever the game reads its keys this way (the pause menus, the instant replays).
            if (message.wParam == VK_F4)
                DispatchMessageA(&message);
            else if (!attract)
                KeyDown(message.wParam, message.lParam);
            break;
        case WM_KEYUP:
            KeyUp(message.wParam, message.lParam);
            break;
        case WM_SYSKEYUP:
            if (!attract)
                KeyUp(message.wParam, message.lParam);
            break;
        default:
            break;
        }
    }
    lastKeyRepeated = 0;
    if (pending == 0)
        return 0;
    const uint32_t code = keyRing[readIndex];
    readIndex = (readIndex + 1) % kRingSize;
    --pending;
    // Describes the key being returned, so it has to be read before the next ReadKey or FlushKeys.
    lastKeyRepeated = (code & kRepeatedKey) ? 1 : 0;
    return int(code & 0xFF);
}

// Leaves the message in the queue. A waiting key release or character counts too, so ReadKey can
// still return 0 after this returned 1.
int KeyboardDevice::KeyPending() {
    if (pending)
        return 1;
    MSG message;
    return PeekMessageA(&message, MainWindow, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE) ? 1 : 0;
}

// Empties the buffer only: held keys stay held, and key messages still in the Windows queue arrive
// afterwards.
void KeyboardDevice::FlushKeys() {
    writeIndex = 0;
    readIndex = 0;
    pending = 0;
    lastKeyRepeated = 0;
}

// Leaves the keypad and letter players on and turns the arrow-key player off; EnterMenuMode turns
// all of them on, overriding any EnablePlayer call.
void KeyboardDevice::EnterMatchMode() {
    players[0].enabled = 1;
    players[1].enabled = 1;
    players[2].enabled = 0;
    matchMode = 1;
}

void KeyboardDevice::EnterMenuMode() {
    for (KeyboardPlayer& player : players)
        player.enabled = 1;
    matchMode = 0;
}

int KeyboardDevice::IsPlayerEnabled(int player) {
    return (player >= 0 && player < kPlayers) ? int(players[player].enabled) : 0;
}

void KeyboardDevice::EnablePlayer(int player, int on) {
    if (player >= 0 && player < kPlayers)
        players[player].enabled = on ? 1 : 0;
}

// Reading clears the request, so one press of Escape pauses once.
int KeyboardDevice::TakePauseRequest() {
    const int request = int(pauseRequest);
    pauseRequest = 0;
    return request;
}

// For keys whose release will not arrive, as when another window has the focus. Buffered keys and
// a pause request are kept, and players see the releases through the next polls.
void KeyboardDevice::ReleaseHeldKeys() {
    std::memset(keyState, 0, sizeof keyState);
}

// WndProc asks this before acting on a debug key: W belongs to the letter player while that player
// is enabled, M to nobody. NoKey is ruled out first because it fills the unused map entries and
// would match them.
bool KeyboardDevice::PlayersKey(WPARAM virtualKey, LPARAM lParam) {
    const int code = InternalKey(virtualKey, lParam);
    if (code < 0 || code == NoKey)
        return false;
    for (const KeyboardPlayer& player : players)
        if (player.enabled && std::memchr(player.buttonMap, code, sizeof kKeyMaps[0]))
            return true;
    return false;
}

void KeyboardDevice::PollPlayers() {
    for (KeyboardPlayer& player : players)
        Controller::Update(&player);
}

// ---------------------------------------------------------------------------------------------------------
// Menu input, the pause test and control schemes

void MenuInput::AddControllers() {
    // Appends behind what is already listed, without looking for duplicates, so Clear has to come
    // first when the list is to be rebuilt.
    int n = 0;
    while (n < kMaxControllers && controllers[n])
        ++n;
    auto append = [&](Controller* controller) {
        if (controller && n < kMaxControllers)
            controllers[n++] = controller;
    };
    if (g_ControllerManager)
        for (uint32_t j = 0; j < g_ControllerManager->joystickCount; ++j)
            append(g_ControllerManager->Device(3 + int(j)));
    if (g_Keyboard && g_Keyboard->IsPlayerEnabled(2))
        append(&g_Keyboard->players[2]);
    // With the list full, n equals kMaxControllers, so the array needs one more slot than that for
    // the closing null.
    controllers[n] = nullptr;
}

// Directions use the repeat pulses, so holding one keeps moving through a menu, while buttons use
// the press edge and act once. Up together with a button gives 0x88.
uint16_t MenuInput::CombinedButtons() {
    uint16_t combined = 0;
    for (int n = 0; n < kMaxControllers && controllers[n]; ++n) {
        Controller* controller = controllers[n];
        if (controller->repeat[InputUp])
            combined |= 0x08;
        if (controller->repeat[InputDown])
            combined |= 0x10;
        if (controller->repeat[InputLeft])
            combined |= 0x20;
        if (controller->repeat[InputRight])
            combined |= 0x40;
        if (Controller::AnyButtonPressed(controller))
            combined |= 0x80;
    }
    flags = combined;
    return combined;
}

void MenuInput::Clear() {
    for (Controller*& controller : controllers)
        controller = nullptr;
}

bool InputPauseRequested() {
    // In the first two passes the request is not taken, so an Escape pressed then still pauses
    // once the third is reached.
    if (!g_InputPlayingPasses || g_InputPlayingPasses() <= 2)
        return false;
    if (g_Keyboard && g_Keyboard->TakePauseRequest())
        return true;
    if (g_InputAttractMode && g_InputAttractMode() && g_ControllerManager)
        for (int n = 0; n < ControllerManager::kDevices; ++n)
            if (Controller* device = g_ControllerManager->Device(n);
                device && Controller::AnyButtonDown(device))
                return true;
    return false;
}

// Without a device the button count is 0, which gives two actions and sets all three flags. A
// keyboard player's four buttons give four actions, with fewButtons at 0 and the two below-eight
// flags at 1.
ControlScheme::ControlScheme(int deviceIndex)
    : device(g_ControllerManager ? g_ControllerManager->Device(deviceIndex) : nullptr), actionCount(2),
      fewButtons(0), fewerThanEight(0), fewerThanEightToo(0), lastPickTime(0x0FFFFFFF), player(nullptr),
      number(0), options(0), pickCursor(0) {
    const int buttons = device ? device->buttonCount : 0;
    actionCount = buttons >= 8 ? 8 : (buttons >= 4 ? 4 : 2);
    if (buttons < 4)
        fewButtons = 1;
    if (buttons < 8) {
        fewerThanEight = 1;
        fewerThanEightToo = 1;
    }
}
