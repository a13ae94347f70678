// The world object: game3d's side of the scene-object interface, with what the shell touches of it.
//
// This one draws nothing. It keeps the scene objects the simulation adds (so the puck can follow its carrier)
// and the switches the shell sets; the world object of the match view, with its art, cameras, head-up display
// and frame rendering, replaces it.
#pragma once

#include <cstdint>

#include "present/recording_scene.h"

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

class World : public RecordingScene {
public:
    World() = default;

    // 0: the 640 x 480 x 16 menu display, in-game texts freed; 2: the match display with the match art.
    void Activate(int mode);
    // Frees the match art when it is loaded.
    void UnloadArt();

    ViewRig viewRig;
    int32_t artLoaded = 0;
    int32_t activeMode = 0;
};

extern World* TheWorld;

// The drawing switches the start-up sets before the world exists: the detail level (0-3, 0 at start; the
// match display sets it from the resolution), and whether the rink's pieces and the arena's static models
// are loaded and drawn.
extern int32_t WorldDetailLevel;
extern int32_t WorldRinkPieces;
extern int32_t WorldArenaStatics;

// Restores every texture of the scene inventory into the render driver (after an activation).
void RestoreSceneTextures();
