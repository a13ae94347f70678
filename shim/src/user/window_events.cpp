// The display's events into window messages: keys, moves, sizes, minimizing, focus and closing.
#include "user/user_internal.h"

namespace shim {
namespace {

void key_event(const SDL_KeyboardEvent& e) {
    const KeyInfo* key = key_for_sdl(e.keysym.scancode);
    if (!key)
        return;
    BYTE vk = key->vk;
    // A key that types a letter has that letter's code, as the keyboard's layout has it; its scan code stays
    // that of its place, which is what the programs that read places look at.
    if (e.keysym.sym >= SDLK_a && e.keysym.sym <= SDLK_z)
        vk = static_cast<BYTE>('A' + (e.keysym.sym - SDLK_a));
    // With Num Lock off the keypad types the cursor keys, still with its own (plain) scan codes.
    if (key->vk_numlock_off && !(e.keysym.mod & KMOD_NUM))
        vk = key->vk_numlock_off;
    hold_typed_key(vk, key->scan, e.state == SDL_PRESSED);
}

// True when the event asked a window to close.
bool window_event(const SDL_WindowEvent& e) {
    HWND hwnd = window_for_sdl_id(e.windowID);
    if (!hwnd)
        return false;
    // A full-screen display mode sizes the SDL window to the screen; the window keeps the size the program
    // gave.
    SDL_Window* sdl = sdl_window_for(hwnd);
    const bool full_screen = sdl && (SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    switch (e.event) {
    case SDL_WINDOWEVENT_MOVED:
        if (!full_screen)
            on_client_moved(hwnd, e.data1, e.data2);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (!full_screen)
            on_client_resized(hwnd, e.data1, e.data2);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        on_minimized(hwnd, true);
        break;
    case SDL_WINDOWEVENT_RESTORED:
        on_minimized(hwnd, false);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        on_focus(hwnd, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        on_focus(hwnd, false);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        InvalidateRect(hwnd, nullptr, TRUE);
        break;
    case SDL_WINDOWEVENT_CLOSE:
        // The close box: the system menu's Close, as the window procedure expects it.
        PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return true;
    default:
        break;
    }
    return false;
}

} // namespace

void pump_display_events() {
    if (!owns_display())
        return;
    bool closing = false;
    if (take_end_request()) {
        // SIGINT, SIGTERM or SIGHUP: every window is asked to close, as when the session ends.
        for (HWND h : all_windows())
            PostMessageA(h, WM_CLOSE, 0, 0);
        closing = true;
    }
    if (!sdl::ready() || SDL_WasInit(SDL_INIT_EVENTS) == 0)
        return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            key_event(e.key);
            break;
        case SDL_WINDOWEVENT:
            closing = window_event(e.window) || closing;
            break;
        case SDL_QUIT:
            // A request to end from outside (a signal, the session): every window is asked to close.
            if (!closing)
                for (HWND h : all_windows())
                    PostMessageA(h, WM_CLOSE, 0, 0);
            break;
        default:
            break;
        }
    }
    pass_typed_key();
}

} // namespace shim
