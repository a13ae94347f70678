// The run-length bitmap fonts (".fon") of the front end and the match texts, their colour variants and text
// drawing into canvases and surfaces.
//
// A ".fon" file: a 1,802-byte header (the advance width of each of the 256 characters, the height, the
// baseline (i16: rows above it), the spacing added to each advance (i16), the palette count (the palette
// has count + 1 entries), the size of each character's glyph (256 x i16; 0 = none), then 1,028 bytes of
// space), the palette as 6-bit RGB, then the glyphs of characters 0-255 in order. A glyph is rows of codes
// each ended by a 0 byte: a code c below 192 is followed by c palette indices to draw, a code of 192 or more
// skips (c & 63) pixels; a row that starts with 192 ends the glyph.
#pragma once

#include <array>
#include <cstdarg>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "frontend/canvas.h"

constexpr size_t kFontHeaderSize = 1802;
constexpr int kFontVariants = 7;
// Formatted texts are cut to this many characters.
constexpr int kMaxFormattedText = 119;

namespace FontCode {
constexpr uint8_t RowEnd = 0;
constexpr uint8_t SkipBase = 192; // 192-255: skip (c & 63) pixels
constexpr uint8_t GlyphEnd = 192; // at the start of a row
} // namespace FontCode

// The colour variants of a font element: 0 plain, 3 highlighted, 1-5 the pulse of a selected text, 6 the
// third style. Each tints the font's palette by tint / 64 per component.
struct FontTint {
    uint8_t r, g, b;
};
constexpr FontTint kFontTints[kFontVariants] = {
    {63, 63, 63}, {62, 61, 52}, {61, 58, 40}, {60, 55, 28}, {58, 52, 16}, {57, 49, 4}, {40, 58, 61},
};
constexpr int kVariantPlain = 0;
constexpr int kVariantHighlight = 3;
constexpr int kVariantStyle2 = 6;

class Font {
public:
    // The font of a ".fon" file's bytes; null when the header, the palette or a glyph does not fit them,
    // with what is wrong in `problem` when given.
    static std::unique_ptr<Font> Parse(std::span<const uint8_t> file, const char** problem = nullptr);

    // The glyph of a character; empty when it has none.
    std::span<const uint8_t> Glyph(uint8_t c) const;

    uint8_t advance[256] = {};
    uint8_t height = 0;
    int16_t baseline = 0;
    int16_t spacing = 0;
    uint8_t paletteCount = 0;
    int16_t glyphSize[256] = {};
    std::vector<uint8_t> palette; // (count + 1) x 3 bytes, 6-bit RGB
    std::vector<uint8_t> glyphs;  // every glyph, in character order
    uint32_t glyphOffset[256] = {};

private:
    Font() = default;
};

// The font of "path" (read whole, with the music guards around the read); null when the file is missing
// or is not a font, which is then named as damaged.
std::unique_ptr<Font> LoadFont(const char* path);

// A font's palette as the pixels of one colour variant.
struct FontColours {
    const Font* font = nullptr;
    uint16_t pixels[256] = {};

    // Each entry 0..count: component x tint / 64, then into the format's channel.
    void Build(const Font& font, const FontTint& tint, const PixelFormat16& format = DisplayPixelFormat());
};

// The width of a text: the advances, with the spacing between characters (not after the last).
int TextWidthOf(const Font& font, const char* text);
// The same of a formatted text.
int TextWidth(const Font& font, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Draws one glyph with its first row at y - baseline, every pixel inside `clip` and the canvas.
void DrawGlyph(Canvas& canvas, const FontColours& colours, int x, int y, uint8_t c, const ClipRect& clip);
// Draws a text from (x, y) (the baseline row at y); nothing when its rows miss the rectangle or x lies to
// its right.
void PrintText(Canvas& canvas, const FontColours& colours, int x, int y, const ClipRect& clip,
               const char* text);
// The same of a formatted text, clipped to the text clip rectangle when `clip`, else to the screen.
void CanvasPrint(Canvas& canvas, const FontColours& colours, int x, int y, bool clip, const char* format, ...)
    __attribute__((format(printf, 6, 7)));

// Formats into a buffer of kMaxFormattedText characters and a NUL.
void FormatText(char (&out)[kMaxFormattedText + 1], const char* format, va_list args);
