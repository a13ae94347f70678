// Window classes and windows over SDL windows: geometry, styles, visibility, activation, focus and painting.
//
// The stand-in keeps each window's rectangle itself, in the coordinates of the virtual desktop, and shows the
// client area as an SDL window of the same size; the frame is left to the desktop's window manager.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

#include "gl/gl_context.h"
#include "user/user_internal.h"

namespace shim {
namespace {

// A registered class as RegisterClassA keeps it. CreateWindowExA copies the procedure and the
// background brush into each new window, so a window never looks back at its class.
struct WindowClass {
    std::string name;
    // The caller's structure with its two string pointers set to null; the class name lives on in
    // `name`.
    WNDCLASSA wc;
};

// One window, entered in g_windows by its handle from CreateWindowExA until DestroyWindow erases
// it. Fields are read and written under s_window_lock. A Window pointer must not be kept across a
// sent message, since the procedure that gets the message may destroy the window.
struct Window {
    HWND handle = nullptr;
    WNDPROC proc = nullptr;
    HBRUSH background = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD ex_style = 0;
    RECT rect{};     // the outer rectangle, desktop coordinates
    RECT reported{}; // the client rectangle last told by WM_MOVE/WM_SIZE, desktop coordinates
    // Mirrored in the WS_VISIBLE bit of `style`, as `iconic` is in WS_MINIMIZE. Each pair has to
    // change together, because GetWindowLongA answers from `style` while this file decides by the
    // flags.
    bool visible = false;
    bool iconic = false;
    // Set by the first show(). Until then SetWindowPos sends no WM_MOVE or WM_SIZE; the first show
    // tells the geometry instead.
    bool shown_once = false;
    // The window waits for WM_PAINT. Set by mark_invalid and cleared by BeginPaint, together with
    // `erase`.
    bool invalid = false;
    bool erase = false;
    bool destroying = false; // DestroyWindow has begun
    bool dying = false;      // and WM_DESTROY is being sent: no broadcast reaches it any more
    // The thread that created the window; invalid_window offers its painting to that thread, and
    // mark_invalid wakes it.
    std::thread::id owner;
    // Null for child windows, for those the dialog manager hosts, without SDL, and for windows
    // made off the display thread. Code that uses it has to check first.
    SDL_Window* sdl = nullptr;
    // Made at the first call of sdl_renderer_for and destroyed in DestroyWindow, ahead of the SDL
    // window it draws to.
    SDL_Renderer* renderer = nullptr;
    // No renderer could be made for it (a display of 256 colours): SDL's answer does not change, and the
    // window is presented to at every frame, so it is told once and not asked again.
    bool renderer_failed = false;
    DeviceContext dc;
};

// Guards the classes, the windows and the activation, focus, cursor and display state below. It is
// recursive because locked code calls functions that lock again, as fill_background does with
// sdl_renderer_for. Messages are sent after it is released, so that a procedure does not run under
// it.
std::recursive_mutex s_window_lock;
std::vector<WindowClass> g_classes;
// Never destroyed: a program's static objects (a display object released at exit) still ask after their
// windows while the exit handlers run, as they may until the process is gone.
std::map<HWND, std::unique_ptr<Window>>& g_windows = *new std::map<HWND, std::unique_ptr<Window>>();
// Grows by 4 with each window and never goes back, so the handle of a destroyed window is not
// given to a later one.
uintptr_t g_next_handle = 0x10010;
// The window GetForegroundWindow names, null while the program has no activation. It is separate
// from g_focus: a minimized window can be active without having the focus.
HWND g_active = nullptr;
// Set while the user has activation elsewhere (another window focused, the program's window minimized):
// the program cannot take it back by itself, as the system's foreground lock keeps a program in the
// background from stealing it, until the user gives it back. A window that moves itself to the bottom as
// it loses activation would otherwise be active again, minimized and told it is not.
bool g_activation_withheld = false;
HWND g_focus = nullptr;
int g_cursor_count = 0;
// Set, with the thread below, when the first SDL window is about to be made, and not cleared
// afterwards: that thread stays the display's even when its windows are gone.
bool g_display_claimed = false;
std::thread::id g_display_thread;
// The context GetDC hands out for a null window; all such callers share it.
DeviceContext g_desktop_dc;

// The caller must hold s_window_lock, and the pointer is good only until the window is erased.
Window* find(HWND hwnd) {
    auto it = g_windows.find(hwnd);
    return it == g_windows.end() ? nullptr : it->second.get();
}

// How far the frame reaches out of the client area on each side.
RECT frame_of(DWORD style) {
    // The widest frame wins. WS_CAPTION holds both the WS_BORDER and the WS_DLGFRAME bit, so a
    // captioned window without a sizing border gets 3.
    int frame = 0;
    if (style & WS_THICKFRAME)
        frame = 4;
    else if (style & WS_DLGFRAME)
        frame = 3;
    else if (style & WS_BORDER)
        frame = 1;
    // WS_CAPTION is two bits, hence the comparison with the whole mask: a plain border must not
    // count as a caption. For WS_CAPTION alone the result is 3 left, 22 top, 3 right and 3 bottom.
    const int caption = (style & WS_CAPTION) == WS_CAPTION ? 19 : 0;
    return RECT{frame, frame + caption, frame, frame};
}

// The outer rectangle less its frame, in desktop coordinates. A captioned window at 22,22 of
// 640x480 has the outer rectangle 22,22,662,502 and the client area 25,44,659,499, which is
// 634x455. A minimized window has an empty client area at its outer corner.
RECT client_of(const Window& w) {
    if (w.iconic)
        return RECT{w.rect.left, w.rect.top, w.rect.left, w.rect.top};
    const RECT f = frame_of(w.style);
    RECT c{w.rect.left + f.left, w.rect.top + f.top, w.rect.right - f.right, w.rect.bottom - f.bottom};
    // A window smaller than its frame gets an empty client area, not one of negative size.
    if (c.right < c.left)
        c.right = c.left;
    if (c.bottom < c.top)
        c.bottom = c.top;
    return c;
}

// Packs two values into 16 bits each, as WM_SIZE and WM_MOVE carry them: 640 and 480 give
// 0x01E00280. A negative coordinate keeps its low 16 bits, so the receiver has to read each half
// as signed.
LPARAM pack(LONG low, LONG high) {
    return static_cast<LPARAM>(MAKELONG(low, high));
}

// The SDL window follows the stand-in's idea of the window, never the other way round.
void sync_sdl(Window& w) {
    if (!w.sdl)
        return;
    const RECT c = client_of(w);
    SDL_SetWindowBordered(w.sdl, (w.style & (WS_CAPTION | WS_THICKFRAME)) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w.sdl, (w.style & WS_THICKFRAME) ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowAlwaysOnTop(w.sdl, (w.ex_style & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
    // The client area of a minimized window is empty, and passing it on would shrink the SDL
    // window to 1x1.
    if (!w.iconic) {
        SDL_SetWindowPosition(w.sdl, c.left, c.top);
        SDL_SetWindowSize(w.sdl, std::max<LONG>(1, c.right - c.left), std::max<LONG>(1, c.bottom - c.top));
    }
}

// Gives the window its SDL window, hidden at first; show() reveals it after WM_CREATE has been
// answered. It is called with s_window_lock held, before the window enters g_windows.
void make_sdl_window(Window& w) {
    if (!uses_sdl()) {
        // Headless: the window lives in the stand-in alone, and SDL is never loaded for it.
        windows_can_close();
        return;
    }
    if (!sdl::load())
        end_without_display("its window", sdl::error());
    // SDL chooses its video driver when the video part starts, so the hint has to come before
    // sdl_init.
    if (is_headless())
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    if (!sdl_init(SDL_INIT_VIDEO))
        end_without_display("its window", sdl::error());
    // SDL may settle for a driver that shows nothing. That is accepted when SDL_VIDEODRIVER asks
    // for a driver by name, and otherwise ends the program with a message instead of leaving it
    // running unseen.
    if (!is_headless() && env("SDL_VIDEODRIVER").empty()) {
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0))
            end_without_display("its window", "only SDL's off-screen video driver is available");
    }
    if (!g_display_claimed) {
        g_display_claimed = true;
        g_display_thread = std::this_thread::get_id();
    } else if (g_display_thread != std::this_thread::get_id()) {
        return; // SDL's windows all live on one thread
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (!(w.style & (WS_CAPTION | WS_THICKFRAME)))
        flags |= SDL_WINDOW_BORDERLESS;
    if (w.style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;
    if (w.ex_style & WS_EX_TOPMOST)
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    const RECT c = client_of(w);
    // An empty client area still gets an SDL window of 1x1, as in sync_sdl.
    w.sdl = SDL_CreateWindow(w.title.c_str(), c.left, c.top, std::max<LONG>(1, c.right - c.left),
                             std::max<LONG>(1, c.bottom - c.top), flags);
    if (!w.sdl)
        std::fprintf(stderr, "shim: SDL_CreateWindow failed: %s\n", SDL_GetError());
    else
        windows_can_close();
}

LRESULT send(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return SendMessageA(hwnd, msg, wParam, lParam);
}

bool alive(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    return find(hwnd) != nullptr;
}

// Whether DestroyWindow has begun on the window (or it is gone).
bool going(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    return !w || w->destroying;
}

bool iconic(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    return w && w->iconic;
}

// Changes g_focus before either message goes out, so a procedure that calls GetFocus sees the new
// window, and a nested call for the same window returns at once.
void set_focus(HWND next) {
    HWND previous;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        previous = g_focus;
        if (previous == next)
            return;
        g_focus = next;
    }
    if (previous && alive(previous))
        send(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(next), 0);
    if (next)
        send(next, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
}

// Moves activation to `next` (null: the program loses it). WM_ACTIVATEAPP goes to every window when the
// program as a whole changes state: before the new window's WM_ACTIVATE, after the old one's.
void set_active(HWND next, WORD how) {
    HWND previous;
    {
        // The new state is stored before the messages, so GetForegroundWindow called from a
        // handler already names `next`. Asking for the window that is active already sends
        // nothing.
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        previous = g_active;
        if (previous == next)
            return;
        g_active = next;
    }
    // The high word of wParam tells whether the window is minimized; DefWindowProcA reads it to
    // decide about the focus.
    if (previous && alive(previous))
        send(previous, WM_ACTIVATE, MAKELONG(WA_INACTIVE, iconic(previous) ? 1 : 0),
             reinterpret_cast<LPARAM>(next));
    // A program whose window closes ends, keeping its display to the last.
    if (previous && !next && !going(previous))
        display_deactivated();
    // Before the program hears of it: what it does on WM_ACTIVATEAPP may restore its surfaces.
    if (!previous && next)
        display_reactivated();
    // Only a change between no active window and some active window concerns the whole program;
    // moving from one of its windows to another sends no WM_ACTIVATEAPP.
    if (!previous || !next)
        for (HWND h : all_windows())
            send(h, WM_ACTIVATEAPP, next ? TRUE : FALSE, 0);
    // The focus is not moved here for a new window: DefWindowProcA does that when WM_ACTIVATE
    // reaches it, so a procedure that keeps the message to itself gets no focus this way. Losing
    // activation clears the focus directly.
    if (next)
        send(next, WM_ACTIVATE, MAKELONG(how, iconic(next) ? 1 : 0), reinterpret_cast<LPARAM>(previous));
    else
        set_focus(nullptr);
}

// Tells the window procedure where its client area is now, when that changed since it was last told.
void report_geometry(HWND hwnd, bool size_first) {
    // Compares the client area with `reported` and sends WM_MOVE for a new origin and WM_SIZE for
    // a new size. Callers that need the size told again first reset `reported` to an empty
    // rectangle at 0,0. `size_first` sets the order: size before move on a first show or a
    // restore, move before size otherwise.
    RECT now, before;
    bool minimized;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w)
            return;
        now = client_of(*w);
        before = w->reported;
        minimized = w->iconic;
        // Returns before `reported` is touched: the empty area of a minimized window is not a
        // geometry to tell, and restore() reports the real one.
        if (minimized)
            return;
        // Stored before sending, so a handler that moves the window again compares with this
        // geometry and does not repeat it.
        w->reported = now;
    }
    const bool moved = now.left != before.left || now.top != before.top;
    const bool sized = (now.right - now.left) != (before.right - before.left) ||
                       (now.bottom - now.top) != (before.bottom - before.top);
    const LPARAM size = pack(now.right - now.left, now.bottom - now.top);
    if (size_first && sized)
        send(hwnd, WM_SIZE, SIZE_RESTORED, size);
    if (moved)
        send(hwnd, WM_MOVE, 0, pack(now.left, now.top));
    if (!size_first && sized)
        send(hwnd, WM_SIZE, SIZE_RESTORED, size);
}

void mark_invalid(Window& w, bool erase) {
    w.invalid = true;
    // A request to erase stays until BeginPaint, even when a later invalidation does not ask for
    // it.
    w.erase = w.erase || erase;
    // The owner may be asleep in GetMessageA; awake, it finds the window through invalid_window.
    notify_thread(w.owner);
}

// Shows a hidden window; the first time, its client geometry is reported.
void show(HWND hwnd, bool activate) {
    bool first = false;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w)
            return;
        if (!w->visible) {
            w->visible = true;
            w->style |= WS_VISIBLE;
            mark_invalid(*w, true);
            if (w->sdl)
                SDL_ShowWindow(w->sdl);
        }
        // Resetting `reported` makes the first report include the size even if the window was
        // moved or resized while still hidden. It goes out after activation, so a window created
        // visible hears WM_ACTIVATE before WM_SIZE.
        first = !w->shown_once;
        w->shown_once = true;
        if (first)
            w->reported = RECT{};
    }
    if (activate)
        set_active(hwnd, WA_ACTIVE);
    if (first)
        report_geometry(hwnd, true); // a minimized window is told when it is restored
}

void minimize(HWND hwnd) {
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        // A window already minimized is left alone, so a display that reports back the minimizing
        // asked for below causes no second WM_SIZE.
        if (!w || w->iconic)
            return;
        w->iconic = true;
        w->style |= WS_MINIMIZE;
        // This leaves g_active as it is. ShowWindow changes activation itself where its command
        // calls for it, and the display reports its own changes through on_focus.
        g_activation_withheld = true;
        if (w->sdl)
            SDL_MinimizeWindow(w->sdl);
    }
    send(hwnd, WM_SIZE, SIZE_MINIMIZED, 0);
}

void restore(HWND hwnd) {
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w || !w->iconic)
            return;
        w->iconic = false;
        w->style &= ~WS_MINIMIZE;
        g_activation_withheld = false;
        // Forgets what was told, so WM_SIZE with SIZE_RESTORED follows SIZE_MINIMIZED even when
        // the window comes back at its old size.
        w->reported = RECT{};
        mark_invalid(*w, true);
        if (w->sdl)
            SDL_RestoreWindow(w->sdl);
    }
    report_geometry(hwnd, true);
}

void hide(HWND hwnd) {
    bool was_active;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w || !w->visible)
            return;
        w->visible = false;
        w->style &= ~WS_VISIBLE;
        if (w->sdl)
            SDL_HideWindow(w->sdl);
        // Hiding the active window leaves the program without activation; no other window of it is
        // chosen in its place.
        was_active = g_active == hwnd;
    }
    if (was_active)
        set_active(nullptr, WA_INACTIVE);
}

// Paints the client area in the class's background colour, and does so only for stock brushes,
// whose colour stock_brush_color knows. The caller holds s_window_lock.
void fill_background(Window& w) {
    if (is_headless() || !w.sdl)
        return;
    const std::optional<COLORREF> colour = stock_brush_color(w.background);
    if (!colour)
        return;
    SDL_Renderer* r = sdl_renderer_for(w.handle);
    if (!r)
        return;
    SDL_SetRenderDrawColor(r, GetRValue(*colour), GetGValue(*colour), GetBValue(*colour), 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
}

} // namespace

// ---- What the other files of the window layer ask ----

std::vector<HWND> all_windows() {
    // A copy of the handles, so the caller can send messages without the lock while windows come
    // and go.
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    std::vector<HWND> out;
    for (auto& [h, w] : g_windows)
        if (!w->dying)
            out.push_back(h);
    return out;
}

std::optional<std::thread::id> window_owner(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    if (!w)
        return std::nullopt;
    return w->owner;
}

WNDPROC window_proc(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    return w ? w->proc : nullptr;
}

HWND invalid_window(std::thread::id thread, HWND filter) {
    // The map is ordered by handle, so the window created first is painted first. A hidden window
    // keeps its invalid mark and is offered once it is visible.
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    for (auto& [h, w] : g_windows)
        if (w->owner == thread && w->visible && w->invalid && !w->dying && (!filter || filter == h))
            return h;
    return nullptr;
}

bool owns_display() {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    return !g_display_claimed || g_display_thread == std::this_thread::get_id();
}

HWND input_target() {
    // The focus and active handles are looked up before use, so input is not directed at a window
    // that has been erased.
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    if (g_focus && find(g_focus))
        return g_focus;
    if (g_active && find(g_active))
        return g_active;
    return nullptr;
}

HWND window_for_sdl_id(uint32_t id) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    for (auto& [h, w] : g_windows)
        if (w->sdl && SDL_GetWindowID(w->sdl) == id)
            return h;
    return nullptr;
}

SDL_Window* sdl_window_for(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    return w ? w->sdl : nullptr;
}

SDL_Renderer* sdl_renderer_for(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    if (!w || !w->sdl)
        return nullptr;
    if (!w->renderer && !w->renderer_failed) {
        // An SDL window has at most one renderer, so one that already exists is taken over before
        // a new one is made.
        w->renderer = SDL_GetRenderer(w->sdl);
        if (!w->renderer)
            // With the Direct3D stand-in drawing through our own GL context, the window's renderer must not
            // draw through GL too: it would take our context for its own on this thread.
            w->renderer = SDL_CreateRenderer(w->sdl, -1, gl::available() ? SDL_RENDERER_SOFTWARE : 0);
        if (!w->renderer) {
            w->renderer_failed = true;
            std::fprintf(stderr,
                         "shim: the window \"%s\" cannot be drawn on this display (%s): it stays blank\n",
                         w->title.c_str(), SDL_GetError());
        }
    }
    return w->renderer;
}

void on_client_moved(HWND hwnd, int x, int y) {
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w || w->iconic)
            return;
        const RECT c = client_of(*w);
        // The outer rectangle moves by what the client area moved: with the client at 25,44, a
        // report of 125,44 shifts it by 100,0. A report that matches what sync_sdl set gives 0,0
        // and ends here, without another WM_MOVE.
        const LONG dx = x - c.left, dy = y - c.top;
        if (dx == 0 && dy == 0)
            return;
        w->rect = RECT{w->rect.left + dx, w->rect.top + dy, w->rect.right + dx, w->rect.bottom + dy};
    }
    report_geometry(hwnd, false);
}

void on_client_resized(HWND hwnd, int width, int height) {
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w || w->iconic)
            return;
        const RECT c = client_of(*w);
        if (c.right - c.left == width && c.bottom - c.top == height)
            return;
        // The frame keeps its width, so the outer rectangle grows by the client's difference: from
        // 634x455 to 800x600 adds 166 and 145. The top left corner stays.
        w->rect.right += width - (c.right - c.left);
        w->rect.bottom += height - (c.bottom - c.top);
        mark_invalid(*w, true);
    }
    report_geometry(hwnd, false);
}

void on_minimized(HWND hwnd, bool minimized) {
    if (minimized)
        minimize(hwnd);
    else
        restore(hwnd);
}

void on_focus(HWND hwnd, bool gained) {
    HWND active;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        active = g_active;
        // Follows the user: focus gained lifts the hold on activation, focus lost sets it.
        // Activation itself changes only when a window not yet active gains focus or the active
        // one loses it.
        g_activation_withheld = !gained;
    }
    if (gained && active != hwnd)
        set_active(hwnd, WA_CLICKACTIVE);
    else if (!gained && active == hwnd)
        set_active(nullptr, WA_INACTIVE);
}

} // namespace shim

using namespace shim;

// ---- Classes ----

ATOM RegisterClassA(const WNDCLASSA* wc) {
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    // Class names are unique under same_name, so a second registration of a name fails with 0 and
    // leaves the first as it was.
    for (const WindowClass& c : g_classes)
        if (same_name(c.name, wc->lpszClassName))
            return 0;
    WindowClass c{wc->lpszClassName, *wc};
    c.wc.lpszClassName = nullptr; // the caller's string may not outlive the class
    c.wc.lpszMenuName = nullptr;
    g_classes.push_back(std::move(c));
    return static_cast<ATOM>(0xC000 + g_classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    for (auto it = g_classes.begin(); it != g_classes.end(); ++it) {
        if (!same_name(it->name, className))
            continue;
        for (auto& [h, w] : g_windows)
            if (w->proc == it->wc.lpfnWndProc)
                return FALSE; // still in use
        g_classes.erase(it);
        return TRUE;
    }
    return FALSE;
}

// Loads nothing: the handle is a fixed base plus the low 16 bits of the name, so the identifier
// 0x7F00 gives 0x7F7F00. LoadCursorA does the same from another base, and the two ranges do not
// overlap.
HICON LoadIconA(HINSTANCE, LPCSTR name) {
    return reinterpret_cast<HICON>(0x7F0000 + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) {
    return reinterpret_cast<HCURSOR>(0x7E0000 + (reinterpret_cast<uintptr_t>(name) & 0xFFFF));
}

// ---- Windows ----

HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // Builds the window under the lock, then sends WM_CREATE, and only then shows or minimizes it.
    // Null comes back when the class is unknown or WM_CREATE is refused.
    HWND hwnd;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        const WindowClass* cls = nullptr;
        for (const WindowClass& c : g_classes)
            if (same_name(c.name, className))
                cls = &c;
        if (!cls)
            return nullptr;
        auto w = std::make_unique<Window>();
        hwnd = reinterpret_cast<HWND>(g_next_handle);
        g_next_handle += 4;
        w->handle = hwnd;
        w->proc = cls->wc.lpfnWndProc;
        w->background = cls->wc.hbrBackground;
        w->title = windowName ? windowName : "";
        // These two bits are states that show() and minimize() set. Left in now, they would make
        // GetWindowLongA call the window visible during WM_CREATE.
        w->style = style & ~(WS_VISIBLE | WS_MINIMIZE);
        w->ex_style = exStyle;
        w->owner = std::this_thread::get_id();
        w->dc.window = hwnd;
        const DisplayMode desktop = current_display_mode();
        // CW_USEDEFAULT in x replaces y as well, and in width replaces the height: on a desktop of
        // 1024x768 the default size is 768x576.
        if (x == CW_USEDEFAULT) {
            x = 22;
            y = 22;
        }
        if (width == CW_USEDEFAULT) {
            width = desktop.width * 3 / 4;
            height = desktop.height * 3 / 4;
        }
        w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
        if (!(style & WS_CHILD) && !dlg::hosted_by_dialogs(className))
            make_sdl_window(*w);
        // It has to be in the map before WM_CREATE: window_proc answers null for a handle it does
        // not find there.
        g_windows.emplace(hwnd, std::move(w));
    }
    // Carries the position and size after the defaults were filled in, but the style as the caller
    // gave it, WS_VISIBLE included.
    CREATESTRUCTA cs{param,      instance,  menu,   parent, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    if (send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    if (style & WS_VISIBLE)
        show(hwnd, true);
    if (style & WS_MINIMIZE)
        minimize(hwnd);
    return hwnd;
}

// Takes the window down in stages: marked as destroying, relieved of activation and focus, closed
// to broadcasts, sent WM_DESTROY, and at last erased with its SDL objects. The handle stays valid
// through WM_DESTROY, so the procedure can still ask about its window.
BOOL DestroyWindow(HWND hwnd) {
    bool was_active, had_focus;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w || w->destroying)
            return FALSE;
        // From here a second DestroyWindow, for instance from the procedure's own WM_DESTROY,
        // returns FALSE. set_active also sees the mark through going() and leaves out
        // display_deactivated.
        w->destroying = true;
        if (w->sdl)
            SDL_HideWindow(w->sdl);
        was_active = g_active == hwnd;
        had_focus = g_focus == hwnd;
    }
    // set_active with null clears the focus too, so set_focus is needed only when the window had
    // the focus without being active.
    if (was_active)
        set_active(nullptr, WA_INACTIVE);
    else if (had_focus)
        set_focus(nullptr);
    {
        // Marked only now, so the window itself still hears the WM_ACTIVATEAPP that its own
        // deactivation sends.
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        if (Window* w = find(hwnd))
            w->dying = true;
    }
    send(hwnd, WM_DESTROY, 0, 0);
    forget_window_messages(hwnd);
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    // Looked up afresh, because the messages above ran program code with the lock released.
    Window* w = find(hwnd);
    if (w) {
        if (w->renderer)
            SDL_DestroyRenderer(w->renderer);
        if (w->sdl)
            SDL_DestroyWindow(w->sdl);
        g_windows.erase(hwnd);
    }
    // A handler may have given the window the focus or activation again during WM_DESTROY; neither
    // may go on naming an erased window.
    if (g_focus == hwnd)
        g_focus = nullptr;
    if (g_active == hwnd)
        g_active = nullptr;
    // A program without windows has no activation to be kept from.
    if (g_windows.empty())
        g_activation_withheld = false;
    return TRUE;
}

BOOL IsWindow(HWND hwnd) {
    return alive(hwnd) ? TRUE : FALSE;
}

// The default answers that tie the window functions together. Alt+F4 arrives as WM_SYSKEYDOWN, is
// posted as SC_CLOSE, becomes WM_CLOSE and ends in DestroyWindow; a procedure can stop it at each
// step by not passing the message on.
LRESULT DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // The system uses the low four bits of a WM_SYSCOMMAND value itself, so they are masked
        // off before the comparison.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            send(hwnd, WM_CLOSE, 0, 0);
            break;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            break;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            break;
        default:
            break;
        }
        return 0;
    case WM_SYSKEYDOWN:
        // Bit 29 of lParam says that Alt was held.
        if (wParam == VK_F4 && (lParam & (1 << 29)))
            PostMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_ACTIVATE:
        // A window activated while minimized does not take the focus.
        if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam))
            set_focus(hwnd);
        return 0;
    case WM_PAINT: {
        // BeginPaint clears the invalid mark. Without that, invalid_window would go on offering
        // the same window for painting.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        // Answering 0 says that nothing was erased, which BeginPaint passes to the program in
        // fErase.
        if (!w || !w->background)
            return 0;
        fill_background(*w);
        return 1;
    }
    default:
        return 0;
    }
}

LONG GetWindowLongA(HWND hwnd, int index) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    if (!w)
        return 0;
    if (index == GWL_STYLE)
        return static_cast<LONG>(w->style);
    if (index == GWL_EXSTYLE)
        return static_cast<LONG>(w->ex_style);
    return 0;
}

LONG SetWindowLongA(HWND hwnd, int index, LONG value) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    if (!w)
        return 0;
    LONG previous = 0;
    if (index == GWL_STYLE) {
        previous = static_cast<LONG>(w->style);
        // Visible and minimized stay what the window is; ShowWindow changes them.
        const DWORD state = w->style & (WS_VISIBLE | WS_MINIMIZE);
        w->style = (static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE)) | state;
    } else if (index == GWL_EXSTYLE) {
        previous = static_cast<LONG>(w->ex_style);
        w->ex_style = static_cast<DWORD>(value);
    } else {
        return 0;
    }
    // Only the SDL window follows here; no WM_SIZE is sent. The outer rectangle stays, so a new
    // frame style changes the client area inside it: 640x480 with a caption has 634x455, and
    // without a frame 640x480. The next report_geometry tells the difference.
    sync_sdl(*w);
    return previous;
}

BOOL ShowWindow(HWND hwnd, int cmdShow) {
    bool was_visible, was_iconic;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        // Read before anything changes, because the result says whether the window was visible
        // earlier, not whether the call succeeded.
        was_visible = w->visible;
        was_iconic = w->iconic;
    }
    switch (cmdShow) {
    case SW_HIDE:
        hide(hwnd);
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        show(hwnd, false);
        minimize(hwnd);
        // Deactivated after minimize(), so the WM_ACTIVATE the window gets already says it is
        // minimized.
        if (GetForegroundWindow() == hwnd)
            set_active(nullptr, WA_INACTIVE);
        break;
    case SW_SHOWMINIMIZED:
        show(hwnd, false);
        minimize(hwnd);
        // The window is active but minimized, so DefWindowProcA leaves the focus where it was.
        set_active(hwnd, WA_ACTIVE);
        break;
    case SW_SHOWNOACTIVATE:
        if (was_iconic)
            restore(hwnd);
        show(hwnd, false);
        break;
    case SW_SHOWNA:
        show(hwnd, false);
        break;
    case SW_SHOW:
        show(hwnd, true);
        break;
    case SW_SHOWMAXIMIZED: {
        // Maximised: the whole desktop.
        {
            std::lock_guard<std::recursive_mutex> guard(s_window_lock);
            Window* w = find(hwnd);
            const DisplayMode desktop = current_display_mode();
            w->rect = RECT{0, 0, desktop.width, desktop.height};
            w->style |= WS_MAXIMIZE;
            mark_invalid(*w, true);
            sync_sdl(*w);
        }
        if (was_iconic)
            restore(hwnd);
        show(hwnd, true);
        break;
    }
    default: // SW_SHOWNORMAL, SW_SHOWMAXIMIZED, SW_RESTORE, SW_SHOWDEFAULT
        if (was_iconic)
            restore(hwnd);
        show(hwnd, true);
        break;
    }
    return was_visible ? TRUE : FALSE;
}

BOOL UpdateWindow(HWND hwnd) {
    bool paint;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        paint = w->visible && w->invalid;
    }
    // Sent straight to the procedure instead of waiting for the message loop; a hidden or already
    // painted window gets nothing, and the result is TRUE all the same.
    if (paint)
        send(hwnd, WM_PAINT, 0, 0);
    return TRUE;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w)
            return FALSE;
        // Of the z-order only the topmost state is kept; other values of insertAfter leave it
        // unchanged.
        if (!(flags & SWP_NOZORDER)) {
            if (insertAfter == HWND_TOPMOST)
                w->ex_style |= WS_EX_TOPMOST;
            else if (insertAfter == HWND_NOTOPMOST)
                w->ex_style &= ~WS_EX_TOPMOST;
        }
        // The move comes first and the size is applied to the moved rectangle. From 22,22,662,502,
        // a move to 100,50 gives 100,50,740,530, and a size of 800x600 then gives 100,50,900,650.
        RECT r = w->rect;
        if (!(flags & SWP_NOMOVE))
            r = RECT{x, y, x + (r.right - r.left), y + (r.bottom - r.top)};
        if (!(flags & SWP_NOSIZE))
            r = RECT{r.left, r.top, r.left + std::max(0, cx), r.top + std::max(0, cy)};
        const bool resized = (r.right - r.left) != (w->rect.right - w->rect.left) ||
                             (r.bottom - r.top) != (w->rect.bottom - w->rect.top);
        w->rect = r;
        if (resized && !(flags & SWP_NOREDRAW))
            mark_invalid(*w, true);
        sync_sdl(*w);
    }
    if (flags & SWP_HIDEWINDOW)
        hide(hwnd);
    else if (flags & SWP_SHOWWINDOW)
        show(hwnd, !(flags & SWP_NOACTIVATE));
    else if (!(flags & SWP_NOACTIVATE) && alive(hwnd) && GetForegroundWindow() != hwnd) {
        std::unique_lock<std::recursive_mutex> guard(s_window_lock);
        // A hidden window is not activated by being moved, nor is a visible one while the user has
        // activation elsewhere. The lock is released before set_active, which sends messages.
        const bool visible = find(hwnd) && find(hwnd)->visible && !g_activation_withheld;
        guard.unlock();
        if (visible)
            set_active(hwnd, WA_ACTIVE);
    }
    std::unique_lock<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    // Looked up again, since hiding, showing or activating may have run code that destroyed the
    // window.
    const bool tell = w && w->shown_once;
    guard.unlock();
    if (tell)
        report_geometry(hwnd, false);
    return TRUE;
}

// Windows keep no menu: the one given to CreateWindowExA goes only into the structure sent with
// WM_CREATE.
HMENU GetMenu(HWND) {
    return nullptr;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    if (!w || !rect)
        return FALSE;
    // The client area in its own coordinates, so the corner is 0,0; a minimized window gives an
    // empty rectangle.
    const RECT c = client_of(*w);
    *rect = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    if (!w || !rect)
        return FALSE;
    *rect = w->rect;
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    Window* w = find(hwnd);
    if (!w || !point)
        return FALSE;
    // Adds the client area's origin: with the client at 25,44, the point 10,10 becomes 35,54.
    const RECT c = client_of(*w);
    point->x += c.left;
    point->y += c.top;
    return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD) {
    if (!rect || menu)
        return FALSE;
    // The reverse of client_of, from the same frame widths; the two must agree, or a window sized
    // through this function gets a different client area. With WS_CAPTION, 0,0,640,480 becomes
    // -3,-22,643,483.
    const RECT f = frame_of(style);
    rect->left -= f.left;
    rect->top -= f.top;
    rect->right += f.right;
    rect->bottom += f.bottom;
    return TRUE;
}

int ShowCursor(BOOL show) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    // A count, not a switch: it starts at 0 and the cursor shows while it is 0 or more, so two
    // hides need two shows. A call from another thread changes the count, but SDL is told only on
    // the display's thread.
    g_cursor_count += show ? 1 : -1;
    if (g_display_claimed && g_display_thread == std::this_thread::get_id())
        SDL_ShowCursor(g_cursor_count >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return g_cursor_count;
}

HWND SetFocus(HWND hwnd) {
    HWND previous;
    bool activate = false;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        previous = g_focus;
        if (hwnd) {
            Window* w = find(hwnd);
            if (!w)
                return nullptr;
            // A visible window is activated before it takes the focus. DefWindowProcA may then
            // have set the focus already, in which case set_focus below finds nothing to do.
            activate = g_active != hwnd && w->visible;
        }
    }
    if (activate)
        set_active(hwnd, WA_ACTIVE);
    set_focus(hwnd);
    return previous;
}

HWND GetFocus() {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    return g_focus;
}

HWND GetForegroundWindow() {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    return g_active;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!alive(hwnd))
        return FALSE;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        // Refused while the user has activation elsewhere; on_focus or restore() lifts the hold.
        if (g_activation_withheld)
            return FALSE;
    }
    set_active(hwnd, WA_ACTIVE);
    return TRUE;
}

BOOL IsIconic(HWND hwnd) {
    return iconic(hwnd) ? TRUE : FALSE;
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    // The rectangle is ignored and the whole window is marked, which fits BeginPaint giving the
    // full client area as rcPaint. A null window marks them all.
    if (!hwnd) {
        for (auto& [h, w] : g_windows)
            mark_invalid(*w, erase);
        return TRUE;
    }
    Window* w = find(hwnd);
    if (!w)
        return FALSE;
    mark_invalid(*w, erase);
    return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    bool erase;
    RECT client;
    {
        std::lock_guard<std::recursive_mutex> guard(s_window_lock);
        Window* w = find(hwnd);
        if (!w || !paint)
            return nullptr;
        erase = w->erase;
        // Cleared before the program paints, so an invalidation made during painting stays and
        // brings another WM_PAINT.
        w->invalid = false;
        w->erase = false;
        const RECT c = client_of(*w);
        client = RECT{0, 0, c.right - c.left, c.bottom - c.top};
    }
    *paint = PAINTSTRUCT{};
    paint->hdc = GetDC(hwnd);
    paint->rcPaint = client;
    // fErase tells the caller the background still needs erasing.
    paint->fErase = erase && send(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) == 0;
    return paint->hdc;
}

// Nothing is left to do: BeginPaint has already cleared the marks, and the context belongs to the
// window.
BOOL EndPaint(HWND, const PAINTSTRUCT*) {
    return TRUE;
}

HDC GetDC(HWND hwnd) {
    // A dialog control's own context comes first. Other windows give the one inside their Window,
    // the same at each call, so nothing is allocated and the handle must not be used after the
    // window is destroyed.
    if (HDC control = dlg::control_dc(hwnd))
        return control;
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    if (!hwnd)
        return handle_of(&g_desktop_dc);
    Window* w = find(hwnd);
    return w ? handle_of(&w->dc) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC dc) {
    // Frees nothing; it answers 1 only when the context is the one GetDC gives for that window, or
    // for the desktop when the window is null.
    if (dc && dc == dlg::control_dc(hwnd))
        return 1;
    std::lock_guard<std::recursive_mutex> guard(s_window_lock);
    if (!dc)
        return 0;
    if (!hwnd)
        return dc == handle_of(&g_desktop_dc) ? 1 : 0;
    Window* w = find(hwnd);
    return w && dc == handle_of(&w->dc) ? 1 : 0;
}
