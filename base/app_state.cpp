/*
 * Gives the shell flags their start values and takes the first memory reading during static
 * initialisation; Refresh later moves the current reading to previous before it queries again and
 * leaves availableAtStart alone.
 */
#include "base/app_state.h"

int AppActive = 1;
int DisplayActive = 1;
int ShellReady = 0;
int ShowConfigAtStart = 0;
int FixedFrustumDebug = 0;
int g_HudNameTags = 1;
int g_HudShown = 1;
int g_HudReplayPanel = 1;

MEMORYSTATUS MemoryStatus::current{};
MEMORYSTATUS MemoryStatus::previous{};
uint32_t MemoryStatus::availableAtStart = 0;
uint32_t MemoryStatus::availableNow = 0;

namespace {
// Built before the entry function, as the game's static object.
MemoryStatus s_memoryStatus;
} // namespace

MemoryStatus::MemoryStatus() {
    current.dwLength = sizeof current;
    GlobalMemoryStatus(&current);
    // Both records start equal, so they show no change before the first Refresh.
    previous = current;
    availableAtStart = current.dwAvailPhys;
    availableNow = availableAtStart;
}

uint32_t MemoryStatus::Refresh() {
    previous = current;
    current.dwLength = sizeof current;
    GlobalMemoryStatus(&current);
    availableNow = current.dwAvailPhys;
    return availableNow;
}
