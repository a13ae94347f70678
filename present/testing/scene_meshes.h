// Meshes for tests of the scene art: a geometry of n vertices at the origin, added to the scene inventory's
// geometry section under its name.
#pragma once

#include <vector>

#include "engine/geometry.h"
#include "engine/inventory.h"

inline tGeometry* AddTestMesh(const char* name, int n) {
    std::vector<float> vertices(static_cast<size_t>(n) * 3, 0.0f);
    gfxiMeshDesc desc{};
    desc.vertexCount = n;
    desc.vertices = vertices.data();
    auto* g = new tGeometry;
    g->Create(desc);
    g->SetName(name);
    Inventory().Add(tInventory::INVGEO, g, 1);
    return g;
}
