// game2d's pause menu as the match loop drives it.
#pragma once

#include "game2d/replay.h"

class CPauseMenu {
public:
    void Enter();
    // 0 stay, 1 resume, 2 instant replay.
    int Run();
    void Leave();
};

extern CPauseMenu g_PauseMenu;
