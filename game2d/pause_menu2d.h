// game2d's pause menu as the match loop drives it. The menu is built from ready-made
// images of the language art, drawn straight into the rink view's back buffer over a saved copy of the
// frozen picture, and drawn only when something changed.
#pragma once

#include <cstdint>
#include <memory>

#include "game2d/replay.h"
#include "session/pause_logic.h"

class Bitmap;
class CDisplay;

class CPauseMenu {
public:
    static constexpr int kMainItems = 6, kQuitItems = 2;
    // The main page's items and the quit page's.
    static constexpr int kItemResume = 0, kItemReplay = 1, kItemNoAction = 2,
                         kItemAwayGoalie = kPauseItemAwayGoalie, kItemHomeGoalie = kPauseItemHomeGoalie,
                         kItemQuit = 5;
    static constexpr int kItemYes = 0, kItemNo = 1;
    // Rows between the tops of two stacked main-page items.
    static constexpr int kItemSpacing = 15;

    CPauseMenu() = default;
    ~CPauseMenu();
    CPauseMenu(const CPauseMenu&) = delete;
    CPauseMenu& operator=(const CPauseMenu&) = delete;

    // Set up over the newest recorded frame, with the keys typed before the pause thrown away.
    void Enter(CDisplay& display);
    void Setup(CDisplay& display);
    // Draws when needed and takes one batch of input: 0 stay, 1 resume play, 2 instant replay.
    int Run(CDisplay& display);
    // Puts the frozen picture back on the page, so that play (or the replay) starts from it.
    void Leave();

    // One batch of input: the last key read (0 none) and the menu buttons; moves, chooses or resumes.
    int HandleInput(int key, uint16_t buttons);
    void MoveUp();
    void MoveDown();
    int Choose();

    int32_t redraw = 0;
    std::unique_ptr<Bitmap> background;
    int32_t selection = 0;
    int32_t itemCount = kMainItems;
    Bitmap* panel = nullptr;
    Bitmap* title = nullptr;
    Bitmap* quitPanel = nullptr;
    Bitmap* quitTitle = nullptr;
    int32_t page = 0;
    // Which goalie items are offered: 0 both, 1 only the away goalie's, 2 only the home goalie's.
    int32_t goalieOffer = 1;

private:
    void Draw(CDisplay& display);
    void DrawMainPage(CDisplay& display);
    void DrawQuitPage(CDisplay& display);
};
