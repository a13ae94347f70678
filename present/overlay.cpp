/*
 * Turns 8-bit bitmaps and printed text into off-screen DirectDraw surfaces and blits them,
 * colour-keyed, onto the back surface. A bitmap has to be loaded before it can be drawn; each draw
 * then reads the current screen size, works out a destination rectangle and ends in the same
 * bounded blit loop. The mirrored copy is derived from the loaded surface on demand and lives
 * until the next release or load. Text goes through temporary surfaces that last for a single
 * draw.
 */
#include "present/overlay.h"

#include <cstring>
#include <vector>

#include "engine/bitmap_reader.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "engine/render_port.h"
#include "frontend/font.h"
#include "frontend/gfx_element.h"
#include "present/scene_files.h"
#include "present/surface2d.h"

namespace {

// A surface that stays busy or lost is given up after this many tries, so that a frame never hangs on it.
constexpr int kBlitTries = 1000;
// The lines printed on a panel keep this far from its left edge.
constexpr int kTextMargin = 3;

// The display's own DirectDraw object comes first, with the 2D one as the fallback when no display
// is set. The pointer is borrowed: callers here don't release it.
IDirectDraw* DirectDraw() {
    return tPort::display ? tPort::display->GetDirectDraw() : g_DirectDraw2D;
}

IDirectDrawSurface* BackSurface() {
    tDDSurface* back = tPort::GetBackSurface();
    return back ? back->GetSurface() : g_BackSurface2D;
}

// An off-screen surface in system memory; null when none could be made.
IDirectDrawSurface* SystemSurface(int width, int height) {
    IDirectDraw* dd = DirectDraw();
    if (!dd || width <= 0 || height <= 0)
        return nullptr;
    // No pixel format is asked for, so DirectDraw gives the surface the display's current one.
    // Code that writes pixels must therefore query the format first. The caller owns the surface
    // returned.
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    IDirectDrawSurface* surface = nullptr;
    if (dd->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return nullptr;
    return surface;
}

// One colour-keyed blit onto the back surface: again while the surface is busy, with the source restored
// when it was lost, a bounded number of times.
HRESULT BlitToBack(const RECT& destination, IDirectDrawSurface* source, const RECT& sourceRect) {
    // The back surface is looked up for each blit instead of being kept. Without it, or without a
    // source, the blit fails at once with DDERR_GENERIC.
    IDirectDrawSurface* back = BackSurface();
    if (!source || !back)
        return DDERR_GENERIC;
    RECT d = destination, s = sourceRect;
    HRESULT result = DD_OK;
    for (int tries = 0; tries < kBlitTries; ++tries) {
        result = back->Blt(&d, source, &s, DDBLT_KEYSRC | DDBLT_WAIT, nullptr);
        // Only a lost, busy or still drawing surface leads to another try; success or a different
        // error ends the loop. When the tries run out, the last of these errors is what the caller
        // gets.
        if (result == DDERR_SURFACELOST)
            source->Restore();
        else if (result != DDERR_SURFACEBUSY && result != DDERR_WASSTILLDRAWING)
            break;
    }
    return result;
}

// The bytes of a pixel of a surface; 0 when its format is none the overlays use.
int PixelBytes(IDirectDrawSurface* surface) {
    // Mirroring uses this size to move whole pixels. A failed query and an unusable depth both
    // give 0, on which no mirrored copy is made.
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    if (surface->GetPixelFormat(&format) != DD_OK)
        return 0;
    if (format.dwFlags & DDPF_PALETTEINDEXED8)
        return 1;
    const int bytes = static_cast<int>(format.dwRGBBitCount / 8);
    return bytes >= 1 && bytes <= 4 ? bytes : 0;
}

} // namespace

OverlayScreen CurrentOverlayScreen() {
    // The values are in the order of the struct's fields: window size, display size, then the
    // stretch flag. They are read anew for each draw, so a changed size takes effect with the next
    // one.
    return OverlayScreen{ViewWidth, ViewHeight, DisplayWidth, DisplayHeight, DeviceSurfaceCaps != 0};
}

void OverlayStretch(const OverlayScreen& screen, float scale, float* sx, float* sy) {
    *sx = *sy = 1.0f;
    // A display size of zero would divide by zero, so it is treated like a device that doesn't
    // stretch. In both cases the scale is ignored too. Otherwise a 1280 wide window on a 640 wide
    // display at scale 0.5 gives 1280 / 640 * 0.5 = 1.
    if (screen.stretches && screen.displayWidth > 0 && screen.displayHeight > 0) {
        *sx = static_cast<float>(screen.windowWidth) / static_cast<float>(screen.displayWidth) * scale;
        *sy = static_cast<float>(screen.windowHeight) / static_cast<float>(screen.displayHeight) * scale;
    }
}

RECT OverlayDestination(const OverlayPlacement& p, const OverlayScreen& screen) {
    float sx, sy;
    OverlayStretch(screen, p.scale, &sx, &sy);
    // Size and offset are truncated separately, before the anchor is applied, so an overlay keeps
    // the same size in every corner. With both factors 2, a 100 x 30 source at (10, 20) gives w
    // 200, h 60, x 20 and y 40; anchored bottom-right in a 1280 x 960 window it covers 1060..1260
    // across and 860..920 down.
    const auto w = static_cast<LONG>(sx * static_cast<float>(p.right - p.left));
    const auto h = static_cast<LONG>(sy * static_cast<float>(p.bottom - p.top));
    const auto x = static_cast<LONG>(static_cast<float>(p.x) * sx);
    const auto y = static_cast<LONG>(static_cast<float>(p.y) * sy);
    RECT r{};
    // The offset is measured inward from the anchored corner, so x is subtracted from the right
    // edge and y from the bottom one. An unknown anchor counts as top-left.
    switch (p.anchor) {
    case 1: // bottom-right
        r.right = screen.windowWidth - x;
        r.bottom = screen.windowHeight - y;
        r.left = r.right - w;
        r.top = r.bottom - h;
        break;
    case 2: // top-right
        r.right = screen.windowWidth - x;
        r.left = r.right - w;
        r.top = y;
        r.bottom = r.top + h;
        break;
    case 3: // bottom-left
        r.left = x;
        r.right = r.left + w;
        r.bottom = screen.windowHeight - y;
        r.top = r.bottom - h;
        break;
    default: // top-left
        r.left = x;
        r.top = y;
        r.right = r.left + w;
        r.bottom = r.top + h;
        break;
    }
    return r;
}

uint32_t PackChannel(uint8_t component, uint32_t mask) {
    if (mask == 0)
        return 0;
    // The lowest set bit of the mask gives the shift; a zero mask has none, which is why it was
    // turned away above. For the mask 0xF800 the shift is 11, bits is 31 and the divisor 255 / 31
    // = 8, so a component of 255 becomes 31 and the result is 0xF800.
    const int shift = __builtin_ctz(mask);
    const uint32_t bits = mask >> shift;
    // Channels wider than 8 bits take the component whole.
    const uint32_t divisor = bits >= 255 ? 1 : 255 / bits;
    return (static_cast<uint32_t>(component) / divisor) << shift;
}

bool Overlay::LoadBmp(BmpReader& reader) {
    // The old surfaces and palette go first, so an overlay can be loaded again without leaking
    // them, and a mirrored copy of the previous picture can't survive.
    Release();
    width = reader.Width();
    height = reader.Height();
    IDirectDraw* dd = DirectDraw();
    surface = SystemSurface(width, height);
    if (!surface)
        return false;

    uint8_t colours[256 * 3] = {};
    reader.GetPalette(colours);
    DDPIXELFORMAT format{};
    format.dwSize = sizeof format;
    surface->GetPixelFormat(&format);
    const bool palettised = (format.dwFlags & DDPF_PALETTEINDEXED8) != 0;

    // The surface's pixel of each palette index, worked out once for the picture's every pixel.
    uint32_t pixels[256];
    // On a palettised surface the colour masks don't matter, as the indexes are copied as they are
    // and this table goes unused.
    for (int i = 0; i < 256; ++i)
        pixels[i] = PackChannel(g_ColourRemap.red[colours[3 * i]], format.dwRBitMask) |
                    PackChannel(g_ColourRemap.green[colours[3 * i + 1]], format.dwGBitMask) |
                    PackChannel(g_ColourRemap.blue[colours[3 * i + 2]], format.dwBBitMask);

    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    if (surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) == DD_OK && locked.lpSurface) {
        // Rows of an 8-bit bitmap are padded to a multiple of four bytes, at most three more than
        // the width, so the four spare bytes leave room for the padding.
        std::vector<uint8_t> row(static_cast<size_t>(width) + 4, 0);
        const int bytes = palettised ? 1 : static_cast<int>(format.dwRGBBitCount / 8);
        for (int y = 0; y < height; ++y) {
            // Cleared for every line, so that one that isn't read comes out as index 0 and not as
            // a repeat of the line before.
            std::fill(row.begin(), row.end(), 0);
            if (row.size() >= reader.RowStride() || reader.BitsPerPixel() == 4)
                reader.ReadRow(y, row.data());
            // Lines are lPitch bytes apart in the surface, which can be more than the width times
            // the pixel size.
            auto* out = static_cast<uint8_t*>(locked.lpSurface) + static_cast<size_t>(y) * locked.lPitch;
            for (int x = 0; x < width; ++x) {
                const uint8_t index = row[static_cast<size_t>(x)];
                if (palettised) {
                    out[x] = index;
                    continue;
                }
                if (bytes != 2 && bytes != 4)
                    continue; // other depths stay blank
                const uint32_t pixel = pixels[index];
                // The low byte goes first: a 16-bit pixel 0xF81F is stored as 1F, then F8.
                for (int k = 0; k < bytes; ++k)
                    out[static_cast<size_t>(x) * bytes + k] = static_cast<uint8_t>(pixel >> (8 * k));
            }
        }
        surface->Unlock(locked.lpSurface);
    }
    if (palettised) {
        // The palette gets the bitmap's own colours, without the remap tables used for the deeper
        // formats. The overlay keeps its reference to it, since the mirrored copy needs the same
        // palette later.
        PALETTEENTRY entries[256] = {};
        for (int i = 0; i < 256; ++i)
            entries[i] = PALETTEENTRY{colours[3 * i], colours[3 * i + 1], colours[3 * i + 2], 0};
        if (dd->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr) == DD_OK &&
            palette)
            surface->SetPalette(palette);
    }
    // Zero is the key in either kind of format: index 0 on a palettised surface, a pixel with all
    // channels 0 on the others. Dark components that PackChannel rounds down to 0 count as black
    // as well.
    DDCOLORKEY key{0, 0};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
    return true;
}

void Overlay::Release() {
    if (mirrored)
        mirrored->Release();
    mirrored = nullptr;
    if (surface)
        surface->Release();
    if (palette)
        palette->Release();
    // Cleared so that a second release, such as the destructor's after an explicit one, does
    // nothing. The width and height keep their values.
    surface = nullptr;
    palette = nullptr;
}

HRESULT Overlay::Draw(const OverlayPlacement& placement, bool mirror) {
    IDirectDrawSurface* source = mirror ? Mirrored() : surface;
    if (!source)
        return DDERR_GENERIC;
    RECT sourceRect{placement.left, placement.top, placement.right, placement.bottom};
    if (mirror) {
        // Column x of the bitmap lies at width - 1 - x in the copy, so the rectangle's edges swap.
        // In a bitmap 100 wide, 10..40 becomes 60..90.
        sourceRect.left = width - placement.right;
        sourceRect.right = width - placement.left;
    }
    return BlitToBack(OverlayDestination(placement, CurrentOverlayScreen()), source, sourceRect);
}

HRESULT Overlay::DrawWithTexts(const OverlayPlacement& placement, const GfxElement* font, int colour,
                               const char* first, const char* second, const char* third) {
    if (!surface)
        return DDERR_GENERIC;
    // The texts are printed on a temporary copy of the bitmap, which leaves the overlay's own
    // surface unmarked for the next draw.
    Surface2D panel;
    panel.Create(width, height, 0);
    const RECT whole{0, 0, width, height};
    panel.BltFrom(whole, surface, whole, 0);
    const int lineHeight = ElementFontHeight(font);
    int y = 2;
    for (const char* text : {first, second, third}) {
        // A line left out takes no space, so the next one moves up into its place. A font without
        // height prints no lines, but the panel is still drawn.
        if (!text || lineHeight <= 0)
            continue;
        Surface2D strip;
        strip.Create(width, lineHeight, 0);
        // The text is passed as an argument to "%s", so a percent sign in it is printed and not
        // read as a format.
        PrintToSurface(strip.DDSurface(), font, kTextMargin, FontTopRow(font), colour, "%s", text);
        const RECT stripRect{0, 0, width, lineHeight};
        panel.BltFrom(RECT{0, y, width, y + lineHeight}, strip.DDSurface(), stripRect, 1);
        strip.Release();
        // With a line height of 16, three lines start at y 2, 14 and 26.
        y += lineHeight - 4;
    }
    HRESULT result = DDERR_GENERIC;
    if (panel.DDSurface()) {
        const RECT source{placement.left, placement.top, placement.right, placement.bottom};
        result = BlitToBack(OverlayDestination(placement, CurrentOverlayScreen()), panel.DDSurface(), source);
    }
    panel.Release();
    return result;
}

IDirectDrawSurface* Overlay::Mirrored() {
    // A copy made earlier is handed out again. An overlay without a surface has no copy, so this
    // answers null and the mirrored draw fails.
    if (mirrored || !surface)
        return mirrored;
    const int bytes = PixelBytes(surface);
    if (bytes == 0 || !(mirrored = SystemSurface(width, height)))
        return nullptr;
    DDSURFACEDESC from{}, to{};
    from.dwSize = to.dwSize = sizeof from;
    if (surface->Lock(nullptr, &from, DDLOCK_WAIT, nullptr) == DD_OK && from.lpSurface) {
        if (mirrored->Lock(nullptr, &to, DDLOCK_WAIT, nullptr) == DD_OK && to.lpSurface) {
            for (int y = 0; y < height; ++y) {
                const auto* in =
                    static_cast<const uint8_t*>(from.lpSurface) + static_cast<size_t>(y) * from.lPitch;
                auto* out = static_cast<uint8_t*>(to.lpSurface) + static_cast<size_t>(y) * to.lPitch;
                // Whole pixels are moved, so the bytes within each one keep their order while the
                // columns are reversed.
                for (int x = 0; x < width; ++x)
                    std::memcpy(out + static_cast<size_t>(width - 1 - x) * bytes,
                                in + static_cast<size_t>(x) * bytes, static_cast<size_t>(bytes));
            }
            mirrored->Unlock(to.lpSurface);
        }
        surface->Unlock(from.lpSurface);
    }
    // A new surface has neither palette nor colour key of its own, so the copy is given the same
    // ones as the original to show the same colours and the same transparent parts.
    if (palette)
        mirrored->SetPalette(palette);
    DDCOLORKEY key{0, 0};
    mirrored->SetColorKey(DDCKEY_SRCBLT, &key);
    return mirrored;
}

bool LoadOverlayFile(Overlay* overlay, const char* name) {
    std::string path;
    if (!CurrentSceneFiles().Resolve(name, &path))
        return false;
    auto* handle = new StreamHandle;
    handle->Open(path.c_str(), 0);
    BmpReader reader;
    // The reader takes the handle over; its Close deletes it.
    const bool open = reader.Open(handle) && reader.BitsPerPixel() == 8;
    const bool loaded = open && overlay->LoadBmp(reader);
    // The reader is closed before the check below, whether or not the bitmap was usable. A good
    // bitmap for which no surface could be made skips that check and just answers false.
    reader.Close();
    if (!open)
        FatalCheck(false, "Can't open BMP file: ", name);
    return loaded;
}

void ScreenText::Draw(const char* text, const GfxElement* font, int x, int y, float scale) {
    if (!text)
        return;
    const int w = ElementTextWidth(font, "%s", text) + 4;
    const int h = ElementFontHeight(font);
    if (h <= 0)
        return;
    Surface2D strip;
    strip.Create(w, h, 0);
    if (!strip.DDSurface())
        return;
    const RECT whole{0, 0, w, h};
    SurfaceFillBlack(strip.DDSurface(), &whole);
    PrintToSurface(strip.DDSurface(), font, 0, FontTopRow(font), 1, "%s", text);
    float sx, sy;
    OverlayStretch(CurrentOverlayScreen(), scale, &sx, &sy);
    // Only the size is stretched; x and y are used as pixels of the back surface, unlike an
    // overlay's offsets. A strip 84 wide at x 10 with a factor of 2 ends at 178.
    const RECT destination{x, y, x + static_cast<LONG>(static_cast<float>(w) * sx),
                           y + static_cast<LONG>(static_cast<float>(h) * sy)};
    BlitToBack(destination, strip.DDSurface(), whole);
    strip.Release();
}

bool LoadFontElement(const char* name, GfxElement** element) {
    return NewFontElement(name, element);
}

void FreeFontElement(GfxElement** element) {
    DeleteElement(element);
}

int FontTopRow(const GfxElement* font) {
    // Without a font the answer is row 0.
    return font && font->font ? font->font->baseline : 0;
}
