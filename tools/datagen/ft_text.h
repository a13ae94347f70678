// Glyphs of the DejaVu faces through FreeType, for the stand-in fonts and for the words painted into the
// screen art. The faces are the system's (the fonts-dejavu-core package).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace datagen {

// One rendered glyph: 8-bit coverage rows, placed relative to the pen on the baseline.
struct GlyphImage {
    int width = 0, height = 0;
    int left = 0; // columns from the pen to the first column
    int top = 0;  // rows from the first row down to the baseline
    int advance = 0;
    std::vector<uint8_t> coverage; // width x height
};

class FtFace {
public:
    // "DejaVuSans-Bold.ttf" and the like, looked for among the system's fonts; throws when missing.
    explicit FtFace(const std::string& file);
    ~FtFace();
    FtFace(const FtFace&) = delete;
    FtFace& operator=(const FtFace&) = delete;

    // Pixel size (em height) and a slant (0 upright; 0.2 a common italic).
    void SetSize(int pixels, double slant = 0.0);
    // The glyph of a Unicode character; an empty image with an advance for a blank, nothing for a missing
    // one (advance 0).
    GlyphImage Render(uint32_t codepoint);
    int Ascender() const;  // pixels above the baseline
    int Descender() const; // pixels below it (positive)

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// The Unicode character of a code-page byte (0 for the unused ones).
uint32_t cp1252_to_unicode(uint8_t c);

} // namespace datagen
