// The geometry pipeline of the render context: transformation and classification, projection, clipping,
// back-face removal, face drawing and the single-primitive slots.
#include <cstring>
#include <utility>

#include "render/geometry.h"
#include "render/material.h"
#include "render/render_context.h"
#include "render/shading.h"
#include "render/sinks.h"

namespace {

// The face handlers by geometry type + (1 when no vertex lies outside): clipped or not, culled or not.
// Types 0 and 2 behave alike; the last two entries (type 4) are never chosen.
struct tFaceHandler {
    bool clip;
    bool cull;
};
constexpr tFaceHandler kFaceHandlers[6] = {
    {true, true}, {false, true}, {true, true}, {false, true}, {true, false}, {false, false},
};

// Row vector times a 3x3 matrix, plus the translation in m[9] to m[11]. out must not overlap p,
// because out[0] is written before p[0] is read again.
void TransformPoint(const float* m, const float* p, float* out) {
    out[0] = p[0] * m[0] + p[1] * m[3] + p[2] * m[6] + m[9];
    out[1] = p[0] * m[1] + p[1] * m[4] + p[2] * m[7] + m[10];
    out[2] = p[0] * m[2] + p[1] * m[5] + p[2] * m[8] + m[11];
}

// Clamps into [lo, hi]; NaN goes to lo, so no non-finite coordinate reaches a rasterizer.
float ClampTo(float x, float lo, float hi) {
    // A comparison with NaN is false, so testing x > lo first is what sends NaN to lo.
    return x > lo ? (x < hi ? x : hi) : lo;
}

// The corners' outcodes combined: `all` holds the planes every corner is outside (nothing to draw), `any` the
// planes some corner is outside (the ones to clip against).
struct tOutcodes {
    uint32_t all;
    uint32_t any;
};
inline tOutcodes CombineOutcodes(tFrameVertex* const* corners, int n) {
    // all starts with every plane set because it is narrowed by AND. Corners coded left|top, left
    // and left give all = left, so nothing is drawn; left, right and 0 give all = 0 and any =
    // left|right, which needs clipping.
    tOutcodes codes{kOutAll, 0};
    for (int i = 0; i < n; ++i) {
        codes.all &= corners[i]->outcode;
        codes.any |= corners[i]->outcode;
    }
    return codes;
}

// A primitive's corners in the order they go on: as given where the driver keeps that order, else reversed.
template <class Vertex> void OrderCorners(Vertex* corners, int n, bool givenOrder, Vertex** list) {
    for (int i = 0; i < n; ++i)
        list[i] = givenOrder ? &corners[i] : &corners[n - 1 - i];
}

} // namespace

// Works on screen x and y, so all three corners must be projected first. Swapping the ends under
// givenOrder cancels the reversal OrderCorners does otherwise, so a primitive gets the same answer
// in both orders. With givenOrder false, (0,1), (1,0), (0,0) gives 1 > 0, a front face.
bool tRenderContext::IsFrontFacing(const gfxiVertex& p0, const gfxiVertex& p1, const gfxiVertex& p2) const {
    const gfxiVertex& a = givenOrder ? p2 : p0;
    const gfxiVertex& c = givenOrder ? p0 : p2;
    // Equal products (collinear corners) count as a back face.
    return (p1.x - c.x) * (a.y - p1.y) > (a.x - p1.x) * (p1.y - c.y);
}

// Divides by view z, so vz must not be zero. With vx = 2, vz = 4 and halfWidth = centreX = 320, x
// becomes 0.5 * 320 + 320 = 480. Depth stays linear in view z, unlike rhw.
void tRenderContext::Project(tFrameVertex& e) const {
    const tPipelineState& p = g_Pipeline;
    e.rhw = 1.0f / e.vz;
    e.z = e.vz * p.invFar;
    e.x = e.vx * e.rhw * p.halfWidth + p.centreX;
    e.y = e.vy * e.rhw * p.halfHeight + p.centreY;
}

// Leaves the vertex in view space with its outcode, and projects it only when it is inside every
// plane. A vertex with a nonzero outcode therefore has no valid screen position until
// ProjectVertices handles it.
void tRenderContext::TransformInto(const float* position, tFrameVertex& e) {
    const tPipelineState& p = g_Pipeline;
    float view[3];
    TransformPoint(p.view, position, view);
    e.vx = view[0];
    e.vy = view[1];
    e.vz = view[2];
    e.stamp = 0;
    uint32_t code = 0;
    const float z = view[2];
    // The side planes are |x| = z, and a point exactly on one counts as inside. x = -3, z = 2 is
    // outside left. With z negative both tests can hold, and the sign of x then picks a single
    // side.
    if (view[0] > z || -view[0] > z)
        code |= view[0] < 0.0f ? kOutLeft : kOutRight;
    if (view[1] > z || -view[1] > z)
        code |= view[1] < 0.0f ? kOutBottom : kOutTop;
    if (z > p.nearZ) {
        if (z > p.farZ)
            code |= kOutFar;
        if (code == 0)
            Project(e);
    } else {
        code |= kOutNear; // also behind the viewer; far is not tested
    }
    e.outcode = code;
    // Only ever raised here; DrawGeometry clears it before its vertex loop and uses it to choose
    // the face handler.
    if (code)
        g_Pipeline.someOutside = true;
}

void tRenderContext::ProjectVertices(tFrameVertex** list, int n) {
    // Corners made by the clipper can lie a rounding error outside the viewport; they are held to the
    // viewport's own pixel bounds (not to 0..width, which is wrong for a viewport off the origin).
    const float left = float(x0), right = float(x1 + 1);
    // y1 is the last row inside, so y0 = 100 and y1 = 199 clamp to 100 to 200.
    const float top = float(y0), bottom = float(y1 + 1);
    for (int i = 0; i < n; ++i) {
        tFrameVertex& e = *list[i];
        // TransformInto resets the stamp to 0, so a nonzero stamp marks a corner already projected
        // here, for instance through a neighbouring face that shares it.
        if (e.stamp != 0)
            continue;
        e.stamp = g_Pipeline.objectStamp;
        Project(e);
        e.x = ClampTo(e.x, left, right);
        e.y = ClampTo(e.y, top, bottom);
    }
}

// Builds a list of base-class pointers, since an array of tFrameVertex pointers can't be passed as
// one of gfxiVertex pointers. The sink receives the vertices themselves, not copies. n may be at
// most kMaxPolygonVertices.
int32_t tRenderContext::Emit(gfxiMat* material, tFrameVertex* const* list, int n) {
    gfxiVertex* out[kMaxPolygonVertices];
    for (int i = 0; i < n; ++i)
        out[i] = list[i];
    return currentSink->Draw(material, out, n);
}

// Clips (when some corner is outside), projects, tests and sends a polygon of the single-primitive slots.
int32_t tRenderContext::DrawLocal(tFrameMaterial* material, tFrameVertex** list, int n) {
    const tOutcodes codes = CombineOutcodes(list, n);
    if (codes.all)
        return 0;
    if (codes.any) {
        tFrameVertex* clipped[kMaxPolygonVertices];
        // ClipPolygon takes its planes from this member, so it has to be set before each call.
        frustum.planeMask = codes.any;
        const int count = frustum.ClipPolygon(list, n, material->VertexClass(), clipped);
        // Clipping can leave fewer than three corners even when no single plane excluded the whole
        // polygon.
        if (count < 3)
            return 0;
        ProjectVertices(clipped, count);
        if (!IsFrontFacing(*clipped[0], *clipped[1], *clipped[2]))
            return 0;
        return Emit(material, clipped, count);
    }
    if (!IsFrontFacing(*list[0], *list[1], *list[2]))
        return 0;
    return Emit(material, list, n);
}

// Reads the routine from the material at draw time, so a flag change counts from the next face
// drawn. The global scope on the call below is needed to reach the free function instead of this
// method.
void tRenderContext::ShadeFace(tFace& face, tGeometry& g, tFrameMaterial& material) {
    face.shading = uint16_t(material.ShadingIndex());
    g_Pipeline.face = &face;
    g_Pipeline.shadingIndex = face.shading;
    ::ShadeFace(face.shading, face, g, material);
}

// Draws each face that has a material. A face must have three or four vertices, as corner holds
// four and the facing test reads three. Without clip, the caller guarantees that no vertex is
// outside, so TransformInto has already projected them all.
void tRenderContext::DrawFaces(tGeometry& g, bool clip, bool cull) {
    tFrameVertex* buffer = g_Pipeline.vertices;
    tFace* faces = g.Faces();
    for (int32_t f = 0; f < g.FaceCount(); ++f) {
        tFace& face = faces[f];
        g_Pipeline.face = &face;
        if (!face.material)
            continue;
        auto& material = *static_cast<tFrameMaterial*>(face.material);
        const int n = int(face.vertexCount);
        tFrameVertex* corner[4];
        for (int i = 0; i < n; ++i)
            corner[i] = buffer + face.vertex[i];

        if (!clip) {
            if (cull && !IsFrontFacing(*corner[0], *corner[1], *corner[2]))
                continue;
            ShadeFace(face, g, material);
            Emit(face.material, face.v, n);
            continue;
        }
        const tOutcodes codes = CombineOutcodes(corner, n);
        if (codes.all)
            continue;
        // All corners are inside and so already projected, which lets a back face be dropped
        // before it costs any shading.
        if (codes.any == 0) {
            if (cull && !IsFrontFacing(*corner[0], *corner[1], *corner[2]))
                continue;
            ShadeFace(face, g, material);
            Emit(face.material, face.v, n);
            continue;
        }
        // Here the facing test has to wait: corners outside have no screen position yet. Shading
        // goes before clipping because the clipper interpolates the vertex values that the
        // material's vertex class selects.
        ShadeFace(face, g, material);
        frustum.planeMask = codes.any;
        tFrameVertex* clipped[kMaxPolygonVertices];
        const int count = frustum.ClipPolygon(face.v, n, material.VertexClass(), clipped);
        if (count < 3)
            continue;
        ProjectVertices(clipped, count);
        if (cull && !IsFrontFacing(*clipped[0], *clipped[1], *clipped[2]))
            continue;
        Emit(face.material, clipped, count);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Geometries

int32_t tRenderContext::DrawGeometry(gfxiGeometry* geometry) {
    if ((state & GFXI_STATE_NO_DRAW) || !geometry)
        return 1;
    auto& g = *static_cast<tGeometry*>(geometry);
    tPipelineState& p = g_Pipeline;
    // A fresh stamp for each geometry, written by ProjectVertices into the vertices it projects.
    ++p.objectStamp;
    p.geometry = &g;
    const int32_t count = g.GetVertexCount();

    // Geometries of eight vertices or fewer skip the sphere test and go straight to the
    // transformation. The radius is passed on unscaled, so the test assumes that keptMatrix does
    // not scale.
    if ((state & GFXI_STATE_SPHERE_CULL) && count > 8) {
        sphereResult = -1;
        const float* sphere = g.Sphere();
        float centre[3];
        TransformPoint(keptMatrix, sphere, centre);
        viewSphere.x = centre[0];
        viewSphere.y = centre[1];
        viewSphere.z = centre[2];
        sphereResult = frustum.TestSphere(centre, sphere[3]);
        if (sphereResult == -1)
            return 1;
    }

    // Must come before p.vertices is used, as the loop below writes count entries. A failure draws
    // nothing but still returns 1, like the other early exits.
    if (!GrowVertexBuffer(count))
        return 1;
    p.someOutside = false;
    const float* positions = g.GetVertices();
    if (!positions && count > 0)
        return 1;
    for (int32_t i = 0; i < count; ++i)
        TransformInto(positions + 3 * i, p.vertices[i]);

    if (g.Flags() & GFXI_GEOM_VERTEX_LIT) {
        if (GrowLitBuffer(count)) {
            // Normals are per vertex; vertices beyond the normals the geometry has get the ambient colour.
            const int32_t normals =
                g.GetNormals() ? (g.GetNormalCount() < count ? g.GetNormalCount() : count) : 0;
            LightVerticesRGB(g.GetNormals(), normals, p.lit);
            for (int32_t i = normals; i < count; ++i)
                for (int c = 0; c < 3; ++c)
                    p.lit[3 * i + c] = p.ambient[c];
        }
    }

    // Type 2 with a vertex outside takes entry 2 and clips; with none outside it takes entry 3 and
    // skips the outcode work. An index outside the table falls back to entry 0, which clips and
    // culls.
    int handler = g.Type() + (p.someOutside ? 0 : 1);
    if (handler < 0 || handler > 5)
        handler = 0;
    DrawFaces(g, kFaceHandlers[handler].clip, kFaceHandlers[handler].cull);
    return 1;
}

// Appends to the vertex buffer and returns the running total, not the size of this batch. With a
// capacity of 100 and 90 already there, a call with 20 adds 10 and returns 100. Null or empty
// input just returns the total.
int32_t tRenderContext::TransformVertices(const float* positions, int32_t count) {
    tPipelineState& p = g_Pipeline;
    // The buffer does not grow here: what does not fit is left out.
    if (positions && count > 0) {
        const int32_t room = p.vertexCapacity - transformedCount;
        const int32_t n = count < room ? count : room;
        for (int32_t i = 0; i < n; ++i)
            TransformInto(positions + 3 * i, p.vertices[transformedCount + i]);
        transformedCount += n;
    }
    return transformedCount;
}

// Appends after the earlier results, three floats per normal. Its counter is separate from that of
// TransformVertices, so normals must arrive in the same order as the positions for the indices to
// match.
void tRenderContext::LightVertices(const float* normals, int32_t count) {
    tPipelineState& p = g_Pipeline;
    if (!normals || count <= 0 || !p.lit)
        return;
    const int32_t room = p.litCapacity - litCount;
    const int32_t n = count < room ? count : room;
    if (n <= 0)
        return;
    LightVerticesRGB(normals, n, p.lit + 3 * litCount);
    litCount += n;
}

void tRenderContext::DrawTransformed(gfxiGeometry* geometry) {
    // Reset before any early exit, so the next batch starts at index 0 even when nothing is drawn.
    // The faces index the buffers directly and don't need the counts.
    transformedCount = 0;
    litCount = 0;
    if ((state & GFXI_STATE_NO_DRAW) || !geometry)
        return;
    auto& g = *static_cast<tGeometry*>(geometry);
    // The faces index the prepared buffers; a geometry larger than them draws nothing.
    if (g.GetVertexCount() > g_Pipeline.vertexCapacity)
        return;
    ++g_Pipeline.objectStamp;
    g_Pipeline.geometry = &g;
    // Nothing is added for the all-inside case, so types 0 and 2 take the clipping entries and
    // DrawFaces decides face by face from the outcodes.
    int handler = g.Type();
    if (handler < 0 || handler > 5)
        handler = 0;
    DrawFaces(g, kFaceHandlers[handler].clip, kFaceHandlers[handler].cull);
}

// Null gives -1, the same result that makes DrawGeometry skip an object.
int32_t tRenderContext::IsSphereVisible(const float* centre, float radius) {
    if (!centre)
        return -1;
    float view[3];
    TransformPoint(keptMatrix, centre, view);
    return frustum.TestSphere(view, radius);
}

// ---------------------------------------------------------------------------------------------------------
// Single primitives

int32_t tRenderContext::DrawCorners(gfxiMat* material, const float (*position)[3], const uint32_t* colour,
                                    const float (*uv)[2], int n) {
    for (int i = 0; i < n; ++i) {
        TransformInto(position[i], local[i]);
        local[i].colour = colour[i];
        local[i].u = uv[i][0];
        local[i].v = uv[i][1];
    }
    // Room for four corners, the most a caller passes. The pointers refer to local, which the next
    // primitive overwrites.
    tFrameVertex* list[4];
    OrderCorners(local, n, givenOrder, list);
    return DrawLocal(static_cast<tFrameMaterial*>(material), list, n);
}

int32_t tRenderContext::DrawTriangle(gfxiMat* material, const gfxiTriangle* t) {
    if (!material || !t)
        return 0;
    return DrawCorners(material, t->position, t->colour, t->uv, 3);
}

int32_t tRenderContext::DrawQuad(gfxiMat* material, const gfxiQuad* q) {
    if (!material || !q)
        return 0;
    return DrawCorners(material, q->position, q->colour, q->uv, 4);
}

// The vertices are already in screen space: they are only put in order and go to the sink without
// transformation, clipping or a facing test.
int32_t tRenderContext::DrawScreenTriangle(gfxiMat* material, gfxiVertex* v) {
    if (!material || !v)
        return 0;
    gfxiVertex* list[3];
    OrderCorners(v, 3, givenOrder, list);
    return currentSink->Draw(material, list, 3);
}

int32_t tRenderContext::DrawScreenQuad(gfxiMat* material, gfxiVertex* v) {
    if (!material || !v)
        return 0;
    gfxiVertex* list[4];
    OrderCorners(v, 4, givenOrder, list);
    return currentSink->Draw(material, list, 4);
}

// Must precede the first StripVertex: it clears the ring position and the triangle parity left by
// the previous strip. A null material is accepted, and the strip then draws nothing.
int32_t tRenderContext::BeginStrip(gfxiMat* material) {
    stripCount = 0;
    stripTriangles = 0;
    stripRing = 0;
    stripMaterial = static_cast<tFrameMaterial*>(material);
    stripActive = 1;
    return 0;
}

void tRenderContext::StripVertex(const gfxiStripVertex* sv) {
    if (!sv)
        return;
    tFrameVertex& e = ring[stripRing];
    TransformInto(sv->position, e);
    e.colour = sv->colour;
    e.u = sv->u;
    e.v = sv->v;
    // The ring keeps the last three vertices, so the fourth overwrites slot 0 and each vertex from
    // the third on completes a triangle.
    stripRing = (stripRing + 1) % 3;
    ++stripCount;
    if (stripCount < 3)
        return;
    if (ring[0].outcode & ring[1].outcode & ring[2].outcode) {
        // A rejected triangle still counts, otherwise the parity would slip and every later
        // triangle would wind the wrong way.
        ++stripTriangles;
        return;
    }
    // Winding alternates along a strip. Vertices 0 to 3 give the triangles 2,0,1 and then, with
    // vertex 3 in slot 0, 2,1,3, which keeps both facing the same way.
    const bool even = (stripTriangles & 1) == 0;
    ++stripTriangles;
    // softraster's order; d3draster hands each triangle on reversed.
    int order[3] = {2, even ? 0 : 1, even ? 1 : 0};
    // Swapping the ends reverses the winding, matching the swap in IsFrontFacing.
    if (givenOrder)
        std::swap(order[0], order[2]);
    tFrameVertex* list[3] = {&ring[order[0]], &ring[order[1]], &ring[order[2]]};
    if (!stripMaterial)
        return;
    DrawLocal(stripMaterial, list, 3);
}
