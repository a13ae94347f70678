// The configuration sheet's resources: the two page templates (positions and sizes in dialog units of the
// 8-point "MS Sans Serif"; the captions here are replaced by the chosen language's texts when a page opens)
// and the banner at the top of the Video Settings page.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "frontend/config_sheet.h"

namespace {

// Holds the two page templates as constant tables and builds the banner's bitmap file from code,
// so there is no picture file to keep. The style constants feed the control tables, and the
// exported templates at the end take those tables with their counts. The banner is made in three
// steps: a Painter collects palette indices, PaintBanner lays the picture on it from back to
// front, and BannerFile adds the headers and the palette and turns the rows over. BannerColour
// ties the steps together, since its values are both pixel values and palette positions.
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Auto radio buttons clear the others of their group by themselves. A group runs from a control
// with WS_GROUP up to the next one that has it, so the order of the item tables decides which
// buttons exclude each other.
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
constexpr DWORD kLabel = kChild | SS_CENTER | SS_SUNKEN | WS_GROUP;
constexpr WORD kNoId = 0xFFFF;

// The order carries meaning: Full Screen opens a radio group that the Window Type box ends, and
// the Run Type box opens the next, which holds Software and Hardware until the MMX label ends it.
// A line moved across these borders would let a window button switch off a driver button. The text
// "#109" is the Windows way to name a resource by number and has to agree with kBannerBitmap.
const DLGITEMTEMPLATE kVideoPageItems[] = {
    {"BUTTON", "Run in Full Screen", VideoId::FullScreen, 23, 78, 100, 8, kRadio | WS_GROUP},
    {"BUTTON", "Run in a Window", VideoId::Window, 23, 91, 100, 8, kRadio},
    {"BUTTON", "Window Type", VideoId::WindowGroup, 15, 67, 135, 45, kGroupBox | WS_GROUP},
    {"BUTTON", "Run Type", VideoId::RunTypeGroup, 15, 119, 135, 44, kGroupBox | WS_GROUP},
    {"BUTTON", "Run in Software", VideoId::Software, 23, 132, 123, 8, kRadio},
    {"BUTTON", "Run in Hardware", VideoId::Hardware, 23, 143, 124, 8, kRadio},
    {"LISTBOX", "", VideoId::ModeList, 164, 78, 118, 30,
     kChild | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT},
    {"BUTTON", "Resolution", VideoId::ResolutionGroup, 158, 67, 128, 45, kGroupBox},
    {"STATIC", "MMX", VideoId::MmxLabel, 158, 122, 129, 10, kLabel},
    {"STATIC", "CPU", VideoId::CpuLabel, 158, 138, 129, 10, kLabel},
    {"STATIC", "3D", VideoId::Hardware3DLabel, 158, 154, 129, 10, kLabel},
    {"STATIC", "Choose your video settings.", VideoId::Heading, 15, 51, 232, 10, kChild | SS_LEFT | WS_GROUP},
    {"STATIC", "#109", kNoId, 33, 11, 233, 31, kChild | SS_BITMAP}, // the banner
};

// Limited, Normal and Enhanced form one radio group, ended by the WS_GROUP of the frame without a
// caption. The check boxes toggle one by one and need no group.
const DLGITEMTEMPLATE kOptionsPageItems[] = {
    {"BUTTON", "Limited", OptionsId::Limited, 161, 69, 117, 8, kRadio | WS_GROUP},
    {"BUTTON", "Normal", OptionsId::Normal, 161, 79, 117, 8, kRadio},
    {"BUTTON", "Enhanced", OptionsId::Enhanced, 161, 89, 117, 8, kRadio},
    {"BUTTON", "Sound", OptionsId::SoundGroup, 151, 59, 134, 42, kGroupBox},
    {"BUTTON", "", kNoId, 151, 96, 134, 78, kGroupBox | WS_GROUP},
    {"BUTTON", "Announcer ON", OptionsId::Announcer, 161, 104, 120, 10, kCheck},
    {"BUTTON", "Crowd ON", OptionsId::CrowdSound, 161, 118, 120, 10, kCheck},
    {"BUTTON", "Sound F/X ON", OptionsId::SoundEffects, 161, 132, 120, 10, kCheck},
    {"BUTTON", "Music ON", OptionsId::Music, 161, 146, 120, 10, kCheck},
    {"BUTTON", "Organ ON", OptionsId::Organ, 161, 160, 120, 10, kCheck},
    {"BUTTON", "Drawn Objects", OptionsId::DrawnGroup, 10, 59, 133, 115, kGroupBox},
    {"BUTTON", "Draw Ice Textures", OptionsId::Ice, 20, 74, 120, 10, kCheck},
    {"BUTTON", "Draw Glass", OptionsId::Glass, 20, 89, 120, 10, kCheck},
    {"BUTTON", "Draw Player Benches", OptionsId::Benches, 20, 104, 120, 10, kCheck},
    {"BUTTON", "Draw Boards", OptionsId::Boards, 20, 118, 120, 10, kCheck},
    {"BUTTON", "Draw Crowd", OptionsId::Crowd, 20, 132, 120, 10, kCheck},
    {"BUTTON", "Draw Shadows", OptionsId::Shadows, 20, 146, 120, 10, kCheck},
    {"BUTTON", "Perspective Correction", OptionsId::Perspective, 20, 160, 120, 10, kCheck},
    {"BUTTON", "&Run Recommendation Test", OptionsId::TestButton, 174, 10, 107, 15,
     kChild | BS_PUSHBUTTON | WS_TABSTOP},
    {"STATIC", "", OptionsId::Invitation, 10, 10, 161, 24, kChild | SS_LEFT | WS_GROUP},
    {"STATIC", "", OptionsId::ResultNote, 10, 34, 277, 23, WS_CHILD | SS_LEFT | WS_GROUP}, // hidden at first
};

// ---------------------------------------------------------------------------------------------------------
// The banner, a bitmap of 256 colours: the title in chunky italic letters over a night-blue sky, above the
// boards and the ice with its blue and red lines, a puck and a stick. Painted when the program is built.

constexpr int kBannerWidth = 350;
constexpr int kBannerHeight = 50;
// Bitmap rows are padded to a multiple of four bytes: (350 + 3) & ~3 gives 352, so the last two
// bytes of each row carry no pixel.
constexpr int kBannerStride = (kBannerWidth + 3) & ~3;
constexpr size_t kBannerPaletteSize = 256 * 4;
constexpr size_t kBannerHeaderSize = 14 + 40;
// The header file writes the size out in plain numbers, and this ties it to the sizes used here:
// 54 + 1024 + 352 * 50 = 18678 bytes. A new width or height has to be entered in both places.
static_assert(kBannerFileSize ==
              kBannerHeaderSize + kBannerPaletteSize + size_t(kBannerStride) * kBannerHeight);

// The palette: the sky's rows first, then the named colours.
constexpr int kBoardsTop = 34;
constexpr int kIceTop = 37;
// The sky takes the indices 0 to 33 and the named colours 34 to 45, so kBannerColours is 46. A new
// colour needs an entry at the same place in the list in BannerColourOf.
enum BannerColour : uint8_t {
    kSkyRows = 0, // kBoardsTop rows of sky, top to bottom
    kLight = kBoardsTop,
    kKickPlate,
    kBoardFace,
    kIce,
    kBlueLine,
    kRedLine,
    kStick,
    kTape,
    kPuck,
    kLetterTop,
    kLetterBottom,
    kLetterShadow,
    kBannerColours
};

struct Rgb {
    uint8_t r, g, b;
};

// The sky is a gradient in whole numbers, multiplied before it is divided so that the small steps
// survive: row 0 is 12, 24, 80 and row 33 is 35, 72, 167. Indices from 46 to 255 become black.
constexpr Rgb BannerColourOf(int index) {
    if (index < kBoardsTop)
        return {uint8_t(12 + 24 * index / kBoardsTop), uint8_t(24 + 50 * index / kBoardsTop),
                uint8_t(80 + 90 * index / kBoardsTop)};
    // In the order of BannerColour from kLight on, because index 34 reads entry 0.
    constexpr Rgb named[] = {{255, 250, 200}, {250, 210, 40},  {230, 230, 236}, {214, 228, 242},
                             {40, 90, 214},   {214, 40, 44},   {206, 160, 94},  {240, 240, 244},
                             {20, 20, 24},    {255, 255, 255}, {190, 215, 255}, {8, 8, 30}};
    return index < kBannerColours ? named[index - kBoardsTop] : Rgb{0, 0, 0};
}

// 5 x 7 letters, '#' for ink.
struct Glyph {
    char letter;
    const char* rows[7];
};
// Holds the letters the title needs; a character that is not listed is drawn as a gap.
constexpr Glyph kGlyphs[] = {
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'X', {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {'F', {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'O', {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'L', {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {'I', {".###.", "..#..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
};

// A canvas of palette indices, one byte per pixel, with the top row first and without the padding
// of the file.
struct Painter {
    std::array<uint8_t, size_t(kBannerWidth) * kBannerHeight> pixels{};
    // Drops whatever lies outside the canvas, so shapes may hang over an edge: the last light has
    // its centre at x = 349 and would reach 351.
    constexpr void Put(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < kBannerWidth && y < kBannerHeight)
            pixels[size_t(y) * kBannerWidth + size_t(x)] = c;
    }
    // Column x1 and row y1 are not painted, so neighbouring bands can share a border value.
    constexpr void Fill(int x0, int y0, int x1, int y1, uint8_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, c);
    }
    // The ellipse equation is multiplied out to stay in whole numbers. Both ends count, so the
    // shape is 2 * rx + 1 wide: with radii 2 and 1 the middle row gets five pixels and the rows
    // above and below it one each.
    constexpr void Ellipse(int cx, int cy, int rx, int ry, uint8_t c) {
        for (int y = -ry; y <= ry; ++y)
            for (int x = -rx; x <= rx; ++x)
                if (x * x * ry * ry + y * y * rx * rx <= rx * rx * ry * ry)
                    Put(cx + x, cy + y, c);
    }
    // The text in 3 x 3 pixel blocks, leaning forward, with a shadow below and to the right.
    constexpr void Text(const char* text, int x, int y) {
        // The shadow pass goes over the whole text first, so that the letters of the second pass
        // cover it where they overlap. Each letter takes 18 pixels, five blocks of 3 and a gap of
        // 3.
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0, left = x; text[i]; ++i, left += 18) {
                const Glyph* g = std::find_if(std::begin(kGlyphs), std::end(kGlyphs),
                                              [&](const Glyph& glyph) { return glyph.letter == text[i]; });
                // The spaces of the title end here; left still advances, because that is part of
                // the loop's own step.
                if (g == std::end(kGlyphs))
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col) {
                        if (g->rows[row][col] != '#')
                            continue;
                        const int off = pass == 0 ? 2 : 0;
                        // Each row further up moves one pixel to the right, which makes the lean.
                        // For the K at 27, 6 the top left block lies at 33, 6 and the bottom left
                        // one at 27, 24.
                        const int px = left + col * 3 + (6 - row) + off, py = y + row * 3 + off;
                        Fill(px, py, px + 3, py + 3,
                             pass == 0 ? kLetterShadow
                             : row < 3 ? kLetterTop
                                       : kLetterBottom);
                    }
            }
    }
};

// Later shapes cover earlier ones, so the order matters. The bands leave no row unpainted: sky in
// rows 0 to 33, boards in 34 to 36, ice in 37 to 49.
constexpr Painter PaintBanner() {
    Painter p;
    for (int y = 0; y < kBoardsTop; ++y)
        p.Fill(0, y, kBannerWidth, y + 1, uint8_t(kSkyRows + y));
    for (int x = 20; x < kBannerWidth; x += 47) // the arena's lights
        p.Ellipse(x, 3, 2, 1, kLight);
    p.Fill(0, kBoardsTop, kBannerWidth, kBoardsTop + 2, kKickPlate);
    p.Fill(0, kBoardsTop + 2, kBannerWidth, kIceTop, kBoardFace);
    p.Fill(0, kIceTop, kBannerWidth, kBannerHeight, kIce);
    for (int x : {115, 231})
        p.Fill(x, kIceTop, x + 5, kBannerHeight, kBlueLine);
    p.Fill(172, kIceTop, 178, kBannerHeight, kRedLine);
    p.Ellipse(175, 44, 9, 4, kRedLine);
    // The smaller ellipse in the ice colour turns the red one into a ring and wipes out the red
    // line inside it.
    p.Ellipse(175, 44, 7, 3, kIce);
    p.Ellipse(175, 44, 1, 1, kBlueLine);
    // A stick sweeping a puck across the left face-off spot.
    for (int i = 0; i < 22; ++i)
        p.Fill(18 + i, 38 + i / 3, 20 + i, 40 + i / 3, kStick);
    p.Fill(38, 44, 50, 47, kTape);
    p.Ellipse(60, 45, 5, 2, kPuck);
    // The shadow of the lowest letter row ends at row 28, clear of the boards at 34.
    p.Text("KTX FROSTLINE 98", 27, 6);
    return p;
}

// The bitmap file: its header, the palette, the rows from the bottom up.
constexpr std::array<uint8_t, kBannerFileSize> BannerFile() {
    // The zeros matter for the fields not written below: a compression of 0 means plain pixels,
    // and the fourth byte of each palette entry and the row padding stay 0 too.
    std::array<uint8_t, kBannerFileSize> f{};
    // Bitmap fields are little-endian, whatever machine builds this: 18678 is 0x48F6 and becomes
    // F6 48 00 00.
    auto put32 = [&f](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            f[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    f[0] = 'B', f[1] = 'M';
    put32(2, uint32_t(kBannerFileSize));
    // Where the pixels start: 54 + 1024 = 1078.
    put32(10, uint32_t(kBannerHeaderSize + kBannerPaletteSize));
    put32(14, 40);
    // The width in pixels, not the padded 352, since a reader works out the padding itself.
    put32(18, kBannerWidth);
    // A positive height says that the bottom row comes first, and the pixel loop below has to
    // match it.
    put32(22, kBannerHeight);
    f[26] = 1; // planes
    f[28] = 8; // bits per pixel
    put32(46, 256);
    for (int i = 0; i < 256; ++i) {
        const Rgb c = BannerColourOf(i);
        const size_t at = kBannerHeaderSize + size_t(i) * 4;
        // Palette entries are stored as blue, green, red.
        f[at] = c.b, f[at + 1] = c.g, f[at + 2] = c.r;
    }
    const Painter banner = PaintBanner();
    // Canvas row 0 lands in the last row of the file, at 1078 + 49 * 352 = 18326, and canvas row
    // 49 in the first, at 1078.
    for (int y = 0; y < kBannerHeight; ++y)
        for (int x = 0; x < kBannerWidth; ++x)
            f[kBannerHeaderSize + kBannerPaletteSize + size_t(kBannerHeight - 1 - y) * kBannerStride +
              size_t(x)] = banner.pixels[size_t(y) * kBannerWidth + size_t(x)];
    return f;
}

} // namespace

// The extern declaration in the header lets other files link to this const object, which would
// otherwise be private to this one. The count comes from the table, so a new control needs no
// change here.
const DLGTEMPLATE kVideoPageResource{"Video Settings",
                                     WS_CHILD,
                                     0,
                                     0,
                                     303,
                                     180,
                                     "MS Sans Serif",
                                     8,
                                     kVideoPageItems,
                                     static_cast<int>(std::size(kVideoPageItems))};
const DLGTEMPLATE kOptionsPageResource{"Game Options",
                                       WS_CHILD,
                                       0,
                                       0,
                                       295,
                                       183,
                                       "MS Sans Serif",
                                       8,
                                       kOptionsPageItems,
                                       static_cast<int>(std::size(kOptionsPageItems))};
// With constinit the compiler has to do all the painting: no start-up code runs, other static
// objects can read the banner at once, and an index outside an array stops the build.
constinit const std::array<uint8_t, kBannerFileSize> kBannerResource = BannerFile();
