// The view frustum: outcodes, Sutherland-Hodgman clipping of polygons against the six planes, and the
// bounding-sphere test.
#pragma once

#include <cstdint>

#include "render/frame.h"

class tFrustum {
public:
    // Stores the projection and works out the side planes for the sphere test.
    void SetProjection(float sx, float sy, float nearZ, float farZ);
    void SetScreen(float w, float h) {
        screenWidth = w;
        screenHeight = h;
    }

    // Outcode of a clip vertex; a vertex exactly on a plane counts as inside.
    uint32_t Outcode(float x, float y, float z) const;

    // Clips a convex polygon of `count` corners (at most kMaxPolygonVertices) against the planes of the
    // plane mask; new corners come from the scratch pool and interpolate what the vertex class says.
    // The clipped corners go to `out` (room for kMaxPolygonVertices); the result is their count, 0 when
    // nothing is left (or the polygon would not fit the lists).
    int ClipPolygon(tFrameVertex* const* in, int count, int vertexClass, tFrameVertex** out);

    // -1 when the sphere (unscaled view space) lies wholly outside a plane, else the mask of crossed planes.
    int32_t TestSphere(const float* centre, float radius) const;

    uint32_t planeMask = kOutAll;
    float screenWidth = 320.0f, screenHeight = 200.0f;
    float normals[8] = {}; // left (x, z), right (x, z), bottom (y, z), top (y, z)
    float farZ = 10000.0f;
    float nearZ = 1.0f;
    float sx = 2.0f, sy = 2.0f;
    float nearCopy = 1.0f;
    float tx = 1.0f, ty = 1.0f;

    tFrustum() { SetProjection(2.0f, 2.0f, 1.0f, 10000.0f); }

private:
    int ClipAgainst(uint32_t plane, tFrameVertex** in, int count, tFrameVertex** out);
    tFrameVertex* NewEdgeVertex(uint32_t plane, const tFrameVertex& a, const tFrameVertex& b);

    tFrameVertex pool[kClipPoolSize] = {};
    int poolUsed = 0;
    int vertexClass = 0;
};
