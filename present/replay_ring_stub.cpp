// The replay ring keeping no frames.
#include "present/replay_ring.h"

void ReplayRing::BeginFrame(const void*, size_t) {}
void ReplayRing::RecordObject(const SceneObject&) {}
void ReplayRing::EndFrame() {}
