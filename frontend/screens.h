// The front end's screens: the title (screen 7), the main menu (72) with its game-type and language lists,
// the controller select (15), where each controller slides to the home side, the away side or neither,
// and the controller configuration (35), where a joystick's buttons are bound to the game's actions. Each
// returns Menu::Result of its final menu state (1 chosen, 2 back, 0 all buttons).
#pragma once

#include <cstdint>

namespace ScreenId {
constexpr uint8_t Title = 7;
constexpr uint8_t ControllerSelect = 15;
constexpr uint8_t ControllerConfig = 35;
constexpr uint8_t MainMenu = 72;
constexpr uint8_t Exhibition = 17; // ids the main menu writes that lead to a match
constexpr uint8_t QuickStart = 73;
constexpr uint8_t Options = 71; // not in this build: back to the main menu
constexpr uint8_t Records = 68;
constexpr uint8_t StartMatch = 254;
constexpr uint8_t Quit = 255;
} // namespace ScreenId

// The stamps of the screens' text tables.
constexpr uint32_t kTitleStamp = 869168221;
constexpr uint32_t kMainMenuStamp = 869168528;
constexpr uint32_t kControllerSelectStamp = 869168236;
constexpr uint32_t kControllerConfigStamp = 871342430;

class TitleScreen {
public:
    static int Run(uint8_t* screenOut);
};

class MainMenu {
public:
    static int Run(uint16_t* modeWordOut, uint8_t* screenOut);

    // The list actions.
    static int ChooseLanguage();
    static void GameTypeChosen(intptr_t = 0);
    static void SubTypeChosen(intptr_t = 0);
    static void SecondChoice();
    static void HighlightUp(intptr_t = 0);
    static void HighlightDown(intptr_t = 0);
    static void SubHighlightUp(intptr_t = 0);
    static void SubHighlightDown(intptr_t = 0);

    // The choices, kept between calls: game type 0-3, its first sub-choice, its second (0x10-0x80).
    static int gameType;
    static int firstSub;
    static int secondSub;
    // The mode word a game type makes.
    static uint16_t ModeWordFor(int gameType, int firstSub, int secondSub);
};

class ControllerSelect {
public:
    // slotSides: the 8 side bytes of the controller slots (255 none, 0 home, 1 away).
    static int Run(uint8_t* slotSides);

    static void MoveLeft(intptr_t = 0);
    static void MoveRight(intptr_t = 0);
    static void Confirm(intptr_t = 0);
    static void Track(intptr_t = 0);

    static int16_t homeCount;
    static int16_t awayCount;
};

class ControllerConfig {
public:
    // For the active slot of the previous screen: slotDevices are the 8 device indices (32-bit each, as the
    // game-setup record keeps them), slotCount the number of slots.
    static int Run(uint8_t* slotDevices, uint8_t slotCount);

    static void ShowPressed(intptr_t = 0);
    static void Assign(intptr_t = 0);
    static void ActionUp(intptr_t = 0);
    static void ActionDown(intptr_t = 0);
    static void SelectionChanged();
    static void Track(intptr_t = 0);
};
