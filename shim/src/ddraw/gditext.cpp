// GDI text and pixels on surface device contexts, drawn with FreeType into the surface's memory.
#include "shim/gditext.h"

#include "freetype_api.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <utility>

#include "ddraw/ddraw_internal.h"

namespace {

using shim::DeviceContext;
using shim::dd::Surface;

// The system font of the time was about 16 pixels from the top of a cell to the bottom.
constexpr int kFontPixels = 13;
constexpr const char* kFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Font {
    // FreeType renders every glyph into the face's one slot: a thread holds the face from its first glyph
    // to the last pixel it reads from that slot.
    std::mutex lock;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    int ascent = 0; // pixels from the top of a cell to the baseline
    int height = 0; // pixels of a cell
    // Each character's advance in pixels, measured at its first use (-1 before); held with the face.
    std::array<int, 256> advances;
};

// Loaded once; null when FreeType or the font cannot be had (then no text is drawn).
Font* font() {
    static std::once_flag once;
    static Font f;
    static bool ok = false;
    std::call_once(once, [] {
        if (!shim::freetype::load() || FT_Init_FreeType(&f.library) != 0)
            return;
        std::string path = shim::env("SHIM_FONT");
        if (path.empty())
            path = kFontFile;
        if (FT_New_Face(f.library, path.c_str(), 0, &f.face) != 0)
            return;
        if (FT_Set_Pixel_Sizes(f.face, 0, kFontPixels) != 0)
            return;
        f.ascent = static_cast<int>((f.face->size->metrics.ascender + 63) >> 6);
        f.height = static_cast<int>((f.face->size->metrics.height + 63) >> 6);
        f.advances.fill(-1);
        ok = true;
    });
    return ok ? &f : nullptr;
}

DeviceContext* surface_context(HDC dc) {
    DeviceContext* c = shim::context_of(dc);
    return c && c->pixels && c->surface ? c : nullptr;
}

uint32_t to_rgb(COLORREF c) {
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}
COLORREF to_colorref(uint32_t rgb) {
    return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

bool inside(const DeviceContext* c, int64_t x, int64_t y) {
    return x >= 0 && y >= 0 && x < c->width && y < c->height;
}

// The width of a text in pixels, the sum of its characters' advances; the caller holds the face. In 64
// bits: a text of a few hundred million characters is wider than an int.
int64_t width_of(Font* f, LPCSTR text, int length) {
    int64_t width = 0;
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        int& advance = f->advances[c];
        if (advance < 0)
            advance = FT_Load_Char(f->face, c, FT_LOAD_DEFAULT) == 0
                          ? static_cast<int>((f->face->glyph->advance.x + 32) >> 6)
                          : 0;
        width += advance;
    }
    return width;
}

} // namespace

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    DeviceContext* c = shim::context_of(dc);
    if (!c)
        return CLR_INVALID;
    return std::exchange(c->text_color, colour);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    DeviceContext* c = shim::context_of(dc);
    if (!c)
        return CLR_INVALID;
    return std::exchange(c->background_color, colour);
}

int SetBkMode(HDC dc, int mode) {
    DeviceContext* c = shim::context_of(dc);
    if (!c || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    return std::exchange(c->background_mode, mode);
}

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, LPSIZE size) {
    if (!shim::context_of(dc) || !size || length < 0 || (!text && length > 0))
        return FALSE;
    Font* f = font();
    if (!f)
        return FALSE;
    std::lock_guard<std::mutex> hold(f->lock);
    size->cx = static_cast<LONG>(std::min<int64_t>(width_of(f, text, length), INT32_MAX));
    size->cy = f->height;
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    DeviceContext* any = shim::context_of(dc);
    if (!any || length < 0 || (!text && length > 0))
        return FALSE;
    DeviceContext* c = surface_context(dc);
    if (!c)
        return TRUE; // a window context: nothing of ours to draw on
    Font* f = font();
    if (!f)
        return FALSE;
    auto* surface = static_cast<Surface*>(c->surface);
    uint32_t ink = shim::dd::rgb_to_pixel(surface, to_rgb(c->text_color));
    std::lock_guard<std::mutex> hold(f->lock);
    // Positions are taken in 64 bits: text placed anywhere an int reaches, or running past its end, lands
    // on the surface where it crosses it and nowhere else.
    if (c->background_mode == OPAQUE) {
        uint32_t paper = shim::dd::rgb_to_pixel(surface, to_rgb(c->background_color));
        const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
        const int64_t x1 = std::min<int64_t>(int64_t{x} + width_of(f, text, length), c->width);
        const int64_t y1 = std::min<int64_t>(int64_t{y} + f->height, c->height);
        for (int64_t py = y0; py < y1; ++py)
            for (int64_t px = x0; px < x1; ++px)
                shim::dd::write_pixel(surface, static_cast<int>(px), static_cast<int>(py), paper);
    }
    int64_t penX = x;
    const int64_t baseline = int64_t{y} + f->ascent;
    for (int i = 0; i < length; ++i) {
        if (FT_Load_Char(f->face, static_cast<unsigned char>(text[i]),
                         FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
            continue;
        FT_GlyphSlot g = f->face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        const int64_t left = penX + g->bitmap_left;
        const int64_t top = baseline - g->bitmap_top;
        for (unsigned row = 0; row < bm.rows; ++row) {
            const unsigned char* bits = bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch;
            for (unsigned col = 0; col < bm.width; ++col) {
                bool on = bm.pixel_mode == FT_PIXEL_MODE_MONO ? (bits[col >> 3] & (0x80 >> (col & 7))) != 0
                                                              : bits[col] >= 128;
                const int64_t px = left + col, py = top + row;
                if (on && inside(c, px, py))
                    shim::dd::write_pixel(surface, static_cast<int>(px), static_cast<int>(py), ink);
            }
        }
        penX += (g->advance.x + 32) >> 6;
    }
    return TRUE;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    DeviceContext* c = surface_context(dc);
    if (!c || !inside(c, x, y))
        return CLR_INVALID;
    auto* surface = static_cast<Surface*>(c->surface);
    return to_colorref(shim::dd::pixel_to_rgb(surface, shim::dd::read_pixel(surface, x, y)));
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour) {
    DeviceContext* c = surface_context(dc);
    if (!c || !inside(c, x, y))
        return CLR_INVALID;
    auto* surface = static_cast<Surface*>(c->surface);
    uint32_t value = shim::dd::rgb_to_pixel(surface, to_rgb(colour));
    shim::dd::write_pixel(surface, x, y, value);
    return to_colorref(shim::dd::pixel_to_rgb(surface, value));
}
