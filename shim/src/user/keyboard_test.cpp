#include "shim/testing/user_test_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace shim::test {
namespace {

using Keys = SdlWindowTest;

void push_key(SDL_Scancode code, Uint16 mod, bool down, SDL_Keycode sym = SDLK_UNKNOWN) {
    SDL_Event e{};
    e.key.keysym.sym = sym;
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.mod = mod;
    e.key.windowID = 0;
    EXPECT_EQ(SDL_PushEvent(&e), 1);
}

// Types a key as the display reports it and returns the message the window's queue then holds: at the first
// look, or at the next when the first finds the key still waiting for the program to look and find none.
MSG type_key(SDL_Scancode code, Uint16 mod, bool down, SDL_Keycode sym = SDLK_UNKNOWN) {
    push_key(code, mod, down, sym);
    MSG msg{};
    const bool came = PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE) ||
                      PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE);
    EXPECT_TRUE(came);
    return msg;
}

// What each look at the queue takes, a look to a frame: "+" a key down, "-" up, by the key's code.
std::vector<std::string> frames_of_keys(int looks) {
    std::vector<std::string> frames;
    for (int i = 0; i < looks; ++i) {
        std::string frame;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
                frame += (msg.message == WM_KEYDOWN ? "+" : "-") + std::string(1, char(msg.wParam));
        frames.push_back(frame);
    }
    return frames;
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

TEST_F(Keys, ALetterKeysCodeFollowsTheLayoutAndItsScanCodeItsPlace) {
    make_shown_window();
    struct Case {
        SDL_Scancode code;
        SDL_Keycode sym; // what the display's layout types there
        BYTE vk;
        int scan;
    };
    const Case cases[] = {
        {SDL_SCANCODE_Z, SDLK_y, 'Y', 0x2C},               // German: Y and Z change places
        {SDL_SCANCODE_Y, SDLK_z, 'Z', 0x15},               //
        {SDL_SCANCODE_Q, SDLK_a, 'A', 0x10},               // French: A, Q, Z and W move
        {SDL_SCANCODE_SEMICOLON, SDLK_m, 'M', 39},         // and M sits where the semicolon is
        {SDL_SCANCODE_M, SDLK_COMMA, 0x4D, 0x32},          // a letter's place typing a sign keeps its letter
        {SDL_SCANCODE_APOSTROPHE, SDLK_UNKNOWN, 0xDE, 40}, // the key the game reads by place
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        const MSG down = type_key(c.code, KMOD_NONE, true, c.sym);
        EXPECT_EQ(down.wParam, c.vk);
        EXPECT_EQ(scan_field(down), c.scan);
        const MSG up = type_key(c.code, KMOD_NONE, false, c.sym);
        EXPECT_EQ(up.wParam, c.vk);
        EXPECT_EQ(up.message, WM_KEYUP);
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

TEST_F(Keys, KeysTypedTogetherReachTheProgramOneChangeAFrame) {
    // A game reads its keys' state once a frame, after taking its messages: keys that the display reports all
    // at once, however quickly they were typed or however late the program looks, each get a frame.
    make_shown_window();
    manual_now() = 0;
    for (auto [code, down] : {std::pair{SDL_SCANCODE_A, true}, std::pair{SDL_SCANCODE_A, false},
                              std::pair{SDL_SCANCODE_A, true}, std::pair{SDL_SCANCODE_B, true},
                              std::pair{SDL_SCANCODE_A, false}, std::pair{SDL_SCANCODE_B, false}})
        push_key(code, KMOD_NONE, down);
    EXPECT_EQ(frames_of_keys(7), (std::vector<std::string>{"+A", "-A", "+A", "+B", "-A", "-B", ""}));
}

TEST_F(Keys, AProgramThatNeverFindsItsQueueEmptyStillGetsTheKeys) {
    // A window never painted keeps a WM_PAINT for every look.
    HWND hwnd = make_shown_window();
    manual_now() = 0;
    push_key(SDL_SCANCODE_A, KMOD_NONE, true);
    push_key(SDL_SCANCODE_A, KMOD_NONE, false);
    InvalidateRect(hwnd, nullptr, FALSE);
    MSG msg;
    auto look = [&](uint32_t at) {
        manual_now() = at;
        EXPECT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        return msg.message;
    };
    EXPECT_EQ(look(0), UINT(WM_KEYDOWN));
    EXPECT_EQ(look(0), UINT(WM_PAINT));
    EXPECT_EQ(look(99), UINT(WM_PAINT));
    EXPECT_EQ(look(100), UINT(WM_KEYUP));
}

TEST_F(Keys, KeysWithoutAWindowAreDropped) {
    EXPECT_FALSE(inject_key('A', 0x1E, true));
}

} // namespace
} // namespace shim::test
