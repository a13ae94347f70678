/*
 * Cuts convex view-space polygons to the visible volume and classifies spheres against the same
 * volume. SetProjection must run first, since its near and far distances feed the outcodes and its
 * unit normals feed TestSphere. Clipping passes vertex pointers from plane to plane: ClipPolygon
 * alternates two lists, ClipAgainst decides sides from the stored outcodes, and NewEdgeVertex
 * builds each crossing in the shared pool. Input vertices therefore need current outcodes before
 * ClipPolygon is called.
 */
#include "render/frustum.h"

#include <algorithm>
#include <cmath>

namespace {

// The clip order: near first (it keeps everything in front of the viewer), far last.
constexpr uint32_t kClipOrder[] = {kOutNear, kOutRight, kOutLeft, kOutTop, kOutBottom, kOutFar};

// Works in float because b may be below a, and an unsigned difference would wrap: 200 to 100 at t
// = 0.25 gives 175.
uint32_t LerpByte(uint32_t a, uint32_t b, float t) {
    const float value = float(a) + (float(b) - float(a)) * t;
    return ToByte(value);
}

} // namespace

void tFrustum::SetProjection(float scaleX, float scaleY, float nearDistance, float farDistance) {
    sx = scaleX;
    sy = scaleY;
    nearZ = nearDistance;
    nearCopy = nearDistance;
    farZ = farDistance;
    tx = 2.0f * nearDistance / scaleX;
    ty = 2.0f * nearDistance / scaleY;
    // Scales each side normal to length 1, so that TestSphere can compare its dot products
    // directly with a radius. With tx = 1, the left normal is about (0.707, 0.707), and the point
    // x = -1, z = 1 gives 0.
    const float a = 1.0f / std::sqrt(tx * tx + 1.0f);
    const float b = 1.0f / std::sqrt(ty * ty + 1.0f);
    normals[0] = tx * a; // left: x, z
    normals[1] = a;
    normals[2] = -tx * a; // right
    normals[3] = a;
    normals[4] = -ty * b; // bottom: y, z
    normals[5] = b;
    normals[6] = ty * b; // top
    normals[7] = b;
}

uint32_t tFrustum::Outcode(float x, float y, float z) const {
    uint32_t code = 0;
    // Behind the viewer both side tests can hold, but one bit is recorded: x = 0, z = -1 yields
    // left only. Clipping against near first replaces such corners before the side bits are used.
    if (x < -z)
        code |= kOutLeft;
    else if (x > z)
        code |= kOutRight;
    if (y < -z)
        code |= kOutBottom;
    else if (y > z)
        code |= kOutTop;
    if (z < nearZ)
        code |= kOutNear;
    else if (z > farZ)
        code |= kOutFar;
    return code;
}

tFrameVertex* tFrustum::NewEdgeVertex(uint32_t plane, const tFrameVertex& a, const tFrameVertex& b) {
    if (poolUsed >= kClipPoolSize)
        return nullptr;
    tFrameVertex& v = pool[poolUsed++];
    // Both ends' signed distances to the plane give t, the fraction of the way from a to b. For
    // the right plane, a = (4, z 2) and b = (1, z 3) have distances 2 and -2, so t = 2 / 4 = 0.5.
    float num = 0.0f, den = 0.0f;
    switch (plane) {
    case kOutNear:
        num = nearZ - a.vz;
        den = b.vz - a.vz;
        break;
    case kOutFar:
        num = farZ - a.vz;
        den = b.vz - a.vz;
        break;
    case kOutRight:
        num = a.vx - a.vz;
        den = num - (b.vx - b.vz);
        break;
    case kOutLeft:
        num = a.vx + a.vz;
        den = num - (b.vx + b.vz);
        break;
    case kOutTop:
        num = a.vy - a.vz;
        den = num - (b.vy - b.vz);
        break;
    default: // kOutBottom
        num = a.vy + a.vz;
        den = num - (b.vy + b.vz);
        break;
    }
    // An edge parallel to the plane (only at the limits of float precision, since one end is inside and
    // the other outside) gives the first vertex itself rather than a division by zero.
    float t = den != 0.0f ? num / den : 0.0f;
    // The negated test also turns a NaN into 0.
    if (!(t > 0.0f))
        t = 0.0f;
    if (t > 1.0f)
        t = 1.0f;

    v.stamp = 0;
    v.specular = a.specular;
    v.vx = a.vx + (b.vx - a.vx) * t;
    v.vy = a.vy + (b.vy - a.vy) * t;
    // Depth is set from the plane equation, not interpolated, so that rounding cannot leave the
    // new corner slightly outside the plane that made it.
    switch (plane) {
    case kOutNear:
        v.vz = nearZ;
        break;
    case kOutFar:
        v.vz = farZ;
        break;
    case kOutRight:
        v.vz = v.vx;
        break;
    case kOutLeft:
        v.vz = -v.vx;
        break;
    case kOutTop:
        v.vz = v.vy;
        break;
    default:
        v.vz = -v.vy;
        break;
    }

    const uint32_t ca = a.colour, cb = b.colour;
    switch (vertexClass) {
    case 1:
    case 4:
        v.colour = PackARGB(255, LerpByte(ChannelR(ca), ChannelR(cb), t),
                            LerpByte(ChannelG(ca), ChannelG(cb), t), LerpByte(ChannelB(ca), ChannelB(cb), t));
        break;
    case 2:
    case 5:
        v.colour = PackARGB(LerpByte(ChannelA(ca), ChannelA(cb), t), LerpByte(ChannelR(ca), ChannelR(cb), t),
                            LerpByte(ChannelG(ca), ChannelG(cb), t), LerpByte(ChannelB(ca), ChannelB(cb), t));
        break;
    default: // 0 and 3: the first vertex's colour
        v.colour = ca;
        break;
    }
    if (vertexClass >= 3) {
        v.u = a.u + (b.u - a.u) * t;
        v.v = a.v + (b.v - a.v) * t;
    } else {
        // Untextured classes do not interpolate u, v; the pool entry still gets defined values.
        v.u = a.u;
        v.v = a.v;
    }
    // The planes still to come read this outcode to place the new corner.
    v.outcode = Outcode(v.vx, v.vy, v.vz);
    return &v;
}

int tFrustum::ClipAgainst(uint32_t plane, tFrameVertex** in, int count, tFrameVertex** out) {
    int n = 0;
    for (int i = 0; i < count; ++i) {
        tFrameVertex* a = in[i];
        // The last corner pairs with the first, which closes the polygon.
        tFrameVertex* b = in[i + 1 < count ? i + 1 : 0];
        const bool aIn = !(a->outcode & plane);
        const bool bIn = !(b->outcode & plane);
        if (aIn) {
            if (n >= kMaxPolygonVertices)
                return -1;
            out[n++] = a;
        }
        if (aIn != bIn) {
            tFrameVertex* v = NewEdgeVertex(plane, *a, *b);
            if (!v || n >= kMaxPolygonVertices)
                return -1;
            out[n++] = v;
        }
    }
    return n;
}

int tFrustum::ClipPolygon(tFrameVertex* const* in, int count, int cls, tFrameVertex** out) {
    if (count < 1 || count > kMaxPolygonVertices)
        return 0;
    // Recycles the pool, so corners returned by an earlier call are overwritten; use them before
    // clipping again.
    poolUsed = 0;
    vertexClass = cls;
    tFrameVertex* lists[2][kMaxPolygonVertices];
    std::copy_n(in, count, lists[0]);
    int current = 0;
    for (uint32_t plane : kClipOrder) {
        if (!(planeMask & plane))
            continue;
        const int n = ClipAgainst(plane, lists[current], count, lists[current ^ 1]);
        if (n <= 0)
            return 0; // nothing left, or more corners than the lists hold
        count = n;
        current ^= 1;
    }
    std::copy_n(lists[current], count, out);
    return count;
}

int32_t tFrustum::TestSphere(const float* c, float r) const {
    const float d[6] = {
        c[2] - nearZ,
        farZ - c[2],
        normals[0] * c[0] + normals[1] * c[2],
        normals[2] * c[0] + normals[3] * c[2],
        normals[4] * c[1] + normals[5] * c[2],
        normals[6] * c[1] + normals[7] * c[2],
    };
    // Same order as the distances above. The fifth distance falls as y grows, so it belongs to
    // kOutTop.
    constexpr int32_t bits[6] = {int32_t(kOutNear),  int32_t(kOutFar), int32_t(kOutLeft),
                                 int32_t(kOutRight), int32_t(kOutTop), int32_t(kOutBottom)};
    int32_t result = 0;
    for (int i = 0; i < 6; ++i) {
        if (d[i] < -r)
            return -1;
        // A sphere that merely touches a plane counts as crossing it. With nearZ = 1, a centre at
        // z = 1.5 and radius 1 give distance 0.5, which sets kOutNear; 0 means wholly inside.
        if (d[i] <= r)
            result |= bits[i];
    }
    return result;
}
