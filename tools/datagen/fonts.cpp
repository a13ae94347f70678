// The ".fon" fonts of the front end and the match texts ("vorta\FONTnn.fon"): DejaVu glyphs rendered through
// FreeType, filled with a light metallic ramp inside a black outline and drop shadow, and written in the
// game's run-length glyph format with a 16-entry 6-bit palette (0 black, 1-15 a grey ramp that the colour
// variants tint: white plain text, gold highlights, ice blue).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "frontend_data.h"
#include "ft_text.h"

namespace datagen {

namespace {

constexpr int kHeaderSize = 1802;
constexpr int kRamp = 15; // palette entries 1-15

struct FontSpec {
    const char* name;
    const char* face;
    int pixels;
    double slant;
    int outline; // pixels of black around the letters
    int shadow;  // offset of the drop shadow
    int spacing;
};

// 0: small print (help lines, labels); 1: the menu items; 2: the action labels and the match's name tags;
// 3: headings; 4 and 5: spare screen fonts; 7: the match's notices; 12: the larger match font.
constexpr FontSpec kFonts[] = {
    {"FONT00", "DejaVuSans-Bold.ttf", 12, 0.0, 1, 1, 0},
    {"FONT01", "DejaVuSans-Bold.ttf", 24, 0.21, 2, 2, 0},
    {"FONT02", "DejaVuSans-Bold.ttf", 14, 0.0, 1, 1, 0},
    {"FONT03", "DejaVuSans-Bold.ttf", 32, 0.21, 2, 3, 0},
    {"FONT04", "DejaVuSans-Bold.ttf", 18, 0.15, 1, 2, 0},
    {"FONT05", "DejaVuSansMono-Bold.ttf", 14, 0.0, 1, 1, 0},
    {"FONT07", "DejaVuSans-Bold.ttf", 16, 0.12, 1, 1, 0},
    {"FONT12", "DejaVuSans-Bold.ttf", 20, 0.12, 2, 2, 0},
};

// One glyph as palette indices over its cell; -1 transparent.
struct Cell {
    int width = 0, height = 0;
    std::vector<int> index;
    int& at(int x, int y) { return index[size_t(y) * width + x]; }
};

Bytes EncodeGlyph(const Cell& cell) {
    // The rows after the last one with a pixel are left out: a row starting with 192 ends the glyph.
    int lastRow = -1;
    for (int y = 0; y < cell.height; ++y)
        for (int x = 0; x < cell.width; ++x)
            if (cell.index[size_t(y) * cell.width + x] >= 0)
                lastRow = y;
    if (lastRow < 0)
        return {};
    Bytes out;
    for (int y = 0; y <= lastRow; ++y) {
        const int* row = &cell.index[size_t(y) * cell.width];
        int end = cell.width;
        while (end > 0 && row[end - 1] < 0)
            --end;
        for (int x = 0; x < end;) {
            int n = 0;
            if (row[x] < 0) {
                while (x + n < end && row[x + n] < 0 && n < 63)
                    ++n;
                out.push_back(static_cast<uint8_t>(192 + n));
            } else {
                while (x + n < end && row[x + n] >= 0 && n < 191)
                    ++n;
                out.push_back(static_cast<uint8_t>(n));
                for (int k = 0; k < n; ++k)
                    out.push_back(static_cast<uint8_t>(row[x + k]));
            }
            x += n;
        }
        out.push_back(0);
    }
    out.push_back(192);
    return out;
}

Bytes BuildFont(const FontSpec& spec) {
    FtFace face(spec.face);
    face.SetSize(spec.pixels, spec.slant);
    const int ascent = face.Ascender(), descent = face.Descender();
    const int pad = spec.outline;
    const int baseline = ascent + pad; // rows above the baseline
    const int height = ascent + descent + 2 * pad + spec.shadow;

    Bytes header(kHeaderSize, 0);
    std::vector<Bytes> glyphs(256);
    for (int c = 0; c < 256; ++c) {
        const uint32_t u = cp1252_to_unicode(static_cast<uint8_t>(c));
        if (c < 32 || u == 0)
            continue;
        GlyphImage g = face.Render(u);
        if (g.advance == 0)
            continue;
        // The cell: the glyph moved right of any overhang, with room for the outline and the shadow.
        const int shift = std::max(0, -g.left);
        Cell cell;
        cell.width = std::max(g.advance, shift + g.left + g.width) + 2 * pad + spec.shadow;
        cell.height = height;
        cell.index.assign(size_t(cell.width) * cell.height, -1);
        std::vector<float> fill(cell.index.size(), 0.f);
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int cx = pad + shift + g.left + x, cy = baseline - g.top + y;
                if (cx >= 0 && cx < cell.width && cy >= 0 && cy < cell.height)
                    fill[size_t(cy) * cell.width + cx] = g.coverage[size_t(y) * g.width + x] / 255.f;
            }
        // The outline: every pixel within `pad` of ink; the shadow: the outline moved down and right.
        std::vector<uint8_t> outline(cell.index.size(), 0);
        for (int y = 0; y < cell.height; ++y)
            for (int x = 0; x < cell.width; ++x) {
                if (fill[size_t(y) * cell.width + x] < 0.3f)
                    continue;
                for (int dy = -pad; dy <= pad; ++dy)
                    for (int dx = -pad; dx <= pad; ++dx) {
                        if (dx * dx + dy * dy > pad * pad + pad)
                            continue;
                        for (int s = 0; s <= spec.shadow; ++s) {
                            const int ox = x + dx + s, oy = y + dy + s;
                            if (ox >= 0 && ox < cell.width && oy >= 0 && oy < cell.height)
                                outline[size_t(oy) * cell.width + ox] = 1;
                        }
                    }
            }
        for (int y = 0; y < cell.height; ++y) {
            // Bright at the top of the letters, a little darker towards the baseline: a metallic sheen.
            const float t = std::clamp(float(y - (baseline - ascent)) / float(std::max(1, ascent)), 0.f, 1.f);
            const float shade = 1.0f - 0.22f * t;
            for (int x = 0; x < cell.width; ++x) {
                const float f = fill[size_t(y) * cell.width + x];
                int& px = cell.at(x, y);
                if (f > 0.08f)
                    px = std::clamp(int(std::lround(f * shade * kRamp)), 1, kRamp);
                else if (outline[size_t(y) * cell.width + x])
                    px = 0;
            }
        }
        glyphs[size_t(c)] = EncodeGlyph(cell);
        header[size_t(c)] = static_cast<uint8_t>(std::min(255, g.advance + pad));
    }
    header[256] = static_cast<uint8_t>(height);
    header[257] = static_cast<uint8_t>(baseline);
    header[258] = static_cast<uint8_t>(baseline >> 8);
    header[259] = static_cast<uint8_t>(spec.spacing);
    header[260] = static_cast<uint8_t>(spec.spacing < 0 ? 0xFF : 0);
    header[261] = kRamp; // 16 entries
    for (int c = 0; c < 256; ++c) {
        const size_t size = glyphs[size_t(c)].size();
        if (size > 0x7FFF)
            throw std::runtime_error(std::string(spec.name) + ": glyph too large");
        header[262 + 2 * c] = static_cast<uint8_t>(size);
        header[263 + 2 * c] = static_cast<uint8_t>(size >> 8);
    }
    Bytes file = header;
    put_u8(file, 0); // black
    put_u8(file, 0);
    put_u8(file, 0);
    for (int k = 1; k <= kRamp; ++k) {
        const int v = 14 + (63 - 14) * k / kRamp;
        put_u8(file, static_cast<uint8_t>(v));
        put_u8(file, static_cast<uint8_t>(v));
        put_u8(file, static_cast<uint8_t>(v));
    }
    for (const Bytes& g : glyphs)
        file.insert(file.end(), g.begin(), g.end());
    return file;
}

} // namespace

void generate_fonts(const Output& out) {
    for (const FontSpec& spec : kFonts)
        write_data(out, std::filesystem::path("vorta") / (std::string(spec.name) + ".fon"), BuildFont(spec));
}

} // namespace datagen
