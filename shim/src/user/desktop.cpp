// The desktop the game sees: a virtual one from SHIM_DESKTOP (of the real screen only whether it can show
// more than a palette), the display mode a full-screen program sets, what device contexts report of them,
// and the stock brushes.
#include <charconv>
#include <cstdio>
#include <mutex>

#include "shim/machine/scripts.h"
#include "shim/wingdi.h"
#include "user/user_internal.h"

namespace shim {
namespace {

// Guards the three variables below it. Window procedures may ask for the screen size, which takes
// this lock, so it must not be held while messages are sent.
std::mutex s_desktop_lock;
bool g_loaded = false;
DisplayMode g_desktop;
std::optional<DisplayMode> g_full_screen;

// Needs s_desktop_lock held. The setting is read at the first question after a start or a reset
// and kept from then on, so its warnings appear once.
DisplayMode desktop_locked() {
    if (!g_loaded) {
        g_loaded = true;
        g_desktop = DisplayMode{};
        const std::string setting = env("SHIM_DESKTOP");
        if (!setting.empty()) {
            if (std::optional<DisplayMode> m = parse_display_mode(setting))
                g_desktop = *m;
            else
                std::fprintf(stderr, "SHIM_DESKTOP=%s is not WxHxBPP (e.g. 1024x768x16); using 1024x768x16\n",
                             setting.c_str());
        }
        // Comes after the parsing, so it overrules the depth of the setting and of the default
        // alike: 800x600x32 becomes 800x600x8.
        if (display_is_palettised() && g_desktop.bits != 8) {
            std::fprintf(stderr,
                         "shim: the display shows only palettised colour: the desktop is %dx%dx8, not %d "
                         "bits\n",
                         g_desktop.width, g_desktop.height, g_desktop.bits);
            g_desktop.bits = 8;
        }
    }
    return g_desktop;
}

// Accepts a number only if it fills the whole text: from_chars skips no leading blanks, and the
// check of the end refuses "16x". A minus sign passes here and is caught by the range check in
// parse_display_mode.
std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return value;
}

void broadcast_display_change(const DisplayMode& m) {
    for (HWND h : all_windows())
        SendMessageA(h, WM_DISPLAYCHANGE, static_cast<WPARAM>(m.bits), MAKELONG(m.width, m.height));
}

// Stock objects are small fixed handles; nothing is behind them.
constexpr uintptr_t kStockBase = 0x5700;
// Indexed by the Windows stock object numbers, WHITE_BRUSH (0) to BLACK_BRUSH (4), so the order
// must stay.
constexpr COLORREF kStockBrushColours[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                           RGB(64, 64, 64), RGB(0, 0, 0)};

} // namespace

// Leaves the three outputs untouched when the text is no display mode.
bool desktop_mode(std::string_view text, int* width, int* height, int* bits) {
    const std::optional<DisplayMode> m = parse_display_mode(text);
    if (m) {
        *width = m->width;
        *height = m->height;
        *bits = m->bits;
    }
    return m.has_value();
}

// For "800X600X8" the separators are at 3 and 7, leaving "800", "600" and "8". A third separator
// stays in the last part and makes number refuse it.
std::optional<DisplayMode> parse_display_mode(std::string_view text) {
    const size_t a = text.find_first_of("xX");
    if (a == std::string_view::npos)
        return std::nullopt;
    const size_t b = text.find_first_of("xX", a + 1);
    if (b == std::string_view::npos)
        return std::nullopt;
    const std::optional<int> w = number(text.substr(0, a));
    const std::optional<int> h = number(text.substr(a + 1, b - a - 1));
    const std::optional<int> bits = number(text.substr(b + 1));
    if (!w || !h || !bits || *w < 1 || *w > 16384 || *h < 1 || *h > 16384)
        return std::nullopt;
    if (*bits != 8 && *bits != 15 && *bits != 16 && *bits != 24 && *bits != 32)
        return std::nullopt;
    return DisplayMode{*w, *h, *bits};
}

DisplayMode virtual_desktop() {
    std::lock_guard<std::mutex> guard(s_desktop_lock);
    return desktop_locked();
}

// A full-screen mode hides the desktop without changing it, so restoring needs no saved copy.
DisplayMode current_display_mode() {
    std::lock_guard<std::mutex> guard(s_desktop_lock);
    if (g_full_screen)
        return *g_full_screen;
    return desktop_locked();
}

// Drops the full-screen mode too, and tells no window about it.
void reset_desktop() {
    std::lock_guard<std::mutex> guard(s_desktop_lock);
    g_loaded = false;
    g_full_screen.reset();
}

// The mode is stored before the broadcast, so a window that asks for the size while handling the
// message already gets the new one.
void change_display_mode(int width, int height, int bits_per_pixel) {
    const DisplayMode m{width, height, bits_per_pixel};
    {
        std::lock_guard<std::mutex> guard(s_desktop_lock);
        g_full_screen = m;
    }
    broadcast_display_change(m);
}

// Does nothing, and announces nothing, when no full-screen mode is set.
void restore_display_mode() {
    DisplayMode m;
    {
        std::lock_guard<std::mutex> guard(s_desktop_lock);
        if (!g_full_screen)
            return;
        g_full_screen.reset();
        // The lock is already held, so virtual_desktop, which takes it again, cannot be used here.
        m = desktop_locked();
    }
    broadcast_display_change(m);
}

// Turns the handle back into a table index: 0x5703 is index 3, RGB(64, 64, 64). A null handle lies
// below the base and gives nullopt.
std::optional<COLORREF> stock_brush_color(HBRUSH brush) {
    const uintptr_t h = reinterpret_cast<uintptr_t>(brush);
    if (h < kStockBase || h >= kStockBase + std::size(kStockBrushColours))
        return std::nullopt;
    return kStockBrushColours[h - kStockBase];
}

} // namespace shim

using namespace shim;

int GetDeviceCaps(HDC dc, int index) {
    const DeviceContext* c = context_of(dc);
    if (!c)
        return 0;
    DisplayMode m;
    // A context with pixels of its own describes that surface; others describe the screen as it is
    // at the time of the call.
    if (c->pixels)
        m = DisplayMode{c->width, c->height, c->bits_per_pixel};
    else
        m = current_display_mode();
    switch (index) {
    case HORZRES:
        return m.width;
    case VERTRES:
        return m.height;
    case BITSPIXEL:
        return m.bits;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}

int GetSystemMetrics(int index) {
    const DisplayMode m = current_display_mode();
    switch (index) {
    case SM_CXSCREEN:
        return m.width;
    case SM_CYSCREEN:
        return m.height;
    default:
        return 0;
    }
}

// Only the five brushes have handles; other object numbers give null.
HGDIOBJ GetStockObject(int object) {
    if (object < 0 || object >= static_cast<int>(std::size(kStockBrushColours)))
        return nullptr;
    return reinterpret_cast<HGDIOBJ>(kStockBase + static_cast<uintptr_t>(object));
}
