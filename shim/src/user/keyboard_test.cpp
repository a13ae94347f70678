#include "shim/testing/user_test_fixture.h"

namespace shim::test {
namespace {

using Keys = SdlWindowTest;

// Types a key as the display reports it and returns the message the window's queue then holds.
MSG type_key(SDL_Scancode code, Uint16 mod, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    e.key.windowID = 0;
    EXPECT_EQ(SDL_PushEvent(&e), 1);
    MSG msg{};
    EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
    return msg;
}

int scan_field(const MSG& m) {
    return static_cast<int>((m.lParam >> 16) & 0x1FF);
} // as the game reads it

TEST_F(Keys, CursorKeysAndKeypadKeysKeepApartByTheirScanCodes) {
    make_shown_window();
    struct Case {
        SDL_Scancode code;
        Uint16 mod;
        BYTE vk;
        int scan; // bits 16-24 of lParam
    };
    const Case cases[] = {
        {SDL_SCANCODE_UP, KMOD_NONE, VK_UP, 0x148},          // 328
        {SDL_SCANCODE_KP_8, KMOD_NUM, VK_NUMPAD0 + 8, 0x48}, // Num Lock on
        {SDL_SCANCODE_KP_8, KMOD_NONE, VK_UP, 0x48}, // Num Lock off: the cursor key's code, keypad scan
        {SDL_SCANCODE_INSERT, KMOD_NONE, VK_INSERT, 338},
        {SDL_SCANCODE_KP_0, KMOD_NONE, VK_INSERT, 0x52},
        {SDL_SCANCODE_DELETE, KMOD_NONE, VK_DELETE, 339},
        {SDL_SCANCODE_KP_PERIOD, KMOD_NUM, VK_DECIMAL, 0x53},
        {SDL_SCANCODE_RETURN, KMOD_NONE, VK_RETURN, 28},
        {SDL_SCANCODE_KP_ENTER, KMOD_NONE, VK_RETURN, 28 + 256},
        {SDL_SCANCODE_LSHIFT, KMOD_NONE, VK_SHIFT, 42},
        {SDL_SCANCODE_RSHIFT, KMOD_NONE, VK_SHIFT, 54},
        {SDL_SCANCODE_LCTRL, KMOD_NONE, VK_CONTROL, 29},
        {SDL_SCANCODE_RCTRL, KMOD_NONE, VK_CONTROL, 29 + 256},
        {SDL_SCANCODE_SEMICOLON, KMOD_NONE, 0xBA, 39},
        {SDL_SCANCODE_SLASH, KMOD_NONE, 0xBF, 53},
        {SDL_SCANCODE_KP_DIVIDE, KMOD_NONE, VK_DIVIDE, 53 + 256},
        {SDL_SCANCODE_ESCAPE, KMOD_NONE, VK_ESCAPE, 1},
        {SDL_SCANCODE_W, KMOD_NONE, 'W', 0x11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        const MSG down = type_key(c.code, c.mod, true);
        EXPECT_EQ(down.message, WM_KEYDOWN);
        EXPECT_EQ(down.wParam, c.vk);
        EXPECT_EQ(scan_field(down), c.scan);
        EXPECT_EQ(down.lParam & 0xFFFF, 1);    // repeat count
        EXPECT_EQ((down.lParam >> 30) & 3, 0); // was up, going down
        const MSG up = type_key(c.code, c.mod, false);
        EXPECT_EQ(up.message, WM_KEYUP);
        EXPECT_EQ(up.wParam, c.vk);
        EXPECT_EQ(scan_field(up), c.scan);
        EXPECT_EQ((up.lParam >> 30) & 3, 3); // was down, going up
    }
}

TEST_F(Keys, HeldKeysRepeatWithThePreviousStateBit) {
    make_shown_window();
    EXPECT_EQ((type_key(SDL_SCANCODE_A, KMOD_NONE, true).lParam >> 30) & 1, 0);
    EXPECT_EQ((type_key(SDL_SCANCODE_A, KMOD_NONE, true).lParam >> 30) & 1, 1);
    EXPECT_EQ((type_key(SDL_SCANCODE_A, KMOD_NONE, true).lParam >> 30) & 1, 1);
    type_key(SDL_SCANCODE_A, KMOD_NONE, false);
    EXPECT_EQ((type_key(SDL_SCANCODE_A, KMOD_NONE, true).lParam >> 30) & 1, 0);
}

TEST_F(Keys, AltMakesSystemKeysAndAltF4Closes) {
    HWND hwnd = make_shown_window();
    const MSG alt = type_key(SDL_SCANCODE_LALT, KMOD_NONE, true);
    EXPECT_EQ(alt.message, WM_SYSKEYDOWN);
    EXPECT_EQ(alt.wParam, VK_MENU);
    EXPECT_TRUE(alt.lParam & (1 << 29)); // Alt context
    const MSG f4 = type_key(SDL_SCANCODE_F4, KMOD_NONE, true);
    EXPECT_EQ(f4.message, WM_SYSKEYDOWN);
    DispatchMessageA(&f4);
    EXPECT_EQ(type_key(SDL_SCANCODE_F4, KMOD_NONE, false).message, WM_SYSKEYUP);
    EXPECT_EQ(type_key(SDL_SCANCODE_LALT, KMOD_NONE, false).message, WM_SYSKEYUP);
    EXPECT_EQ(type_key(SDL_SCANCODE_B, KMOD_NONE, true).message, WM_KEYDOWN);
    EXPECT_EQ(type_key(SDL_SCANCODE_F10, KMOD_NONE, true).message, WM_SYSKEYDOWN);
    drain();
    EXPECT_EQ(seen({WM_CLOSE, WM_DESTROY}), (std::vector<UINT>{WM_CLOSE, WM_DESTROY}));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(Keys, KeysWithoutAWindowAreDropped) {
    EXPECT_FALSE(inject_key('A', 0x1E, true));
}

} // namespace
} // namespace shim::test
