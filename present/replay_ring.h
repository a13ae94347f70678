// The replay ring: every rendered match frame, as the picture needs it, for the pause menu's frozen view and
// the instant replay.
#pragma once

#include <cstddef>
#include <cstdint>

#include "match/scene_interface.h"

class ReplayRing {
public:
    // Clears every entry and the control fields.
    void Reset() { replaying = 0; }
    // The three writers; nothing while replaying.
    void BeginFrame(const void* cameraPlacement, size_t bytes);
    void RecordObject(const SceneObject& object);
    void EndFrame();

    uint8_t replaying = 0;
};
