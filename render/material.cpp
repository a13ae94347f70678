#include "render/material.h"

#include <cmath>

#include "render/frame.h"

namespace {

struct tModeEntry {
    uint32_t key;
    uint16_t routine;
    uint16_t vertexClass;
};

// flags & 0x5059 -> shading routine (lighting, texturing, uv stage, vertex colours) and vertex class.
// Routine 22 exists in the routine table but no key selects it.
constexpr tModeEntry kModeTable[] = {
    {0x0000, 0, 0},  {0x0008, 1, 0},  {0x4000, 2, 0},  {0x0001, 3, 3},  {0x0009, 4, 3},  {0x4001, 5, 3},
    {0x0041, 6, 3},  {0x0049, 7, 3},  {0x4041, 8, 3},  {0x0018, 9, 1},  {0x4010, 10, 1}, {0x0019, 11, 4},
    {0x4011, 12, 4}, {0x0059, 13, 4}, {0x4051, 14, 4}, {0x1000, 15, 1}, {0x1008, 16, 1}, {0x5000, 17, 1},
    {0x1001, 18, 4}, {0x1009, 19, 4}, {0x5001, 20, 4}, {0x1041, 21, 4}, {0x1049, 21, 4}, {0x5041, 23, 4},
};

constexpr uint32_t kModeKeyMask = 0x5059;
constexpr uint32_t kUVEffects =
    GFXI_MAT_ENVMAP | GFXI_MAT_UV_OFFSET | GFXI_MAT_UV_SCALE | GFXI_MAT_UV_ROTATE | GFXI_MAT_UV_PIVOT;

} // namespace

tFrameMaterial::tFrameMaterial() {
    desc.texture = nullptr;
    desc.colour = colour;
    desc.flags = 0;
    desc.scaleU = 1.0f;
    desc.scaleV = 1.0f;
}

void tFrameMaterial::StoreColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    colour = PackARGB(a, r, g, b);
    desc.colour = colour;
    colourFloat[0] = r * kByteToUnit;
    colourFloat[1] = g * kByteToUnit;
    colourFloat[2] = b * kByteToUnit;
}

void tFrameMaterial::SyncFlags() {
    if (flags & kUVEffects)
        flags |= GFXI_MAT_UV_STAGE;
    else
        flags &= ~GFXI_MAT_UV_STAGE;
    desc.flags = flags;
}

int32_t tFrameMaterial::Set(const gfxiMatDesc* source) {
    if (!source)
        return 1;
    // The host may pass the material's own desc back: read it before anything changes it.
    const gfxiMatDesc given = *source;
    const uint32_t c = given.colour;
    SetColour(uint8_t(ChannelR(c)), uint8_t(ChannelG(c)), uint8_t(ChannelB(c)), uint8_t(ChannelA(c)));
    SetTexture(given.texture);
    // The desc's flags are taken as they are and the modes are deliberately not recomputed: the host
    // follows Set with the calls that matter (SetFlags, SetUVTransform), which recompute them.
    flags = given.flags;
    desc.flags = flags;
    return 1;
}

gfxiMatDesc** tFrameMaterial::GetDesc(gfxiMatDesc** out) {
    if (out)
        *out = &desc;
    return out;
}

void tFrameMaterial::SetTexture(gfxiTexture* tex) {
    texture = tex;
    desc.texture = tex;
    if (tex)
        flags |= GFXI_MAT_TEXTURED;
    else
        flags &= ~GFXI_MAT_TEXTURED;
    desc.flags = flags;
    ComputeModes();
}

void tFrameMaterial::SetColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    StoreColour(r, g, b, a);
}

void tFrameMaterial::SetUVTransform(int32_t kind, float a, float b) {
    // +0 and -0 both count as zero.
    const bool any = a != 0.0f || b != 0.0f;
    auto follow = [this](uint32_t bit, bool on) {
        if (on)
            flags |= bit;
        else
            flags &= ~bit;
    };
    switch (kind) {
    case GFXI_UV_OFFSET:
        desc.offsetU = a;
        desc.offsetV = b;
        follow(GFXI_MAT_UV_OFFSET, any);
        break;
    case GFXI_UV_SCALE:
        desc.scaleU = a;
        desc.scaleV = b;
        follow(GFXI_MAT_UV_SCALE, any);
        break;
    case GFXI_UV_ROTATE:
        desc.rotCos = std::cos(a);
        desc.rotSin = std::sin(a);
        follow(GFXI_MAT_UV_ROTATE, a != 0.0f);
        break;
    case GFXI_UV_PIVOT:
        desc.pivotU = a;
        desc.pivotV = b;
        follow(GFXI_MAT_UV_PIVOT, any);
        break;
    default:
        break;
    }
    SyncFlags();
    ComputeModes();
}

void tFrameMaterial::SetFlags(uint32_t bits, int32_t on) {
    if (on)
        flags |= bits;
    else
        flags &= ~bits;
    SyncFlags();
    ComputeModes();
}

void tFrameMaterial::ComputeModes() {
    const uint32_t key = flags & kModeKeyMask;
    shadingIndex = 0;
    vertexClass = 0;
    for (const tModeEntry& e : kModeTable) {
        if (e.key == key) {
            shadingIndex = e.routine;
            vertexClass = e.vertexClass;
            break;
        }
    }
}
