// Where the head-up display puts its pieces: which rectangle of which overlay bitmap goes where, for the
// scoreboard, the message boxes and strips, the replay panel and the line-change panel. The drawing itself
// (overlay blits, texts on the team bars) is the world's; this part only decides.
#pragma once

#include <cstddef>
#include <cstdint>

// The HUD's overlay bitmaps.
enum HudArt : uint8_t {
    kArtScoreboard,  // SCRBORD, by language
    kArtMessageBar,  // BLAKBAR, by language
    kArtTeamBarHome, // TEAMBARS
    kArtTeamBarAway,
    kArtLogoHome, // LOGOS
    kArtLogoAway,
    kArtClockFont,   // CLOKFONT
    kArtScoreFont,   // SCORFONT
    kArtPowerFont,   // POWRFONT
    kArtPeriod,      // PERIOD, by language
    kArtLineChange,  // LINECHG, by language
    kArtReplayPanel, // the instant replay's control panel
    kHudArtCount,
};

// Anchors: the corner of the screen the position counts from.
enum HudAnchor : int32_t {
    kAnchorTopLeft = 0,
    kAnchorBottomRight = 1,
    kAnchorTopRight = 2,
    kAnchorBottomLeft = 3
};

// One overlay blit: the source rectangle (left, top, right, bottom) of an art, drawn at (x, y) in 640 x 480
// HUD units from the anchor's corner.
struct HudBlit {
    HudArt art;
    int16_t left, top, right, bottom;
    int16_t x, y;
    int32_t anchor;
    // Mirrored left to right (the away line-change panel).
    bool mirrored;
};

// A small fixed list of blits; more than it holds are dropped.
struct HudBlitList {
    static constexpr size_t kCapacity = 48;
    void Add(HudArt art, int left, int top, int right, int bottom, int x, int y,
             int32_t anchor = kAnchorTopLeft, bool mirrored = false);
    size_t count = 0;
    HudBlit blits[kCapacity];
};

// What the scoreboard takes from the match setup.
struct ScoreboardSettings {
    int language = 1;           // 1 English, 2 French, 4 German
    int period = 1;             // the setup's current period
    bool alwaysMinutes = false; // bit 12 of the mode word: the clock keeps its minutes under one minute
};

// The scoreboard of the scoreclock's 12 bytes: frame, logos, period, clock, scores, banner.
void LayoutScoreboard(const uint8_t board[12], const ScoreboardSettings& settings, HudBlitList& out);

// The message kinds of the scoreclock's second object.
enum HudMessageKind : uint32_t {
    kHudGoal = 16,
    kHudPenalty = 17,
    kHudNotice = 18,
    kHudIcing = 19,
    kHudOffside = 20,
    kHudTwoLinePass = 21,
};
// The background strip of a message box (goal, penalty, notice), or the icing / offside / two-line-pass
// strip; nothing for other kinds.
void LayoutMessageStrip(uint32_t kind, HudBlitList& out);
// The team bar of a message box: the side's bar, `barWidth` wide.
HudBlit MessagePanel(int side, int barWidth);

// The replay panel's piece for a button (0-11) in a control mode (4 pad, 6 gamepad, other keyboard); false
// when that mode has no such piece.
bool ReplayPanelPiece(int button, int controlMode, int x, int y, HudBlit* out);

// Where the lit replay-panel item (2-11) sits in a control mode, from the panel's anchor; false when that
// panel has no such light.
bool ReplayPanelLightPosition(int item, int controlMode, int* x, int* y);
// The panel items drawn whatever is lit (0 and 1) sit here.
void ReplayPanelBasePosition(int controlMode, int* x, int* y);

// The line-change panel of a side at the sprite's position: base plate, title, row frames and one energy
// bar per row (0-31 pixels wide, right-aligned).
void LayoutLineChangePanel(int side, int rowCount, const int16_t energy[8], int x, int y, HudBlitList& out);
// The selection cursor (codes x9x1, x9x2) and unit marker (x9x3, x9x4) of the line-change panel.
void LayoutLineChangeMarker(int code, int x, int y, HudBlitList& out);
