// The scenes softraster's benchmark draws, shared with the test that holds their pictures fixed. Every
// coordinate comes from the generator's raw numbers by exact float operations (no library maths), so a scene
// is the same on every machine.
#pragma once

#include <vector>

#include "render/soft/testing/raster_test_util.h"

using Polygons = std::vector<std::vector<TestVertex>>;

// The whole frame as two triangles, coloured and textured four times across, with a depth slope from the
// top (far) to the bottom (near).
Polygons FullFrame(int width, int height);

// `count` textured triangles of radius `radius` scattered over the frame (clamped to it unless `reachOut`),
// each with its own texture coordinates in [0, 2) and depths in [0.2, 1): for 5,000 of radius 12 on
// 640 x 480 an overdraw near 3.
Polygons ScatteredTriangles(int count, int width, int height, float radius = 12.0f, bool reachOut = false);
