// The head-up display with no art: the queue is kept and emptied each frame, nothing is drawn.
#include "present/hud.h"

#include <vector>

#include "present/world.h"

namespace {
std::vector<const SceneObject*> queued;
}

namespace HudQueue {
void Push(const SceneObject* object) {
    queued.push_back(object);
}
void Clear() {
    queued.clear();
}
int Count() {
    return static_cast<int>(queued.size());
}
} // namespace HudQueue

void BuildPositionTexts() {}
void BuildInGameTexts() {}
void FreePositionTexts() {}

void World::DrawHud() {
    HudQueue::Clear();
}
