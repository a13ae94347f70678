// The line-change overlay of one side: while a side with a human controller changes lines, its units with
// an energy bar each, the unit on the ice and the unit chosen to come on.
#pragma once

#include <cstdint>

struct LineChangeOverlay {
    void Show(const uint16_t* unitFatigue, int first, int forward, int defence);
    void SelectUnit(int unit);
    void Refresh(const uint16_t* unitFatigue);
    void Hide() { shown = 0; }

    uint8_t shown = 0;
};
