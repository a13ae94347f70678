#include "render/soft/testing/raster_scenes.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// [lo, hi) from 24 random bits: exact in a float, whatever the library.
float Uniform(std::mt19937& rng, float lo, float hi) {
    return lo + (hi - lo) * (float(rng() >> 8) * (1.0f / 16777216.0f));
}

} // namespace

Polygons FullFrame(int width, int height) {
    const float w = float(width), h = float(height);
    const TestVertex a{0, 0, 0xFFFF0000, 0, 0, 0.3f}, b{0, h, 0xFF00FF00, 0, 4, 1.0f},
        c{w, h, 0xFF0000FF, 4, 4, 1.0f}, d{w, 0, 0xFFFFFFFF, 4, 0, 0.3f};
    return {{a, b, c}, {a, c, d}};
}

Polygons ScatteredTriangles(int count, int width, int height, float radius, bool reachOut) {
    constexpr float kSin120 = 0.8660254f;
    std::mt19937 rng(5000);
    Polygons tris;
    tris.reserve(size_t(count));
    while (int(tris.size()) < count) {
        const float x = Uniform(rng, -5.0f, float(width) + 5.0f),
                    y = Uniform(rng, -5.0f, float(height) + 5.0f);
        // A direction from a point in the unit square: square roots are exact to the last bit everywhere.
        const float dx = Uniform(rng, -1.0f, 1.0f), dy = Uniform(rng, -1.0f, 1.0f);
        const float length = std::sqrt(dx * dx + dy * dy);
        if (length < 0.01f)
            continue;
        float cx = dx / length, cy = dy / length;
        std::vector<TestVertex> tri;
        for (int k = 0; k < 3; ++k) {
            float px = x + radius * cx, py = y + radius * cy;
            if (!reachOut) {
                px = std::clamp(px, 0.0f, float(width));
                py = std::clamp(py, 0.0f, float(height));
            }
            tri.push_back({px, py, 0xFFFFFFFF, Uniform(rng, 0.0f, 2.0f), Uniform(rng, 0.0f, 2.0f),
                           Uniform(rng, 0.2f, 1.0f)});
            // A third of a turn clockwise on the screen: the winding that draws.
            const float nx = -0.5f * cx + kSin120 * cy, ny = -kSin120 * cx - 0.5f * cy;
            cx = nx;
            cy = ny;
        }
        tris.push_back(tri);
    }
    return tris;
}
