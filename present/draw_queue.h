// The scene objects submitted for the frame being drawn, in the order they were submitted. The actors fill
// it during the match tick; the renderer drains it.
#pragma once

#include <cstdint>
#include <vector>

struct SceneObject;

class DrawQueue {
public:
    void Append(SceneObject* object) { nodes.push_back(object); }
    // n = -1: takes the first object off the queue (null when it is empty). n >= 0: the n-th object (null
    // past the end), the queue unchanged.
    SceneObject* Next(int32_t n);
    // Drops the first node of the object, if any.
    void Remove(const SceneObject* object);
    void Clear() { nodes.clear(); }
    int32_t Count() const { return static_cast<int32_t>(nodes.size()); }

private:
    std::vector<SceneObject*> nodes;
};
