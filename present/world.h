// The world object: game3d's side of the scene-object interface, with what the shell touches of it.
//
// This one draws nothing: it keeps the scene objects the simulation adds (so the puck can follow its
// carrier's stick) and the switches the shell sets.
#pragma once

#include <cstdint>

#include "match/scene_interface.h"

// The view rig's frustum; the debug key F restores the default.
struct ViewRig {
    static constexpr float kDefaultHalfWidth = 0.6f;
    static constexpr float kDefaultHalfHeight = 0.5227723f;
    void ResetFrustum() {
        halfWidth = kDefaultHalfWidth;
        halfHeight = kDefaultHalfHeight;
    }
    float halfWidth = kDefaultHalfWidth;
    float halfHeight = kDefaultHalfHeight;
};

class World : public SceneInterface {
public:
    World() = default;
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    SceneObject* AddSceneObject(uint32_t kind) override;
    void RemoveSceneObject(SceneObject* object) override;
    void BindSceneModel(SceneObject* object) override;
    void DrawSceneObject(SceneObject*, int32_t) override {}
    int GetStickPoint(int16_t* x, int16_t* y) override;
    void SetPenaltyCount(int, int) override {}
    void BeginFrame() override {}
    void RenderFrame() override {}
    void ShowLineChange(int, const uint16_t[11], int, int, int) override {}
    void SelectLineChange(int, int) override {}
    void RefreshLineEnergy(int, const uint16_t[11]) override {}
    void HideLineChange(int) override {}
    void StartArenaLights() override {}
    void SetFocus(SceneObject*) override {}

    // 0: the 640 x 480 x 16 menu display, in-game texts freed; 2: the match display with the match art.
    void Activate(int mode);
    // Frees the match art when it is loaded.
    void UnloadArt();

    SceneObject* head = nullptr; // live objects, newest first
    ViewRig viewRig;
    int32_t artLoaded = 0;
    int32_t activeMode = 0;
};

extern World* g_World;

// The drawing switches the start-up sets before the world exists: the detail level (0-3, 0 at start; the
// match display sets it from the resolution), and whether the rink's pieces and the arena's static models
// are loaded and drawn.
extern int32_t WorldDetailLevel;
extern int32_t WorldRinkPieces;
extern int32_t WorldArenaStatics;

// Restores every texture of the scene inventory into the render driver (after an activation).
void RestoreSceneTextures();
