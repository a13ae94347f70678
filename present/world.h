// The world: game3d's one presentation object. It holds every scene object the simulation shows (the only
// way the simulation reaches the picture), the models and overlays of the arena and the head-up display,
// the replay ring, the pause-menu and line-change records and the view rig the camera director places; it
// loads the match art (scene_art.cpp) and draws each match frame (frame_render.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "frontend/loading_screen.h"
#include "match/scene_interface.h"
#include "present/draw_queue.h"
#include "present/hud_layout.h"
#include "present/line_change_overlay.h"
#include "present/overlay.h"
#include "present/pause_menu.h"
#include "present/replay_ring.h"
#include "present/scene_model.h"
#include "present/view_rig.h"

class tMaterial;
class tTexture;
struct GfxElement;

// What World::Activate switches to.
constexpr int kActivateMenus = 0;
constexpr int kActivateMatch = 2;

// The scale pair, level-of-detail mode and texture-level mask of the match display, by the display: full
// screen or a window, the chosen mode's width, hardware rendering, and whether the device stretches blits.
struct MatchDisplay {
    float scaleX, scaleY;
    int32_t detail;
    int32_t mask;
};
MatchDisplay ChooseMatchDisplay(bool fullScreen, int width, bool hardware, bool stretches);

// The arena's pieces as the renderer draws them.
struct ArenaModels {
    std::unique_ptr<SceneModel> rinkEnd[2];
    std::unique_ptr<SceneModel> crowd;
    std::unique_ptr<SceneModel> nets[2];
    std::unique_ptr<SceneModel> puck;
    std::unique_ptr<SceneModel> boards;
    std::unique_ptr<SceneModel> centre;
    std::unique_ptr<SceneModel> walkway[2];  // the first walkway and its turned copy
    std::unique_ptr<SceneModel> walkway2[2]; // the second walkway and its turned copy
    std::unique_ptr<SceneModel> glass;
    std::unique_ptr<SceneModel> bench;
    std::unique_ptr<SceneModel> seated[2][10]; // home, away
    std::unique_ptr<SceneModel> arrows[8];
    std::unique_ptr<SceneModel> controlRings[9];
    std::unique_ptr<SceneModel> puckShadow;
    std::unique_ptr<SceneModel> roof;
    std::unique_ptr<SceneModel> ice[2]; // the half rink and its turned copy
    std::unique_ptr<SceneModel> shadows[12];
    std::unique_ptr<SceneModel> lights[8];
    std::unique_ptr<SceneModel> replayMarker;
    // The characters: player, goalie, referee, cup.
    std::unique_ptr<AnimatedSceneModel> player;
    std::unique_ptr<AnimatedSceneModel> goalie;
    std::unique_ptr<AnimatedSceneModel> referee;
    std::unique_ptr<AnimatedSceneModel> cup;
};

// The materials and textures the renderer changes from frame to frame (found once by the loader).
struct SceneMaterials {
    tMaterial* crowd = nullptr;        // "mat70"
    tTexture* crowdLights[3] = {};     // "tex70", "crowd01", "crowd02"
    tMaterial* arrow = nullptr;        // "REDPLASTIC"
    tMaterial* controlRing = nullptr;  // "mat30"
    tTexture* controlTextures[9] = {}; // "CONTROL1" to "CONTROL9"
    tMaterial* replayMarker = nullptr; // "mat60"
    tMaterial* glass = nullptr;        // "mat200"
    tMaterial* shadow[64] = {};        // "SHADOW0" to "SHADOW63"
    tTexture* shadowTextures[64] = {};
    // The characters' materials: the skater's two jerseys, helmet and name; the goalie's two jerseys and
    // name.
    tMaterial* skaterJersey[2] = {};
    tMaterial* skaterHelmet = nullptr;
    tMaterial* skaterName = nullptr;
    tMaterial* goalieJersey[2] = {};
    tMaterial* goalieName = nullptr;
    // Per side: the jersey textures of sets a and b at levels 1-3 (null when not loaded) and the helmet.
    tTexture* jersey[2][2][3] = {};
    tTexture* helmet[2] = {};
};

// A roster slot's name texture (the name and number on the back of its jersey).
struct NameTextureList {
    static constexpr uint16_t kAbsent = 0xFFFF;
    static constexpr int kSlots = 32;
    struct Node {
        uint8_t roster;
        uint8_t key;
        uint16_t texture; // index in the texture section, or kAbsent
        uint8_t side;
    };
    void Add(const Node& node) {
        if (count < kSlots)
            nodes[count++] = node;
    }
    // The node of the key, or null.
    const Node* Find(int key) const;
    void Clear() { count = 0; }
    Node nodes[kSlots] = {};
    int count = 0;
};
extern NameTextureList g_HomeNameTextures;
extern NameTextureList g_AwayNameTextures;

// The HUD overlays' slots: one for each art of the head-up display (HudArt), room for fifteen.
constexpr int kOverlaySlots = 15;
static_assert(kHudArtCount <= kOverlaySlots);

class World : public SceneInterface {
public:
    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // 0: the 640 x 480 menu display; 2: the match display, its art loaded once. Answers the mode.
    int Activate(int mode);

    // The scene-object interface.
    SceneObject* AddSceneObject(uint32_t flags) override;
    void RemoveSceneObject(SceneObject* object) override;
    void BindSceneModel(SceneObject* object) override;
    void DrawSceneObject(SceneObject* object, int32_t lean) override;
    int GetStickPoint(int16_t* x, int16_t* y) override;
    void SetPenaltyCount(int side, int count) override;
    void BeginFrame() override;
    void RenderFrame() override;
    void ShowLineChange(int side, const uint16_t fatigue[11], int firstUnit, int forwardUnit,
                        int defenceUnit) override;
    void SelectLineChange(int side, int unit) override;
    void RefreshLineEnergy(int side, const uint16_t fatigue[11]) override;
    void HideLineChange(int side) override;
    void StartArenaLights() override;
    // The camera director follows the focus; the world has nothing to do with it.
    void SetFocus(SceneObject*) override {}

    // The first object whose whole flags word is `flags`, or null.
    SceneObject* FindSceneObject(uint32_t flags);
    void SetCurrentRig(ViewRig* rig);
    // Places the current rig's camera: the eye in rink units, 16-bit angles, the field of view as 16.16.
    void SetCamera(int32_t eyeX, int32_t eyeY, int32_t eyeZ, int32_t pitch, int32_t heading, int32_t roll,
                   int32_t fov);
    // Frees the match art when it is loaded.
    void UnloadArt();

    // The scene art (scene_art.cpp).
    void LoadArt();
    void LoadRink();
    void LoadCharacters();
    void LoadAnimationGeometry();
    void LoadAnimationSets();
    void LoadOverlays();
    void LoadJerseys();
    void LoadArenaStatics();
    void FreeOverlays();
    void FreeModels();
    void FreeStatics();

    // The frame (frame_render.cpp).
    void DrawArena();
    void DrawPlayerShadows();
    void DrawSceneObjects();
    // The steps of DrawSceneObjects for one object of each kind.
    void DrawPlayer(SceneObject& o, bool recording);
    void DressPlayer(const SceneObject& o);
    void DrawControlRing(const SceneObject& o, int ring, bool recording);
    void QueuePlayerTag(SceneObject& o);
    void DrawReferee(const SceneObject& o);
    void DrawPuck(const SceneObject& o);
    // The camera-space matrix of an off-screen arrow pointing at the camera-space point p.
    void PlaceArrow(const float* p, float* matrix, float height);
    // The head-up display, drawn after the scene.
    void DrawHud();
    // Places and submits the sprites of the shown line-change overlays.
    void DrawLineChangeOverlay();

    ViewRig* CurrentRig() const { return currentRig; }
    bool ArtLoaded() const { return artLoaded != 0; }
    const float* StickPoint() const { return stickPoint; }
    int32_t PenaltyCount(int side) const { return penaltyCount[side ? 1 : 0]; }
    SceneObject* SceneList() const { return sceneHead; }

    // Fields, in the record's order.
    SceneObject* sceneHead = nullptr;
    SceneObject* sceneCursor = nullptr;
    DrawQueue drawQueue;
    ReplayRing replayRing;
    LoadingScreen loadingScreen;
    PauseMenu pauseMenu;
    LineChangeOverlay lineChange[2];
    ViewRig* currentRig = nullptr;
    std::unique_ptr<ViewRig> ownRig;
    ArenaModels models;
    std::unique_ptr<Overlay> overlays[kOverlaySlots];
    float stickPoint[3] = {};
    int32_t penaltyCount[2] = {};
    int32_t artLoaded = 0;
    uint32_t matchFramesShown = 0; // frames presented since the match was activated
    uint8_t replayByte = 0;

    SceneMaterials materials;
    // The ten sprites of the line-change panels and their models (the loader makes them).
    SceneObject* hudSprites[10] = {};
    std::unique_ptr<SceneModel> hudSpriteModels[10];
    // The HUD's fonts: the players' tags and the message boxes.
    GfxElement* tagFont = nullptr;
    GfxElement* messageFont = nullptr;
};

extern World* g_World;

// The scale pair of the overlays (line-change art, scoreboard and messages), the level-of-detail mode (0-3)
// and the texture-level mask (bit 4 level 1, bit 2 level 2, bit 1 level 3), set by World::Activate(2).
extern float g_OverlayScaleX;
extern float g_OverlayScaleY;
extern int32_t g_WorldDetailLevel;
extern int32_t g_TextureLevelMask;
// Whether the rink's pieces and the arena's static models are loaded and drawn (1 in every display mode).
extern int32_t g_WorldRinkPieces;
extern int32_t g_WorldArenaStatics;

// Every texture of the scene inventory restores itself in the render driver (after a display switch).
void RestoreSceneTextures();
// Every scene texture's driver handle goes to the render context before a display switch.
void FlushSceneTextures();

// The list the instant replay keeps its objects in, by index.
class SceneObjectList {
public:
    void Add(int32_t index, SceneObject* object);
    void Clear();
    // The object of the index: the walk stops at the node of the index, or at the first node whose index
    // is not below the count; null when it reaches the end.
    SceneObject* Find(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(nodes.size()); }

private:
    struct Node {
        int32_t index;
        SceneObject* object;
    };
    std::vector<Node> nodes;
};
extern SceneObjectList g_ReplayObjects;
