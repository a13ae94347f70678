// CDisplay: game2d's renderer, the one object that owns what the player sees during a match, and game2d's
// side of the scene-object interface. The simulation's scene objects are drawn as column-coded sprites in an
// overhead 320 x 240 view in 8-bit colour, in depth order, over the rink background, with the head-up
// display on top.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "frontend/bitmap.h"
#include "game2d/art_names.h"
#include "game2d/pause_menu2d.h"
#include "game2d/sprite_art.h"
#include "match/scene_interface.h"

// game2d's scene object: the simulation's record and what drawing keeps of it.
struct SpriteObject : SceneObject {
    int32_t screenX = 0, screenY = 0;
    int32_t drawnWidth = 0;
    int32_t frameExtra = 0;
    SpriteObject* spriteLink = nullptr;
    int32_t projectedX = 0, projectedY = 0; // projectedY is the depth key
    const SpriteFrame* frame = nullptr;
    uint8_t awayColours = 0;
    uint8_t mirror = 1;
    const uint8_t* shadeTable = nullptr;
    uint8_t visible = 1;
    uint8_t deleteAfterDrawing = 0;
    SpriteObject* listLink = nullptr;
};

// Kinds game2d adds for its own objects.
enum SpriteKind : uint32_t {
    kSpriteTrophyCompanion = 58,
    kSpriteLineChange = 59,
    kSpriteShadow = 60,
    kSpritePuckShadow = 61,
    kSpriteMarker = 62,
    kSpriteBackdrop = 63,
};
constexpr uint32_t kSpriteFlagLabel = 0x20000000;
constexpr uint32_t kSpriteFlagSecondNet = 0x100;

// The overlay queue: deferred bitmap draws of one frame, flushed last added first.
struct OverlayQueue {
    static constexpr int kCapacity = 32;
    struct Item {
        int mode; // 0 keyed copy, 1 translucent
        Bitmap* bitmap;
        int sourceX, sourceY, x, y, width, height;
    };
    std::array<Item, kCapacity> items{};
    int count = 0;

    void Add(int mode, Bitmap* bitmap, int sourceX, int sourceY, int x, int y, int width, int height);
    void AddCopy(Bitmap* bitmap, int sourceX, int sourceY, int x, int y, int width, int height) {
        Add(0, bitmap, sourceX, sourceY, x, y, width, height);
    }
    void AddBlend(Bitmap* bitmap, int x, int y) {
        if (bitmap)
            Add(1, bitmap, 0, 0, x, y, bitmap->width, bitmap->height);
    }
};

// Blends a bitmap onto the 320 x 240 view at its x and y, what falls outside left out: a pixel of 0 leaves
// the page alone, one below 32 mixes its colour into the page's pixel through that row of the table, any
// other is drawn in the view's colour that row 0 gives it.
void BlendOntoView(uint8_t* page, const Bitmap& bitmap, const uint8_t (&table)[32][256]);

// A side's line-change overlay.
struct LineChangeOverlay2D {
    uint8_t shown = 0;
    uint8_t selection1 = 0, selection2 = 0;
    uint8_t firstRow = 0, rowCount = 0;
    uint8_t initial1 = 0, initial2 = 0;
    uint16_t barLength[7] = {};
    uint16_t energies[11] = {};
    SpriteObject* header = nullptr;
    SpriteObject* markers[4] = {};
};

class CDisplay : public SceneInterface {
public:
    CDisplay();
    ~CDisplay() override;
    CDisplay(const CDisplay&) = delete;
    CDisplay& operator=(const CDisplay&) = delete;

    // 0 menus, 1 and 3 the saved video mode, 2 the rink view, 4 recorded only. Answers the previous mode.
    int SetMode(int mode);
    void LoadMatchTexts();
    void EnterRinkView();
    void BuildRinkScene();
    // The rink scene's own objects: the backdrop, markers, shadows, line-change objects, trophy companion.
    void MakeSceneObjects();
    int UnloadArt();
    int Reset();

    // --- the scene-object interface ---
    SceneObject* AddSceneObject(uint32_t flags) override;
    void RemoveSceneObject(SceneObject* object) override;
    void BindSceneModel(SceneObject*) override {}
    void DrawSceneObject(SceneObject* object, int32_t) override {
        DrawSprite(static_cast<SpriteObject*>(object), 0, 0);
    }
    int GetStickPoint(int16_t* x, int16_t* y) override;
    void SetPenaltyCount(int, int) override {}
    void BeginFrame() override { BeginSpriteFrame(); }
    void RenderFrame() override { DrawSpriteList(1); }
    void ShowLineChange(int side, const uint16_t fatigue[11], int firstUnit, int forwardUnit,
                        int defenceUnit) override;
    void SelectLineChange(int side, int unit) override;
    void RefreshLineEnergy(int side, const uint16_t fatigue[11]) override;
    void HideLineChange(int side) override;
    void StartArenaLights() override {}
    void SetFocus(SceneObject* object) override { focus = static_cast<SpriteObject*>(object); }

    void SetViewOrigin(int x, int y) {
        originX = x;
        originY = y;
    }
    void GetViewOrigin(int* x, int* y) const {
        *x = originX;
        *y = originY;
    }

    // --- colour tables ---
    int BuildDirectionTables();
    void InitColourTables();
    void PackTeamColours();
    void BuildBlendTable();
    void BuildShadeTables();
    // For each rink-palette colour tinted by `tint` (64ths), the nearest colour of `palette` (only those
    // whose mask byte is set, with a mask); ties keep the first.
    void MatchPalette(uint8_t* out, const uint8_t (*palette)[3], const uint8_t* mask, const uint8_t tint[3]);
    void BuildHighlightTable();

    // --- frame drawing ---
    void BeginSpriteFrame();
    // Submits one object; xPixels / yPixels say its x / y already hold a view offset in pixels.
    void DrawSprite(SpriteObject* object, int xPixels, int yPixels);
    void DrawSpriteList(int present);
    const SpriteFrame* PickFrame(const SpriteObject* object) const;
    void DrawSprites();
    void DrawBackground();
    void BlendBitmap(const Bitmap* bitmap);
    void PaintBackground(const Bitmap* bitmap, const uint8_t* table);
    void FlushOverlays();
    void AddPlayerLabel(int away, int slot, int x, int y);
    void FollowFocus();

    // --- art ---
    Bitmap* LoadRinkArt();
    void LoadMisc();
    void LoadOverlay();
    void LoadLanguageArt();
    void LoadTeamArt(int side);
    int LoadArtByIndex(int index);
    void LoadAnimations();
    void FreeArt();
    void FreeOverlay();

    // --- head-up display ---
    void DrawClock(int minutes, int seconds, int tenths);
    void DrawPenaltyClock(int minutes, int seconds);
    void DrawScores(int home, int away);
    void PutDigit(Bitmap* bitmap, int glyph, int x, int y);
    // A character the font lacks is left blank and reported, once for each such character.
    void DrawText(Bitmap* bitmap, const char* text, int x, int y, int variant);
    void BuildPlayerLabels();
    void FreePlayerLabels();
    void DrawLineChangeOverlay();
    void DrawLineChangeBars();
    void DrawHudItem(SpriteObject* object);
    void QueueHud();

    int mode = 3;
    std::bitset<256> glyphsReported;
    // The view: the rink centre is drawn at (160 + originX, 120 + originY).
    int originX = 0, originY = 0;
    int followX = 0, followY = 0;
    int followBias = 0;
    uint32_t lastMatchCalls = 0;
    uint32_t matchFramesShown = 0; // frames presented since the rink view came up
    int16_t stickX = 0, stickY = 0;
    uint8_t stickFresh = 0;
    SpriteObject* focus = nullptr;
    SpriteObject* framePuck = nullptr;

    // The frame's sprite list, kept in ascending depth.
    SpriteObject sentinel;
    OverlayQueue overlays;

    // Objects of the rink scene.
    SpriteObject* staticList = nullptr;
    std::array<SpriteObject*, 9> markers{};
    int markersUsed = 0;
    SpriteObject* puckShadow = nullptr;
    std::array<SpriteObject*, 14> shadows{};
    int shadowsUsed = 0;
    SpriteObject* trophyCompanion = nullptr;
    LineChangeOverlay2D lineChange[2];

    // Tables.
    uint8_t directionTables[7][64] = {};
    uint8_t homeTable[256] = {}, awayTable[256] = {};
    uint8_t darkShade[256] = {}, blueShade[256] = {}, deepShade[256] = {}, highlight[256] = {};
    uint8_t blendTable[32][256] = {};
    uint8_t rinkPalette[256][3] = {};

    // Art.
    std::array<std::unique_ptr<ArtFile>, kArtFiles> art;
    std::unique_ptr<Bitmap> rinkBackground;
    // Bitmaps made usable from the art files by (file, entry), freed with them.
    std::map<std::pair<int, int>, std::unique_ptr<Bitmap>> artBitmaps;
    Bitmap* ArtBitmap(int file, int entry);
    Bitmap* MiscBitmap(int entry);
    Bitmap* OverlayBitmap(int entry);
    Bitmap* LanguageBitmap(int entry);
    const SpriteFrame* MiscFrame(int entry) const;
    const uint8_t (*overlayPalette)[3] = nullptr;
    std::unique_ptr<Bitmap> pageA, pageB;

    // Head-up display.
    int scoreClockOffset = 0;
    int panelMode = 22;
    int penaltyClockFlag = 0;
    Bitmap* panelWord = nullptr;
    Bitmap* caption = nullptr;
    Bitmap* panelClean = nullptr;
    std::unique_ptr<Bitmap> panelWork;
    std::unique_ptr<Bitmap> scoreClock, penaltyClock;
    std::unique_ptr<Bitmap> homeWord, awayWord;
    std::unique_ptr<Bitmap> messageBitmap;
    std::unique_ptr<Bitmap> messageBackground[2];
    Bitmap* scoreDigits = nullptr;
    Bitmap* clockDigits = nullptr;
    Bitmap* font = nullptr;
    Bitmap* energyBar = nullptr;
    std::unique_ptr<Bitmap> labelStrip;
    int16_t labelX[64] = {}, labelWidth[64] = {};
    // The texts of the messages: a goal without an assist, the penalties, an injury's two lines.
    char noAssist[32] = {};
    char penaltyNames[12][30] = {};
    char injuryLines[12][30] = {};
    char shortHandedTag[30] = {}, advantageTag[30] = {};

    CPauseMenu pauseMenu;

private:
    SpriteObject* NewSprite(uint32_t flags);
    void FreeSprite(SpriteObject* object);
    // DrawSprite's steps: a player's frame, stick, trophy companion, marker and shadow (answers whether he
    // is labelled); then the place on the screen, the label and the place in the depth-ordered list (answers
    // whether the sprite is listed, that is on or near the view).
    int PreparePlayer(SpriteObject* object);
    bool PlaceAndList(SpriteObject* object, int xPixels, int yPixels, int label);
    void DrawMarker(SpriteObject* player, int kind, int carrierMarker);
    void DrawShadow(SpriteObject* object, SpriteObject* shadow);
    void TakeMessage(SpriteObject* object);
};

// The renderer of the run (set by its constructor, cleared by its destructor).
extern CDisplay* g_CDisplay;

// Reports a text that holds a character the bitmap font lacks. The report goes to the debugger's output:
// no outside program is started from the current folder on a text's behalf. 0: no program was started.
int LaunchGlyphReport(const char* text);
