// Stands in for game2d's image pause menu and its sprite replay: the menu resumes the match at once, or,
// with the quit key Q held, abandons it as the menu's quit page does; the replay ends as soon as it starts.
#include "game2d/pause_menu2d.h"

#include "input/controller.h"
#include "match/match.h"

CPauseMenu g_PauseMenu;
CSpriteReplay g_SpriteReplay;

void CPauseMenu::Enter() {}

int CPauseMenu::Run() {
    if (g_Keyboard && g_Keyboard->IsKeyDown('Q') && g_Match)
        g_Match->phase = kPhaseAbandoned;
    return 1;
}

void CPauseMenu::Leave() {}

void CSpriteReplay::Start() {
    playing = 1;
}

int CSpriteReplay::Step() {
    return 1;
}

void CSpriteReplay::Stop() {
    playing = 0;
}
