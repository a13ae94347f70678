// The line-change overlay that records only whether it is shown.
#include "present/line_change_overlay.h"

#include "present/world.h"

void LineChangeOverlay::Show(const uint16_t*, int, int, int) {
    shown = 1;
}
void LineChangeOverlay::SelectUnit(int) {}
void LineChangeOverlay::Refresh(const uint16_t*) {}

void World::DrawLineChangeOverlay() {}
