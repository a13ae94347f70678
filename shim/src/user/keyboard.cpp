// Keys: SDL's key positions to virtual-key codes and set-1 scan codes, the key state, key messages and the
// characters TranslateMessage makes of them.
#include <array>
#include <cctype>
#include <deque>
#include <mutex>

#include "user/user_internal.h"

namespace shim {
namespace {

// Punctuation keys of the US layout; the game itself only looks at their scan codes.
constexpr BYTE VK_OEM_1 = 0xBA; // ;:
constexpr BYTE VK_OEM_PLUS = 0xBB;
constexpr BYTE VK_OEM_COMMA = 0xBC;
constexpr BYTE VK_OEM_MINUS = 0xBD;
constexpr BYTE VK_OEM_PERIOD = 0xBE;
constexpr BYTE VK_OEM_2 = 0xBF; // /?
constexpr BYTE VK_OEM_3 = 0xC0; // `~
constexpr BYTE VK_OEM_4 = 0xDB; // [{
constexpr BYTE VK_OEM_5 = 0xDC; // \|
constexpr BYTE VK_OEM_6 = 0xDD; // ]}
constexpr BYTE VK_OEM_7 = 0xDE; // '"
constexpr BYTE VK_OEM_102 = 0xE2;
constexpr BYTE VK_LWIN = 0x5B;
constexpr BYTE VK_RWIN = 0x5C;
constexpr BYTE VK_APPS = 0x5D;

constexpr WORD EXT = 0x100; // the extended (E0-prefixed) scan codes

// clang-format off
const KeyInfo kKeys[] = {
    {SDL_SCANCODE_ESCAPE, "Escape", VK_ESCAPE, 0x01, 0, nullptr},
    {SDL_SCANCODE_1, "1", '1', 0x02, 0, nullptr}, {SDL_SCANCODE_2, "2", '2', 0x03, 0, nullptr},
    {SDL_SCANCODE_3, "3", '3', 0x04, 0, nullptr}, {SDL_SCANCODE_4, "4", '4', 0x05, 0, nullptr},
    {SDL_SCANCODE_5, "5", '5', 0x06, 0, nullptr}, {SDL_SCANCODE_6, "6", '6', 0x07, 0, nullptr},
    {SDL_SCANCODE_7, "7", '7', 0x08, 0, nullptr}, {SDL_SCANCODE_8, "8", '8', 0x09, 0, nullptr},
    {SDL_SCANCODE_9, "9", '9', 0x0A, 0, nullptr}, {SDL_SCANCODE_0, "0", '0', 0x0B, 0, nullptr},
    {SDL_SCANCODE_MINUS, "Minus", VK_OEM_MINUS, 0x0C, 0, nullptr},
    {SDL_SCANCODE_EQUALS, "Equals", VK_OEM_PLUS, 0x0D, 0, nullptr},
    {SDL_SCANCODE_BACKSPACE, "Backspace", VK_BACK, 0x0E, 0, nullptr},
    {SDL_SCANCODE_TAB, "Tab", VK_TAB, 0x0F, 0, nullptr},
    {SDL_SCANCODE_Q, "Q", 'Q', 0x10, 0, nullptr}, {SDL_SCANCODE_W, "W", 'W', 0x11, 0, nullptr},
    {SDL_SCANCODE_E, "E", 'E', 0x12, 0, nullptr}, {SDL_SCANCODE_R, "R", 'R', 0x13, 0, nullptr},
    {SDL_SCANCODE_T, "T", 'T', 0x14, 0, nullptr}, {SDL_SCANCODE_Y, "Y", 'Y', 0x15, 0, nullptr},
    {SDL_SCANCODE_U, "U", 'U', 0x16, 0, nullptr}, {SDL_SCANCODE_I, "I", 'I', 0x17, 0, nullptr},
    {SDL_SCANCODE_O, "O", 'O', 0x18, 0, nullptr}, {SDL_SCANCODE_P, "P", 'P', 0x19, 0, nullptr},
    {SDL_SCANCODE_LEFTBRACKET, "LeftBracket", VK_OEM_4, 0x1A, 0, nullptr},
    {SDL_SCANCODE_RIGHTBRACKET, "RightBracket", VK_OEM_6, 0x1B, 0, nullptr},
    {SDL_SCANCODE_RETURN, "Return", VK_RETURN, 0x1C, 0, nullptr},
    {SDL_SCANCODE_LCTRL, "LCtrl", VK_CONTROL, 0x1D, 0, nullptr},
    {SDL_SCANCODE_A, "A", 'A', 0x1E, 0, nullptr}, {SDL_SCANCODE_S, "S", 'S', 0x1F, 0, nullptr},
    {SDL_SCANCODE_D, "D", 'D', 0x20, 0, nullptr}, {SDL_SCANCODE_F, "F", 'F', 0x21, 0, nullptr},
    {SDL_SCANCODE_G, "G", 'G', 0x22, 0, nullptr}, {SDL_SCANCODE_H, "H", 'H', 0x23, 0, nullptr},
    {SDL_SCANCODE_J, "J", 'J', 0x24, 0, nullptr}, {SDL_SCANCODE_K, "K", 'K', 0x25, 0, nullptr},
    {SDL_SCANCODE_L, "L", 'L', 0x26, 0, nullptr},
    {SDL_SCANCODE_SEMICOLON, "Semicolon", VK_OEM_1, 0x27, 0, nullptr},
    {SDL_SCANCODE_APOSTROPHE, "Apostrophe", VK_OEM_7, 0x28, 0, nullptr},
    {SDL_SCANCODE_GRAVE, "Grave", VK_OEM_3, 0x29, 0, nullptr},
    {SDL_SCANCODE_LSHIFT, "LShift", VK_SHIFT, 0x2A, 0, nullptr},
    {SDL_SCANCODE_BACKSLASH, "Backslash", VK_OEM_5, 0x2B, 0, nullptr},
    {SDL_SCANCODE_Z, "Z", 'Z', 0x2C, 0, nullptr}, {SDL_SCANCODE_X, "X", 'X', 0x2D, 0, nullptr},
    {SDL_SCANCODE_C, "C", 'C', 0x2E, 0, nullptr}, {SDL_SCANCODE_V, "V", 'V', 0x2F, 0, nullptr},
    {SDL_SCANCODE_B, "B", 'B', 0x30, 0, nullptr}, {SDL_SCANCODE_N, "N", 'N', 0x31, 0, nullptr},
    {SDL_SCANCODE_M, "M", 'M', 0x32, 0, nullptr},
    {SDL_SCANCODE_COMMA, "Comma", VK_OEM_COMMA, 0x33, 0, nullptr},
    {SDL_SCANCODE_PERIOD, "Period", VK_OEM_PERIOD, 0x34, 0, nullptr},
    {SDL_SCANCODE_SLASH, "Slash", VK_OEM_2, 0x35, 0, nullptr},
    {SDL_SCANCODE_RSHIFT, "RShift", VK_SHIFT, 0x36, 0, nullptr},
    {SDL_SCANCODE_KP_MULTIPLY, "KPMultiply", VK_MULTIPLY, 0x37, 0, nullptr},
    {SDL_SCANCODE_LALT, "LAlt", VK_MENU, 0x38, 0, nullptr},
    {SDL_SCANCODE_SPACE, "Space", VK_SPACE, 0x39, 0, nullptr},
    {SDL_SCANCODE_CAPSLOCK, "CapsLock", VK_CAPITAL, 0x3A, 0, nullptr},
    {SDL_SCANCODE_F1, "F1", 0x70, 0x3B, 0, nullptr}, {SDL_SCANCODE_F2, "F2", 0x71, 0x3C, 0, nullptr},
    {SDL_SCANCODE_F3, "F3", 0x72, 0x3D, 0, nullptr}, {SDL_SCANCODE_F4, "F4", 0x73, 0x3E, 0, nullptr},
    {SDL_SCANCODE_F5, "F5", 0x74, 0x3F, 0, nullptr}, {SDL_SCANCODE_F6, "F6", 0x75, 0x40, 0, nullptr},
    {SDL_SCANCODE_F7, "F7", 0x76, 0x41, 0, nullptr}, {SDL_SCANCODE_F8, "F8", 0x77, 0x42, 0, nullptr},
    {SDL_SCANCODE_F9, "F9", 0x78, 0x43, 0, nullptr}, {SDL_SCANCODE_F10, "F10", 0x79, 0x44, 0, nullptr},
    // Num Lock is the extended twin of Pause's scan code, as the system reports them.
    {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock", VK_NUMLOCK, EXT | 0x45, 0, nullptr},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock", VK_SCROLL, 0x46, 0, nullptr},
    // The cursor block comes before the keypad so that a virtual-key code finds the cursor key.
    {SDL_SCANCODE_HOME, "Home", VK_HOME, EXT | 0x47, 0, nullptr},
    {SDL_SCANCODE_UP, "Up", VK_UP, EXT | 0x48, 0, nullptr},
    {SDL_SCANCODE_PAGEUP, "PageUp", VK_PRIOR, EXT | 0x49, 0, nullptr},
    {SDL_SCANCODE_LEFT, "Left", VK_LEFT, EXT | 0x4B, 0, nullptr},
    {SDL_SCANCODE_RIGHT, "Right", VK_RIGHT, EXT | 0x4D, 0, nullptr},
    {SDL_SCANCODE_END, "End", VK_END, EXT | 0x4F, 0, nullptr},
    {SDL_SCANCODE_DOWN, "Down", VK_DOWN, EXT | 0x50, 0, nullptr},
    {SDL_SCANCODE_PAGEDOWN, "PageDown", VK_NEXT, EXT | 0x51, 0, nullptr},
    {SDL_SCANCODE_INSERT, "Insert", VK_INSERT, EXT | 0x52, 0, nullptr},
    {SDL_SCANCODE_DELETE, "Delete", VK_DELETE, EXT | 0x53, 0, nullptr},
    {SDL_SCANCODE_KP_7, "KP7", VK_NUMPAD0 + 7, 0x47, VK_HOME, "KPHome"},
    {SDL_SCANCODE_KP_8, "KP8", VK_NUMPAD0 + 8, 0x48, VK_UP, "KPUp"},
    {SDL_SCANCODE_KP_9, "KP9", VK_NUMPAD0 + 9, 0x49, VK_PRIOR, "KPPageUp"},
    {SDL_SCANCODE_KP_MINUS, "KPMinus", VK_SUBTRACT, 0x4A, 0, nullptr},
    {SDL_SCANCODE_KP_4, "KP4", VK_NUMPAD0 + 4, 0x4B, VK_LEFT, "KPLeft"},
    {SDL_SCANCODE_KP_5, "KP5", VK_NUMPAD0 + 5, 0x4C, VK_CLEAR, "KPClear"},
    {SDL_SCANCODE_KP_6, "KP6", VK_NUMPAD0 + 6, 0x4D, VK_RIGHT, "KPRight"},
    {SDL_SCANCODE_KP_PLUS, "KPPlus", VK_ADD, 0x4E, 0, nullptr},
    {SDL_SCANCODE_KP_1, "KP1", VK_NUMPAD0 + 1, 0x4F, VK_END, "KPEnd"},
    {SDL_SCANCODE_KP_2, "KP2", VK_NUMPAD0 + 2, 0x50, VK_DOWN, "KPDown"},
    {SDL_SCANCODE_KP_3, "KP3", VK_NUMPAD0 + 3, 0x51, VK_NEXT, "KPPageDown"},
    {SDL_SCANCODE_KP_0, "KP0", VK_NUMPAD0, 0x52, VK_INSERT, "KPInsert"},
    {SDL_SCANCODE_KP_PERIOD, "KPPeriod", VK_DECIMAL, 0x53, VK_DELETE, "KPDelete"},
    {SDL_SCANCODE_KP_ENTER, "KPEnter", VK_RETURN, EXT | 0x1C, 0, nullptr},
    {SDL_SCANCODE_KP_DIVIDE, "KPDivide", VK_DIVIDE, EXT | 0x35, 0, nullptr},
    {SDL_SCANCODE_NONUSBACKSLASH, "NonUSBackslash", VK_OEM_102, 0x56, 0, nullptr},
    {SDL_SCANCODE_F11, "F11", 0x7A, 0x57, 0, nullptr},
    {SDL_SCANCODE_F12, "F12", 0x7B, 0x58, 0, nullptr},
    {SDL_SCANCODE_RCTRL, "RCtrl", VK_CONTROL, EXT | 0x1D, 0, nullptr},
    {SDL_SCANCODE_RALT, "RAlt", VK_MENU, EXT | 0x38, 0, nullptr},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen", VK_SNAPSHOT, EXT | 0x37, 0, nullptr},
    {SDL_SCANCODE_PAUSE, "Pause", VK_PAUSE, 0x45, 0, nullptr},
    {SDL_SCANCODE_LGUI, "LWin", VK_LWIN, EXT | 0x5B, 0, nullptr},
    {SDL_SCANCODE_RGUI, "RWin", VK_RWIN, EXT | 0x5C, 0, nullptr},
    {SDL_SCANCODE_APPLICATION, "Apps", VK_APPS, EXT | 0x5D, 0, nullptr},
};
// clang-format on

// Bit 0x80: the key is down; bit 0x01: toggled (Caps Lock and Num Lock read it). The keyboard's state changes
// as keys are typed; the queue's state as their messages are taken, so that TranslateMessage sees Shift as it
// was when the key was typed, however late the message is read.
std::mutex g_key_lock;
std::array<BYTE, 256> g_key_state{};
std::array<BYTE, 256> g_queue_key_state{};

// Keys typed on the display wait here and reach the program one change at a time, the next once the program
// has looked for a key and found none: it has taken what came, and a game that reads its keys' state once a
// frame has had a frame with it. So however the host's events bunch up (a busy machine, a stage that types
// quickly), a press never meets its release in one look, nor a release the next press. A program whose queue
// is never empty still gets the next after kLongestKeyWaitMs.
constexpr uint32_t kLongestKeyWaitMs = 100;
struct TypedKey {
    BYTE vk;
    WORD scan;
    bool down;
};
struct TypedKeys {
    std::deque<TypedKey> waiting;
    bool looked = true; // the program found no key since the last passed on
    uint32_t passed_at = 0;
};
TypedKeys g_typed; // under g_key_lock

bool is_down(BYTE vk) {
    return (g_key_state[vk] & 0x80) != 0;
}

void change(std::array<BYTE, 256>& state, BYTE vk, bool down) {
    if (down) {
        if (!(state[vk] & 0x80))
            state[vk] ^= 0x01;
        state[vk] |= 0x80;
    } else {
        state[vk] &= 0x7F;
    }
}

} // namespace

const KeyInfo* key_for_sdl(SDL_Scancode code) {
    for (const KeyInfo& k : kKeys)
        if (k.sdl == code)
            return &k;
    return nullptr;
}

const KeyInfo* key_for_vk(BYTE vk) {
    for (const KeyInfo& k : kKeys)
        if (k.vk == vk)
            return &k;
    for (const KeyInfo& k : kKeys)
        if (k.vk_numlock_off == vk)
            return &k;
    return nullptr;
}

const KeyInfo* key_for_name(std::string_view name, bool& numlock_off) {
    numlock_off = false;
    if (same_name(name, "Enter"))
        name = "Return";
    for (const KeyInfo& k : kKeys) {
        if (same_name(name, k.name))
            return &k;
        if (same_name(name, k.name_numlock_off)) {
            numlock_off = true;
            return &k;
        }
    }
    return nullptr;
}

void note_key_message(UINT msg, WPARAM vk) {
    if (msg != WM_KEYDOWN && msg != WM_KEYUP && msg != WM_SYSKEYDOWN && msg != WM_SYSKEYUP)
        return;
    std::lock_guard<std::mutex> guard(g_key_lock);
    change(g_queue_key_state, static_cast<BYTE>(vk), msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN);
}

char char_for_key(BYTE vk) {
    std::lock_guard<std::mutex> guard(g_key_lock);
    const bool shift = (g_queue_key_state[VK_SHIFT] & 0x80) != 0;
    const bool ctrl = (g_queue_key_state[VK_CONTROL] & 0x80) != 0;
    const bool caps = (g_queue_key_state[VK_CAPITAL] & 0x01) != 0;
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl)
            return static_cast<char>(vk - 'A' + 1);
        return static_cast<char>((shift != caps) ? vk : vk - 'A' + 'a');
    }
    if (ctrl)
        return 0;
    if (vk >= '0' && vk <= '9')
        return shift ? ")!@#$%^&*("[vk - '0'] : static_cast<char>(vk);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return static_cast<char>('0' + vk - VK_NUMPAD0);
    struct Pair {
        BYTE vk;
        char plain, shifted;
    };
    static const Pair kOthers[] = {
        {VK_SPACE, ' ', ' '},      {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},
        {VK_TAB, '\t', '\t'},      {VK_ESCAPE, 27, 27},      {VK_OEM_1, ';', ':'},
        {VK_OEM_PLUS, '=', '+'},   {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'},
        {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_2, '/', '?'},     {VK_OEM_3, '`', '~'},
        {VK_OEM_4, '[', '{'},      {VK_OEM_5, '\\', '|'},    {VK_OEM_6, ']', '}'},
        {VK_OEM_7, '\'', '"'},     {VK_OEM_102, '\\', '|'},  {VK_MULTIPLY, '*', '*'},
        {VK_ADD, '+', '+'},        {VK_SUBTRACT, '-', '-'},  {VK_DECIMAL, '.', '.'},
        {VK_DIVIDE, '/', '/'},
    };
    for (const Pair& p : kOthers)
        if (p.vk == vk)
            return shift ? p.shifted : p.plain;
    return 0;
}

bool inject_key(BYTE vk, WORD scan, bool down) {
    HWND target = input_target();
    if (!target)
        return false;
    bool previous = false;
    bool alt = false;
    bool ctrl = false;
    {
        std::lock_guard<std::mutex> guard(g_key_lock);
        previous = is_down(vk);
        // Releasing Alt itself still counts as a key typed with Alt held.
        alt = is_down(VK_MENU) || (down && vk == VK_MENU);
        change(g_key_state, vk, down);
        ctrl = is_down(VK_CONTROL);
    }
    const bool sys = (alt && !ctrl) || vk == VK_F10;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    uint32_t bits = 1u; // repeat count
    bits |= static_cast<uint32_t>(scan & 0xFF) << 16;
    if (scan & EXT)
        bits |= 1u << 24;
    if (alt)
        bits |= 1u << 29;
    if (previous || !down)
        bits |= 1u << 30;
    if (!down)
        bits |= 1u << 31;
    return post_input(target, msg, vk, static_cast<LPARAM>(static_cast<int32_t>(bits)));
}

void hold_typed_key(BYTE vk, WORD scan, bool down) {
    std::lock_guard<std::mutex> guard(g_key_lock);
    g_typed.waiting.push_back({vk, scan, down});
}

void pass_typed_key() {
    TypedKey key;
    {
        std::lock_guard<std::mutex> guard(g_key_lock);
        const uint32_t now = ui_clock_ms();
        if (g_typed.waiting.empty() || (!g_typed.looked && now - g_typed.passed_at < kLongestKeyWaitMs))
            return;
        key = g_typed.waiting.front();
        g_typed.waiting.pop_front();
        g_typed.looked = false;
        g_typed.passed_at = now;
    }
    // Without a window to take it the key is lost, as one typed then would be.
    inject_key(key.vk, key.scan, key.down);
}

void note_no_key_found() {
    if (!owns_display())
        return;
    std::lock_guard<std::mutex> guard(g_key_lock);
    g_typed.looked = true;
}

void reset_key_state() {
    std::lock_guard<std::mutex> guard(g_key_lock);
    g_key_state.fill(0);
    g_queue_key_state.fill(0);
    g_typed = TypedKeys{};
}

} // namespace shim
