// Presentation: what the primary surface shows goes to the SDL window, scaled to it, at most once a refresh
// of the display, and each presented frame is written as a BMP file when SHIM_CAPTURE names a folder.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <thread>

#include "ddraw/ddraw_internal.h"
#include "ddraw/ddraw_machine.h"
#include "shim/machine/scripts.h"
#include "shim/winuser.h"

namespace shim::dd {

namespace {

struct View {
    Uint32 windowId = 0;
    SDL_Renderer* renderer = nullptr;
    // SDL's software renderer scales quickly only between pixels of one format, the window's 32-bit one;
    // any other pair goes a pixel at a time through the general blitter.
    bool software = false;
    SDL_Texture* texture = nullptr;
    Uint32 format = 0;
    int width = 0, height = 0;
};

// The texture format that takes a 16-bit surface's pixels as they are, or 0 for masks SDL has no name for.
Uint32 texture_format_of(const PixelFormat& f) {
    if (f.bits != 16)
        return 0;
    if (f.red == 0xF800 && f.green == 0x07E0 && f.blue == 0x001F)
        return SDL_PIXELFORMAT_RGB565;
    if (f.red == 0x7C00 && f.green == 0x03E0 && f.blue == 0x001F)
        return SDL_PIXELFORMAT_RGB555;
    return 0;
}

// Never destroyed, as the window placements below: a display object that a program's static object
// releases at exit still finds them after the stand-in's own statics are gone.
std::map<Uint32, View>& views() {
    static auto& v = *new std::map<Uint32, View>;
    return v;
}

HWND window_of(const Surface* primary) {
    if (primary->clipper && primary->clipper->window)
        return primary->clipper->window;
    return primary->owner->window;
}

// The part of the primary that belongs to the program: the whole display in full screen, the client area
// of its window otherwise. Where the program blits its picture says where that is, and a window the player
// sized shows the picture scaled; but once the window has taken another size since that blit, the blit is
// old news (game2d clears its menus' area, then gives its window the rink view's size and writes that picture
// through a lock): the window's client area as it is now holds the picture.
RECT visible_rect(const Surface* primary) {
    const DirectDraw* dd = primary->owner;
    RECT r{0, 0, primary->width, primary->height};
    if (dd->exclusive)
        return r;
    RECT client{};
    const HWND w = window_of(primary);
    const bool hasClient =
        w && IsWindow(w) && GetClientRect(w, &client) && client.right > 0 && client.bottom > 0;
    const bool blitHolds =
        dd->windowRectKnown &&
        (!hasClient || (client.right == dd->clientAtBlit.cx && client.bottom == dd->clientAtBlit.cy));
    if (blitHolds) {
        r = dd->windowRect;
    } else if (hasClient) {
        POINT origin{0, 0};
        ClientToScreen(w, &origin);
        r = RECT{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    }
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    if (r.right > primary->width)
        r.right = primary->width;
    if (r.bottom > primary->height)
        r.bottom = primary->height;
    if (r.left >= r.right || r.top >= r.bottom)
        r = RECT{0, 0, primary->width, primary->height};
    return r;
}

void write_bmp(const std::string& path, const uint32_t* pixels, int width, int height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    int rowBytes = (width * 3 + 3) & ~3;
    uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * height;
    uint8_t header[54] = {'B', 'M'};
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, 54 + imageBytes);
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    header[26] = 1;
    header[28] = 24;
    put32(34, imageBytes);
    std::fwrite(header, 1, sizeof header, f);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    for (int y = height - 1; y >= 0; --y) {
        const uint32_t* p = pixels + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            row[x * 3 + 0] = static_cast<uint8_t>(p[x]);
            row[x * 3 + 1] = static_cast<uint8_t>(p[x] >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p[x] >> 16);
        }
        std::fwrite(row.data(), 1, row.size(), f);
    }
    std::fclose(f);
}

} // namespace

PicturePlace picture_place(int picture_w, int picture_h, int window_w, int window_h) {
    if (picture_w <= 0 || picture_h <= 0 || window_w <= 0 || window_h <= 0)
        return {};
    PicturePlace p;
    const int64_t wide = int64_t(window_w) * picture_h, tall = int64_t(window_h) * picture_w;
    if (wide > tall) {
        // A wider window: bars at the sides.
        p.h = window_h;
        p.w = std::max<int>(
            1, static_cast<int>((int64_t(window_h) * picture_w * 2 + picture_h) / (2 * picture_h)));
    } else {
        p.w = window_w;
        p.h = std::max<int>(
            1, static_cast<int>((int64_t(window_w) * picture_h * 2 + picture_w) / (2 * picture_w)));
    }
    p.x = (window_w - p.w) / 2;
    p.y = (window_h - p.h) / 2;
    return p;
}

namespace {

// The first pixel of the shown part of a 16-bit surface.
const uint16_t* shown_origin(const Surface* s, const RECT& r) {
    return reinterpret_cast<const uint16_t*>(s->row(r.top) + static_cast<size_t>(r.left) * 2);
}

// Shows the visible part `r` of the primary in its window, scaled to it.
void show(HWND hwnd, SDL_Window* window, Surface* primary, const RECT& r) {
    Uint32 id = SDL_GetWindowID(window);
    if (!id)
        return;
    View& v = views()[id];
    // The window's one renderer, shared with the window module.
    SDL_Renderer* renderer = sdl_renderer_for(hwnd);
    if (!renderer)
        return;
    if (renderer != v.renderer) {
        // A new window or renderer: the old texture went with the old renderer.
        v = View{};
        v.windowId = id;
        v.renderer = renderer;
        SDL_RendererInfo info{};
        v.software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    }
    const int width = r.right - r.left, height = r.bottom - r.top;
    // A card takes a 16-bit surface's pixels as they are; everything else gets the colours of the pixels.
    Uint32 format = v.software ? 0 : texture_format_of(primary->format);
    const void* pixels = nullptr;
    int pitch = 0;
    if (format) {
        pixels = shown_origin(primary, r);
        pitch = primary->pitch;
    } else {
        format = SDL_PIXELFORMAT_RGB888;
        pixels = presented_colours();
        pitch = width * 4;
    }
    if (!v.texture || v.format != format || v.width != width || v.height != height) {
        if (v.texture)
            SDL_DestroyTexture(v.texture);
        v.texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height);
        v.format = format;
        v.width = width;
        v.height = height;
        if (!v.texture)
            return;
    }
    SDL_UpdateTexture(v.texture, nullptr, pixels, pitch);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // A full screen or a window the player sized seldom has the picture's proportions: it is not stretched.
    int outW = 0, outH = 0;
    if (SDL_GetRendererOutputSize(renderer, &outW, &outH) == 0) {
        const PicturePlace p = picture_place(width, height, outW, outH);
        const SDL_Rect to{p.x, p.y, p.w, p.h};
        SDL_RenderCopy(renderer, v.texture, nullptr, &to);
    } else {
        SDL_RenderCopy(renderer, v.texture, nullptr, nullptr);
    }
    SDL_RenderPresent(renderer);
}

// The thread whose frame waits for the next refresh (Machine::held); no thread's id when none does. The
// clock asks at every read, from every thread.
std::atomic<std::thread::id> g_heldBy{};

// The display shows the primary's frame now, as the picture of `refresh`.
void show_frame(Surface* primary, const RECT& r, int64_t refresh) {
    Machine& m = machine();
    m.shownRefresh = refresh;
    ++m.shows;
    m.showingFrame = m.frames;
    if (is_headless())
        return;
    HWND hwnd = window_of(primary);
    if (SDL_Window* window = sdl_window_for(hwnd))
        show(hwnd, window, primary, r);
}

// The colours of `count` 16-bit pixels through one table per pixel format: a lookup per pixel.
void convert16(const uint16_t* pixels, size_t count, const PixelFormat& f, uint32_t* out) {
    static std::vector<uint32_t> lut;
    static uint32_t lutMasks[3] = {0, 0, 0};
    if (lut.empty() || lutMasks[0] != f.red || lutMasks[1] != f.green || lutMasks[2] != f.blue) {
        lut.resize(65536);
        for (uint32_t i = 0; i < 65536; ++i)
            lut[i] = rgb_pixel_to_rgb(f, i);
        lutMasks[0] = f.red;
        lutMasks[1] = f.green;
        lutMasks[2] = f.blue;
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = lut[pixels[i]];
}

// The colours of the shown part of an 8-bit surface through its palette as it is now.
void convert8(const Surface* s, const RECT& r, uint32_t* out) {
    uint32_t lut[256];
    for (uint32_t i = 0; i < 256; ++i)
        lut[i] = pixel_to_rgb(s, i);
    for (int y = r.top; y < r.bottom; ++y) {
        const uint8_t* row = s->row(y) + r.left;
        for (int x = 0; x < r.right - r.left; ++x)
            *out++ = lut[row[x]];
    }
}

} // namespace

void present(Surface* primary) {
    primary->processor_access(false);
    Machine& m = machine();
    RECT r = visible_rect(primary);
    int w = r.right - r.left, h = r.bottom - r.top;
    m.shownWidth = w;
    m.shownHeight = h;
    m.shownFormat = primary->format;
    m.shownConverted = false;
    m.shownPixels.clear();
    m.shownSurface = nullptr;
    const Uint32 textureFormat = texture_format_of(primary->format);
    if (textureFormat || primary->format.bits == 8) {
        // The pixels stay where they are; colours only for whoever reads them. A new palette presents the
        // primary again, so its colours then are the ones presented.
        m.shownSurface = primary;
        m.shownRect = r;
    } else {
        m.shown.resize(static_cast<size_t>(w) * h);
        uint32_t* out = m.shown.data();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                *out++ = pixel_to_rgb(primary, read_pixel(primary, r.left + x, r.top + y));
        m.shownConverted = true;
    }
    ++m.frames;

    static const std::string captureDir = env("SHIM_CAPTURE");
    if (!captureDir.empty()) {
        // A long run's frames would fill the disk: SHIM_CAPTURE_EVERY=n keeps every n-th, named by its
        // number among all the frames presented.
        static const int every = capture_interval(env("SHIM_CAPTURE_EVERY"));
        static int presented = 0;
        if (presented == 0) {
            std::error_code ignored;
            std::filesystem::create_directories(captureDir, ignored);
        }
        if (presented % every == 0) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame%05d.bmp", presented);
            write_bmp(captureDir + name, presented_colours(), w, h);
        }
        ++presented;
    }
    // A frame drawn within the refresh of the last one shown waits for the next: no display shows more, and
    // a program that draws faster than its display would spend its time on pictures nobody sees.
    const int64_t refresh = refresh_of(quiet_clock_ms64());
    if (refresh > m.shownRefresh) {
        m.held = nullptr;
        g_heldBy.store(std::thread::id{});
        show_frame(primary, r, refresh);
        return;
    }
    m.held = primary;
    m.heldRect = r;
    g_heldBy.store(std::this_thread::get_id());
}

const uint32_t* presented_colours() {
    Machine& m = machine();
    if (!m.shownConverted && m.shownSurface && m.shownFormat.bits == 8) {
        m.shown.resize(static_cast<size_t>(m.shownWidth) * static_cast<size_t>(m.shownHeight));
        convert8(m.shownSurface, m.shownRect, m.shown.data());
        m.shownConverted = true;
    } else if (!m.shownConverted && (m.shownSurface || !m.shownPixels.empty())) {
        const size_t w = static_cast<size_t>(m.shownWidth);
        m.shown.resize(w * static_cast<size_t>(m.shownHeight));
        for (int y = 0; y < m.shownHeight; ++y) {
            const uint16_t* row =
                m.shownSurface ? shown_origin(m.shownSurface, m.shownRect) + y * (m.shownSurface->pitch / 2)
                               : m.shownPixels.data() + y * w;
            convert16(row, w, m.shownFormat, m.shown.data() + y * w);
        }
        m.shownConverted = true;
    }
    return m.frames == 0 || m.shown.empty() ? nullptr : m.shown.data();
}

void keep_presented(Surface* surface) {
    Machine& m = machine();
    if (m.held == surface) {
        m.held = nullptr;
        g_heldBy.store(std::thread::id{});
    }
    if (m.shownSurface != surface)
        return;
    if (surface->format.bits == 8) {
        // Its colours go with its palette: they are made now.
        presented_colours();
        m.shownSurface = nullptr;
        return;
    }
    const size_t w = static_cast<size_t>(m.shownWidth);
    m.shownPixels.resize(w * static_cast<size_t>(m.shownHeight));
    for (int y = 0; y < m.shownHeight; ++y)
        std::memcpy(m.shownPixels.data() + y * w,
                    shown_origin(surface, m.shownRect) + y * (surface->pitch / 2), w * 2);
    m.shownSurface = nullptr;
}

} // namespace shim::dd

namespace shim {

// Anything but a whole number from 1 to INT_MAX keeps every frame, rather than wrapping a long number into
// some small count.
int capture_interval(std::string_view text) {
    const std::string setting(text);
    char* end = nullptr;
    errno = 0;
    const long n = std::strtol(setting.c_str(), &end, 10);
    const bool whole =
        !setting.empty() && setting.find('\0') == std::string::npos && *end == '\0' && errno == 0;
    return whole && n > 0 && n <= INT_MAX ? static_cast<int>(n) : 1;
}

int64_t held_picture_due() {
    if (dd::g_heldBy.load() != std::this_thread::get_id())
        return -1;
    const dd::Machine& m = dd::machine();
    return m.held ? dd::refresh_start(m.shownRefresh + 1) : -1;
}

void show_held_picture() {
    if (dd::g_heldBy.load() != std::this_thread::get_id())
        return;
    dd::Machine& m = dd::machine();
    dd::Surface* primary = m.held;
    // Pixels the program holds, or that a 3D device holds on the card, are not to be read now: the frame
    // waits for the next look.
    if (primary && (primary->locks || primary->dcOut || primary->holder))
        return;
    m.held = nullptr;
    dd::g_heldBy.store(std::thread::id{});
    if (primary)
        dd::show_frame(primary, m.heldRect, std::max(dd::refresh_of(quiet_clock_ms64()), m.shownRefresh + 1));
}

} // namespace shim

namespace shim::dd {

void window_changed(HWND window, bool fullScreen) {
    if (!window)
        return;
    SDL_Window* w = sdl_window_for(window);
    if (!w)
        return;
    // Where the window was before it covered the screen, to put it back.
    struct Placement {
        int x, y, width, height;
        bool bordered;
    };
    static auto& saved = *new std::map<Uint32, Placement>;
    Uint32 id = SDL_GetWindowID(w);
    if (fullScreen) {
        if (!saved.count(id)) {
            Placement p{};
            SDL_GetWindowPosition(w, &p.x, &p.y);
            SDL_GetWindowSize(w, &p.width, &p.height);
            p.bordered = !(SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS);
            saved[id] = p;
        }
        // Covering the screen by hand first serves a desktop without a window manager too.
        SDL_Rect bounds{};
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w), &bounds) == 0) {
            SDL_SetWindowBordered(w, SDL_FALSE);
            SDL_SetWindowPosition(w, bounds.x, bounds.y);
            SDL_SetWindowSize(w, bounds.w, bounds.h);
        }
        SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_RaiseWindow(w);
        return;
    }
    SDL_SetWindowFullscreen(w, 0);
    auto it = saved.find(id);
    if (it != saved.end()) {
        SDL_SetWindowBordered(w, it->second.bordered ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowSize(w, it->second.width, it->second.height);
        SDL_SetWindowPosition(w, it->second.x, it->second.y);
        saved.erase(it);
    }
}

} // namespace shim::dd
