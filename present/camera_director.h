// The camera director the match creates and deletes: once per rendered frame it places the world camera.
#pragma once

#include <cstdint>

#include "match/scene_interface.h"

class CameraDirector : public CameraDirectorInterface {
public:
    void Update() override;
    void Apply() override;
    void SetSituation(int request) override { situation = request; }
    void QueueSituation(int, int) override {}
    void SetFocus(SceneObject* object) override { focus = object; }
    void CountTick() override { ++ticks; }
    void SetPenaltyShotDirection(int direction) override { penaltyShotDirection = direction; }

    // What the match loop, pause menu and replay call.
    void SetReplayMode(int32_t value) { mode = value; }
    void SetDemoMode(int32_t value) { demo = value; }
    void SetPreset(int32_t index, int32_t) { preset = index; }
    void SetHold(int32_t on) { hold = on ? 1 : 0; }

    int situation = 0;
    SceneObject* focus = nullptr;
    unsigned ticks = 0;
    int penaltyShotDirection = 0;
    int32_t mode = 2;
    int32_t demo = 0;
    int32_t preset = 0;
    uint8_t hold = 0;
    // Where the camera looks (rink units), gliding after the play.
    float lookX = 0, lookY = 0;
};
