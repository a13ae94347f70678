// The controller select, where each controller slot slides to the away side, the middle or the home side,
// and the controller configuration, where a joystick's buttons are bound to the game's actions.
#include <algorithm>
#include <cstdio>
#include <string>

#include "frontend/front_end.h"
#include "frontend/screens.h"
#include "frontend/text_table.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/team_codes.h"

// Both counts mirror the sides held in s_sides. CountSides rebuilds them; PlaceSlots, MoveLeft and
// MoveRight adjust them together with the side they change, so code that writes s_sides elsewhere
// has to recount.
int16_t ControllerSelect::homeCount = 0;
int16_t ControllerSelect::awayCount = 0;

namespace {

constexpr uint8_t kHome = 0, kAway = 1, kNoSide = 255;
constexpr int kSlots = 8;
constexpr int kMaxPerSide = 6;

// --- controller select -------------------------------------------------------------------------------------

// The slot labels are elements 9-16, the slots' six pictures each elements 17-64.
constexpr int kSelectBitmapIds[56] = {60, 59, 58, 57, 56, 55, 54, 53, // labels of slots 0-7
                                      34, 33, 32, 31, 30, 29, 10, 9,  8,  7,  6,  5,  16, 15, 14, 13,
                                      12, 11, 40, 39, 38, 37, 36, 35, 46, 45, 44, 43, 42, 41, 22, 21,
                                      20, 19, 18, 17, 28, 27, 26, 25, 24, 23, 52, 51, 50, 49, 48, 47};
// The emblem of teams 0-45 is the picture named by the text of these ids.
constexpr int kEmblemIds[kTeamCodes] = {
    110, 109, 108, 106, 107, 105, 104, 103, 102, 101, 100, 98, 97, 96, 95, 94, 93, 92, 91, 90, 89, 88, 87,
    86,  85,  84,  83,  82,  81,  80,  79,  78,  76,  75,  74, 77, 73, 72, 71, 70, 69, 68, 67, 66, 64, 65};
// Element and placement numbers advance with the slot. Slot 2 has its label in element 11 and
// placement 5, its pictures in elements 29-34 and its picture placement at 13.
constexpr int kLabelElement = 9, kFirstPicture = 17, kHomeEmblem = 65, kAwayEmblem = 66;
constexpr int kLabelPlacement = 3, kPicturePlacement = 11;

// Where a slot's picture goes by side (columns away, neither, home), 16.16 screen fractions.
constexpr int32_t kColumnX[2][3] = {{-25427, -5341, 14745}, {-14745, 5341, 25427}};
// Two slots share a row, the even one to the left of the odd one in whichever column they stand.
constexpr int32_t kRowY[4] = {-8448, 1152, 10752, 20352};
constexpr int32_t kLabelAbove = 0xF00;

// Points at the caller's array of one side byte per slot, set by Run before anything else uses it.
// Moves write straight into that array.
uint8_t* s_sides = nullptr;
int s_sideRule = -1; // -1 both sides open, else the only side a controller may take

// Gives null for a device number above 8. The number is unsigned, so this one test also keeps huge
// values from turning negative in the cast.
Controller* SlotDevice(int slot) {
    if (!g_GameData || !g_ControllerManager)
        return nullptr;
    const uint32_t device = g_GameData->setup.ControllerDevice(slot);
    return device <= 8 ? g_ControllerManager->Device(static_cast<int>(device)) : nullptr;
}

// Index into a row of kColumnX. A side byte that is neither kAway nor kHome counts as the middle.
int Column(uint8_t side) {
    return side == kAway ? 0 : side == kHome ? 2 : 1;
}

// Visibility, absent devices and targets of every slot.
void PlaceSlots() {
    // Sets targets and leaves the current positions alone, so pictures can slide. The counts must
    // already match s_sides, because a slot without an enabled device is subtracted from them
    // here. Slot 5 at home, for example, gets x 25427 and y 10752, with its label at y 6912.
    for (int slot = 0; slot < kSlots; ++slot) {
        Placement& label = g_Menu.At(kLabelPlacement + slot);
        Placement& picture = g_Menu.At(kPicturePlacement + slot);
        Controller* c = SlotDevice(slot);
        if (c && c->enabled) {
            label.flags &= ~PlacementFlag::Hidden;
        } else {
            // A device that is gone takes no side.
            if (s_sides[slot] == kAway)
                --ControllerSelect::awayCount;
            else if (s_sides[slot] == kHome)
                --ControllerSelect::homeCount;
            // Clearing the side keeps the next call from subtracting the same slot again; Track
            // calls this function repeatedly. The picture stays visible and heads for the middle,
            // and just the label is hidden.
            s_sides[slot] = kNoSide;
            label.flags |= PlacementFlag::Hidden;
        }
        const int32_t x = kColumnX[slot & 1][Column(s_sides[slot])], y = kRowY[slot / 2];
        picture.targetX = x;
        picture.targetY = y;
        label.targetX = x;
        label.targetY = y - kLabelAbove;
    }
}

// Counts from zero, so it is right whatever the counts held before.
void CountSides() {
    ControllerSelect::homeCount = ControllerSelect::awayCount = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        if (s_sides[slot] == kHome)
            ++ControllerSelect::homeCount;
        else if (s_sides[slot] == kAway)
            ++ControllerSelect::awayCount;
    }
}

// --- controller configuration ------------------------------------------------------------------------------

constexpr int kButtonFrame = 7, kPressedFrame = 8, kTab = 9, kSelectedTab = 10, kTitleElement = 24;
constexpr int kFirstNumber = 25;
constexpr int kFramePlacement = 14, kNumberPlacement = 40, kActionPlacement = 6, kHelpPlacement = 4;
// Shown for a button whose map entry belongs to none of the scheme's actions.
constexpr int kNoActionLabel = 18;
// The help line of each tab (items 0, 1, 2).
constexpr int kHelpElements[3] = {23, 21, 22};

// One set of assignable actions. For k below actions, entries[k] is the button map value that
// stands for the action and labels[k] is the text element naming it; the two arrays must stay in
// step. Places past actions are zero and unused.
struct Scheme {
    int actions;
    int entries[7];
    int labels[7];
};
constexpr Scheme kFewButtons{2, {6, 8}, {20, 19}};
constexpr Scheme kFourButtons{4, {6, 7, 8, 9}, {16, 17, 14, 15}};
constexpr Scheme kManyButtons{7, {6, 7, 8, 9, 10, 11, 12}, {16, 17, 14, 15, 13, 11, 12}};

// State shared by the handlers while the configuration screen is up; Run resets it on entry. base
// is the lowest value in the map, and subtracting it from a pressed button's code gives the
// button's index. cursor is the action chosen on the second tab.
struct ConfigState {
    Controller* device = nullptr;
    int buttons = 0;
    uint8_t* map = nullptr;
    int base = 6;
    const Scheme* scheme = &kFewButtons;
    int cursor = 0;
} s_config;

// A text of the data files with its number put in: the first "%d" takes it, "%%" is a percent sign, and
// anything else is copied as it stands (the texts are data, never a format of their own).
void FormatNumber(char* out, size_t size, const char* text, int number) {
    // With number 3, "Pad %d: 100%%" becomes "Pad 3: 100%". A second "%d" is copied unchanged.
    std::string result;
    bool used = false;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '%' && p[1] == 'd' && !used) {
            result += std::to_string(number);
            used = true;
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            result += '%';
            ++p;
        } else {
            result += *p;
        }
    }
    // The text goes in as an argument, so percent signs left in it are not read as a format. Too
    // long a result is cut to fit out.
    std::snprintf(out, size, "%s", result.c_str());
}

// One label more than the actions when there are buttons to spare: 3 buttons with 2 actions show 3
// labels, 4 buttons with 4 actions show 4.
int LabelsShown() {
    return s_config.scheme->actions + (s_config.buttons > s_config.scheme->actions ? 1 : 0);
}

// Resets frames and numbers but leaves the action labels, whose highlight may be marking the
// cursor.
void ClearButtonMarks() {
    for (int j = 0; j < s_config.buttons; ++j) {
        g_Menu.At(kFramePlacement + j).element = kButtonFrame;
        FrontEnd::ClearHighlight(kNumberPlacement + j);
    }
}

} // namespace

// --- controller select -------------------------------------------------------------------------------------

int ControllerSelect::Run(uint8_t* slotSides) {
    s_sides = slotSides;
    FrontEnd::SetupScreen(ScreenId::ControllerSelect, 61, 6, 0, 0, kControllerSelectStamp);
    const int texts[2] = {62, 63};
    FrontEnd::AddTextItems(7, texts, 2);
    FrontEnd::AddBitmapItems(kLabelElement, kSelectBitmapIds, 56, false);
    const GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
    // Teams outside the emblem list (there are 48 team rows for 46 emblems) show none.
    const int away = setup ? setup->AwayTeam() : 255, home = setup ? setup->HomeTeam() : 255;
    // Without game data both teams are 255, so this test and the next fail and no emblem is added.
    if (away < 46)
        FrontEnd::AddNamedBitmapItem(kAwayEmblem, -1, 0, 0, away, kEmblemIds);
    if (home < 46)
        FrontEnd::AddNamedBitmapItem(kHomeEmblem, -1, 0, 0, home, kEmblemIds);
    const PlacementInit emblems[2] = {{-1255, -1297, -1255, -1297, 256, 256, kAwayEmblem, 0, 0},
                                      {1255, -1297, 1255, -1297, 256, 256, kHomeEmblem, 0, 0}};
    FrontEnd::InitPlacements(1, emblems, 2);
    for (int slot = 0; slot < kSlots; ++slot) {
        g_Menu.At(kLabelPlacement + slot).element = static_cast<int16_t>(kLabelElement + slot);
        g_Menu.At(kPicturePlacement + slot).element = static_cast<int16_t>(kFirstPicture + 6 * slot);
    }
    // Labels and pictures lie next to each other in placements 3-18, so one call with a count of
    // 16 covers both.
    FrontEnd::ArrangeCircle(kLabelPlacement, 16, kFull, 2 * kFull);

    // The test for an empty line-up below needs fresh counts, since the caller may pass sides that
    // are already chosen.
    CountSides();
    const uint16_t mode = setup ? setup->ModeWord() : 0;
    if (mode & (kModeAttract | kModeNormalMatch)) {
        s_sideRule = -1;
    } else {
        // Outside attract mode and a normal match, controllers may join just the user's side,
        // which is away when there is no setup. If nobody has a side yet, slot 0 is put there;
        // PlaceSlots takes it off again if its device is absent or not enabled.
        s_sideRule = setup && setup->UserAtHome() ? kHome : kAway;
        if (homeCount + awayCount == 0) {
            s_sides[0] = static_cast<uint8_t>(s_sideRule);
            CountSides();
        }
    }
    PlaceSlots();
    // Called once directly so that the picture frames are chosen before the screen is shown.
    Track();
    FrameTasks::Add(Track, 0, 0);
    Menu::Reset(1);
    Menu::BindGlobal(0, MenuTests::PressedBack, Menu::Back, 0);
    Menu::BindGlobal(1, MenuTests::PressedSelect, Confirm, 0);
    Menu::BindGlobal(2, MenuTests::HeldLeft, MoveLeft, 0);
    Menu::BindGlobal(3, MenuTests::HeldRight, MoveRight, 0);
    g_Menu.sounds[kSoundSide] = 16;
    FrontEnd::ScreenShown();
    const int32_t state = Menu::Run(0);
    FrontEnd::LeaveScreen();
    return Menu::Result(state);
}

// Moves the active slot one step left: home to middle, or middle to away. Leaving a side is not
// restricted, while joining away needs the side rule to allow it and fewer than six controllers
// there. A refused move changes nothing.
void ControllerSelect::MoveLeft(intptr_t) {
    uint8_t& side = s_sides[g_Menu.activeSlot & 7];
    if (side == kNoSide) {
        if (s_sideRule != kHome && awayCount < kMaxPerSide) {
            side = kAway;
            ++awayCount;
        }
    } else if (side == kHome) {
        side = kNoSide;
        --homeCount;
    }
    PlaceSlots();
}

// Mirror of MoveLeft: away to middle, or middle to home under the same limits.
void ControllerSelect::MoveRight(intptr_t) {
    uint8_t& side = s_sides[g_Menu.activeSlot & 7];
    if (side == kNoSide) {
        if (s_sideRule != kAway && homeCount < kMaxPerSide) {
            side = kHome;
            ++homeCount;
        }
    } else if (side == kAway) {
        side = kNoSide;
        --awayCount;
    }
    PlaceSlots();
}

// Returns without choosing when the mode needs a controller and none has a side, which leaves the
// menu running.
void ControllerSelect::Confirm(intptr_t) {
    CountSides();
    if (FrontEnd::ModeNeedsController() && homeCount + awayCount == 0)
        return;
    Menu::Choose(0);
}

void ControllerSelect::Track(intptr_t) {
    // Repeating the placement here catches a controller that goes away while the screen is open.
    PlaceSlots();
    // The picture turns through its six frames as it slides: a frame for each sixth of the way between two
    // columns.
    for (int slot = 0; slot < kSlots; ++slot) {
        const int32_t away = kColumnX[slot & 1][0], neither = kColumnX[slot & 1][1];
        const Placement& picture = g_Menu.At(kPicturePlacement + slot);
        // The distance from the away column, in sixths of a column step. The step is 20086 for
        // even and odd slots alike.
        const int64_t scaled = int64_t(picture.x - away) * 6;
        const int64_t span = neither - away;
        // Adding half a step with the sign of the distance makes the truncating division round to
        // the nearest sixth. An even slot halfway from away to the middle, at x -15384, gives
        // 70301 / 20086 = 3.
        const int r = static_cast<int>((scaled + (scaled >= 0 ? span / 2 : -span / 2)) / span);
        // Frames count down as the picture moves right: r of 0, 1 and 3 gives frames 0, 5 and 3,
        // and each column (r 0, 6 or 12) shows frame 0. If the picture overshoots home to r 13,
        // the remainder is -1 and the added 6 turns it into 5.
        const int frame = ((12 - r) % 6 + 6) % 6; // never below the slot's own frames
        g_Menu.At(kPicturePlacement + slot).element = static_cast<int16_t>(kFirstPicture + 6 * slot + frame);
    }
}

// --- controller configuration ------------------------------------------------------------------------------

int ControllerConfig::Run(uint8_t* slotDevices, uint8_t) {
    // slotDevices holds a four-byte device number for each slot, and the active slot decides whose
    // controller is configured.
    const int slot = g_Menu.activeSlot & 7;
    const uint32_t device = bytes::U32(slotDevices + 4 * slot);
    Controller* c =
        g_ControllerManager && device <= 8 ? g_ControllerManager->Device(static_cast<int>(device)) : nullptr;
    // Returns 1 before any screen is set up, so there is nothing to leave.
    if (!c || !c->IsJoystick() || !c->ButtonMap())
        return 1;
    s_config = ConfigState{};
    s_config.device = c;
    // The map has room for the state entries of 26 buttons.
    s_config.buttons = std::clamp(c->buttonCount, 0, kMaxControllerButtons);
    s_config.map = c->ButtonMap();
    s_config.base = kControllerInputs;
    // Finds the lowest map value, starting from kControllerInputs as the upper limit. With the map
    // {8, 6, 7} base becomes 6, so a pressed code of 7 means index 1, whose entry is 6.
    for (int j = 0; j < s_config.buttons; ++j)
        s_config.base = std::min<int>(s_config.base, s_config.map[j]);
    // The loop had nothing to look at, so base would otherwise stay at the upper limit.
    if (s_config.buttons == 0)
        s_config.base = InputButton0;
    // Up to 3 buttons get two actions, 4 to 7 get four, and 8 or more get seven.
    s_config.scheme = s_config.buttons < 4   ? &kFewButtons
                      : s_config.buttons < 8 ? &kFourButtons
                                             : &kManyButtons;

    FrontEnd::SetupScreen(ScreenId::ControllerConfig, 5, 6, 0, 0, kControllerConfigStamp);
    JoysticksUseButtonMaps();
    const int bitmaps[4] = {28, 29, 31, 32};
    FrontEnd::AddBitmapItems(kButtonFrame, bitmaps, 4, false);
    // The order matters: text i becomes element 11 + i, and the schemes' labels, kNoActionLabel
    // and kHelpElements refer to those numbers.
    const int texts[13] = {41, 42, 43, 44, 45, 46, 47, 40, 38, 39, 23, 24, 25};
    FrontEnd::AddTextItems(11, texts, 13);
    char text[32];
    FormatNumber(text, sizeof text, FrontEnd::Text(26), slot + 1);
    FrontEnd::SetText(text, g_TextTable ? g_TextTable->FontOf(26) : 0, kTitleElement, false);

    const int n = s_config.buttons;
    // Buttons stand in columns of 13 rows, and a short column is centred: 4 buttons give a shift
    // of 4 and use rows 4-7. From 12 buttons on the shift is 0, and button index 13 starts a
    // second column 40 units to the right.
    const int shift = 6 - std::min(n, 13) / 2;
    for (int j = 0; j < n; ++j) {
        std::snprintf(text, sizeof text, "%d", j + 1);
        FrontEnd::SetText(text, g_TextTable ? g_TextTable->FontOf(27) : 0, kFirstNumber + j, false);
        const int32_t x = (40 * (j / 13) - 286) * 65536 / 640;
        const int32_t y = (40 * ((j + shift) % 13) - 184) * 65536 / 640;
        FrontEnd::SetPlacement(kFramePlacement + j, x, y, kButtonFrame);
        FrontEnd::SetPlacement(kNumberPlacement + j, x, y, kFirstNumber + j);
    }
    const int actions = s_config.scheme->actions;
    // The extra label, if shown, comes directly after the actions. ShowPressed and
    // SelectionChanged find it at that index.
    for (int k = 0; k < LabelsShown(); ++k) {
        const int32_t y = (30 * (4 - actions / 2 + k) - 126) * 65536 / 512;
        FrontEnd::SetPlacement(kActionPlacement + k, 5120, y,
                               k < actions ? s_config.scheme->labels[k] : kNoActionLabel);
    }
    // These fill placements 1-5, with the first tab drawn as selected to match the menu's starting
    // item.
    const PlacementInit tabs[5] = {{-192, 1520, -192, 1520, 256, 256, kSelectedTab, 0, 0},
                                   {0, 1520, 0, 1520, 256, 256, kTab, 0, 0},
                                   {192, 1520, 192, 1520, 256, 256, kTab, 0, 0},
                                   {0, 1312, 0, 1312, 256, 256, kHelpElements[0], 0, 0},
                                   {0, -1392, 0, -1392, 256, 256, kTitleElement, 0, 0}};
    FrontEnd::InitPlacements(1, tabs, 5);

    Menu::Reset(3);
    Menu::BindGlobal(0, MenuTests::HeldLeft, Menu::SelectPrevious,
                     reinterpret_cast<intptr_t>(&SelectionChanged));
    Menu::BindGlobal(1, MenuTests::HeldRight, Menu::SelectNext,
                     reinterpret_cast<intptr_t>(&SelectionChanged));
    // The first item shows what a held button does, the second picks an action with up and down
    // and assigns it to the next button pressed, and the third ends the screen on a press.
    Menu::BindItem(0, 0, MenuTests::HeldAny, ShowPressed, 0);
    Menu::BindItem(1, 0, MenuTests::HeldUp, ActionUp, 0);
    Menu::BindItem(1, 1, MenuTests::HeldDown, ActionDown, 0);
    Menu::BindItem(1, 2, MenuTests::PressedAny, Assign, 0);
    Menu::BindItem(1, 3, MenuTests::HeldAny, ShowPressed, 0);
    Menu::BindItem(2, 0, MenuTests::PressedAny, Menu::Choose, 0);
    FrameTasks::Add(Track, 0, 0);
    FrontEnd::ScreenShown();
    const int32_t state = Menu::Run(0);
    FrontEnd::LeaveScreen();
    return Menu::Result(state);
}

void ControllerConfig::ShowPressed(intptr_t) {
    // Falls outside the range when no listed button is pressed, and nothing is marked then.
    const int b = s_config.device->FirstPressedButton() - s_config.base;
    if (b < 0 || b >= s_config.buttons)
        return;
    // If no action has the button's entry, k ends equal to actions, the index of the extra label.
    // With seven actions that is placement 13.
    int k = 0;
    while (k < s_config.scheme->actions && s_config.scheme->entries[k] != s_config.map[b])
        ++k;
    g_Menu.At(kFramePlacement + b).element = kPressedFrame;
    g_Menu.At(kNumberPlacement + b).flags |= PlacementFlag::Highlighted;
    g_Menu.At(kActionPlacement + k).flags |= PlacementFlag::Highlighted;
}

void ControllerConfig::Assign(intptr_t) {
    const int pressed = s_config.device->FirstPressedButton();
    const int wanted = s_config.scheme->entries[s_config.cursor];
    int j = 0;
    // Looks for the button that now holds the wanted action. If the map has no such entry, j ends
    // at buttons and nothing is assigned.
    while (j < s_config.buttons && s_config.map[j] != wanted)
        ++j;
    // Both buttons are passed to SwapButtons, the second as an index turned back into a code by
    // adding base, instead of one map entry being overwritten here.
    if (j < s_config.buttons && pressed - InputButton0 < s_config.buttons)
        Controller::SwapButtons(s_config.device, pressed, j + s_config.base);
    // The press that was just taken must not repeat.
    g_Menu.lastButtons = FrontEnd::StepFrame();
}

void ControllerConfig::ActionUp(intptr_t) {
    FrontEnd::ClearHighlight(kActionPlacement + s_config.cursor);
    const int actions = s_config.scheme->actions;
    // Adding actions before subtracting 1 keeps the remainder from going negative: with four
    // actions, 0 steps to 3.
    s_config.cursor = (s_config.cursor + actions - 1) % actions;
    g_Menu.At(kActionPlacement + s_config.cursor).flags |= PlacementFlag::Highlighted;
}

void ControllerConfig::ActionDown(intptr_t) {
    FrontEnd::ClearHighlight(kActionPlacement + s_config.cursor);
    s_config.cursor = (s_config.cursor + 1) % s_config.scheme->actions;
    g_Menu.At(kActionPlacement + s_config.cursor).flags |= PlacementFlag::Highlighted;
}

void ControllerConfig::SelectionChanged() {
    FrontEnd::PlayMenuSound(9);
    // The old tab is reset before the new one is marked, so the selected look wins if both are the
    // same.
    g_Menu.At(1 + g_Menu.previousSelection).element = kTab;
    g_Menu.At(1 + g_Menu.selection).element = kSelectedTab;
    g_Menu.At(kHelpPlacement).element = static_cast<int16_t>(kHelpElements[g_Menu.selection % 3]);
    Placement& noAction = g_Menu.At(kActionPlacement + s_config.scheme->actions);
    const bool extraLabel = s_config.buttons > s_config.scheme->actions;
    if (g_Menu.selection == 0) {
        if (extraLabel)
            noAction.flags &= ~PlacementFlag::Hidden;
    } else {
        // Leaving the first tab drops the marks of a button that may still be held.
        ClearButtonMarks();
        if (extraLabel)
            noAction.flags |= PlacementFlag::Hidden;
    }
    if (g_Menu.selection == 1) {
        // The second tab starts at the first action each time it is entered; on the other tabs the
        // cursor's highlight is removed.
        s_config.cursor = 0;
        g_Menu.At(kActionPlacement).flags |= PlacementFlag::Highlighted;
    } else {
        FrontEnd::ClearHighlight(kActionPlacement + s_config.cursor);
    }
}

// Keeps the marks while a button is down and clears them after release. Action labels are cleared
// just on the first tab, because on the second their highlight marks the cursor.
void ControllerConfig::Track(intptr_t) {
    if (Controller::AnyButtonDown(s_config.device))
        return;
    ClearButtonMarks();
    if (g_Menu.selection == 0)
        for (int k = 0; k < LabelsShown(); ++k)
            FrontEnd::ClearHighlight(kActionPlacement + k);
}
