// Presentation: what the primary surface shows goes to the SDL window at once, scaled to it, and each
// presented frame is written as a BMP file when SHIM_CAPTURE names a folder.
#include <cstdio>
#include <map>
#include <string>

#include "ddraw_internal.h"
#include "ddraw_machine.h"

namespace shim {

// Until the window module is linked in, no handle has an SDL window. The window module's definition
// replaces this one.
__attribute__((weak)) SDL_Window* sdl_window_for(HWND) {
    // Callers take null as "no window": visible_rect falls back to the whole primary, present
    // stops before show, and window_changed does nothing.
    return nullptr;
}

} // namespace shim

namespace shim::dd {

namespace {

// What show keeps for one SDL window between frames. The texture belongs to the renderer stored
// beside it and is valid only as long as that renderer; width and height are the texture's size,
// not the window's.
struct View {
    Uint32 windowId = 0;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
};

std::map<Uint32, View>& views() {
    static std::map<Uint32, View> v;
    return v;
}

// A clipper with a window takes precedence over the window set on the owning DirectDraw object.
// The result may be null if neither has one.
HWND window_of(const Surface* primary) {
    if (primary->clipper && primary->clipper->window)
        return primary->clipper->window;
    return primary->owner->window;
}

// The part of the primary that belongs to the program: the whole display in full screen, the client area
// of its window otherwise.
RECT visible_rect(const Surface* primary) {
    const DirectDraw* dd = primary->owner;
    RECT r{0, 0, primary->width, primary->height};
    if (dd->exclusive)
        return r;
    // A recorded rectangle wins over asking SDL. With neither, r stays the whole primary.
    if (dd->windowRectKnown) {
        r = dd->windowRect;
    } else if (SDL_Window* w = sdl_window_for(window_of(primary))) {
        int x = 0, y = 0, cw = 0, ch = 0;
        SDL_GetWindowPosition(w, &x, &y);
        SDL_GetWindowSize(w, &cw, &ch);
        r = RECT{x, y, x + cw, y + ch};
    }
    // Clipped to the primary, since present reads pixels straight from this rectangle. A window
    // 100 wide at x = -20 gives columns 0 to 80.
    if (r.left < 0)
        r.left = 0;
    if (r.top < 0)
        r.top = 0;
    if (r.right > primary->width)
        r.right = primary->width;
    if (r.bottom > primary->height)
        r.bottom = primary->height;
    // A window wholly off the primary leaves nothing after clipping; the whole primary is shown
    // instead of an empty frame.
    if (r.left >= r.right || r.top >= r.bottom)
        r = RECT{0, 0, primary->width, primary->height};
    return r;
}

// Writes an uncompressed 24-bit BMP from 0x00RRGGBB pixels. If the file cannot be opened the frame
// is skipped silently.
void write_bmp(const std::string& path, const uint32_t* pixels, int width, int height) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    int rowBytes = (width * 3 + 3) & ~3;
    uint32_t imageBytes = static_cast<uint32_t>(rowBytes) * height;
    uint8_t header[54] = {'B', 'M'};
    // Writes the low byte first, as BMP requires, whatever the byte order of the host.
    auto put32 = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(2, 54 + imageBytes);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    put32(10, 54);
    put32(14, 40);
    put32(18, static_cast<uint32_t>(width));
    put32(22, static_cast<uint32_t>(height));
    header[26] = 1;
    header[28] = 24;
    put32(34, imageBytes);
    std::fwrite(header, 1, sizeof header, f);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes), 0);
    // A positive height in the header means the rows are stored bottom first. The padding bytes in
    // row are never written here and stay zero.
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

void show(SDL_Window* window, const uint32_t* pixels, int width, int height) {
    Uint32 id = SDL_GetWindowID(window);
    if (!id)
        return;
    // The reference creates an empty entry on first use, whose null renderer makes the comparison
    // below set it up.
    View& v = views()[id];
    // SDL allows one renderer per window, so an existing one is used before a new one is made.
    SDL_Renderer* renderer = SDL_GetRenderer(window);
    if (!renderer) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer)
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        if (!renderer)
            return;
    }
    if (renderer != v.renderer) {
        // A new window or renderer: the old texture went with the old renderer.
        v = View{};
        v.windowId = id;
        v.renderer = renderer;
    }
    if (!v.texture || v.width != width || v.height != height) {
        if (v.texture)
            SDL_DestroyTexture(v.texture);
        v.texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        v.width = width;
        v.height = height;
        // The null texture stays in the view, so the next frame tries to create it again.
        if (!v.texture)
            return;
    }
    SDL_UpdateTexture(v.texture, nullptr, pixels, width * 4);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    // Null rectangles stretch the whole texture over the whole window, which is where the scaling
    // happens.
    SDL_RenderCopy(renderer, v.texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

} // namespace

// Converts the visible part of the primary into m.shown as packed RGB pixels, then captures it and
// shows it. The frame is stored and counted before the headless check, so both happen without a
// window too.
void present(Surface* primary) {
    Machine& m = machine();
    RECT r = visible_rect(primary);
    int w = r.right - r.left, h = r.bottom - r.top;
    m.shown.resize(static_cast<size_t>(w) * h);
    m.shownWidth = w;
    m.shownHeight = h;
    uint32_t* out = m.shown.data();
    if (primary->format.bits == 8) {
        uint32_t lut[256];
        // Rebuilt for each frame, because the palette can change between frames while the format
        // stays the same.
        for (uint32_t i = 0; i < 256; ++i)
            lut[i] = pixel_to_rgb(primary, i);
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = primary->row(r.top + y) + r.left;
            for (int x = 0; x < w; ++x)
                *out++ = lut[row[x]];
        }
    } else if (primary->format.bits == 16) {
        // One table per pixel format keeps the conversion at a lookup per pixel.
        static std::vector<uint32_t> lut;
        static uint32_t lutMasks[3] = {0, 0, 0};
        const PixelFormat& f = primary->format;
        // The table depends only on the three masks, so it is refilled when one differs from the
        // last frame's.
        if (lut.empty() || lutMasks[0] != f.red || lutMasks[1] != f.green || lutMasks[2] != f.blue) {
            lut.resize(65536);
            for (uint32_t i = 0; i < 65536; ++i)
                lut[i] = pixel_to_rgb(primary, i);
            lutMasks[0] = f.red;
            lutMasks[1] = f.green;
            lutMasks[2] = f.blue;
        }
        for (int y = 0; y < h; ++y) {
            const uint8_t* row = primary->row(r.top + y) + static_cast<size_t>(r.left) * 2;
            // Joins two bytes, low byte first: 0x1F then 0xF8 gives index 0xF81F.
            for (int x = 0; x < w; ++x)
                *out++ = lut[static_cast<uint32_t>(row[2 * x] | (row[2 * x + 1] << 8))];
        }
    } else {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                *out++ = pixel_to_rgb(primary, read_pixel(primary, r.left + x, r.top + y));
    }
    ++m.frames;

    // Read at the first present only; later changes to the variable have no effect.
    static const std::string captureDir = env("SHIM_CAPTURE");
    if (!captureDir.empty()) {
        static int captured = 0;
        char name[32];
        // Numbering starts at frame00000.bmp and runs on for the life of the process, even when a
        // file could not be written.
        std::snprintf(name, sizeof name, "/frame%05d.bmp", captured++);
        write_bmp(captureDir + name, m.shown.data(), w, h);
    }
    if (is_headless())
        return;
    if (SDL_Window* window = sdl_window_for(window_of(primary)))
        show(window, m.shown.data(), w, h);
}

void window_changed(HWND window, bool fullScreen) {
    if (!window)
        return;
    // The desktop kind of full screen keeps the display's mode and leaves the scaling to show.
    if (SDL_Window* w = sdl_window_for(window))
        SDL_SetWindowFullscreen(w, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}

} // namespace shim::dd
