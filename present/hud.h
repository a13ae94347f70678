// The head-up display: everything that lies flat over the 3D frame. The simulation and the overlays submit
// scene objects of the HUD's kinds like any other; the renderer copies them into the HUD queue while it
// drains its draw queue, and once a frame the HUD drains that queue: the scoreboard, the message boxes and
// strips, the player tags, the replay panel, the pause menu's surfaces, the line-change panels and the
// demonstration caption.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/scene_interface.h"
#include "present/hud_layout.h"

struct LineChangeOverlay;
struct PlayerRecord;

// One queued HUD item: what the HUD reads of the object, its flags and its order code.
struct HudItem {
    SceneObject object; // a copy; its links are not used
    uint32_t flags = 0;
    uint32_t code = 0;
};

class HudQueue {
public:
    static constexpr size_t kCapacity = 96;

    // Copies an object of a HUD kind; `code` is the HUD sprite's code (9900-9909) for kind 59. Items past
    // the capacity are dropped.
    void Push(const SceneObject& object, uint32_t code = 0);
    // The next item, or null when all were taken.
    const HudItem* Pop();
    void Clear();
    size_t Count() const { return count; }

private:
    HudItem items[kCapacity];
    size_t count = 0;
    size_t cursor = 0;
};

extern HudQueue g_HudQueue;

// The HUD's texts of a match (language text table 97), copied when the world is activated for a match.
struct HudTexts {
    static constexpr int kPositions = 7, kPenalties = 8, kNoticeLines = 12;
    char position[kPositions][3] = {}; // codes 1-7
    char penalty[kPenalties][30] = {};
    // Ids 17-28, whole: a line is cut to its slot once its number is in.
    char noticeLine[kNoticeLines][64] = {};
    char noAssist[30] = {};
    char shortHanded[8] = {};
    char manAdvantage[8] = {};
    char spare[4][30] = {}; // ids 6, 5, 10 and 4

    // The position texts are kept only when tags show numbers; `text` looks an id up (null: none).
    void BuildPositionTexts(const char* (*text)(int id), bool namesInTags);
    void BuildInGameTexts(const char* (*text)(int id));
    void FreePositionTexts();
};

extern HudTexts g_HudTexts;

// What the HUD draws with: the world's overlays, fonts and surfaces.
class HudPainter {
public:
    virtual ~HudPainter() = default;
    virtual void Blit(const HudBlit& blit, float scale) = 0;
    // The width of an art in pixels; 0 when it is not loaded.
    virtual int ArtWidth(HudArt art) = 0;
    // A team bar with up to three lines printed on it (null lines are left out).
    virtual void BlitWithTexts(const HudBlit& panel, float scale, const char* const lines[3]) = 0;
    // A player's tag at its screen position.
    virtual void Tag(const char* text, int x, int y) = 0;
    // The pause menu's panel (600), its half-height copy (601) or its caption strip (602).
    virtual void PauseSurface(int32_t overlayId) = 0;
    virtual void DemoCaption() = 0;
    virtual void StartArenaLights() = 0;
};

// The state of the match the HUD reads.
struct HudFrame {
    ScoreboardSettings board;
    bool demo = false;        // the attract mode's caption
    bool namesInTags = false; // the setup's byte 88
    bool pauseOpen = false;
    bool replaying = false;
    int replayControlMode = 0;
    bool replayPanelLoaded = false;
    float lineChangeScale = 1.0f, scale = 1.0f, panelScale = 1.0f;
    const LineChangeOverlay* lineChange[2] = {};
    // The player record of a side's roster slot, or null.
    const PlayerRecord* (*player)(int side, int rosterIndex) = nullptr;
};

// Drains the queue: as many items as it held, each drawn by its kind (nothing with the HUD switched off),
// then empties it.
void DrawHud(HudQueue& queue, const HudFrame& frame, HudPainter& painter);

// The texts of the HUD's boxes, as the HUD composes them.
struct HudLines {
    char line[3][40] = {};
    int count = 0;
};
HudLines MessageLines(uint32_t kind, const uint8_t message[5], const HudFrame& frame);
// A player's tag: the name, or the number and the position.
void TagText(const HudFrame& frame, int side, int rosterIndex, int positionCode, char* out, size_t size);
// The first "%d" of a text from the language files replaced by a number, every other character kept: the
// file's text is never used as a format.
void FormatNumberText(const char* text, int number, char* out, size_t size);
