/*
 * Shows the line change panel: a frame with markers for the chosen and current units, and an
 * energy value for each row. Show picks the row layout from the first unit, sets both markers and
 * fills the energies through Refresh. SelectUnit and Select then move only the chosen markers, and
 * Submit places the sprites while the panel is shown. The horizontal shift is global, so the
 * latest Show with a known first row sets it for every overlay.
 */
#include "present/line_change_overlay.h"

// Added for side 0 only: -70 cancels the 70 of the first column, putting it at x 0 when it stands
// alone.
int32_t g_LineChangeShift = 0;

namespace {
constexpr int16_t kFrameX = 0, kFrameY = 120;
constexpr int kRowPixels = 20;
constexpr int kSecondColumnRise = 70;

void Place(SceneObject* sprite, int x, int y, SceneInterface& scene) {
    if (!sprite)
        return;
    sprite->x = static_cast<int16_t>(x);
    sprite->y = static_cast<int16_t>(y);
    sprite->tag = 0;
    scene.DrawSceneObject(sprite, 1);
}
} // namespace

// Fatigue 0 gives kFullEnergy and 4096 half of it. The cap keeps the part taken away below the
// whole, so a tired unit still differs from the 0 that Refresh gives an empty row.
int16_t LineEnergy(uint16_t fatigue) {
    if (fatigue > 8191)
        fatigue = 8191;
    return static_cast<int16_t>(kFullEnergy - (kFullEnergy * int32_t(fatigue)) / 8192);
}

void LineChangeOverlay::Show(const uint16_t* unitFatigue, int first, int forward, int defence) {
    shown = 1;
    switch (first) {
    case 0:
        rowCount = 2;
        layout = 1;
        g_LineChangeShift = -70;
        break;
    case 2:
        rowCount = 2;
        layout = 2;
        g_LineChangeShift = -70;
        break;
    case 4:
        rowCount = 7;
        layout = 0;
        g_LineChangeShift = 0;
        break;
    // Any other first row keeps the row count, layout and shift already set.
    default:
        break;
    }
    firstRow = static_cast<uint8_t>(first);
    chosenA = currentA = static_cast<uint8_t>(forward);
    chosenB = currentB = static_cast<uint8_t>(defence);
    chosenC = 0;
    Refresh(unitFatigue);
}

void LineChangeOverlay::SelectUnit(int unit) {
    if (unit >= kFirstDefenceUnit)
        chosenB = static_cast<uint8_t>(unit);
    else
        chosenA = static_cast<uint8_t>(unit);
}

void LineChangeOverlay::Select(int a, int b, int c) {
    chosenA = static_cast<uint8_t>(a);
    chosenB = static_cast<uint8_t>(b);
    chosenC = static_cast<uint8_t>(c);
}

void LineChangeOverlay::Refresh(const uint16_t* unitFatigue) {
    // Keeps the pointer, not a copy of the values; null gives 0 in every row.
    fatigue = unitFatigue;
    for (int row = 0; row < 8; ++row) {
        // A row past the team's units (an odd first row) shows no bar rather than reading past them.
        const int unit = firstRow + row;
        energy[row] = fatigue && row < rowCount && unit < kLineChangeUnits ? LineEnergy(fatigue[unit]) : 0;
    }
}

void LineChangeOverlay::Submit(int side, SceneInterface& scene) const {
    if (!shown)
        return;
    Place(frameSprite, kFrameX, kFrameY, scene);
    // Rows climb the screen, 20 pixels per unit: with first row 4, unit 6 lands at 120 - 40 = 80.
    const int rowA = kFrameY - kRowPixels * (chosenA - firstRow);
    const int rowCurrentA = kFrameY - kRowPixels * (currentA - firstRow);
    const int rowB = kFrameY - kRowPixels * (chosenB - firstRow) + kSecondColumnRise;
    const int rowCurrentB = kFrameY - kRowPixels * (currentB - firstRow) + kSecondColumnRise;
    // Only the seven-row layout has the second column, for the B choice.
    const bool twoColumns = rowCount == 7;
    if (side == 0) {
        Place(chosenASprite, kFrameX + g_LineChangeShift + 70, rowA, scene);
        Place(currentASprite, kFrameX + g_LineChangeShift + 73, rowCurrentA, scene);
        if (twoColumns) {
            Place(chosenBSprite, kFrameX, rowB, scene);
            Place(currentBSprite, kFrameX + 3, rowCurrentB, scene);
        }
    } else {
        Place(chosenASprite, kFrameX, rowA, scene);
        Place(currentASprite, kFrameX + 27, rowCurrentA, scene);
        if (twoColumns) {
            Place(chosenBSprite, kFrameX + 70, rowB, scene);
            Place(currentBSprite, kFrameX + 97, rowCurrentB, scene);
        }
    }
}
