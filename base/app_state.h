// The process-wide flags of game3d's shell, which the front end, the match loop and the window procedure
// read, and the memory-status record.
#pragma once

#include <cstdint>

#include "shim/windows.h"

extern int AppActive;         // the application is active (1 at start)
extern int DisplayActive;     // the display may be drawn (1 at start); no match work while it is 0
extern int ShellReady;        // start-up is done: the window procedure may touch the display
extern int ShowConfigAtStart; // the configuration dialog runs at this start
extern int FixedFrustumDebug; // the world camera's fixed-aspect frustum (debug key F)
// The head-up display's three debug switches (keys N, S and U): name tags, the display itself, the replay
// panel. Each 1 at start.
extern int g_HudNameTags;
extern int g_HudShown;
extern int g_HudReplayPanel;

// The current and the previous memory status. Refreshed at the start of the game, of each match and at
// shutdown; nothing decides on its figures.
class MemoryStatus {
public:
    MemoryStatus();
    // Keeps the current status as the previous one, queries again, returns the available physical memory.
    static uint32_t Refresh();

    static MEMORYSTATUS current;
    static MEMORYSTATUS previous;
    static uint32_t availableAtStart;
    static uint32_t availableNow;
};
