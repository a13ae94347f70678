// The frame's shared pipeline state: one set per loaded driver library, shared by its render context, the
// clipper, the lighting and the shading routines.
#pragma once

#include <cstdint>

#include "render/gfxi.h"

class tRenderContext;
class tGeometry;
struct tFace;

// An entry of the vertex buffer and of the clipper's scratch pool. Sinks are handed pointers to these and
// read only the gfxiVertex part.
struct tFrameVertex : gfxiVertex {
    uint32_t stamp;   // 0: the clipper path has not projected this entry yet
    uint32_t outcode; // planes the entry lies outside of (kOut*)
    float vx, vy, vz; // view-space position after the projection scaling of LoadMatrix
};

// Outcode bits: after the projection scaling the side planes are x = +-z and y = +-z.
constexpr uint32_t kOutFar = 1;
constexpr uint32_t kOutBottom = 2; // y < -z
constexpr uint32_t kOutTop = 4;    // y > z
constexpr uint32_t kOutLeft = 8;   // x < -z
constexpr uint32_t kOutRight = 16; // x > z
constexpr uint32_t kOutNear = 32;
constexpr uint32_t kOutAll = 0xFFFFFFFFu;

// A clipped polygon gains at most one vertex per plane (a quad clipped by all six planes has 10). The
// lists leave room beyond that for polygons that float rounding has made slightly non-convex; a clip that
// would still overflow them drops the polygon.
constexpr int kMaxPolygonVertices = 16;
constexpr int kClipPoolSize = 64;

constexpr int kLightCount = 5;

// A record of the light table.
struct tLightRecord {
    uint32_t on;
    float position[3];
    float direction[3]; // the way the light travels, in the space of the geometry's normals
    float colour[3];    // r, g, b, 0 to 1
};

// A lit vertex's colour as packed for the faces of one geometry draw with one material (pack `serial`).
struct tLitColour {
    uint32_t colour;
    uint32_t serial;
};

struct tPipelineState {
    float view[12]; // the loaded matrix with its first two columns scaled by kx and ky
    float nearZ, farZ, invFar;
    float halfWidth, halfHeight, centreX, centreY, width, height;
    float eye[3]; // the camera position normalised, for environment mapping
    float ambient[3];
    int32_t fogMode;
    float fogStart, fogEnd, fogScale;
    float fogColour[3];
    tLightRecord lights[kLightCount];

    tFrameVertex* vertices; // the vertex buffer
    int32_t vertexCapacity;
    float* lit;         // lit colours, 3 floats per vertex
    tLitColour* packed; // the lit colours packed, beside them
    int32_t litCapacity;
    // The pack in force: a vertex shared by several faces of one draw is packed once. A new geometry draw
    // (object stamp) or another material starts a new pack.
    uint32_t packSerial;
    uint32_t packStamp;
    const void* packMaterial;

    gfxiStats stats;

    tRenderContext* context; // the one live render context of this library
    tGeometry* geometry;     // current geometry, face and shading index of a draw
    tFace* face;
    int32_t shadingIndex;
    uint32_t objectStamp;
    bool someOutside; // some vertex of the current geometry lies outside the frustum
};

extern tPipelineState g_Pipeline;

// Colour helpers: the words cross as 0xAARRGGBB.
inline uint32_t PackARGB(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}
inline uint32_t ChannelA(uint32_t c) {
    return c >> 24;
}
inline uint32_t ChannelR(uint32_t c) {
    return (c >> 16) & 0xFF;
}
inline uint32_t ChannelG(uint32_t c) {
    return (c >> 8) & 0xFF;
}
inline uint32_t ChannelB(uint32_t c) {
    return c & 0xFF;
}

// A float to a colour byte, truncated toward zero. Out-of-range values (and NaN, from degenerate input)
// are clamped first, because converting them to an integer directly is undefined.
inline uint32_t ToByte(float value) {
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint32_t>(value);
}

constexpr float kByteToUnit = 0.003921569f; // 1 / 255
