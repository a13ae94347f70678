// The pause menu: the view frozen on the last complete frame of the replay ring while the camera glides to
// its overview, and a small menu over it (resume, instant replay, the goalie pulls, the camera, quit) with a
// quit confirmation page and a camera page.
#pragma once

#include <cstdint>
#include <functional>

#include "present/surface2d.h"
#include "session/pause_logic.h"

class CameraDirector;
class ReplayRing;
struct GameSetup;
class Match;
class SceneInterface;
class World;
struct SceneObject;

enum PauseMenuPage : int32_t { kPageMain = 0, kPageQuit = 1, kPageCamera = 2 };

// A line of a menu page: the text id, its row (in line heights from the panel's top) and its colour variant
// (0 a line, 1 the selected line, 2 a title).
struct PauseMenuLine {
    int textId;
    int row;
    int colour;
};
constexpr int kPauseTitleColour = 2, kPauseSelectedColour = 1, kPauseLineColour = 0;

struct PauseMenu {
    static constexpr int kMainItems = 7, kQuitItems = 2, kCameraItems = 6;
    static constexpr int kPanelRows = 8;
    // The overlay ids of the three pages' scene objects.
    static constexpr int32_t kOverlayMain = 600, kOverlayQuit = 601, kOverlayCamera = 602;

    PauseMenu() = default;
    // A window closed with the menu open ends the program without Leave: the surfaces go with the menu.
    ~PauseMenu();
    PauseMenu(const PauseMenu&) = delete;
    PauseMenu& operator=(const PauseMenu&) = delete;

    // The match loop's calls: open the menu over the frozen frame, run one pass of it (a PauseMenuResult),
    // close it; and the renderer's, while it is open in full screen: the picture under the panel.
    void Enter(World& world);
    int32_t Run(World& world);
    void Leave(World& world);
    void CaptureBackground(World& world);
    // Frees the panel, blend and caption surfaces.
    void FreeSurfaces();
    // One frame of the open menu: its page drawn over the frozen frame, then the keys and buttons.
    int32_t Update(World& world);

    // The last complete frame before the ring's write position: its start and end entries; false (and -1)
    // when the ring holds none.
    static bool FindFrozenFrame(const ReplayRing& ring, int32_t* start, int32_t* end);

    // Opens page 0 with the selection at the top.
    void Open(int32_t offer);
    // The lines of the open page (none on the camera page, which shows its preset's caption); answers how
    // many were written (at most kPanelRows).
    int PageLines(const GameSetup* setup, PauseMenuLine out[kPanelRows]) const;
    // The panel's width: the widest goalie-pull line (the German text of the home pull) and a margin.
    static int PanelWidth(int language, int (*textWidth)(int textId));
    // Freezes on the ring's last complete frame; then adds the end entry that closes whatever was being
    // recorded when play stopped.
    void Freeze(ReplayRing& ring);
    // Poses the live scene objects as they were in the frozen frame and submits them: each object entry finds
    // the object with its flags word (`find`; objects that are gone are skipped).
    void RestoreFrozenFrame(const ReplayRing& ring, SceneInterface& scene,
                            const std::function<SceneObject*(uint32_t flags)>& find) const;
    // One pass of input: the last key read (0 for none) and the menu buttons. Moves, confirms and resumes,
    // with their sounds; answers what the match loop does next.
    int32_t HandleInput(int key, uint16_t buttons, GameSetup* setup, CameraDirector* director, Match* match);
    // The pass's input taken from the keyboard and the menu input, then handled as above.
    int32_t TakeInput(GameSetup* setup, CameraDirector* director, Match* match);
    void MoveUp();
    void MoveDown();
    int32_t Confirm(GameSetup* setup, Match* match);
    // On the camera page: the preset under the selection becomes the camera at once; an empty preset is
    // stepped over in the direction of the last move. Answers the preset shown, or -1.
    int32_t FollowCameraPage(CameraDirector& director);

    // Fields, in the record's order.
    int32_t item = 0;
    int32_t itemCount = kMainItems;
    uint8_t active = 0;
    Surface2D* menuSurface = nullptr;
    Surface2D* blendSurface = nullptr;
    Surface2D* captionSurface = nullptr;
    int32_t page = kPageMain;
    int32_t goaliePullOffer = 0;
    int32_t frozenStart = -1, frozenEnd = -1;
    int32_t x = 0, y = 0;

    // The camera page's memory: the preset last chosen there and the one it shows.
    int32_t lastChosenPreset = 0;
    int32_t shownPreset = 0;

private:
    void Step(int32_t direction);
};
