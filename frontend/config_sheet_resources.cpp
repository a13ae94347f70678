// The configuration sheet's resources: the two page templates (positions and sizes in dialog units of the
// 8-point "MS Sans Serif"; the captions here are replaced by the chosen language's texts when a page opens)
// and the banner at the top of the Video Settings page.
#include <algorithm>
#include <iterator>

#include "frontend/config_sheet.h"

namespace {

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kRadio = kChild | BS_AUTORADIOBUTTON;
constexpr DWORD kCheck = kChild | BS_AUTOCHECKBOX | WS_TABSTOP;
constexpr DWORD kGroupBox = kChild | BS_GROUPBOX;
constexpr DWORD kLabel = kChild | SS_CENTER | SS_SUNKEN | WS_GROUP;
constexpr WORD kNoId = 0xFFFF;

const ShimDialogItem kVideoPageItems[] = {
    {"BUTTON", "Run in Full Screen", VideoId::FullScreen, kRadio | WS_GROUP, 23, 78, 100, 8},
    {"BUTTON", "Run in a Window", VideoId::Window, kRadio, 23, 91, 100, 8},
    {"BUTTON", "Window Type", VideoId::WindowGroup, kGroupBox | WS_GROUP, 15, 67, 135, 45},
    {"BUTTON", "Run Type", VideoId::RunTypeGroup, kGroupBox | WS_GROUP, 15, 119, 135, 44},
    {"BUTTON", "Run in Software", VideoId::Software, kRadio, 23, 132, 123, 8},
    {"BUTTON", "Run in Hardware", VideoId::Hardware, kRadio, 23, 143, 124, 8},
    {"LISTBOX", "", VideoId::ModeList,
     kChild | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT, 164, 78, 118, 30},
    {"BUTTON", "Resolution", VideoId::ResolutionGroup, kGroupBox, 158, 67, 128, 45},
    {"STATIC", "MMX", VideoId::MmxLabel, kLabel, 158, 122, 129, 10},
    {"STATIC", "CPU", VideoId::CpuLabel, kLabel, 158, 138, 129, 10},
    {"STATIC", "3D", VideoId::Hardware3DLabel, kLabel, 158, 154, 129, 10},
    {"STATIC", "Choose your video settings.", VideoId::Heading, kChild | SS_LEFT | WS_GROUP, 15, 51, 232, 10},
    {"STATIC", MAKEINTRESOURCEA(kBannerBitmap), kNoId, kChild | SS_BITMAP, 33, 11, 233, 31},
};

const ShimDialogItem kOptionsPageItems[] = {
    {"BUTTON", "Limited", OptionsId::Limited, kRadio | WS_GROUP, 161, 69, 117, 8},
    {"BUTTON", "Normal", OptionsId::Normal, kRadio, 161, 79, 117, 8},
    {"BUTTON", "Enhanced", OptionsId::Enhanced, kRadio, 161, 89, 117, 8},
    {"BUTTON", "Sound", OptionsId::SoundGroup, kGroupBox, 151, 59, 134, 42},
    {"BUTTON", "", kNoId, kGroupBox | WS_GROUP, 151, 96, 134, 78},
    {"BUTTON", "Announcer ON", OptionsId::Announcer, kCheck, 161, 104, 120, 10},
    {"BUTTON", "Crowd ON", OptionsId::CrowdSound, kCheck, 161, 118, 120, 10},
    {"BUTTON", "Sound F/X ON", OptionsId::SoundEffects, kCheck, 161, 132, 120, 10},
    {"BUTTON", "Music ON", OptionsId::Music, kCheck, 161, 146, 120, 10},
    {"BUTTON", "Organ ON", OptionsId::Organ, kCheck, 161, 160, 120, 10},
    {"BUTTON", "Drawn Objects", OptionsId::DrawnGroup, kGroupBox, 10, 59, 133, 115},
    {"BUTTON", "Draw Ice Textures", OptionsId::Ice, kCheck, 20, 74, 120, 10},
    {"BUTTON", "Draw Glass", OptionsId::Glass, kCheck, 20, 89, 120, 10},
    {"BUTTON", "Draw Player Benches", OptionsId::Benches, kCheck, 20, 104, 120, 10},
    {"BUTTON", "Draw Boards", OptionsId::Boards, kCheck, 20, 118, 120, 10},
    {"BUTTON", "Draw Crowd", OptionsId::Crowd, kCheck, 20, 132, 120, 10},
    {"BUTTON", "Draw Shadows", OptionsId::Shadows, kCheck, 20, 146, 120, 10},
    {"BUTTON", "Perspective Correction", OptionsId::Perspective, kCheck, 20, 160, 120, 10},
    {"BUTTON", "&Run Recommendation Test", OptionsId::TestButton, kChild | BS_PUSHBUTTON | WS_TABSTOP, 174, 10,
     107, 15},
    {"STATIC", "", OptionsId::Invitation, kChild | SS_LEFT | WS_GROUP, 10, 10, 161, 24},
    {"STATIC", "", OptionsId::ResultNote, WS_CHILD | SS_LEFT | WS_GROUP, 10, 34, 277, 23}, // hidden at first
};

// ---------------------------------------------------------------------------------------------------------
// The banner: the title in chunky italic letters over a night-blue sky, above the boards and the ice with
// its blue and red lines, a puck and a stick.

// 5 x 7 letters, '#' for ink.
struct Glyph {
    char letter;
    const char* rows[7];
};
const Glyph kGlyphs[] = {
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

constexpr uint32_t Rgb(int r, int g, int b) {
    return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

struct Painter {
    uint32_t* pixels;
    int width, height;
    void Put(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height)
            pixels[y * width + x] = c;
    }
    void Fill(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                Put(x, y, c);
    }
    void Ellipse(int cx, int cy, int rx, int ry, uint32_t c) {
        for (int y = -ry; y <= ry; ++y)
            for (int x = -rx; x <= rx; ++x)
                if (x * x * ry * ry + y * y * rx * rx <= rx * rx * ry * ry)
                    Put(cx + x, cy + y, c);
    }
    // The text in 3 x 3 pixel blocks, leaning forward, with a shadow below and to the right.
    void Text(const char* text, int x, int y, uint32_t top, uint32_t bottom, uint32_t shadow) {
        for (int pass = 0; pass < 2; ++pass)
            for (int i = 0, left = x; text[i]; ++i, left += 18) {
                const Glyph* g = std::find_if(std::begin(kGlyphs), std::end(kGlyphs),
                                              [&](const Glyph& glyph) { return glyph.letter == text[i]; });
                if (g == std::end(kGlyphs))
                    continue;
                for (int row = 0; row < 7; ++row)
                    for (int col = 0; col < 5; ++col) {
                        if (g->rows[row][col] != '#')
                            continue;
                        const int px = left + col * 3 + (6 - row), py = y + row * 3;
                        const uint32_t colour = pass == 0 ? shadow : row < 3 ? top : bottom;
                        const int off = pass == 0 ? 2 : 0;
                        Fill(px + off, py + off, px + off + 3, py + off + 3, colour);
                    }
            }
    }
};

void PaintBanner(uint32_t* pixels, int width, int height) {
    Painter p{pixels, width, height};
    constexpr int kBoards = 34, kIce = 37;
    for (int y = 0; y < kBoards; ++y) {
        const int t = y * 255 / kBoards;
        p.Fill(0, y, width, y + 1, Rgb(12 + 24 * t / 255, 24 + 50 * t / 255, 80 + 90 * t / 255));
    }
    // Arena lights.
    for (int x = 20; x < width; x += 47)
        p.Ellipse(x, 3, 2, 1, Rgb(255, 250, 200));
    p.Fill(0, kBoards, width, kBoards + 2, Rgb(250, 210, 40)); // the kick plate
    p.Fill(0, kBoards + 2, width, kIce, Rgb(230, 230, 236));
    p.Fill(0, kIce, width, height, Rgb(214, 228, 242));
    for (int x : {115, 231})
        p.Fill(x, kIce, x + 5, height, Rgb(40, 90, 214)); // blue lines
    p.Fill(172, kIce, 178, height, Rgb(214, 40, 44));     // the red line
    p.Ellipse(175, 44, 9, 4, Rgb(214, 40, 44));
    p.Ellipse(175, 44, 7, 3, Rgb(214, 228, 242));
    p.Ellipse(175, 44, 1, 1, Rgb(40, 90, 214));
    // A stick sweeping a puck across the left face-off spot.
    for (int i = 0; i < 22; ++i)
        p.Fill(18 + i, 38 + i / 3, 20 + i, 40 + i / 3, Rgb(206, 160, 94));
    p.Fill(38, 44, 50, 47, Rgb(240, 240, 244));
    p.Ellipse(60, 45, 5, 2, Rgb(20, 20, 24));
    p.Text("KTX FROSTLINE 98", 27, 6, Rgb(255, 255, 255), Rgb(190, 215, 255), Rgb(8, 8, 30));
}

} // namespace

const ShimDialogTemplate kVideoPageResource = {
    kVideoPageTemplate, 303, 180, "Video Settings", 8, "MS Sans Serif",
    kVideoPageItems,    static_cast<int>(std::size(kVideoPageItems))};
const ShimDialogTemplate kOptionsPageResource = {
    kOptionsPageTemplate, 295, 183, "Game Options", 8, "MS Sans Serif",
    kOptionsPageItems,    static_cast<int>(std::size(kOptionsPageItems))};
const ShimBitmapResource kBannerResource = {kBannerBitmap, 350, 50, PaintBanner};
