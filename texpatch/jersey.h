// The jersey composer: a team side's jersey back with the player's name across it in the team's text colour
// (a 6-row bitmap font, narrowed for long names) and the jersey number from digit pictures, written as a
// palettised BMP named after the player. Its art is what setup installs under "GART3\JTR": per team and
// side "<team>\<side>\art\" with "back", "numleft", "nummid" and "numright", and the fonts "alphabet.bmp" and
// "alphabt2.bmp" beside the team folders. Diagnostics go to standard output.
#pragma once

#include <cstdint>
#include <vector>

#include "texpatch/picture.h"

// One row of the team style table: the name's row on the back and the text colours by side.
struct TeamStyle {
    char code[8];       // 2 or 3 upper-case letters, zero-terminated
    int8_t homeNameRow; // 1..4
    int8_t awayNameRow;
    uint8_t unused[2];
    uint32_t homeText[3]; // R, G, B
    uint32_t awayText[3];
};
static_assert(sizeof(TeamStyle) == 36);

constexpr int kTeamStyleCount = 46;
extern const TeamStyle TeamStyleTable[kTeamStyleCount];

// The pictures a jersey is made of, in this order.
enum JerseyPicture { kBack, kRegularFont, kNarrowFont, kFirstNumber, kRightNumber, kJerseyPictureCount };

// Rows of a font strip: the glyphs stand side by side in its top rows.
constexpr int kGlyphRows = 6;
// A name measuring more than this in the regular font is set in the narrow one.
constexpr int kRegularFontMaxWidth = 50;
// Where the digits go on the back.
constexpr int kDigitTop = 11;
constexpr int kLeftDigitX = 13;
constexpr int kMiddleDigitX = 24;
constexpr int kRightDigitX = 32;

struct GlyphMetric {
    char glyph;
    int x;
    int width;
};
using GlyphTable = GlyphMetric[30];
extern const GlyphTable RegularGlyphs;
extern const GlyphTable NarrowGlyphs;

// Writes the composed jersey to `outputPath` (replacing it whole, or leaving it as it was on failure).
// 0 when it was written, 1 when an input cannot be read or the output cannot be made. The side and the team
// code are upper-cased in the caller's strings. Names and numbers are used as given; only what can name a
// file in the output folder (no folder separators or drive colons) reaches its path.
extern "C" int texpatch(const char* artRoot, const char* outputFolder, char* teamCode, char* side,
                        const char* playerName, const char* number);

// Writes the composed picture: header, palette (1 << depth entries) and rows bottom-up. `depth` is raised to
// 8 bits when a colour the name or the number brought in lies past what a smaller depth can index.
bool ComposeJersey(FILE* file, int depth, std::vector<Picture>& pictures, int last, const char* number,
                   const char* name, bool home, const char* teamCode, std::vector<PaletteEntry>& palette);

// Renders the upper-cased name into `strip` (its own width x 6 pixels) in the team's text colour; answers the
// name's row on the back, or -1 for a team without a style (the strip is then left empty).
int BuildNameStrip(Picture& strip, const std::vector<Picture>& pictures, const char* name,
                   std::vector<PaletteEntry>& palette, int last, bool home, const char* teamCode);

// The name row and text colour of a team side; -1 and the transparent marker when the code is not listed.
int FindTeamStyle(bool home, const char* teamCode, Rgb16* colour);
// A glyph's place in its font strip; false (and the blank's metrics) for a character without a glyph.
bool GlyphMetrics(const GlyphTable& table, char c, int* x, int* width);
int NameWidthRegular(const char* name);
int NameWidthNarrow(const char* name);
// Left and right digits of a two-character number (a right 0 comes back as -1 so that it is drawn), or the
// middle digit of a one-character number; 0 means "none". A character that is no digit gives no digit.
void SplitJerseyNumber(const char* number, int* left, int* right, int* middle);
// 0..9 for a digit; -1, after "Ah crap...", for anything else.
int DigitValue(char c);
// Replaces every full stop, apostrophe and blank by an underscore, in place.
void SanitizeFileName(char* text);
// Adds each pixel of the picture to the usage of its exact palette entry.
void CountPaletteUsage(const Picture& picture, std::vector<PaletteEntry>& palette, int colours);
