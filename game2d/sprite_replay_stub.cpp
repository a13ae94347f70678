// Stands in for game2d's sprite replay: nothing is recorded, the viewer ends as soon as it starts, and the
// frozen frame is the picture the back buffer already holds.
#include "game2d/pause_menu2d.h"

CSpriteReplay g_SpriteReplay;

void CSpriteReplay::Start() {
    playing = 1;
}

int CSpriteReplay::Step() {
    return 1;
}

void CSpriteReplay::Stop() {
    playing = 0;
}

void CSpriteReplay::ShowFrozenFrame() {}

int CSpriteReplay::LastRecordType() {
    return 0;
}
