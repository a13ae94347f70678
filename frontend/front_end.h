// The front end: the run of menu screens between the start of game3d and the match. GameMain makes one
// FrontEnd per pass (AllocBuffers, Run, FreeBuffers); the screens are built with the menu framework, whose
// calls are the FrontEnd's statics (one front end runs at a time, and the framework's state is module-wide).
#pragma once

#include <cstdint>
#include <vector>

#include "frontend/menu.h"

struct GameSetup;

// What the front end fills from the option globals (base/config_flags.h) at its first entry when the dialog
// ran: the drawing options, the detail level from the sound level and, only when sound is present, the
// volumes as 10 or 0.
void CopyOptionsToGameSetup(GameSetup& setup);

// Saves the settings as quitting does, when the front end has read them in this run and no quit has saved
// them since: a run that ends otherwise (its window closed, a signal) keeps what the player changed in the
// menus and in the match. Nothing when the settings were never read, so a run closed before that cannot
// put defaults over the file.
void SaveSettingsLeftUnsaved();

class FrontEnd {
public:
    FrontEnd();
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    // Runs the screens from the title (or, after a match, straight to quitting) until a match is set up
    // (state byte 3) or the user quits (state byte 7).
    void Run(int firstEntry);

    // The new-game defaults of the game-setup record, and the controller slots' default devices (the six
    // joysticks, then keyboard players 0 and 1).
    void NewGameDefaults();
    void DefaultControllerSlots();
    // The demonstration match's teams and coaches from the databases, on the way to the controller select.
    void SetUpMatchTeams();
    // The match's fresh records, and the wait for the front end's sounds.
    void StartMatch();

    // --- the menu framework -----------------------------------------------------------------------------

    // The swipe art and the buffers (1), freed again by FreeBuffers.
    static int AllocBuffers();
    static void FreeBuffers();
    static bool BuffersAllocated();

    // Sets a screen up: its art, text tables, fonts, tasks, timers, placements, menu and background.
    static void SetupScreen(int screen, int backgroundTextId, int backgroundElement, int backgroundPlacement,
                            int stampId, uint32_t stamp);
    // Leaves the screen with its transition and frees it; FreeScreen frees it without a transition.
    static void LeaveScreen();
    static void FreeScreen();

    // Elements from the screen's text table.
    static int AddTextItems(int firstElement, const int* ids, int count);
    static int AddBitmapItems(int firstElement, const int* ids, int count, bool named);
    static void AddNamedBitmapItem(int element, int placement, int emptyElement, int ignored, int index,
                                   const int* idList);
    static void SetText(const char* text, int fontElement, int element, bool keepPointer);
    static const char* Text(int id);
    // Writes a formatted row into a text-grid element; the column after it.
    static int PrintRow(int element, int highlighted, int column, int row, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    // Placements.
    static void ResetPlacements(int first);
    static void InitPlacements(int first, const PlacementInit* records, int count);
    static void SetPlacement(int index, int32_t x, int32_t y, int element);
    static void CopyPlacement(int from, int to);
    static void ArrangeCircle(int first, int count, int32_t radius, int32_t scale);
    static void ClearHighlight(int index);
    static void HighlightPrevious(int base);
    static void HighlightNext(int base);
    static void SnapTargets();

    // Frames and input.
    static uint32_t StepFrame();
    static void RunFor(int32_t seconds);
    static void ScreenShown();
    static void LeaveTransition();
    // Runs frames until a button is pressed or repeats; the active slot is then the one with a new press,
    // else the first that holds a button. 0xFFFF when the time-out passed with nothing held.
    static uint32_t InputLoop(int32_t timeoutSeconds, bool stopWhenStateSet);
    static void PlayMenuSound(int number);
    static int ModeNeedsController();
    static void ReadButtons();
    static void DrawPlacements(intptr_t = 0);

    // Screen clocks and the pulse (screen_art.cpp).
    static void BeginScreenTimers(int screen);
    static void PulseStep();
    static int PulseVariant();
    static void PresentFrame();

    uint8_t lastResult = 0;
    uint8_t screenOnShow = 0;
    std::vector<uint8_t> workBuffer; // for list screens; none of this build's screens uses it
};

// The front end of the current pass, while one exists.
extern FrontEnd* g_FrontEnd;

// Frees the match's art when the front end is entered after a match; the program installs it.
extern void (*g_UnloadMatchArt)();
