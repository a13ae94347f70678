// Recording stand-ins for the presentation: a scene that keeps its objects and what was asked of it, and a
// camera director that records its requests. Headless tests and tools run a match against them.
#pragma once

#include <memory>
#include <vector>

#include "match/scene_interface.h"

class RecordingScene : public SceneInterface {
public:
    ~RecordingScene() override;
    SceneObject* AddSceneObject(uint32_t kind) override;
    void RemoveSceneObject(SceneObject* object) override;
    void BindSceneModel(SceneObject* object) override;
    void DrawSceneObject(SceneObject* object, int32_t pose) override;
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
    void SetFocus(SceneObject* object) override { focus = object; }

    // Objects alive now, newest first (the world's list order).
    SceneObject* head = nullptr;
    int liveCount = 0;
    int framesBegun = 0;
    int framesRendered = 0;
    std::vector<SceneObject*> drawnThisFrame;
    int penaltyCount[2] = {};
    int arenaLights = 0;
    int lineChangeCalls = 0;
    SceneObject* focus = nullptr;
    // The stick point answered to the puck: the carrier's scene position unless a test sets one.
    bool stickPointSet = false;
    int16_t stickX = 0, stickY = 0;
    int stickOnIce = 1;

    // The first live object of a kind (bits 0-5), or null.
    SceneObject* Find(uint32_t kind) const;
};

class RecordingCamera : public CameraDirectorInterface {
public:
    void Update() override { ++updates; }
    void Apply() override { ++applies; }
    void SetSituation(int request) override { situations.push_back(request); }
    void QueueSituation(int request, int delay) override { queued.push_back({request, delay}); }
    void SetFocus(SceneObject* object) override { focus = object; }
    void CountTick() override { ++ticks; }
    void SetPenaltyShotDirection(int direction) override { penaltyShotDirection = direction; }

    int updates = 0, applies = 0, ticks = 0, penaltyShotDirection = -1;
    std::vector<int> situations;
    struct Queued {
        int request, delay;
    };
    std::vector<Queued> queued;
    SceneObject* focus = nullptr;
};
