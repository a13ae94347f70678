// The loading screen of the match art: a picture with a progress bar, advanced one step at a time while the
// scene loader reads its files.
#pragma once

#include <cstdint>

class LoadingScreen {
public:
    // Shows the screen for a load of `steps` steps.
    void Begin(int steps);
    // One step done (the fraction is not used).
    void Progress(double fraction);
    void End();

    double base = 0.0;
    int32_t steps = 0;
    int32_t done = 0;
    uint8_t active = 0;
};
