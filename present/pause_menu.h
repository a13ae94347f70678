// The pause menu the match loop opens and the world draws while it is open.
#pragma once

#include <cstdint>

class World;

class PauseMenu {
public:
    // Opens the menu on its first page.
    void Enter(World& world);
    // One pass of the open menu: 0 stay, 1 resume, 2 start the instant replay.
    int Run(World& world);
    // Closes it.
    void Leave(World& world);
    // While the menu is open in full screen: the picture under its panel.
    void CaptureBackground(World& world);

    uint8_t active = 0;
};

// The camera preset the menu shows (the setup's camera byte at each activation for a match).
void SetPauseMenuPreset(int preset);
