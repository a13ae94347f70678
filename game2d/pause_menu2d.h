// game2d's pause menu and sprite replay as the match loop drives them.
#pragma once

class CPauseMenu {
public:
    void Enter();
    // 0 stay, 1 resume, 2 instant replay.
    int Run();
    void Leave();
};

class CSpriteReplay {
public:
    void Start();
    // Nonzero when the viewer left it.
    int Step();
    void Stop();
    int Playing() const { return playing; }

    int playing = 0;
};

extern CPauseMenu g_PauseMenu;
extern CSpriteReplay g_SpriteReplay;
