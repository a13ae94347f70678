// Graphic elements: the drawable things of the menu framework's element table (bitmaps from the screen
// archives, bitmaps drawn once into a canvas of their own, texts, fonts, named bitmaps loaded when first
// drawn, text grids, backgrounds larger than the screen, photos with a palette of their own), and the font
// element calls the match presentation prints its texts with.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/bitmap.h"
#include "frontend/canvas.h"
#include "frontend/font.h"
#include "frontend/packed_container.h"

namespace ElementType {
constexpr int32_t Empty = 0;
constexpr int32_t ArchiveBitmap = 1; // a bitmap of the screen archives
constexpr int32_t CanvasBitmap = 2;  // drawn once into a canvas of its own
constexpr int32_t Text = 3;
constexpr int32_t FontType = 4;
constexpr int32_t NamedBitmap = 5; // looked up when first drawn
constexpr int32_t TextGrid = 6;
constexpr int32_t LargeBitmap = 7; // larger than the screen, drawn centred
constexpr int32_t Photo = 8;       // with its own palette
} // namespace ElementType

// Text styles.
namespace TextStyle {
constexpr uint8_t Plain = 0;
constexpr uint8_t Highlighted = 1;
constexpr uint8_t Style2 = 2;
constexpr uint8_t Pulsing = 3;
} // namespace TextStyle

// States.
namespace ElementState {
constexpr int32_t TextKept = 2; // a text element pointing at the caller's text
constexpr int32_t NameOnly = 3; // a named bitmap not yet looked up; a photo element without a photo
constexpr int32_t Loaded = 4;   // a named bitmap found; a photo element holding a photo
} // namespace ElementState

constexpr int kGridSize = 64;
constexpr int kGridCellWidth = 14;
constexpr int kGridCellHeight = 16;

struct GfxElement {
    int32_t type = ElementType::Empty;
    int32_t state = 0;

    // Bitmap types 1, 2, 5, 7 and 8.
    std::unique_ptr<Bitmap> bitmap;
    std::unique_ptr<Canvas> canvas; // type 2
    // Text (type 3): the font element's colour variants, the text, its style, where it was drawn last.
    const GfxElement* fontElement = nullptr;
    const char* text = "";
    std::string ownText;
    uint8_t style = TextStyle::Plain;
    int16_t lastX = 0, lastY = 0;
    // Font (types 4 and 6).
    std::unique_ptr<Font> font;
    std::array<std::unique_ptr<FontColours>, kFontVariants> colours;
    // Named bitmap (type 5).
    std::string name;
    // Text grid (type 6): 64 rows of 64 characters, a highlight flag per row, the scroll.
    std::vector<char> grid;
    std::vector<uint8_t> rowFlags;
    int32_t scrollX = 0, scrollY = 0;
    // Photo (type 8): its own palette; its picture owns its pixels, or lives in the archive kept here.
    uint16_t palette[256] = {};
    std::unique_ptr<ContainerImage> image;

    bool IsText() const { return type == ElementType::Text; }
    // Types 2, 6 and 7 draw on a surface of their own and are not skipped off screen.
    bool DrawsOwnSurface() const {
        return type == ElementType::CanvasBitmap || type == ElementType::TextGrid ||
               type == ElementType::LargeBitmap;
    }
};

// Placement flags the element drawing reads (the rest belong to the menu framework).
namespace PlacementFlag {
constexpr uint32_t ScrollX = 0x1;
constexpr uint32_t ScrollY = 0x2;
constexpr uint32_t MovesAlone = 0x10;
constexpr uint32_t Hidden = 0x20;
constexpr uint32_t Clipped = 0x40;
constexpr uint32_t Frozen = 0x100;
constexpr uint32_t Highlighted = 0x400;
constexpr uint32_t AnchorXShift = 11; // 0 centred, 1 right edge at x, 2 or 3 left edge at x
constexpr uint32_t AnchorYShift = 13; // 0 centred, 1 bottom at y, 2 or 3 top at y
constexpr uint32_t AnchorMask = 3;
constexpr uint32_t LeftEdge = 0x1000;
constexpr uint32_t TopEdge = 0x4000;
constexpr uint32_t Pixels = 0x8000;
constexpr uint32_t Selected = 0x10000;
} // namespace PlacementFlag

// Elements.
void ElementLoadBitmap(const char* name, GfxElement* element, bool named);
void ElementLoadLargeBitmap(const char* name, GfxElement* element);
void ElementSetText(const char* text, const GfxElement* fontElement, GfxElement* element, bool keep);
// False (and the element empty) when the font cannot be loaded.
bool ElementLoadFont(const char* name, GfxElement* element);
// A new element holding the font "vorta\<name>.fon"; false and null when it cannot be loaded.
bool NewFontElement(const char* name, GfxElement** element);
void ElementDraw(int32_t x, int32_t y, uint32_t placementFlags, GfxElement* element);
void ElementFree(GfxElement* element);
void DeleteElement(GfxElement** element);
// A text grid of the font "vorta\<name>.fon" (types 6).
bool ElementLoadTextGrid(const char* name, GfxElement* element);
// Writes an upper-cased text into row `row` of a grid from column `column` (both taken modulo 64; the text
// stops at the row's end) and sets the row's highlight flag; the column after the text.
int GridWriteRow(GfxElement* grid, bool highlighted, int column, int row, const char* text);

// The colour variant of a printing colour: 0 plain, 1 highlighted (3), 2 the third style (6), any other
// value the variant itself.
int PrintColourVariant(int colour);
// Prints a formatted text into a surface with a font element's colour variant, the first row at
// y - baseline, clipped to the surface.
void PrintToSurface(IDirectDrawSurface* surface, const GfxElement* fontElement, int x, int y, int colour,
                    const char* format, ...) __attribute__((format(printf, 6, 7)));
// The width of a formatted text in a font element's font; 0 for an element without a font.
int ElementTextWidth(const GfxElement* fontElement, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The line height of a font element's font.
int ElementFontHeight(const GfxElement* fontElement);

// Draws a grid's 64 x 64 cells over the rectangle, scrolled by the offsets.
void DrawTextGrid(Canvas& canvas, const GfxElement& grid, int xOffset, int yOffset, const ClipRect& clip);
