// The title screen and the main menu with its game-type and language lists.
#include <cstdint>

#include "frontend/front_end.h"
#include "frontend/screen_art.h"
#include "frontend/screens.h"
#include "frontend/text_table.h"
#include "match/game_data.h"

// The three choices are static because the menu actions write them while Menu::Run is busy, and
// Run reads them only after a new game has been settled. They keep their values from one visit to
// the next.
int MainMenu::gameType = 0;
int MainMenu::firstSub = 0;
// Holds a bit from kSecondChoices, not a list index as firstSub does, so that ModeWordFor can OR
// it in directly.
int MainMenu::secondSub = 0;

namespace {

// Where the menus stand, in 16.16 screen fractions.
constexpr int32_t kColumnX = 10682;
constexpr int32_t kColumnY = -768;
constexpr int32_t kMainStep = 4587;
// About a tenth of the screen between lines, wider than the main column's 0.07, as the lists have
// at most four entries.
constexpr int32_t kListStep = 6553;
constexpr int32_t kHeadingX = -29491;
constexpr int32_t kHeadingY = 0x4A00;
constexpr uint32_t kHeadingFlags = 0x1800;   // left edge at x, centred on y
constexpr int32_t kAnimationPeriod = 0x1555; // 1/12 s a frame

// The elements of the main column, top to bottom, and what each leads to.
constexpr int16_t kColumn[6] = {40, 39, 38, 35, 34, 32};
constexpr int kNewGame = 40, kOptions = 39, kPlayNow = 38, kControllers = 35, kLanguage = 34, kQuit = 32;
constexpr int16_t kGameTypes[4] = {28, 27, 26, 25};
constexpr int16_t kSeasonLengths[4] = {23, 22, 21, 20};
constexpr int16_t kSeriesLengths[4] = {18, 17, 16, 15};
constexpr int16_t kLanguages[3] = {31, 30, 29};
constexpr int kGerman = 29, kFrench = 30;
// The same bits as the low bytes of the playoff mode words; they lie above the season length's
// bits 1 to 8, so the two can share one byte.
constexpr int kSecondChoices[4] = {0x10, 0x20, 0x40, 0x80};

// Elements 7-40 are the texts of these ids; 41-48 the frames of the spinning puck.
constexpr int kTextIds[34] = {3,  4,  5,  6,  7,  8,  9,  18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                              28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 41, 40, 42, 43, 44};
constexpr int kPuckIds[8] = {17, 16, 15, 14, 13, 12, 11, 10};

// Kept so that Rebuild can remove the running animation before BuildColumn adds a new one;
// otherwise each return from a list would leave one more task driving placement 1.
int s_animationTask = -1;

// Sets only the target position and the flags, so the placement goes on showing the element it
// already has.
void Heading(int placement) {
    Placement& p = g_Menu.At(placement);
    p.targetX = kHeadingX;
    p.targetY = kHeadingY;
    p.flags = kHeadingFlags;
}

void BindList(MenuAction select) {
    Menu::BindGlobal(0, MenuTests::PressedBack, Menu::Back, 0);
    Menu::BindGlobal(1, MenuTests::HeldUp, MainMenu::SubHighlightUp, 0);
    Menu::BindGlobal(2, MenuTests::HeldDown, MainMenu::SubHighlightDown, 0);
    Menu::BindGlobal(3, MenuTests::PressedSelect, select, 0);
}

// Placement 1 is the puck and placements 2 to 7 are the column, in the order of kColumn. Run and
// the highlight actions rely on that offset of 2.
void BuildColumn() {
    FrontEnd::ResetPlacements(1);
    Menu::Reset(6);
    Placement::ArrangeColumn(2, 6, kMainStep, kColumn, kColumnX, kColumnY);
    const PlacementInit puck{1459, 1264, 1459, 1264, 0, 256, 41, 0, 0};
    FrontEnd::InitPlacements(1, &puck, 1);
    s_animationTask = FrameTasks::AddAnimation(1, 41, 8, kAnimationPeriod);
    Menu::BindGlobal(0, MenuTests::HeldUp, MainMenu::HighlightUp, 0);
    Menu::BindGlobal(1, MenuTests::HeldDown, MainMenu::HighlightDown, 0);
    Menu::BindGlobal(2, MenuTests::PressedSelect, Menu::Choose, 0);
    FrontEnd::ScreenShown();
}

void Rebuild() {
    FrameTasks::Remove(s_animationTask);
    BuildColumn();
}

// The game-type list; true when a game type was chosen.
bool GameTypeList() {
    // Placement 2 already shows the new-game text, the column's first entry, so it becomes the
    // heading without a change of element; the four game types follow from placement 3.
    Menu::Reset(4);
    Heading(2);
    FrontEnd::ResetPlacements(3);
    Placement::ArrangeColumn(3, 4, kListStep, kGameTypes, kColumnX, kColumnY);
    BindList(MainMenu::GameTypeChosen);
    // One Menu::Run covers all the nested lists: GameTypeChosen and SubTypeChosen swap the list
    // and its bindings while it runs, and Menu::Choose ends it. Back in a nested list therefore
    // returns to the main column, not to the list before.
    const int32_t state = Menu::Run(0);
    return state != MenuState::Back && state != MenuState::AllButtons;
}

void SelectSecondChoice() {
    MainMenu::SecondChoice();
}

} // namespace

// Packs the choices into one word. A season joins both lengths: first 2 and second 0x40 give 0x404
// | 0x40 = 0x444. Playoffs use only the first, so first 2 gives 0x840. The mask keeps the index
// inside the four-entry tables, and a type outside 0 to 3 gives 0x100.
uint16_t MainMenu::ModeWordFor(int type, int first, int second) {
    static const uint16_t kSeason[4] = {0x401, 0x402, 0x404, 0x408};
    static const uint16_t kPlayoffs[4] = {0x810, 0x820, 0x840, 0x880};
    switch (type) {
    case 0:
        return 0x200;
    case 1:
        return static_cast<uint16_t>(kSeason[first & 3] | second);
    case 2:
        return kPlayoffs[first & 3];
    case 3:
        return 0x1001;
    default:
        return 0x100;
    }
}

int TitleScreen::Run(uint8_t* screenOut) {
    FrontEnd::SetupScreen(ScreenId::Title, 3, 6, 0, 0, kTitleStamp);
    FrontEnd::ScreenShown();
    FrontEnd::RunFor(3 * kOneSecond); // buttons are read but change nothing
    FrontEnd::LeaveTransition();
    *screenOut = ScreenId::MainMenu;
    FrameTasks::StopAll();
    FrontEnd::FreeScreen();
    return Menu::Result(MenuState::Running);
}

int MainMenu::Run(uint16_t* modeWordOut, uint8_t* screenOut) {
    int32_t state = MenuState::Running;
    for (bool again = true; again;) {
        again = false;
        FrontEnd::SetupScreen(ScreenId::MainMenu, 45, 6, 0, 0, kMainMenuStamp);
        *screenOut = ScreenId::MainMenu;
        FrontEnd::AddTextItems(7, kTextIds, 34);
        FrontEnd::AddBitmapItems(41, kPuckIds, 8, false);
        BuildColumn();
        for (bool choosing = true; choosing;) {
            state = Menu::Run(30);
            // The screen still stands, so the same column simply runs again without a rebuild.
            if (state == MenuState::AllButtons)
                continue;
            if (state == MenuState::TimedOut) {
                *screenOut = ScreenId::StartMatch;
                break;
            }
            choosing = false;
            // Goes from the selection to its placement and then to the element shown, so the cases
            // do not depend on the column's order: selection 2 is placement 4, element 38, the
            // quick start.
            switch (g_Menu.At(2 + g_Menu.selection).element) {
            case kQuit:
                *screenOut = ScreenId::Quit;
                break;
            case kControllers:
                *screenOut = ScreenId::ControllerConfig;
                break;
            case kPlayNow:
                *screenOut = ScreenId::QuickStart;
                break;
            case kOptions:
                *screenOut = ScreenId::Options;
                break;
            case kLanguage:
                if (ChooseLanguage()) {
                    // The whole screen again, from its files in the new language.
                    FrontEnd::LeaveScreen();
                    // The outer loop sets the screen up again, which is why LeaveScreen comes
                    // first here; the LeaveScreen after the loop then belongs to the last setup.
                    again = true;
                } else {
                    Rebuild();
                    choosing = true;
                }
                break;
            case kNewGame:
                if (!GameTypeList()) {
                    Rebuild();
                    choosing = true;
                }
                break;
            default:
                break;
            }
        }
    }
    // The screen is still MainMenu here when a new game was chosen, since the other choices and
    // the timeout have overwritten it. In those cases modeWordOut is left untouched, so the caller
    // must not count on it.
    if (*screenOut == ScreenId::MainMenu && g_GameData) {
        for (int slot = 0; slot < 8; ++slot)
            g_GameData->setup.SetControllerTeam(slot, 255);
        *modeWordOut = ModeWordFor(gameType, firstSub, secondSub);
    }
    FrontEnd::LeaveScreen();
    return Menu::Result(state);
}

// Returns 1 when a language was picked, even the current one, and 0 for any other end of the menu.
// On 0 the caller has to rebuild the main column, because its placements have been replaced.
int MainMenu::ChooseLanguage() {
    Placement& heading = g_Menu.At(2);
    // Placement 2 held the new-game text, so unlike in GameTypeList the heading needs its element
    // set.
    heading.element = static_cast<int16_t>(kLanguage);
    Heading(2);
    Menu::Reset(3);
    FrontEnd::ResetPlacements(3);
    Placement::ArrangeColumn(3, 3, kListStep, kLanguages, kColumnX, kColumnY);
    Menu::BindGlobal(0, MenuTests::HeldUp, MainMenu::SubHighlightUp, 0);
    Menu::BindGlobal(1, MenuTests::HeldDown, MainMenu::SubHighlightDown, 0);
    Menu::BindGlobal(2, MenuTests::PressedBack, Menu::Back, 0);
    Menu::BindGlobal(3, MenuTests::PressedSelect, Menu::Choose, 0);
    const int32_t state = Menu::Run(0);
    if (state != MenuState::Chosen)
        return 0;
    // Selection 1 is placement 4, element 30, French; element 31 matches neither test and falls to
    // English.
    const int element = g_Menu.At(3 + g_Menu.selection).element;
    const int language = element == kGerman   ? kLanguageGerman
                         : element == kFrench ? kLanguageFrench
                                              : kLanguageEnglish;
    if (g_TextTable)
        g_TextTable->SetLanguage(language); // and the game-setup record's byte 98
    return 1;
}

// Types 0 and 3 have no further choice and end the menu at once. Type 1 goes on to the season
// lengths and type 2 to the series lengths, both handled by SubTypeChosen.
void MainMenu::GameTypeChosen(intptr_t) {
    gameType = g_Menu.selection;
    if (gameType == 0 || gameType == 3) {
        Menu::Choose(0);
        return;
    }
    // The chosen line becomes the heading. It must be copied before the list's placements are
    // reset and while the selection is still that of the old list: a season, selection 1, moves
    // from placement 4 to 2.
    FrontEnd::CopyPlacement(3 + g_Menu.selection, 2);
    Heading(2);
    FrontEnd::ResetPlacements(3);
    Placement::ArrangeColumn(3, 4, kListStep, gameType == 1 ? kSeasonLengths : kSeriesLengths, kColumnX,
                             kColumnY);
    Menu::Reset(4);
    BindList(MainMenu::SubTypeChosen);
}

// firstSub is a season length for type 1 and a series length for type 2; ModeWordFor picks the
// table to match.
void MainMenu::SubTypeChosen(intptr_t) {
    firstSub = g_Menu.selection;
    if (gameType != 1) {
        Menu::Choose(0);
        return;
    }
    // A season goes on to its playoffs: the series length, under the playoffs heading.
    FrontEnd::ResetPlacements(2);
    Placement::ArrangeColumn(3, 4, kListStep, kSeriesLengths, kColumnX, kColumnY);
    // The new list fills placements 3 to 6, so this heading takes 7, the next one free.
    const PlacementInit heading{4096, 1184, -1843, 1184, 256, 256, 19, 0, kHeadingFlags};
    FrontEnd::InitPlacements(7, &heading, 1);
    Menu::Reset(4);
    Menu::BindGlobal(0, MenuTests::PressedBack, Menu::Back, 0);
    Menu::BindGlobal(1, MenuTests::HeldUp, MainMenu::SubHighlightUp, 0);
    Menu::BindGlobal(2, MenuTests::HeldDown, MainMenu::SubHighlightDown, 0);
    // The function's address travels as the argument of Menu::Choose, so that the series length is
    // stored as part of the final choice.
    Menu::BindGlobal(3, MenuTests::PressedSelect, Menu::Choose,
                     reinterpret_cast<intptr_t>(&SelectSecondChoice));
}

void MainMenu::SecondChoice() {
    secondSub = kSecondChoices[g_Menu.selection & 3];
}

// Column items begin at placement 2, but list items at 3, below their heading; hence the separate
// pair of actions for the lists.
void MainMenu::HighlightUp(intptr_t) {
    FrontEnd::HighlightPrevious(2);
}

void MainMenu::HighlightDown(intptr_t) {
    FrontEnd::HighlightNext(2);
}

void MainMenu::SubHighlightUp(intptr_t) {
    FrontEnd::HighlightPrevious(3);
}

void MainMenu::SubHighlightDown(intptr_t) {
    FrontEnd::HighlightNext(3);
}
