// The camera director the match creates and deletes. This one moves no camera; the camera director of the
// match view replaces it.
#pragma once

#include "match/scene_interface.h"

class CameraDirector : public CameraDirectorInterface {
public:
    void Update() override {}
    void Apply() override {}
    void SetSituation(int request) override { situation = request; }
    void QueueSituation(int, int) override {}
    void SetFocus(SceneObject* object) override { focus = object; }
    void CountTick() override { ++ticks; }
    void SetPenaltyShotDirection(int direction) override { penaltyShotDirection = direction; }

    int situation = 0;
    SceneObject* focus = nullptr;
    unsigned ticks = 0;
    int penaltyShotDirection = 0;
};
