// The line-change overlay of one side: while a side with a human controller changes lines, its units
// (forward lines or defence pairs) with an energy bar each, the unit on the ice and the unit chosen to come
// on. The simulation's line-change code shows, moves and hides it; the world places its sprites each frame
// and the head-up display draws the frame picture and the bars.
#pragma once

#include <cstdint>

#include "match/scene_interface.h"

// The team's units: 0-7 forward units, 8-10 defence pairs.
constexpr int kLineChangeUnits = 11;
constexpr int kFirstDefenceUnit = 8;
constexpr int16_t kFullEnergy = 31;

struct LineChangeOverlay {
    // Shows the units from `firstRow` on (0 or 2: two units; 4: the four lines and three pairs), the unit
    // on the ice and the unit chosen being `forward` and `defence`.
    void Show(const uint16_t* unitFatigue, int first, int forward, int defence);
    // Moves the choice: a forward unit moves marker A, a defence pair marker B.
    void SelectUnit(int unit);
    void Select(int a, int b, int c);
    // Energies again from the fatigue values.
    void Refresh(const uint16_t* unitFatigue);
    void Hide() { shown = 0; }
    // Places the sprites of a shown overlay and submits them.
    void Submit(int side, SceneInterface& scene) const;

    uint8_t shown = 0;
    uint8_t chosenA = 0, chosenB = 0, chosenC = 0;
    uint8_t firstRow = 0;
    uint8_t rowCount = 2;
    uint8_t currentA = 0, currentB = 0;
    int16_t energy[8] = {};            // 31 fresh .. 1 exhausted
    const uint16_t* fatigue = nullptr; // the side's unit fatigue values, 0-8191
    uint8_t layout = 1;                // 1 first row 0, 2 first row 2, 0 first row 4
    SceneObject* frameSprite = nullptr;
    SceneObject* chosenASprite = nullptr;
    SceneObject* chosenBSprite = nullptr;
    SceneObject* currentASprite = nullptr;
    SceneObject* currentBSprite = nullptr;
};

// The home markers' horizontal shift, shared by both sides: -70 after a two-row list, 0 after seven rows.
extern int32_t g_LineChangeShift;

// The energy a fatigue value shows: 31 fresh, 1 exhausted.
int16_t LineEnergy(uint16_t fatigue);
