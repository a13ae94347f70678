/*
 * Reads bitmap fonts and draws text with them on a 16-bit canvas. LoadFont reads a file and has
 * Font::Parse check it, so that drawing can rely on the glyph offsets. FontColours::Build then
 * turns the palette into tinted canvas pixels, and must run before anything is drawn. CanvasPrint
 * formats a text and passes it to PrintText, which steps through the characters and has DrawGlyph
 * decode those that may be visible.
 */
#include "frontend/font.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/damaged_file.h"
#include "base/file_access.h"
#include "frontend/sound_calls.h"

namespace {

// Bytes 0-255 hold the characters' advances. The two-byte baseline and spacing start at odd
// offsets, and 256 two-byte glyph sizes follow from 262.
constexpr size_t kHeightAt = 256;
constexpr size_t kBaselineAt = 257;
constexpr size_t kSpacingAt = 259;
constexpr size_t kPaletteCountAt = 261;
constexpr size_t kGlyphSizesAt = 262;

} // namespace

std::unique_ptr<Font> Font::Parse(std::span<const uint8_t> file, const char** problem) {
    auto refuse = [problem](const char* why) -> std::unique_ptr<Font> {
        if (problem)
            *problem = why;
        return nullptr;
    };
    // The fixed offsets below are read without further checks, so this test must come first.
    if (file.size() < kFontHeaderSize)
        return refuse("shorter than a font's header");
    std::unique_ptr<Font> f(new Font);
    const uint8_t* h = file.data();
    std::memcpy(f->advance, h, 256);
    f->height = h[kHeightAt];
    f->baseline = bytes::I16(h + kBaselineAt);
    f->spacing = bytes::I16(h + kSpacingAt);
    f->paletteCount = h[kPaletteCountAt];
    size_t at = kFontHeaderSize;
    // The file stores one less than the number of colours: 255 means 256 colours and 768 bytes.
    const size_t paletteSize = (size_t(f->paletteCount) + 1) * 3;
    if (file.size() - at < paletteSize)
        return refuse("its palette runs past its end");
    f->palette.assign(file.begin() + at, file.begin() + at + paletteSize);
    at += paletteSize;
    size_t total = 0;
    for (int c = 0; c < 256; ++c) {
        f->glyphSize[c] = bytes::I16(h + kGlyphSizesAt + 2 * c);
        // A negative size would become a huge number in the size_t sum below.
        if (f->glyphSize[c] < 0)
            return refuse("a glyph's size is below 0");
        // Glyphs lie back to back, so sizes 10, 0 and 7 give offsets 0, 10 and 10.
        f->glyphOffset[c] = static_cast<uint32_t>(total);
        total += size_t(f->glyphSize[c]);
    }
    if (file.size() - at < total)
        return refuse("its glyphs run past its end");
    f->glyphs.assign(file.begin() + at, file.begin() + at + total);
    return f;
}

std::span<const uint8_t> Font::Glyph(uint8_t c) const {
    return std::span<const uint8_t>(glyphs).subspan(glyphOffset[c], size_t(glyphSize[c]));
}

// A missing file gives null without a report; an unreadable or malformed one is reported as well.
std::unique_ptr<Font> LoadFont(const char* path) {
    if (!path)
        return nullptr;
    const long size = FileAccess::FileSize(path);
    if (size < 0)
        return nullptr;
    std::vector<uint8_t> file(static_cast<size_t>(size));
    int read = 0;
    // An empty file skips the read and is refused by Parse as too short.
    if (size > 0) {
        MusicLoadGuard guard;
        read = FileAccess::ReadSpan(path, file.data(), 0, file.size());
    }
    // Whenever font ends up null, problem holds a reason, set here or by Parse. The report builds
    // a string from it and needs it non-null.
    const char* problem = read == 0 ? nullptr : "it cannot be read";
    std::unique_ptr<Font> font = read == 0 ? Font::Parse(file, &problem) : nullptr;
    // A font that is there but unusable leaves its texts undrawn, as a missing one does, and is named.
    if (!font)
        ReportDamagedFile(path, (std::string(problem) + "; its texts are not drawn").c_str());
    return font;
}

void FontColours::Build(const Font& f, const FontTint& tint, const PixelFormat16& format) {
    // Just the pointer is kept, so the font must outlive these colours.
    font = &f;
    // Pixel values beyond the palette stay 0 and are drawn as such.
    std::memset(pixels, 0, sizeof pixels);
    for (size_t i = 0; i <= f.paletteCount && 3 * i + 2 < f.palette.size(); ++i) {
        const uint8_t* rgb = &f.palette[3 * i];
        // A tint of 64 leaves a channel unchanged, and 32 halves it: 200 becomes 100.
        pixels[i] =
            static_cast<uint16_t>(Channel6(rgb[0] * tint.r / 64, format.redLoss, format.redShift) |
                                  Channel6(rgb[1] * tint.g / 64, format.greenLoss, format.greenShift) |
                                  Channel6(rgb[2] * tint.b / 64, format.blueLoss, format.blueShift));
    }
}

void FormatText(char (&out)[kMaxFormattedText + 1], const char* format, va_list args) {
    if (!format) {
        out[0] = 0;
        return;
    }
    std::vsnprintf(out, sizeof out, format, args);
}

int TextWidthOf(const Font& font, const char* text) {
    int width = 0;
    for (const char* p = text; p && *p; ++p) {
        // The cast keeps characters above 127 from indexing below the table. Spacing counts
        // between characters, not after the last: advances 5 and 6 with spacing 1 give 12.
        width += font.advance[static_cast<uint8_t>(*p)];
        if (p[1])
            width += font.spacing;
    }
    return width;
}

int TextWidth(const Font& font, const char* format, ...) {
    char text[kMaxFormattedText + 1];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    return TextWidthOf(font, text);
}

void DrawGlyph(Canvas& canvas, const FontColours& colours, int x, int y, uint8_t c, const ClipRect& clip) {
    if (!colours.font)
        return;
    // PrintText already holds a lock when it calls this, so locks on one canvas must be able to
    // nest.
    CanvasLock lock(canvas);
    if (!lock.Ok())
        return;
    const ClipRect r = canvas.Within(clip);
    std::span<const uint8_t> g = colours.font->Glyph(c);
    size_t at = 0;
    int row = y - colours.font->baseline;
    while (at < g.size()) {
        if (g[at] == FontCode::GlyphEnd)
            return;
        int column = x;
        const bool rowInside = row >= r.top && row <= r.bottom;
        // Rows outside the clip are still decoded, because the start of the next row is found just
        // by walking through the codes.
        uint16_t* line = rowInside ? canvas.Row(row) : nullptr;
        while (at < g.size()) {
            const uint8_t code = g[at++];
            if (code == FontCode::RowEnd)
                break;
            if (code >= FontCode::SkipBase) {
                // The low six bits give the number of columns left untouched.
                column += code & 63;
                continue;
            }
            // Cuts a run that claims more pixels than the glyph has left, so nothing past its end
            // is read.
            const size_t n = std::min<size_t>(code, g.size() - at);
            if (line)
                for (size_t i = 0; i < n; ++i) {
                    const int px = column + int(i);
                    if (px >= r.left && px <= r.right)
                        line[px] = colours.pixels[g[at + i]];
                }
            at += n;
            column += int(n);
        }
        ++row;
    }
}

void PrintText(Canvas& canvas, const FontColours& colours, int x, int y, const ClipRect& clip,
               const char* text) {
    const Font* font = colours.font;
    if (!font || !text)
        return;
    const int top = y - font->baseline;
    if (top + font->height < clip.top || top > clip.bottom || x > clip.right)
        return;
    CanvasLock lock(canvas);
    if (!lock.Ok())
        return;
    for (const char* p = text; *p && x <= clip.right; ++p) {
        const uint8_t c = static_cast<uint8_t>(*p);
        // Characters wholly left of the clip are not drawn but still move x on.
        if (x + font->advance[c] >= clip.left)
            DrawGlyph(canvas, colours, x, y, c, clip);
        x += font->advance[c] + font->spacing;
    }
}

void CanvasPrint(Canvas& canvas, const FontColours& colours, int x, int y, bool clip, const char* format,
                 ...) {
    char text[kMaxFormattedText + 1];
    va_list args;
    va_start(args, format);
    FormatText(text, format, args);
    va_end(args);
    PrintText(canvas, colours, x, y, clip ? g_TextClipRect : kScreenClip, text);
}
