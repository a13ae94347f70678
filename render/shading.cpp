/*
 * Gives a face's corners their colours and texture coordinates and computes the light those
 * colours need. A routine number picks a row of kRoutines, which pairs one colour rule with one uv
 * rule; ShadeFace runs the two in turn and writes into the shared vertex buffer of g_Pipeline.
 * Face rules compute their light on the spot, while the per-vertex rule reads the lit buffer, so
 * LightVerticesRGB must have filled that for the object first. Corners are entries shared between
 * faces, so a face has to be handed on before the next one is shaded.
 */
#include "render/shading.h"

#include "render/frame.h"
#include "render/geometry.h"
#include "render/material.h"

namespace {

enum class ColourRule { Material, FaceLit, FaceIntensity, VertexLit, VertexColours };
// UVs copies the geometry's coordinates as they are; Stage computes them through
// ApplyTexCoordStage; None leaves u and v as the vertex buffer holds them.
enum class UVRule { None, UVs, Stage };

struct tRoutine {
    ColourRule colour;
    UVRule uv;
};

// Per-vertex lighting is always in colour (10 and 12 are 9 and 11); with a uv stage per-vertex lighting
// gives way to face lighting (13, 14); with vertex colours lighting and the uv stage are ignored.
constexpr tRoutine kRoutines[kShadingRoutineCount] = {
    {ColourRule::Material, UVRule::None},       {ColourRule::FaceLit, UVRule::None},
    {ColourRule::FaceIntensity, UVRule::None},  {ColourRule::Material, UVRule::UVs},
    {ColourRule::FaceLit, UVRule::UVs},         {ColourRule::FaceIntensity, UVRule::UVs},
    {ColourRule::Material, UVRule::Stage},      {ColourRule::FaceLit, UVRule::Stage},
    {ColourRule::FaceIntensity, UVRule::Stage}, {ColourRule::VertexLit, UVRule::None},
    {ColourRule::VertexLit, UVRule::None},      {ColourRule::VertexLit, UVRule::UVs},
    {ColourRule::VertexLit, UVRule::UVs},       {ColourRule::FaceLit, UVRule::Stage},
    {ColourRule::FaceIntensity, UVRule::Stage}, {ColourRule::VertexColours, UVRule::None},
    {ColourRule::VertexColours, UVRule::None},  {ColourRule::VertexColours, UVRule::None},
    {ColourRule::VertexColours, UVRule::UVs},   {ColourRule::VertexColours, UVRule::UVs},
    {ColourRule::VertexColours, UVRule::UVs},   {ColourRule::VertexColours, UVRule::UVs},
    {ColourRule::VertexColours, UVRule::UVs},   {ColourRule::VertexColours, UVRule::UVs},
};

float Dot(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Writes u and v from the environment map, from the uv transform, or from both in that order. The
// transform starts from the geometry's own uv, so when both apply its result is the one that
// stays.
void ApplyTexCoordStage(tFace& face, tGeometry& g, tFrameMaterial& m) {
    const uint32_t flags = m.Flags();
    const gfxiMatDesc& d = m.Desc();
    const bool transform = flags & (GFXI_MAT_UV_OFFSET | GFXI_MAT_UV_SCALE | GFXI_MAT_UV_ROTATE);
    const float* eye = g_Pipeline.eye;
    for (uint32_t i = 0; i < face.vertexCount; ++i) {
        tFrameVertex& v = *face.v[i];
        if (flags & GFXI_MAT_ENVMAP) {
            const float* n = g.NormalOf(face.vertex[i]);
            if (!n)
                n = face.normal;
            // Reflects the eye vector about the normal, 2(n.e)n - e, and maps x and y from -1..1
            // to 0..1. With n = (0.6, 0, 0.8) and eye (0, 0, 1), ne is 1.6 and u = 0.96 * 0.5 +
            // 0.5 = 0.98.
            const float ne = 2.0f * Dot(n, eye);
            v.u = (ne * n[0] - eye[0]) * 0.5f + 0.5f;
            v.v = (ne * n[1] - eye[1]) * 0.5f + 0.5f;
        }
        if (transform) {
            const float* uv = g.UVOf(face.uv[i]);
            const float gu = uv ? uv[0] : 0.0f, gv = uv ? uv[1] : 0.0f;
            // Scaling and rotation work on the distance from the pivot, so the pivot itself moves
            // only by the offset. For uv (0.75, 0.25), pivot 0.5 and scale 2, du = 0.25 * 2 and u
            // = 0.5 + 0.5 = 1, while v = 0.5 - 0.5 = 0.
            float du = gu - d.pivotU, dv = gv - d.pivotV;
            if (flags & GFXI_MAT_UV_SCALE) {
                du *= d.scaleU;
                dv *= d.scaleV;
            }
            if (flags & GFXI_MAT_UV_ROTATE) {
                // Both results need the old du and dv, hence the temporaries. A quarter turn takes
                // (0.75, 0.25) to (0.25, -0.75).
                const float ru = d.rotCos * du + d.rotSin * dv;
                const float rv = d.rotCos * dv - d.rotSin * du;
                du = ru;
                dv = rv;
            }
            v.u = d.pivotU + d.offsetU + du;
            v.v = d.pivotV + d.offsetV + dv;
        }
    }
}

// A lit colour times the material's colour, each channel clamped at 1, as a colour word.
uint32_t PackLit(const float* lit, const float* materialColour, uint32_t alpha) {
    uint32_t bytes[3];
    for (int c = 0; c < 3; ++c) {
        // The clamp comes after the material's colour, so strong light can still brighten a dark
        // material: lit 2.2 on a channel of 0.25 gives 0.55, where clamping first would give 0.25.
        float x = lit[c] * materialColour[c];
        if (x > 1.0f)
            x = 1.0f;
        bytes[c] = ToByte(x * 255.0f);
    }
    return PackARGB(alpha, bytes[0], bytes[1], bytes[2]);
}

} // namespace

void LightFaceRGB(const float* normal, float* out) {
    const tPipelineState& p = g_Pipeline;
    float r = p.ambient[0], g = p.ambient[1], b = p.ambient[2];
    for (const tLightRecord& l : p.lights) {
        if (!l.on)
            continue;
        // Maps the cosine from -1..1 to 1..0: a light running against the normal counts fully, one
        // at a right angle by half, one along the normal not at all. No light is cut off at the
        // horizon.
        const float f = (1.0f - Dot(normal, l.direction)) * 0.5f;
        r += l.colour[0] * f;
        g += l.colour[1] * f;
        b += l.colour[2] * f;
    }
    out[0] = r * 255.0f > 255.0f ? 255.0f : r * 255.0f;
    out[1] = g * 255.0f > 255.0f ? 255.0f : g * 255.0f;
    out[2] = b * 255.0f > 255.0f ? 255.0f : b * 255.0f;
}

// Uses only the first channel, red, of the ambient colour and of each light, so coloured lights
// count by their red part. Ambient 0.2 with a white light at a right angle gives 0.7 * 255 =
// 178.5.
float LightFaceMono(const float* normal) {
    const tPipelineState& p = g_Pipeline;
    float i = p.ambient[0];
    for (const tLightRecord& l : p.lights)
        if (l.on)
            i += (1.0f - Dot(normal, l.direction)) * 0.5f * l.colour[0];
    i *= 255.0f;
    return i > 255.0f ? 255.0f : i;
}

void LightVerticesRGB(const float* normals, int32_t count, float* lit) {
    const tPipelineState& p = g_Pipeline;
    bool first = true;
    for (const tLightRecord& l : p.lights) {
        if (!l.on)
            continue;
        for (int32_t i = 0; i < count; ++i) {
            // Not halved as in the face versions, so the factor runs from 0 to 2: ambient 0.2 and
            // a full white light facing the normal give 2.2. PackLit does the clamping later.
            const float f = 1.0f - Dot(normals + 3 * i, l.direction);
            float* out = lit + 3 * i;
            for (int c = 0; c < 3; ++c)
                out[c] = (first ? p.ambient[c] : out[c]) + l.colour[c] * f;
        }
        first = false;
    }
    if (first) {
        // No light on: the ambient part alone, rather than whatever the buffer held.
        for (int32_t i = 0; i < count; ++i)
            for (int c = 0; c < 3; ++c)
                lit[3 * i + c] = p.ambient[c];
    }
}

// The indices in face.vertex are not checked here, so the vertex buffer must already cover them.
// Colours are written before texture coordinates, and neither step depends on the other.
void ShadeFace(int routine, tFace& face, tGeometry& g, tFrameMaterial& m) {
    tFrameVertex* buffer = g_Pipeline.vertices;
    for (uint32_t i = 0; i < face.vertexCount; ++i)
        face.v[i] = buffer + face.vertex[i];
    // An unknown routine number falls back to the plain material colour without texture
    // coordinates, which keeps the table lookup in range.
    if (routine < 0 || routine >= kShadingRoutineCount)
        routine = 0;
    const tRoutine& r = kRoutines[routine];
    // Alpha always comes from the material under the lit rules; light changes only red, green and
    // blue.
    const uint32_t alpha = ChannelA(m.Colour());
    const float* mc = m.ColourFloats();

    switch (r.colour) {
    case ColourRule::Material:
        for (uint32_t i = 0; i < face.vertexCount; ++i)
            face.v[i]->colour = m.Colour();
        break;
    case ColourRule::FaceLit: {
        float l[3];
        LightFaceRGB(face.normal, l);
        const uint32_t c = PackARGB(alpha, ToByte(mc[0] * l[0]), ToByte(mc[1] * l[1]), ToByte(mc[2] * l[2]));
        for (uint32_t i = 0; i < face.vertexCount; ++i)
            face.v[i]->colour = c;
        break;
    }
    case ColourRule::FaceIntensity: {
        const float l = LightFaceMono(face.normal);
        const uint32_t c = PackARGB(alpha, ToByte(mc[0] * l), ToByte(mc[1] * l), ToByte(mc[2] * l));
        for (uint32_t i = 0; i < face.vertexCount; ++i)
            face.v[i]->colour = c;
        break;
    }
    case ColourRule::VertexLit: {
        tPipelineState& p = g_Pipeline;
        // Packed colours hold for one object and one material. A change of either raises the
        // serial, which makes all older entries stale without visiting them. Only the stamp and
        // the material's address are compared, so new lit values or a recoloured material count
        // only once objectStamp has changed.
        if (p.packStamp != p.objectStamp || p.packMaterial != &m) {
            p.packStamp = p.objectStamp;
            p.packMaterial = &m;
            if (++p.packSerial == 0) {
                // Once in 2^32 packs: no entry may still name the new serial.
                for (int32_t i = 0; i < p.litCapacity; ++i)
                    p.packed[i].serial = 0;
                // Zero is what the cleared entries hold, so the serial restarts at 1 or they would
                // all pass as current.
                p.packSerial = 1;
            }
        }
        for (uint32_t i = 0; i < face.vertexCount; ++i) {
            const uint32_t index = face.vertex[i];
            // A vertex the lit-colour buffer does not cover (a material switched to per-vertex lighting
            // after the geometry was built) gets the ambient colour.
            if (!p.lit || index >= uint32_t(p.litCapacity)) {
                face.v[i]->colour = PackLit(p.ambient, mc, alpha);
                continue;
            }
            tLitColour& packed = p.packed[index];
            // Packs a vertex when the first face reaches it; other faces of the same object and
            // material that share it reuse the word.
            if (packed.serial != p.packSerial)
                packed = tLitColour{PackLit(p.lit + 3 * index, mc, alpha), p.packSerial};
            face.v[i]->colour = packed.colour;
        }
        break;
    }
    case ColourRule::VertexColours:
        for (uint32_t i = 0; i < face.vertexCount; ++i) {
            const uint32_t* c = g.ColourOf(face.vertex[i]);
            // A vertex colour is used as it stands, with its own alpha and no light; a vertex
            // without one takes the material's.
            face.v[i]->colour = c ? *c : m.Colour();
        }
        break;
    }

    switch (r.uv) {
    case UVRule::None:
        break;
    case UVRule::UVs:
        for (uint32_t i = 0; i < face.vertexCount; ++i) {
            // The uv index is separate from the vertex index, so two faces may give a shared
            // vertex different coordinates. A corner without a uv gets 0, 0.
            const float* uv = g.UVOf(face.uv[i]);
            face.v[i]->u = uv ? uv[0] : 0.0f;
            face.v[i]->v = uv ? uv[1] : 0.0f;
        }
        break;
    case UVRule::Stage:
        ApplyTexCoordStage(face, g, m);
        break;
    }
}
