#include "jersey_art.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "match/team_codes.h"
#include "texpatch/picture.h"

namespace datagen {

namespace {

// The teams of the default match: setup installs only their art.
constexpr uint8_t kJerseyTeams[] = {kDefaultHomeTeam, kDefaultAwayTeam};

struct Colour {
    uint8_t r, g, b;
};

// The colours of one jersey: body, the two stripe colours and the numbers' fill and outline.
struct JerseyColours {
    Colour body;
    Colour trim;
    Colour stripe;
    Colour number;
    Colour outline;
};

// A side's colours as the team wears them in the match: the body, its two stripe colours, and numbers in
// the first stripe colour outlined in the second.
JerseyColours ColoursOf(const JerseyLook& look) {
    const Colour body{look.body[0], look.body[1], look.body[2]};
    const Colour first{look.first[0], look.first[1], look.first[2]};
    const Colour second{look.second[0], look.second[1], look.second[2]};
    return {body, first, second, first, second};
}

// An 8-bit picture under construction: indices into a palette that grows as colours are used.
class IndexedImage {
public:
    IndexedImage(int w, int h) : width(w), height(h), indices(static_cast<size_t>(w) * h, 0), palette(256) {}

    uint8_t Index(Colour c) {
        for (int i = 0; i < used; ++i)
            if (palette[i].r == c.r && palette[i].g == c.g && palette[i].b == c.b)
                return static_cast<uint8_t>(i);
        if (used == 256)
            throw std::logic_error("jersey art: more than 256 colours");
        SetPaletteEntry(palette[used], c.r, c.g, c.b);
        return static_cast<uint8_t>(used++);
    }
    void Set(int x, int y, Colour c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            indices[static_cast<size_t>(y) * width + x] = Index(c);
    }

    Bytes Encode() const {
        char* buffer = nullptr;
        size_t size = 0;
        FILE* memory = open_memstream(&buffer, &size);
        if (!memory)
            throw std::runtime_error("jersey art: no memory stream");
        const bool ok = WritePalettisedBmp(memory, width, height, 8, palette, indices.data());
        std::fclose(memory);
        Bytes bytes(buffer, buffer + (ok ? size : 0));
        std::free(buffer);
        if (!ok)
            throw std::runtime_error("jersey art: cannot encode");
        return bytes;
    }

    const int width;
    const int height;

private:
    std::vector<uint8_t> indices;
    std::vector<PaletteEntry> palette;
    int used = 0;
};

Colour Shade(Colour c, int percent) {
    auto s = [percent](uint8_t v) { return static_cast<uint8_t>(v * percent / 100); };
    return {s(c.r), s(c.g), s(c.b)};
}

// ---- Fonts: 6 rows, '#' for a lit pixel; each glyph's columns follow its place in the strip ----

struct Glyph {
    int x;
    const char* rows[6];
};

// clang-format off
const Glyph kRegular[] = {
    {0,   {".##.", "#..#", "#..#", "####", "#..#", "#..#"}},
    {5,   {"###.", "#..#", "###.", "#..#", "#..#", "###."}},
    {10,  {".###", "#...", "#...", "#...", "#...", ".###"}},
    {15,  {"###.", "#..#", "#..#", "#..#", "#..#", "###."}},
    {20,  {"####", "#...", "###.", "#...", "#...", "####"}},
    {25,  {"####", "#...", "###.", "#...", "#...", "#..."}},
    {30,  {".###", "#...", "#...", "#.##", "#..#", ".###"}},
    {35,  {"#..#", "#..#", "####", "#..#", "#..#", "#..#"}},
    {40,  {"#", "#", "#", "#", "#", "#"}},
    {42,  {"...#", "...#", "...#", "...#", "#..#", ".##."}},
    {47,  {"#..#", "#.#.", "##..", "#.#.", "#..#", "#..#"}},
    {52,  {"#...", "#...", "#...", "#...", "#...", "####"}},
    {57,  {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#"}},
    {63,  {"#..#", "##.#", "#.##", "#..#", "#..#", "#..#"}},
    {68,  {".##.", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {73,  {"###.", "#..#", "#..#", "###.", "#...", "#..."}},
    {78,  {".##.", "#..#", "#..#", "#..#", "#.#.", ".#.#"}},
    {83,  {"###.", "#..#", "#..#", "###.", "#.#.", "#..#"}},
    {88,  {".###", "#...", ".##.", "...#", "...#", "###."}},
    {93,  {"###", ".#.", ".#.", ".#.", ".#.", ".#."}},
    {97,  {"#..#", "#..#", "#..#", "#..#", "#..#", ".##."}},
    {102, {"#.#", "#.#", "#.#", "#.#", "#.#", ".#."}},
    {106, {"#...#", "#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {112, {"#.#", "#.#", ".#.", ".#.", "#.#", "#.#"}},
    {116, {"#.#", "#.#", ".#.", ".#.", ".#.", ".#."}},
    {120, {"####", "...#", "..#.", ".#..", "#...", "####"}},
    {125, {".", ".", ".", ".", ".", "#"}},
    {127, {"...", "...", "###", "...", "...", "..."}},
    {131, {".#", ".#", "#.", "..", "..", ".."}},
};

// The narrow font keeps the regular places; most letters lose a column.
const Glyph kNarrow[] = {
    {0,   {".#.", "#.#", "#.#", "###", "#.#", "#.#"}},
    {5,   {"##.", "#.#", "##.", "#.#", "#.#", "##."}},
    {10,  {".##", "#..", "#..", "#..", "#..", ".##"}},
    {15,  {"##.", "#.#", "#.#", "#.#", "#.#", "##."}},
    {20,  {"###", "#..", "##.", "#..", "#..", "###"}},
    {25,  {"###", "#..", "##.", "#..", "#..", "#.."}},
    {30,  {".##", "#..", "#..", "#.#", "#.#", ".##"}},
    {35,  {"#.#", "#.#", "###", "#.#", "#.#", "#.#"}},
    {40,  {"#", "#", "#", "#", "#", "#"}},
    {42,  {"..#", "..#", "..#", "..#", "#.#", ".#."}},
    {47,  {"#.#", "#.#", "##.", "#.#", "#.#", "#.#"}},
    {52,  {"#..", "#..", "#..", "#..", "#..", "###"}},
    {57,  {"#...#", "##.##", "#.#.#", "#...#", "#...#", "#...#"}},
    {63,  {"##.", "#.#", "#.#", "#.#", "#.#", "#.#"}},
    {68,  {".#.", "#.#", "#.#", "#.#", "#.#", ".#."}},
    {73,  {"##.", "#.#", "#.#", "##.", "#..", "#.."}},
    {78,  {".##.", "#..#", "#..#", "#..#", "#.#.", ".#.#"}},
    {83,  {"##.", "#.#", "#.#", "##.", "#.#", "#.#"}},
    {88,  {".##", "#..", ".#.", "..#", "..#", "##."}},
    {93,  {"###", ".#.", ".#.", ".#.", ".#.", ".#."}},
    {97,  {"#.#", "#.#", "#.#", "#.#", "#.#", "###"}},
    {102, {"#.#", "#.#", "#.#", "#.#", "#.#", ".#."}},
    {106, {"#...#", "#...#", "#...#", "#.#.#", "##.##", "#...#"}},
    {112, {"#.#", "#.#", ".#.", ".#.", "#.#", "#.#"}},
    {116, {"#.#", "#.#", ".#.", ".#.", ".#.", ".#."}},
    {120, {"###", "..#", ".#.", ".#.", "#..", "###"}},
    {125, {".", ".", ".", ".", ".", "#"}},
    {127, {"...", "...", "###", "...", "...", "..."}},
    {131, {".#", ".#", "#.", "..", "..", ".."}},
};

// Block digits, 5 x 9, drawn at twice their size with an outline.
const char* const kDigits[10][9] = {
    {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."},
    {"..#..", ".##..", "#.#..", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"},
    {".###.", "#...#", "....#", "....#", "...#.", "..#..", ".#...", "#....", "#####"},
    {".###.", "#...#", "....#", "....#", "..##.", "....#", "....#", "#...#", ".###."},
    {"...#.", "..##.", ".#.#.", "#..#.", "#..#.", "#####", "...#.", "...#.", "...#."},
    {"#####", "#....", "#....", "####.", "....#", "....#", "....#", "#...#", ".###."},
    {".###.", "#...#", "#....", "#....", "####.", "#...#", "#...#", "#...#", ".###."},
    {"#####", "....#", "....#", "...#.", "...#.", "..#..", "..#..", "..#..", "..#.."},
    {".###.", "#...#", "#...#", "#...#", ".###.", "#...#", "#...#", "#...#", ".###."},
    {".###.", "#...#", "#...#", "#...#", ".####", "....#", "....#", "#...#", ".###."},
};
// clang-format on

constexpr int kFontWidth = 140;
constexpr int kFontRows = 6;
constexpr int kBackSide = 64;
constexpr int kCellWidth = 16;
constexpr int kCellHeight = 22;
constexpr int kDigitScale = 2;
constexpr int kDigitWidth = 5 * kDigitScale + 2; // with its outline
constexpr int kDigitHeight = 9 * kDigitScale + 2;

// The body colour at a column: the cloth darkens toward the sides.
Colour BodyAt(Colour body, int x) {
    const int edge = std::min(x, kBackSide - 1 - x);
    return edge < 3 ? Shade(body, 70) : edge < 6 ? Shade(body, 82) : edge < 9 ? Shade(body, 92) : body;
}

// One digit with its outline, its top-left corner at (x, y).
void DrawDigit(IndexedImage& image, int digit, int x, int y, Colour fill, Colour outline) {
    auto lit = [digit](int px, int py) {
        if (px < 0 || py < 0 || px >= 5 * kDigitScale || py >= 9 * kDigitScale)
            return false;
        return kDigits[digit][py / kDigitScale][px / kDigitScale] == '#';
    };
    for (int py = -1; py <= 9 * kDigitScale; ++py) {
        for (int px = -1; px <= 5 * kDigitScale; ++px) {
            if (lit(px, py)) {
                image.Set(x + 1 + px, y + 1 + py, fill);
                continue;
            }
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx)
                    near = lit(px + dx, py + dy);
            if (near)
                image.Set(x + 1 + px, y + 1 + py, outline);
        }
    }
}

// Where the art of a team's side lies in the jersey-art folder.
std::string JerseyArtFolder(std::string_view team, bool home) {
    // Lower case, as the CD's other folders are written: on the CD one name has one spelling.
    std::string folder = std::string(team) + (home ? "/home/art" : "/away/art");
    for (char& c : folder)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folder;
}

// The font strip: glyphs A-Z . - ' and a blank side by side in the top 6 rows, white on black, at the places
// the composer's glyph table gives.
Bytes JerseyFontBmp(bool narrow) {
    IndexedImage image(kFontWidth, kFontRows);
    const Colour black{0, 0, 0};
    const Colour white{255, 255, 255};
    image.Index(black);
    for (const Glyph& g : narrow ? kNarrow : kRegular)
        for (int y = 0; y < kFontRows; ++y)
            for (int i = 0; g.rows[y][i]; ++i)
                if (g.rows[y][i] == '#')
                    image.Set(g.x + i, y, white);
    return image.Encode();
}

// The 64 x 64 back of a team side: the jersey's colour with shading at the sides and hem stripes below.
Bytes JerseyBackBmp(const JerseyLook& look) {
    const JerseyColours c = ColoursOf(look);
    IndexedImage image(kBackSide, kBackSide);
    for (int y = 0; y < kBackSide; ++y) {
        for (int x = 0; x < kBackSide; ++x) {
            Colour colour = c.body;
            if (y == 0 || (y >= 44 && y <= 46) || (y >= 51 && y <= 53))
                colour = c.trim;
            else if (y >= 47 && y <= 50)
                colour = c.stripe;
            const int edge = std::min(x, kBackSide - 1 - x);
            image.Set(x, y,
                      colour.r == c.body.r && colour.g == c.body.g && colour.b == c.body.b
                          ? BodyAt(c.body, x)
                          : Shade(colour, edge < 3 ? 80 : 100));
        }
    }
    return image.Encode();
}

// A 5 x 2 grid of digit cells (0-4 above, 5-9 below) on the jersey's colour; each digit sits at the right
// of its cell for "numleft", at the left for "numright" and in the middle for "nummid".
enum class DigitPlace { Left, Middle, Right };
Bytes JerseyDigitsBmp(const JerseyLook& look, DigitPlace place) {
    const JerseyColours c = ColoursOf(look);
    IndexedImage image(5 * kCellWidth, 2 * kCellHeight);
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            image.Set(x, y, c.body);
    const int inCell = place == DigitPlace::Left    ? kCellWidth - kDigitWidth
                       : place == DigitPlace::Right ? 0
                                                    : (kCellWidth - kDigitWidth) / 2;
    for (int d = 0; d < 10; ++d)
        DrawDigit(image, d, (d % 5) * kCellWidth + inCell,
                  (d / 5) * kCellHeight + (kCellHeight - kDigitHeight) / 2, c.number, c.outline);
    return image.Encode();
}

} // namespace

const char* const* GlyphDots(char c, int* rows) {
    if (c >= '0' && c <= '9') {
        *rows = 9;
        return kDigits[c - '0'];
    }
    *rows = kFontRows;
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    static const char kOrder[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ.-'";
    for (int i = 0; kOrder[i]; ++i)
        if (kOrder[i] == upper)
            return kRegular[i].rows;
    return nullptr;
}

void write_jersey_art(const std::filesystem::path& folder, const std::vector<TeamInfo>& league) {
    write_file(folder / "alphabet.bmp", JerseyFontBmp(false));
    write_file(folder / "alphabt2.bmp", JerseyFontBmp(true));
    for (const uint8_t team : kJerseyTeams) {
        for (bool home : {true, false}) {
            const JerseyLook look = jersey_look(league.at(team), home);
            const std::filesystem::path side = folder / JerseyArtFolder(kTeamCode[team], home);
            write_file(side / "back.bmp", JerseyBackBmp(look));
            write_file(side / "numleft.bmp", JerseyDigitsBmp(look, DigitPlace::Left));
            write_file(side / "nummid.bmp", JerseyDigitsBmp(look, DigitPlace::Middle));
            write_file(side / "numright.bmp", JerseyDigitsBmp(look, DigitPlace::Right));
        }
    }
}

void generate_jersey_art(const Output& out) {
    const std::vector<TeamInfo> league = read_league(out);
    for (const std::filesystem::path& root : {out.cd, out.install})
        write_jersey_art(root / "gart3/jtr", league);
}

} // namespace datagen
