/*
 * Loads pictures, fonts, strings and text grids into GfxElement objects and draws them on the
 * screen canvas. A loader empties the element through ElementFree, then sets its type and state,
 * and ElementDraw chooses its drawing path from that type. A text element only points at a font
 * element, which has to outlive it, and takes its colours from the variants built when that font
 * was loaded. The printing calls at the end use the same variants but draw on a surface the caller
 * supplies.
 */
#include "frontend/gfx_element.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

#include "base/app_state.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "frontend/front_end.h"
#include "frontend/screen_art.h"

namespace {

// The grid repeats after this many pixels in each direction; DrawTextGrid wraps cell positions by
// these two sizes.
constexpr int kGridWidthPixels = kGridSize * kGridCellWidth;   // 896
constexpr int kGridHeightPixels = kGridSize * kGridCellHeight; // 1,024

// How far back from its anchor point a box of this size starts along one axis: half of it when centred,
// all of it when its far edge is at the point, none when its near edge is.
int AnchorOffset(uint32_t anchor, int size) {
    // The halving is integer division, so a centred box 101 pixels wide starts 50 pixels back from
    // its anchor point.
    switch (anchor) {
    case 0:
        return size / 2;
    case 1:
        return size;
    default:
        return 0;
    }
}

// The top-left corner of a box of the given size placed at (x, y) by the placement's anchors.
void Anchor(uint32_t flags, int width, int height, int* x, int* y) {
    *x -= AnchorOffset((flags >> PlacementFlag::AnchorXShift) & PlacementFlag::AnchorMask, width);
    *y -= AnchorOffset((flags >> PlacementFlag::AnchorYShift) & PlacementFlag::AnchorMask, height);
}

// Gives null for a missing element, a variant out of range or one not built, so callers can pass
// unchecked numbers but have to test the result.
const FontColours* Variant(const GfxElement* fontElement, int variant) {
    if (!fontElement || variant < 0 || variant >= kFontVariants)
        return nullptr;
    return fontElement->colours[static_cast<size_t>(variant)].get();
}

// Builds the seven colour variants of a font into the element.
void BuildVariants(GfxElement* e) {
    // The element's font has to be loaded already, since it is dereferenced below. The display
    // format is read once, at load time, and the variants are all built for it.
    const PixelFormat16 format = DisplayPixelFormat();
    for (int v = 0; v < kFontVariants; ++v) {
        e->colours[static_cast<size_t>(v)] = std::make_unique<FontColours>();
        e->colours[static_cast<size_t>(v)]->Build(*e->font, kFontTints[v], format);
    }
}

std::unique_ptr<Font> LoadVortaFont(const char* name) {
    char path[96];
    // snprintf returns the length it needed, so a name too long is refused instead of opened cut
    // short. The folder and extension take 10 characters, which leaves room for a name of 85 plus
    // the terminator.
    if (!name || std::snprintf(path, sizeof path, "vorta\\%s.fon", name) >= int(sizeof path))
        return nullptr;
    std::unique_ptr<Font> font = LoadFont(path);
    if (!font)
        DebugPrint("FrontEnd: no font ", path, "\n");
    return font;
}

// The screen object "<name>.WIN" as a bitmap over the archive; null (with a note) when it is missing.
std::unique_ptr<Bitmap> ScreenBitmap(const char* name) {
    std::unique_ptr<Bitmap> b = Bitmap::Relocate(FindScreenObject(name));
    if (!b)
        DebugPrint("FrontEnd: no picture ", name ? name : "", ".WIN\n");
    return b;
}

char UpperCase(char c) {
    // Where char is signed, accented letters are negative and would fail the range tests below; as
    // unsigned, 0xE9 becomes 0xC9.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u >= 'a' && u <= 'z')
        return static_cast<char>(u - 32);
    // The accented small letters of the game's code page sit 32 above their capitals (but the division sign).
    if (u >= 0xE0 && u <= 0xFE && u != 0xF7)
        return static_cast<char>(u - 32);
    return c;
}

} // namespace

// --- loading ---------------------------------------------------------------------------------------------

void ElementLoadBitmap(const char* name, GfxElement* element, bool named) {
    // The element is emptied first, so a picture that is not found leaves it empty. The name must
    // not point into the element's own strings, which are released here.
    ElementFree(element);
    // A named picture only records its name here; ElementDraw looks it up at the first draw.
    if (named) {
        element->type = ElementType::NamedBitmap;
        element->state = ElementState::NameOnly;
        element->name = name ? name : "";
        return;
    }
    element->bitmap = ScreenBitmap(name);
    if (element->bitmap) {
        element->type = ElementType::ArchiveBitmap;
        element->state = 0;
    }
}

// Loads a picture and puts it on the screen at once. One larger than the screen in either
// direction stays a bitmap and is centred; a smaller one is also copied to a canvas of its own,
// from which later draws are blitted. A missing picture leaves the element empty.
void ElementLoadLargeBitmap(const char* name, GfxElement* element) {
    ElementFree(element);
    std::unique_ptr<Bitmap> b = ScreenBitmap(name);
    Canvas* screen = ScreenCanvas();
    if (!b)
        return;
    if (b->width > kScreenWidth || b->height > kScreenHeight) {
        element->type = ElementType::LargeBitmap;
        // A picture 200 pixels wider than the screen gets x = -100, so equal parts are cut off at
        // both sides.
        b->x = static_cast<int16_t>(kScreenWidth / 2 - b->width / 2);
        b->y = static_cast<int16_t>(kScreenHeight / 2 - b->height / 2);
        if (screen)
            screen->PutBitmapClipped(*b, g_ScreenArt.palette);
        element->bitmap = std::move(b);
    } else {
        element->type = ElementType::CanvasBitmap;
        element->canvas = Canvas::Create(CanvasKind::Own, b->width, b->height);
        if (element->canvas) {
            element->canvas->x = b->x;
            element->canvas->y = b->y;
            element->canvas->PutBitmap(*b, g_ScreenArt.palette);
            if (screen) {
                SurfaceBlitRecord r{};
                r.destination = screen->surface;
                r.destinationRect = RECT{b->x, b->y, b->x + b->width, b->y + b->height};
                r.source = element->canvas->surface;
                r.sourceRect = RECT{0, 0, b->width, b->height};
                SurfaceBlit(r);
            }
        }
        // The bitmap is kept beside the canvas because ElementDraw takes the size from it and
        // repaints from it when the canvas surface is lost.
        element->bitmap = std::move(b);
    }
    element->state = 0;
    if (FullScreen)
        Swipe::Run(1);
}

// With `keep` the element holds the caller's pointer, so that buffer has to stay alive as long as
// the element is drawn. Without it the text is copied, and must not be the element's own, which
// ElementFree releases before the copy.
void ElementSetText(const char* text, const GfxElement* fontElement, GfxElement* element, bool keep) {
    ElementFree(element);
    element->type = ElementType::Text;
    if (keep) {
        element->state = ElementState::TextKept;
        element->text = text ? text : "";
    } else {
        element->state = 0;
        element->ownText = text ? text : "";
        // This points into the element's own string, so moving the element elsewhere could leave
        // the pointer behind on the old one.
        element->text = element->ownText.c_str();
    }
    element->lastX = element->lastY = 0;
    element->style = TextStyle::Plain;
    element->fontElement = fontElement;
}

// On failure the element is left empty, not with its former contents, because it is freed before
// the file is tried.
bool ElementLoadFont(const char* name, GfxElement* element) {
    ElementFree(element);
    element->font = LoadVortaFont(name);
    if (!element->font)
        return false;
    element->type = ElementType::FontType;
    element->state = 0;
    BuildVariants(element);
    return true;
}

// A grid carries its own font and colour variants, so the font is loaded first and the type is
// then changed from font to grid. Cells are stored row by row and start as spaces, which are not
// drawn.
bool ElementLoadTextGrid(const char* name, GfxElement* element) {
    if (!ElementLoadFont(name, element))
        return false;
    element->type = ElementType::TextGrid;
    element->grid.assign(kGridSize * kGridSize, ' ');
    element->rowFlags.assign(kGridSize, 0);
    element->scrollX = element->scrollY = 0;
    return true;
}

// The caller owns the new element and releases it with DeleteElement. The pointer is overwritten
// without freeing what it held, and is null on failure.
bool NewFontElement(const char* name, GfxElement** element) {
    auto* e = new GfxElement;
    if (!ElementLoadFont(name, e)) {
        delete e;
        *element = nullptr;
        return false;
    }
    *element = e;
    return true;
}

// Assigning a fresh element destroys the bitmap, canvas, font and variants the old one owned; the
// object itself remains and can be loaded again.
void ElementFree(GfxElement* element) {
    if (!element)
        return;
    *element = GfxElement{};
}

// The caller's pointer is cleared, so a second call does nothing.
void DeleteElement(GfxElement** element) {
    if (!element || !*element)
        return;
    ElementFree(*element);
    delete *element;
    *element = nullptr;
}

// Writes over the cells from `column` on and returns the column after the last character, so a
// following call can continue the row. Cells outside the text keep their contents, and text past
// the right edge is dropped. The highlight covers the whole row, so the last write to a row
// decides it.
int GridWriteRow(GfxElement* grid, bool highlighted, int column, int row, const char* text) {
    if (!grid || grid->type != ElementType::TextGrid || grid->grid.empty())
        return column;
    // The mask wraps only because the grid size is a power of two: row -1 becomes the last row,
    // and a row equal to the size becomes row 0.
    row &= kGridSize - 1;
    column &= kGridSize - 1;
    char* line = &grid->grid[static_cast<size_t>(row * kGridSize)];
    for (const char* p = text; p && *p && column < kGridSize; ++p)
        line[column++] = UpperCase(*p);
    grid->rowFlags[static_cast<size_t>(row)] = highlighted ? 1 : 0;
    return column;
}

// --- drawing ---------------------------------------------------------------------------------------------

void ElementDraw(int32_t x, int32_t y, uint32_t flags, GfxElement* element) {
    if (!AppActive || !element)
        return;
    Canvas* screen = ScreenCanvas();
    if (!screen)
        return;
    int px, py;
    // Coordinates are 16.16 fixed point, measured from the screen centre. In pixel mode 10 << 16
    // is 10 pixels right of it; otherwise 0x10000 spans 640 pixels across or 512 down, so x =
    // 0x8000 lands 320 pixels right. The product is taken in 64 bits because x * 640 overflows 32
    // bits from about 51.2 units.
    if (flags & PlacementFlag::Pixels) {
        px = (x >> 16) + kScreenWidth / 2;
        py = (y >> 16) + kScreenHeight / 2;
    } else {
        px = static_cast<int>((int64_t(x) * 640) >> 16) + kScreenWidth / 2;
        py = static_cast<int>((int64_t(y) * 512) >> 16) + kScreenHeight / 2;
    }
    const ClipRect& clip = (flags & PlacementFlag::Clipped) ? g_TextClipRect : kScreenClip;

    switch (element->type) {
    case ElementType::NamedBitmap:
        // The state becomes Loaded even when the picture is missing, so the archive is searched
        // once and not on every draw.
        if (element->state == ElementState::NameOnly) {
            element->bitmap = ScreenBitmap(element->name.c_str());
            element->state = ElementState::Loaded;
        }
        [[fallthrough]];
    case ElementType::ArchiveBitmap:
        if (Bitmap* b = element->bitmap.get()) {
            Anchor(flags, b->width, b->height, &px, &py);
            // The draw call takes no position, so the anchored corner is stored in the bitmap
            // before it.
            b->x = static_cast<int16_t>(px);
            b->y = static_cast<int16_t>(py);
            screen->PutBitmapKeyed(*b, g_ScreenArt.palette, clip);
        }
        break;
    case ElementType::CanvasBitmap: {
        Canvas* own = element->canvas.get();
        Bitmap* b = element->bitmap.get();
        if (!own || !b)
            break;
        Anchor(flags, b->width, b->height, &px, &py);
        own->x = static_cast<int16_t>(px);
        own->y = static_cast<int16_t>(py);
        // A lost surface has lost its pixels, so a new canvas is made and repainted from the
        // bitmap. If that fails the element has no canvas, and later draws skip it.
        if (own->IsLost()) {
            element->canvas = Canvas::Create(CanvasKind::Own, b->width, b->height);
            own = element->canvas.get();
            if (!own)
                break;
            own->x = static_cast<int16_t>(px);
            own->y = static_cast<int16_t>(py);
            own->PutBitmap(*b, g_ScreenArt.palette);
        }
        // This path is bounded by the whole screen; the placement's clip rectangle is not used.
        BlitInside(screen->surface, screen->width, screen->height, own->surface,
                   RECT{0, 0, own->width, own->height}, POINT{px, py});
        break;
    }
    case ElementType::Text: {
        // The pulsing variant is asked for at each draw, which is what makes the text change
        // colour over time.
        const int variant = element->style == TextStyle::Highlighted ? kVariantHighlight
                            : element->style == TextStyle::Style2    ? kVariantStyle2
                            : element->style == TextStyle::Pulsing   ? FrontEnd::PulseVariant()
                                                                     : kVariantPlain;
        const FontColours* colours = Variant(element->fontElement, variant);
        if (!colours || !colours->font)
            break;
        const Font& font = *colours->font;
        // After anchoring, px and py are the top-left corner of the text box, and that corner is
        // what lastX and lastY remember. PrintText wants the baseline, hence the addition below.
        Anchor(flags, TextWidthOf(font, element->text), font.height, &px, &py);
        element->lastX = static_cast<int16_t>(px);
        element->lastY = static_cast<int16_t>(py);
        PrintText(*screen, *colours, px, py + font.baseline, clip, element->text);
        break;
    }
    case ElementType::TextGrid:
        // Subtracting the half screen undoes the centring above and leaves the plain scroll
        // offset; anchors play no part for a grid.
        DrawTextGrid(*screen, *element, px - kScreenWidth / 2, py - kScreenHeight / 2, clip);
        break;
    case ElementType::LargeBitmap:
        // Centred, and scrolling against the placement's movement.
        if (Bitmap* b = element->bitmap.get()) {
            // A placement 10 pixels right of the centre moves the picture 10 pixels left of its
            // centred position.
            b->x = static_cast<int16_t>(kScreenWidth / 2 - b->width / 2 + (kScreenWidth / 2 - px));
            b->y = static_cast<int16_t>(kScreenHeight / 2 - b->height / 2 + (kScreenHeight / 2 - py));
            screen->PutBitmapClipped(*b, g_ScreenArt.palette);
        }
        break;
    case ElementType::Photo:
        // A photo is skipped until its state is Loaded, and is drawn with its own palette instead
        // of the shared screen palette.
        if (element->state == ElementState::Loaded && element->bitmap) {
            Bitmap& b = *element->bitmap;
            Anchor(flags, b.width, b.height, &px, &py);
            b.x = static_cast<int16_t>(px);
            b.y = static_cast<int16_t>(py);
            screen->PutBitmapKeyed(b, element->palette, clip);
        }
        break;
    default: // fonts and empty elements are not drawn
        break;
    }
}

void DrawTextGrid(Canvas& canvas, const GfxElement& grid, int xOffset, int yOffset, const ClipRect& clip) {
    if (grid.grid.empty() || grid.rowFlags.empty())
        return;
    const FontColours* plain = Variant(&grid, kVariantPlain);
    const FontColours* pulsing = Variant(&grid, FrontEnd::PulseVariant());
    if (!plain || !plain->font)
        return;
    const ClipRect r = canvas.Within(clip);
    // The C++ remainder keeps the sign of the dividend, so the size is added before a second
    // remainder: wrap(-10, 896) gives 886.
    auto wrap = [](int v, int size) { return ((v % size) + size) % size; };
    CanvasLock lock(canvas);
    if (!lock.Ok())
        return;
    for (int row = 0; row < kGridSize; ++row) {
        // With yOffset 10, row 0 lands 1,014 pixels below the top of the clip, so rows scrolled
        // off the top come round again from below.
        const int top = r.top + wrap(row * kGridCellHeight - yOffset, kGridHeightPixels);
        // The clip's right and bottom edges are inclusive, so a cell starting exactly on one is
        // still drawn.
        if (top > r.bottom || top + kGridCellHeight <= r.top)
            continue;
        // Flagged rows pulse, and fall back to the plain colours when the pulsing variant is not
        // available.
        const FontColours* colours = grid.rowFlags[static_cast<size_t>(row)] && pulsing ? pulsing : plain;
        for (int column = 0; column < kGridSize; ++column) {
            const char c = grid.grid[static_cast<size_t>(row * kGridSize + column)];
            if (c == ' ')
                continue;
            const int left = r.left + wrap(column * kGridCellWidth - xOffset, kGridWidthPixels);
            if (left > r.right || left + kGridCellWidth <= r.left)
                continue;
            // The cast keeps character codes from 0x80 up positive, so accented letters select
            // glyphs 128 to 255.
            DrawGlyph(canvas, *colours, left, top + colours->font->baseline, static_cast<uint8_t>(c), r);
        }
    }
}

// --- the match presentation's text calls -----------------------------------------------------------------

int PrintColourVariant(int colour) {
    // Maps colours 0 to 2 to their named variants. Other values pass through as variant numbers,
    // and Variant turns those out of range into null, so nothing is printed.
    switch (colour) {
    case 0:
        return kVariantPlain;
    case 1:
        return kVariantHighlight;
    case 2:
        return kVariantStyle2;
    default:
        return colour;
    }
}

// Prints formatted text on the given surface without the screen canvas or ElementDraw's placement.
// Here y is already the baseline, whereas ElementDraw adds the font's baseline to the top of the
// box.
void PrintToSurface(IDirectDrawSurface* surface, const GfxElement* fontElement, int x, int y, int colour,
                    const char* format, ...) {
    const FontColours* colours = Variant(fontElement, PrintColourVariant(colour));
    if (!colours || !surface)
        return;
    char text[kMaxFormattedText + 1];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    std::unique_ptr<Canvas> canvas = Canvas::Over(surface, 1 << 14, 1 << 14);
    if (!canvas)
        return;
    // The clip edges are inclusive, hence the subtraction; 16,383 still fits int16_t.
    const ClipRect all{0, 0, static_cast<int16_t>(canvas->width - 1),
                       static_cast<int16_t>(canvas->height - 1)};
    PrintText(*canvas, *colours, x, y, all, text);
}

// Formats exactly as PrintToSurface does, so the same arguments measure the text that call prints.
// Only the font is needed, not its colour variants, and without a font the width is 0.
int ElementTextWidth(const GfxElement* fontElement, const char* format, ...) {
    if (!fontElement || !fontElement->font)
        return 0;
    char text[kMaxFormattedText + 1];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    return TextWidthOf(*fontElement->font, text);
}

// Zero stands for a missing element or font, so layout code can call this before the font is
// loaded.
int ElementFontHeight(const GfxElement* fontElement) {
    return fontElement && fontElement->font ? fontElement->font->height : 0;
}
