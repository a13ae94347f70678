#include "present/hud_layout.h"

#include "match/scoreclock.h"

void HudBlitList::Add(HudArt art, int left, int top, int right, int bottom, int x, int y, int32_t anchor,
                      bool mirrored) {
    if (count >= kCapacity)
        return;
    blits[count++] = HudBlit{art,
                             static_cast<int16_t>(left),
                             static_cast<int16_t>(top),
                             static_cast<int16_t>(right),
                             static_cast<int16_t>(bottom),
                             static_cast<int16_t>(x),
                             static_cast<int16_t>(y),
                             anchor,
                             mirrored};
}

namespace {

// Two digits are all the scoreboard's fonts hold a place for.
int Clamp99(int v) {
    return v < 0 ? 0 : v > 99 ? 99 : v;
}

void ClockDigit(int d, int x, HudBlitList& out) {
    out.Add(kArtClockFont, 9 * d, 0, 9 * d + 7, 12, x, 26);
}
void ScoreDigit(int d, int x, HudBlitList& out) {
    out.Add(kArtScoreFont, 15 * d, 0, 15 * d + 13, 8, x, 30);
}
void PowerDigit(int d, int x, HudBlitList& out) {
    out.Add(kArtPowerFont, 10 * d, 0, 10 * d + 7, 8, x, 41);
}

void Score(int score, int tensX, int unitsX, HudBlitList& out) {
    score = Clamp99(score);
    if (score >= 10)
        ScoreDigit(score / 10, tensX, out);
    ScoreDigit(score % 10, unitsX, out);
}

int PeriodRow(int language) {
    switch (language) {
    case 2:
        return 18;
    case 4:
        return 27;
    default:
        return 9;
    }
}

void Period(const ScoreboardSettings& s, HudBlitList& out) {
    const int r = PeriodRow(s.language);
    if (s.period >= 1 && s.period <= 3) {
        const int left = 34 * (s.period - 1);
        out.Add(kArtPeriod, left, r, left + 34, r + 7, 47, 15);
        return;
    }
    if (s.period < 4)
        return;
    // Overtime: the label, and from the second overtime on its number beside it, the two moved apart so
    // that they do not overlap. Past the font's digits the label stands alone at the period's place.
    const int n = s.period - 3;
    if (n >= 2 && n <= 9) {
        out.Add(kArtPeriod, 102, r, 136, r + 7, 40, 15);
        out.Add(kArtPeriod, 13 * n, 0, 13 * n + 13, 7, 74, 15);
        return;
    }
    out.Add(kArtPeriod, 102, r, 136, r + 7, n > 1 ? 47 : 42, 15);
}

void Clock(const uint8_t* b, bool alwaysMinutes, HudBlitList& out) {
    const int minutes = Clamp99(b[3]);
    const int seconds = b[4] % 60;
    const int tenths = b[5] % 10;
    if (minutes != 0 || alwaysMinutes) {
        if (minutes >= 10)
            ClockDigit(minutes / 10, 47, out);
        ClockDigit(minutes % 10, 55, out);
        out.Add(kArtClockFont, 90, 0, 93, 12, 63, 26);
        ClockDigit(seconds / 10, 68, out);
        ClockDigit(seconds % 10, 76, out);
        return;
    }
    if (seconds >= 10)
        ClockDigit(seconds / 10, 55, out);
    ClockDigit(seconds % 10, 63, out);
    out.Add(kArtClockFont, 99, 0, 102, 12, 71, 26);
    ClockDigit(tenths, 76, out);
}

void Marker(bool home, HudBlitList& out) {
    if (home)
        out.Add(kArtScoreboard, 93, 132, 103, 142, 116, 40);
    else
        out.Add(kArtScoreboard, 0, 132, 10, 142, 3, 40);
}

void BannerRow(int top, HudBlitList& out) {
    out.Add(kArtScoreboard, 0, top, 103, top + 10, 13, 40);
}

void PenaltyClock(const uint8_t* t, HudBlitList& out) {
    const int seconds = t[1] % 60;
    PowerDigit(t[0] % 10, 88, out);
    out.Add(kArtPowerFont, 100, 0, 103, 8, 96, 41);
    PowerDigit(seconds / 10, 98, out);
    PowerDigit(seconds % 10, 106, out);
}

void Banner(const uint8_t* b, HudBlitList& out) {
    switch (b[0]) {
    case kBannerHomeFullStrength:
    case kBannerAwayFullStrength:
        BannerRow(55, out);
        Marker(b[0] == kBannerHomeFullStrength, out);
        break;
    case kBannerHomeAdvantage:
        BannerRow(29, out);
        Marker(true, out);
        PenaltyClock(b + 6, out);
        break;
    case kBannerAwayAdvantage:
        BannerRow(29, out);
        Marker(false, out);
        PenaltyClock(b + 9, out);
        break;
    case kBannerDelayedPenalty:
        BannerRow(107, out);
        break;
    default:
        break;
    }
}

} // namespace

void LayoutScoreboard(const uint8_t board[12], const ScoreboardSettings& settings, HudBlitList& out) {
    out.Add(kArtScoreboard, 0, 2, 119, 27, 5, 15);
    out.Add(kArtLogoAway, 0, 0, 33, 26, 8, 3);
    out.Add(kArtLogoHome, 0, 0, 33, 26, 86, 3);
    Period(settings, out);
    Clock(board, settings.alwaysMinutes, out);
    Score(board[2], 12, 27, out);
    Score(board[1], 90, 105, out);
    Banner(board, out);
}

void LayoutMessageStrip(uint32_t kind, HudBlitList& out) {
    switch (kind) {
    case kHudGoal:
        out.Add(kArtMessageBar, 0, 0, 180, 8, 5, 3, kAnchorTopRight);
        break;
    case kHudNotice:
        out.Add(kArtMessageBar, 0, 11, 180, 19, 5, 3, kAnchorTopRight);
        break;
    case kHudPenalty:
        out.Add(kArtMessageBar, 0, 22, 180, 30, 5, 3, kAnchorTopRight);
        break;
    case kHudIcing:
        BannerRow(81, out);
        break;
    case kHudOffside:
        BannerRow(68, out);
        break;
    case kHudTwoLinePass:
        BannerRow(94, out);
        break;
    default:
        break;
    }
}

HudBlit MessagePanel(int side, int barWidth) {
    return HudBlit{side ? kArtTeamBarAway : kArtTeamBarHome,
                   0,
                   0,
                   static_cast<int16_t>(barWidth),
                   34,
                   5,
                   11,
                   kAnchorTopRight,
                   false};
}

namespace {

struct PanelPiece {
    int16_t left, top, right, bottom;
    int8_t anchor; // -1: the mode has no such piece
};

// By button 0-11: the pad panel (control mode 4), the gamepad panel (6) and the keyboard panel (others).
constexpr PanelPiece kPadPieces[12] = {
    {0, 0, 103, 103, 3},    {0, 107, 156, 281, 1},   {0, 282, 39, 364, 1}, {45, 282, 138, 348, 1},
    {0, 366, 65, 407, 1},   {68, 366, 133, 407, 1},  {0, 409, 31, 440, 3}, {41, 409, 71, 440, 3},
    {82, 409, 110, 440, 3}, {123, 409, 152, 440, 3}, {0, 0, 0, 0, -1},     {0, 0, 0, 0, -1},
};
constexpr PanelPiece kGamepadPieces[12] = {
    {0, 0, 103, 103, 3},   {0, 106, 166, 241, 1},   {0, 244, 30, 305, 1},  {63, 307, 112, 366, 1},
    {0, 307, 61, 349, 1},  {114, 307, 171, 348, 1}, {105, 0, 134, 29, 3},  {136, 0, 165, 29, 3},
    {105, 31, 133, 59, 3}, {136, 31, 163, 59, 3},   {32, 244, 68, 300, 1}, {70, 244, 149, 292, 1},
};
constexpr PanelPiece kKeyboardPieces[12] = {
    {0, 0, 0, 0, -1},        {0, 0, 127, 185, 1},     {0, 188, 45, 255, 1},  {0, 258, 79, 304, 1},
    {85, 188, 132, 220, 1},  {85, 223, 132, 254, 1},  {128, 45, 159, 71, 1}, {128, 74, 155, 103, 1},
    {128, 138, 151, 164, 1}, {128, 106, 154, 135, 1}, {49, 188, 81, 242, 1}, {83, 255, 132, 313, 1},
};

} // namespace

bool ReplayPanelPiece(int button, int controlMode, int x, int y, HudBlit* out) {
    if (button < 0 || button >= 12)
        return false;
    const PanelPiece* table = controlMode == 4   ? kPadPieces
                              : controlMode == 6 ? kGamepadPieces
                                                 : kKeyboardPieces;
    const PanelPiece& p = table[button];
    if (p.anchor < 0)
        return false;
    *out = HudBlit{kArtReplayPanel,         p.left,   p.top, p.right, p.bottom, static_cast<int16_t>(x),
                   static_cast<int16_t>(y), p.anchor, false};
    return true;
}

namespace {
// By item 2-11: the position on the pad (4), gamepad (6) and keyboard (other) panels; -1 where there is none.
constexpr int16_t kLightPositions[10][3][2] = {
    {{64, 97}, {128, 79}, {109, 123}}, // 2 select held
    {{33, 5}, {62, 5}, {5, 123}},      // 3
    {{96, 63}, {110, 28}, {109, 94}},  // 4 jog backward
    {{5, 63}, {5, 28}, {37, 95}},      // 5 jog forward
    {{41, 66}, {42, 66}, {81, 38}},    // 6 up
    {{16, 41}, {18, 42}, {109, 11}},   // 7 left
    {{42, 17}, {42, 19}, {85, 11}},    // 8 down
    {{68, 42}, {68, 44}, {58, 11}},    // 9 right
    {{-1, -1}, {84, 81}, {81, 124}},   // 10
    {{-1, -1}, {0, 80}, {72, 67}},     // 11
};
} // namespace

bool ReplayPanelLightPosition(int item, int controlMode, int* x, int* y) {
    if (item < 2 || item > 11)
        return false;
    const int16_t* at = kLightPositions[item - 2][controlMode == 4 ? 0 : controlMode == 6 ? 1 : 2];
    if (at[0] < 0)
        return false;
    *x = at[0];
    *y = at[1];
    return true;
}

void ReplayPanelBasePosition(int controlMode, int* x, int* y) {
    *x = controlMode == 4 || controlMode == 6 ? 5 : 30;
    *y = 5;
}

// The line-change sheet (LINECHG): the title (0,1)-(67,11), the cursor (0,16)-(70,32), the unit marker
// (0,40)-(40,50), a row frame (0,56)-(54,74), an energy bar (56,58)-(87,72) and the base plate
// (0,118)-(54,126). The panel is anchored at the bottom of the screen, so its rows, 20 pixels apart, run down
// the screen as their y falls; the title sits above the first row, the plate under the last.
namespace {
constexpr int kRowPitch = 20;
constexpr int kBarRight = 39; // the bars end here, counted from the column's x
// The pieces of the line-change art: a row's frame and the energy ramp.
constexpr int kRowFrameTop = 60, kRowFrameWidth = 54;
constexpr int kBarTop = 90, kBarHeight = 8;
constexpr int kSecondColumn = 70;
constexpr int kSecondColumnRise = 70;
} // namespace

void LayoutLineChangePanel(int side, int rowCount, const int16_t energy[8], int x, int y, HudBlitList& out) {
    const int32_t anchor = side ? kAnchorBottomLeft : kAnchorBottomRight;
    const bool mirrored = side != 0;
    // A seven-row list: the four lines in the first column, the three pairs in the second.
    const bool twoColumns = rowCount == 7;
    const int firstColumnRows = twoColumns ? 4 : rowCount < 0 ? 0 : rowCount > 8 ? 8 : rowCount;
    auto row = [&](int column, int r, int value) {
        const int colX = x + column * kSecondColumn;
        const int rowY = y - kRowPitch * r + (column ? kSecondColumnRise : 0);
        out.Add(kArtLineChange, 0, kRowFrameTop, kRowFrameWidth, kRowFrameTop + kRowPitch, colX, rowY, anchor,
                mirrored);
        // The bar is cut from the ramp's red end, so a tired unit shows red and a fresh one the whole ramp.
        const int width = value < 0 ? 0 : value > 31 ? 31 : value;
        if (width > 0)
            out.Add(kArtLineChange, 0, kBarTop, width, kBarTop + kBarHeight, colX + kBarRight - width,
                    rowY + (kRowPitch - kBarHeight) / 2, anchor, mirrored);
    };
    out.Add(kArtLineChange, 0, 1, 67, 11, x, y + 18, anchor, mirrored);
    for (int r = 0; r < firstColumnRows; ++r)
        row(0, r, energy[r]);
    if (twoColumns)
        for (int r = 4; r < 7; ++r)
            row(1, r, energy[r]);
    out.Add(kArtLineChange, 0, 118, 54, 126, x, y - kRowPitch * (firstColumnRows - 1) - 10, anchor, mirrored);
}

void LayoutLineChangeMarker(int code, int x, int y, HudBlitList& out) {
    const int n = code % 5;
    const int32_t anchor = code >= 9905 ? kAnchorBottomLeft : kAnchorBottomRight;
    if (n == 1 || n == 2)
        out.Add(kArtLineChange, 0, 16, 70, 32, x, y - 3, anchor);
    else if (n == 3 || n == 4)
        out.Add(kArtLineChange, 0, 40, 40, 50, x, y, anchor);
}
