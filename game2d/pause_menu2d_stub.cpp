// Stands in for game2d's image pause menu: it resumes the match at once, or, with the quit key Q held,
// abandons it as the menu's quit page does.
#include "game2d/pause_menu2d.h"

#include "input/controller.h"
#include "match/match.h"

CPauseMenu g_PauseMenu;

void CPauseMenu::Enter() {}

int CPauseMenu::Run() {
    if (g_Keyboard && g_Keyboard->IsKeyDown('Q') && g_Match)
        g_Match->phase = kPhaseAbandoned;
    return 1;
}

void CPauseMenu::Leave() {}
