/*
 * Finds a font file in a few fixed system directories, opens it with FreeType and turns characters
 * into 8-bit coverage images placed relative to the pen. The constructor opens the face, SetSize
 * stores size and slant on it, and Render and the two metric readers work from that stored state,
 * so SetSize comes first. A separate table turns code-page bytes into the Unicode values Render
 * takes.
 */
#include "ft_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <array>
#include <filesystem>
#include <stdexcept>

namespace datagen {

// Frees what it holds however the face ends, its constructor's throw included.
struct FtFace::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        // The face goes before its library: FT_Done_FreeType also destroys the faces still open,
        // so the other order would release this one twice.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

std::string FindFontFile(const std::string& file) {
    for (const char* dir : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/TTF",
                            "/usr/share/fonts/dejavu", "/usr/local/share/fonts"}) {
        const std::filesystem::path p = std::filesystem::path(dir) / file;
        if (std::filesystem::exists(p))
            return p.string();
    }
    throw std::runtime_error("font face not found: " + file + " (install fonts-dejavu-core)");
}

} // namespace

FtFace::FtFace(const std::string& file) : impl_(std::make_unique<Impl>()) {
    if (FT_Init_FreeType(&impl_->library))
        throw std::runtime_error("FreeType does not start");
    const std::string path = FindFontFile(file);
    if (FT_New_Face(impl_->library, path.c_str(), 0, &impl_->face))
        throw std::runtime_error("cannot open font face " + path);
}

FtFace::~FtFace() = default;

void FtFace::SetSize(int pixels, double slant) {
    FT_Set_Pixel_Sizes(impl_->face, 0, static_cast<FT_UInt>(pixels));
    // 16.16 fixed point, 0x10000 being 1.0: a slant of 0.2 becomes 13107 and moves a point 10
    // pixels up about 2 to the right.
    FT_Matrix shear{0x10000, static_cast<FT_Fixed>(slant * 0x10000), 0, 0x10000};
    FT_Set_Transform(impl_->face, &shear, nullptr);
}

int FtFace::Ascender() const {
    // Metrics are in 1/64 pixel; adding 63 rounds up, so 992 (15.5 pixels) gives 16.
    return static_cast<int>((impl_->face->size->metrics.ascender + 63) >> 6);
}

int FtFace::Descender() const {
    return static_cast<int>((-impl_->face->size->metrics.descender + 63) >> 6);
}

GlyphImage FtFace::Render(uint32_t codepoint) {
    GlyphImage g;
    FT_Face face = impl_->face;
    const FT_UInt index = FT_Get_Char_Index(face, codepoint);
    // Index 0 is the face's missing-glyph box, which must not be drawn as if it were the
    // character.
    if (index == 0 && codepoint != ' ')
        return g;
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL))
        return g;
    const FT_GlyphSlot slot = face->glyph;
    g.width = static_cast<int>(slot->bitmap.width);
    g.height = static_cast<int>(slot->bitmap.rows);
    g.left = slot->bitmap_left;
    g.top = slot->bitmap_top;
    // Rounds to the nearest pixel: 608 (9.5) gives 10.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    g.coverage.resize(size_t(g.width) * g.height);
    // Copied by row because the bitmap's pitch can exceed its width, while coverage has no
    // padding.
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            g.coverage[size_t(y) * g.width + x] = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
    return g;
}

uint32_t cp1252_to_unicode(uint8_t c) {
    static const std::array<uint16_t, 32> k80 = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Outside 0x80-0x9F the code page matches Unicode: 0xE9 stays 0xE9, but 0x80 becomes 0x20AC.
    if (c >= 0x80 && c < 0xA0)
        return k80[c - 0x80];
    return c;
}

} // namespace datagen
