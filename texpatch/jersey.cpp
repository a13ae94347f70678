/*
 * Builds a player's jersey texture from bitmaps and writes it as a palettised BMP. texpatch checks
 * its arguments, loads the pictures into fixed slots of one vector, reads the back's palette and
 * opens the output; ComposeJersey then draws on the back picture in place. The name is first laid
 * out in a strip of its own, so that its full width is known when it is centred. The palette is
 * shared by the drawing steps and may gain colours in them, so pixels are turned into indices only
 * after the last blit.
 */
#include "texpatch/jersey.h"

#include <cstring>
#include <new>
#include <string>

#include "base/replace_file.h"
#include "shim/crt.h"

// The two fonts share their glyph places; the narrow one is narrower for most letters.
const GlyphTable RegularGlyphs = {
    {'A', 0, 5},   {'B', 5, 5},   {'C', 10, 5},  {'D', 15, 5},  {'E', 20, 5},   {'F', 25, 5},
    {'G', 30, 5},  {'H', 35, 5},  {'I', 40, 2},  {'J', 42, 5},  {'K', 47, 5},   {'L', 52, 5},
    {'M', 57, 6},  {'N', 63, 5},  {'O', 68, 5},  {'P', 73, 5},  {'Q', 78, 5},   {'R', 83, 5},
    {'S', 88, 5},  {'T', 93, 4},  {'U', 97, 5},  {'V', 102, 4}, {'W', 106, 6},  {'X', 112, 4},
    {'Y', 116, 4}, {'Z', 120, 5}, {'.', 125, 2}, {'-', 127, 4}, {'\'', 131, 3}, {'_', 134, 3},
};
const GlyphTable NarrowGlyphs = {
    {'A', 0, 4},   {'B', 5, 4},   {'C', 10, 4},  {'D', 15, 4},  {'E', 20, 4},   {'F', 25, 4},
    {'G', 30, 4},  {'H', 35, 4},  {'I', 40, 2},  {'J', 42, 4},  {'K', 47, 4},   {'L', 52, 4},
    {'M', 57, 6},  {'N', 63, 4},  {'O', 68, 4},  {'P', 73, 4},  {'Q', 78, 5},   {'R', 83, 4},
    {'S', 88, 4},  {'T', 93, 4},  {'U', 97, 4},  {'V', 102, 4}, {'W', 106, 6},  {'X', 112, 4},
    {'Y', 116, 4}, {'Z', 120, 4}, {'.', 125, 2}, {'-', 127, 4}, {'\'', 131, 3}, {'_', 134, 3},
};

namespace {

constexpr int kDigitColumns = 5;
constexpr int kDigitRows = 2;
// An index into both glyph tables: the 26 letters take 0 to 25 and '.', '-' and '\'' take 26 to
// 28. An entry added before the underscore would shift it, so this must change with the tables.
constexpr int kBlankGlyph = 29; // the underscore: a blank

char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string UpperCopy(const char* text) {
    std::string out(text ? text : "");
    for (char& c : out)
        c = Upper(c);
    return out;
}

// Characters missing from the table count with the blank's width, just as BuildNameStrip advances
// over them, so the sum is exactly the width the strip needs.
int NameWidth(const GlyphTable& table, const char* name) {
    int total = 0;
    for (char c : UpperCopy(name)) {
        int x = 0;
        int width = 0;
        GlyphMetrics(table, c, &x, &width);
        total += width;
    }
    return total;
}

// A folder name taken into a path: it must name one folder below the art root.
bool IsPlainFolderName(const char* text) {
    if (!text || !*text || std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0)
        return false;
    // The colon is refused along with the separators because Windows gives it a meaning of its own
    // in paths, such as after a drive letter.
    return std::strpbrk(text, "\\/:") == nullptr;
}

// What lands in the output file's name can only name a file in the output folder.
void KeepInFolder(std::string& fileName) {
    for (char& c : fileName)
        if (c == '\\' || c == '/' || c == ':')
            c = '_';
}

bool ReadPicture(const std::string& path, Picture& picture) {
    FILE* file = shim_fopen(path.c_str(), "rb");
    if (!file) {
        std::printf("Could not open %s for reading\n", path.c_str());
        return false;
    }
    const bool ok = ReadBmp(file, picture);
    std::fclose(file);
    return ok;
}

// Draws digit d's cell of the digit picture `from` at (x, kDigitTop); cells are sized by picture 3.
void DrawDigit(std::vector<Picture>& pictures, int from, int digit, int x, std::vector<PaletteEntry>& palette,
               int last) {
    // The digit picture is a grid of five columns and two rows, 0 to 4 above 5 to 9: digit 7 is
    // column 7 % 5 = 2, row 7 / 5 = 1.
    const int cellWidth = pictures[kFirstNumber].width / kDigitColumns;
    const int cellHeight = pictures[kFirstNumber].Rows() / kDigitRows;
    BlitPicture(pictures[kBack], pictures[from], palette, last, x, kDigitTop,
                (digit % kDigitColumns) * cellWidth, (digit / kDigitColumns) * cellHeight, cellWidth,
                cellHeight, nullptr);
}

} // namespace

// Returns the row for the name and sets its colour, or returns -1 with kTransparent when no style
// matches or teamCode is null. The comparison is case-sensitive, which is why texpatch upper-cases
// the code before composing.
int FindTeamStyle(bool home, const char* teamCode, Rgb16* colour) {
    for (const TeamStyle& style : TeamStyleTable) {
        if (!teamCode || std::strncmp(style.code, teamCode, sizeof style.code) != 0)
            continue;
        const uint32_t* text = home ? style.homeText : style.awayText;
        *colour = {static_cast<uint16_t>(text[0]), static_cast<uint16_t>(text[1]),
                   static_cast<uint16_t>(text[2])};
        return home ? style.homeNameRow : style.awayNameRow;
    }
    *colour = kTransparent;
    return -1;
}

// False means the character has no entry, yet x and width are still set, to the blank's, so
// callers can advance without a special case. Lower-case letters are not found; callers upper-case
// first.
bool GlyphMetrics(const GlyphTable& table, char c, int* x, int* width) {
    for (const GlyphMetric& g : table) {
        if (g.glyph == c) {
            *x = g.x;
            *width = g.width;
            return true;
        }
    }
    *x = table[kBlankGlyph].x;
    *width = table[kBlankGlyph].width;
    return false;
}

int NameWidthRegular(const char* name) {
    return NameWidth(RegularGlyphs, name);
}

int NameWidthNarrow(const char* name) {
    return NameWidth(NarrowGlyphs, name);
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    std::printf("Ah crap...\n");
    return -1;
}

// For the caller, 0 means nothing to draw and -1 in right means draw a zero. "23" gives left 2 and
// right 3, "10" gives left 1 and right -1, "7" gives only middle 7. Characters after the second
// are ignored. Outputs that do not apply are left untouched, so the caller must set them to 0
// beforehand.
void SplitJerseyNumber(const char* number, int* left, int* right, int* middle) {
    const size_t length = number ? std::strlen(number) : 0;
    if (length == 0)
        return;
    // A character that is no digit draws nothing in its place.
    auto digit = [](char c) {
        const int v = DigitValue(c);
        return v < 0 ? 0 : v;
    };
    if (length == 1) {
        *middle = digit(number[0]);
        return;
    }
    *left = digit(number[0]);
    *right = digit(number[1]);
    if (number[1] == '0')
        *right = -1;
}

// Works in place and keeps the length; text must be a writable, terminated string, not null.
void SanitizeFileName(char* text) {
    for (; *text; ++text)
        if (*text == '.' || *text == '\'' || *text == ' ')
            *text = '_';
}

void CountPaletteUsage(const Picture& picture, std::vector<PaletteEntry>& palette, int colours) {
    for (const Rgb16& pixel : picture.pixels) {
        const int index = PaletteFind(pixel, palette, colours - 1);
        if (index >= 0)
            palette[index].usage++;
        else
            std::printf("Hmm.. Couldn't find (%d %d %d)\n", pixel.r, pixel.g, pixel.b);
    }
}

// Returns the row on the back where the strip belongs, or -1 for an unknown team, in which case
// the strip is allocated but holds no letters. The narrow font is used only when the regular width
// exceeds the limit: "SMITH" measures 5+6+2+4+5 = 22 in the regular table and 4+6+2+4+4 = 20 in
// the narrow one.
int BuildNameStrip(Picture& strip, const std::vector<Picture>& pictures, const char* name,
                   std::vector<PaletteEntry>& palette, int last, bool home, const char* teamCode) {
    const std::string upper = UpperCopy(name);
    const GlyphTable* table = &RegularGlyphs;
    const Picture* font = &pictures[kRegularFont];
    int width = NameWidthRegular(upper.c_str());
    if (width > kRegularFontMaxWidth) {
        width = NameWidthNarrow(upper.c_str());
        table = &NarrowGlyphs;
        font = &pictures[kNarrowFont];
    }
    strip.Allocate(width, kGlyphRows, kTransparent);

    Rgb16 text;
    const int row = FindTeamStyle(home, teamCode, &text);
    if (row < 0) {
        std::printf("Team not found.\n");
        return -1;
    }
    int x = 0;
    for (char c : upper) {
        int glyphX = 0;
        int glyphWidth = 0;
        if (GlyphMetrics(*table, c, &glyphX, &glyphWidth))
            BlitPicture(strip, *font, palette, last, x, 0, glyphX, 0, glyphWidth, kGlyphRows, &text);
        // The pen moves even when no glyph was drawn, so an unknown character leaves a gap as wide
        // as the blank.
        x += glyphWidth;
    }
    return row;
}

bool ComposeJersey(FILE* file, int depth, std::vector<Picture>& pictures, int last, const char* number,
                   const char* name, bool home, const char* teamCode, std::vector<PaletteEntry>& palette) {
    Picture& back = pictures[kBack];

    Picture strip;
    const int row = BuildNameStrip(strip, pictures, name, palette, last, home, teamCode);
    // Without a team row the name is left out but the number is still drawn. Centring halves the
    // spare width: a back 128 wide and a strip 22 wide give x = 53.
    if (row >= 0)
        BlitPicture(back, strip, palette, last, (back.width - strip.width) / 2, row, 0, 0, strip.width,
                    kGlyphRows, nullptr);

    // The zeros matter: SplitJerseyNumber writes only the values it uses, and a place left at 0 is
    // skipped below.
    int left = 0;
    int right = 0;
    int middle = 0;
    SplitJerseyNumber(number, &left, &right, &middle);
    if (left != 0)
        DrawDigit(pictures, kFirstNumber, left, kLeftDigitX, palette, last);
    if (right != 0)
        DrawDigit(pictures, kRightNumber, right < 0 ? 0 : right, kRightDigitX, palette, last);
    if (middle != 0)
        DrawDigit(pictures, kFirstNumber, middle, kMiddleDigitX, palette, last);

    // Each pixel's palette index; a colour without an exact entry takes its nearest one.
    std::vector<uint8_t> indices(back.pixels.size());
    int highest = 0;
    for (size_t i = 0; i < back.pixels.size(); ++i) {
        int index = PaletteFind(back.pixels[i], palette, last);
        if (index < 0) {
            Rgb16 nearest;
            PaletteNearest(&nearest, back.pixels[i], palette, last);
            index = PaletteFind(nearest, palette, last);
        }
        indices[i] = static_cast<uint8_t>(index < 0 ? 0 : index);
        // The highest index in use decides whether the back's own depth is enough. At depth 4 the
        // limit is 1 << 4 = 16, so index 15 still fits while index 16 raises the file to 8 bits.
        highest = std::max(highest, static_cast<int>(indices[i]));
    }
    // New colours take entries from the top of the palette: a smaller depth could not index them.
    if (depth < 8 && highest >= (1 << depth))
        depth = 8;
    return WritePalettisedBmp(file, back.width, back.Rows(), depth, palette, indices.data());
}

// Returns 0 once the file is in place and 1 on any failure, after printing a message or leaving
// that to the reader. side and teamCode must be writable, since both are upper-cased in the
// caller's buffers.
int texpatch(const char* artRoot, const char* outputFolder, char* teamCode, char* side,
             const char* playerName, const char* number) {
    const std::string root = artRoot ? artRoot : "";
    const char* team = teamCode ? teamCode : "";
    const char* sideText = side ? side : "";
    const std::string artFolder = root + "\\" + team + "\\" + sideText + "\\art\\";
    // Uses the same length test as SplitJerseyNumber, and the two must agree: a one-digit number
    // loads its picture into the first number slot and leaves the right slot's path empty, which
    // the loading loop skips. Only middle is then set, so the unloaded picture is not drawn from.
    const bool oneDigit = number && std::strlen(number) == 1;
    const std::string paths[kJerseyPictureCount] = {
        artFolder + "back" + ".BMP",
        root + "\\alphabet.bmp",
        root + "\\alphabt2.bmp",
        artFolder + (oneDigit ? "nummid" : "numleft") + ".BMP",
        oneDigit ? std::string() : artFolder + "numright" + ".BMP",
    };
    // The team and the side each name one folder under the art root, never a way out of it.
    if (!IsPlainFolderName(teamCode) || !IsPlainFolderName(side)) {
        std::printf("Could not open %s for reading\n", paths[kBack].c_str());
        return 1;
    }
    std::vector<Picture> pictures(kJerseyPictureCount);
    for (int i = 0; i < kJerseyPictureCount; ++i)
        if (!paths[i].empty() && !ReadPicture(paths[i], pictures[i]))
            return 1;

    // Name, number and the side's first letter make up the file name: "J. O'Neil", "12" and "home"
    // give J__O_Neil12h.BMP. KeepInFolder runs last so that it covers the number too, not just the
    // name.
    std::string fileName = playerName ? playerName : "";
    SanitizeFileName(fileName.data());
    fileName += number ? number : "";
    fileName += sideText[0];
    KeepInFolder(fileName);
    const std::string outputPath = std::string(outputFolder ? outputFolder : "") + "\\" + fileName + ".BMP";

    std::vector<PaletteEntry> palette;
    int depth = 0;
    int colours = 0;
    ReadBmpPalette(pictures[kBack], 256, palette, &depth, &colours);
    // Checked before the output is begun, so a back that cannot be handled does not touch the
    // target file.
    if (depth > 8) {
        std::printf("Cannot handle %d bit image\n", static_cast<int>(pictures[kBack].bitsPerPixel));
        return 1;
    }

    ReplaceFile output;
    FILE* file = output.Begin(outputPath.c_str()) ? output.OpenStdio() : nullptr;
    if (!file) {
        std::printf("Could not open %s for writing\n", outputPath.c_str());
        return 1;
    }

    // Done only now because the paths and the file name above keep the caller's case. Both
    // pointers are known to be non-null, as IsPlainFolderName has refused null. Any side other
    // than HOME is treated as away.
    _strupr(side);
    _strupr(teamCode);
    const bool home = std::strcmp(side, "HOME") == 0;
    CountPaletteUsage(pictures[kBack], palette, colours);
    // A back whose pixels fit in memory may leave no room for the name's strip or the back's palette
    // indices; the new file then goes, the old one stays.
    bool written = false;
    try {
        // The last index passed is 255 rather than colours - 1, so drawing can use the whole
        // 256-entry palette even when the back defines fewer colours.
        written = ComposeJersey(file, depth, pictures, 255, number, playerName, home, teamCode, palette);
    } catch (const std::bad_alloc&) {
        std::printf("Out of memory\n");
        return 1;
    }
    if (!output.Commit(written)) {
        std::printf("Could not write %s (is the disk full?)\n", outputPath.c_str());
        return 1;
    }
    return 0;
}
