#include "render/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "render/material.h"

namespace {

constexpr float kUVNudge = 1.0f / 65536.0f;

template <typename T> T* CopyArray(const T* source, size_t count) {
    if (count == 0)
        return nullptr;
    T* copy = new (std::nothrow) T[count];
    if (copy && source)
        std::memcpy(copy, source, count * sizeof(T));
    return copy;
}

// Puts the caller's array in place of the geometry's own, freeing the copy the geometry made (but not an
// array adopted before, which its caller still owns, nor the very array given).
template <typename T> void AdoptArray(T*& field, bool& adopted, T* array) {
    if (!adopted && array != field)
        delete[] field;
    field = array;
    adopted = true;
}

// A polygon can become a face when it has 3 or 4 corners, its vertices exist and are addressable by a
// 16-bit index, and its material exists. The counts and indices come from art files.
bool PolygonUsable(const gfxiPolygon& p, const gfxiMeshDesc& d) {
    if (p.vertexCount != 3 && p.vertexCount != 4)
        return false;
    if (p.material >= uint32_t(d.materialCount) || !d.materials[p.material])
        return false;
    const uint32_t limit = uint32_t(std::min(d.vertexCount, kMaxGeometryIndex));
    for (uint32_t k = 0; k < p.vertexCount; ++k)
        if (p.vertex[k] >= limit)
            return false;
    return true;
}

} // namespace

tGeometry::tGeometry(bool keepIndexOrder) : keepOrder(keepIndexOrder) {}

tGeometry::~tGeometry() {
    FreeArrays();
}

void tGeometry::FreeArrays() {
    delete[] faces;
    faces = nullptr;
    if (!adoptedVertices)
        delete[] vertices;
    if (!adoptedUVs)
        delete[] uvs;
    if (!adoptedNormals)
        delete[] normals;
    if (!adoptedColours)
        delete[] colours;
    vertices = nullptr;
    uvs = nullptr;
    normals = nullptr;
    colours = nullptr;
}

int32_t tGeometry::Build(const gfxiMeshDesc* desc) {
    if (built || !desc)
        return 0;
    const gfxiMeshDesc& d = *desc;
    // Counts and arrays that cannot be right refuse the build as a whole.
    if (d.vertexCount < 0 || d.polygonCount < 0 || d.normalCount < 0 || d.uvCount < 0 ||
        d.materialCount < 0 || d.colourCount < 0)
        return 0;
    if ((d.vertexCount && !d.vertices) || (d.polygonCount && !d.polygons) || (d.normalCount && !d.normals) ||
        (d.uvCount && !d.uvs) || (d.materialCount && !d.materials) || (d.colourCount && !d.colours))
        return 0;

    std::vector<uint32_t> usable;
    usable.reserve(size_t(d.polygonCount));
    for (int32_t i = 0; i < d.polygonCount; ++i)
        if (PolygonUsable(d.polygons[i], d))
            usable.push_back(uint32_t(i));

    float* newVertices = CopyArray(d.vertices, size_t(d.vertexCount) * 3);
    float* newUVs = CopyArray(d.uvs, size_t(d.uvCount) * 2);
    float* newNormals = CopyArray(d.normals, size_t(d.normalCount) * 3);
    uint32_t* newColours = CopyArray(d.colours, size_t(d.colourCount));
    tFace* newFaces = new (std::nothrow) tFace[usable.size() ? usable.size() : 1]();
    if ((d.vertexCount && !newVertices) || (d.uvCount && !newUVs) || (d.normalCount && !newNormals) ||
        (d.colourCount && !newColours) || !newFaces) {
        delete[] newVertices;
        delete[] newUVs;
        delete[] newNormals;
        delete[] newColours;
        delete[] newFaces;
        return 0;
    }
    FreeArrays();
    vertices = newVertices;
    uvs = newUVs;
    normals = newNormals;
    colours = newColours;
    faces = newFaces;
    adoptedVertices = adoptedUVs = adoptedNormals = adoptedColours = false;
    vertexCount = d.vertexCount;
    uvCount = d.uvCount;
    normalCount = d.normalCount;
    colourCount = d.colourCount;
    faceCount = int32_t(usable.size());
    built = true;

    // A uv index outside the uv array is stored as 0; the shading routines look every uv up checked, so a
    // geometry without uvs maps to (0, 0).
    auto uvIndex = [&](uint32_t index) -> uint16_t {
        return index < uint32_t(std::min(uvCount, kMaxGeometryIndex)) ? uint16_t(index) : 0;
    };

    // Nudge the greatest u and v of each polygon inwards by 1/65536, once per uv entry and axis, so that
    // a texture coordinate of exactly 1 stays inside the texture.
    std::vector<uint8_t> nudged(size_t(uvCount), 0);
    for (uint32_t i : usable) {
        const gfxiPolygon& p = d.polygons[i];
        float umax = -1000.0f, vmax = -1000.0f;
        for (uint32_t k = 0; k < p.vertexCount; ++k) {
            if (p.uv[k] >= uint32_t(uvCount))
                continue;
            umax = std::max(umax, uvs[2 * p.uv[k]]);
            vmax = std::max(vmax, uvs[2 * p.uv[k] + 1]);
        }
        for (uint32_t k = 0; k < p.vertexCount; ++k) {
            const uint32_t t = p.uv[k];
            if (t >= uint32_t(uvCount))
                continue;
            if (!(nudged[t] & 1) && uvs[2 * t] == umax) {
                uvs[2 * t] -= kUVNudge;
                nudged[t] |= 1;
            }
            if (!(nudged[t] & 2) && uvs[2 * t + 1] == vmax) {
                uvs[2 * t + 1] -= kUVNudge;
                nudged[t] |= 2;
            }
        }
    }

    std::vector<uint32_t> materialOf(usable.size());
    for (size_t f = 0; f < usable.size(); ++f) {
        const gfxiPolygon& p = d.polygons[usable[f]];
        tFace& face = faces[f];
        auto* mat = static_cast<tFrameMaterial*>(d.materials[p.material]);
        face.shading = uint16_t(mat->ShadingIndex());
        face.vertexCount = p.vertexCount;
        face.material = mat;
        const uint32_t n = p.vertexCount;
        for (uint32_t k = 0; k < n; ++k) {
            const uint32_t slot = keepOrder ? k : n - 1 - k;
            face.vertex[slot] = uint16_t(p.vertex[k]);
            face.uv[slot] = uvIndex(p.uv[k]);
        }
        materialOf[f] = p.material;
    }

    for (int32_t m = 0; m < d.materialCount; ++m) {
        auto* mat = static_cast<tFrameMaterial*>(d.materials[m]);
        if (mat && (mat->Flags() & GFXI_MAT_VERTEX_LIT)) {
            flags |= GFXI_GEOM_VERTEX_LIT;
            break;
        }
    }

    // Group the faces by material, so that faces of one material are drawn together.
    std::vector<uint32_t> order(usable.size());
    for (size_t f = 0; f < order.size(); ++f)
        order[f] = uint32_t(f);
    std::stable_sort(order.begin(), order.end(),
                     [&](uint32_t a, uint32_t b) { return materialOf[a] < materialOf[b]; });
    std::vector<tFace> sorted(usable.size());
    for (size_t f = 0; f < order.size(); ++f)
        sorted[f] = faces[order[f]];
    std::copy(sorted.begin(), sorted.end(), faces);

    ComputeFaceNormals();
    return 1;
}

void tGeometry::ComputeFaceNormals() {
    if (!vertices)
        return;
    for (int32_t f = 0; f < faceCount; ++f) {
        tFace& face = faces[f];
        const uint32_t n = face.vertexCount;
        // The polygon's corners n-3, n-2, n-1 (0, 1, 2 of a triangle; 1, 2, 3 of a quad) in polygon
        // order, whichever order the build stored them in, so both drivers light a face alike.
        auto corner = [&](uint32_t k) -> const float* {
            const uint32_t slot = keepOrder ? k : n - 1 - k;
            const uint32_t index = face.vertex[slot];
            return index < uint32_t(vertexCount) ? vertices + 3 * index : nullptr;
        };
        const float* a = corner(n - 3);
        const float* b = corner(n - 2);
        const float* c = corner(n - 1);
        face.normal[0] = face.normal[1] = face.normal[2] = 0.0f;
        face.distance = 0.0f;
        if (!a || !b || !c)
            continue;
        const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        const float nx = e1[1] * e2[2] - e1[2] * e2[1];
        const float ny = e1[2] * e2[0] - e1[0] * e2[2];
        const float nz = e1[0] * e2[1] - e1[1] * e2[0];
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A degenerate face (collinear corners) has no direction: it keeps a zero normal, which lights it
        // as if side-on, instead of a division by zero that would carry NaN into the colours.
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        face.normal[0] = nx / length;
        face.normal[1] = ny / length;
        face.normal[2] = nz / length;
        face.distance = -(face.normal[0] * a[0] + face.normal[1] * a[1] + face.normal[2] * a[2]);
    }
}

void tGeometry::SetVertices(float* a) {
    AdoptArray(vertices, adoptedVertices, a);
}

void tGeometry::SetUVs(float* a) {
    AdoptArray(uvs, adoptedUVs, a);
}

void tGeometry::SetNormals(float* a) {
    AdoptArray(normals, adoptedNormals, a);
}

void tGeometry::SetColours(uint32_t* a) {
    AdoptArray(colours, adoptedColours, a);
}

gfxiMat* tGeometry::GetPolygonMaterial(int32_t face) {
    return face >= 0 && face < faceCount ? faces[face].material : nullptr;
}

void tGeometry::SetPolygonMaterial(int32_t face, gfxiMat* mat) {
    if (face >= 0 && face < faceCount)
        faces[face].material = mat;
}

void tGeometry::GetFaceNormals(float* out) {
    if (!out)
        return;
    for (int32_t f = 0; f < faceCount; ++f)
        std::memcpy(out + 3 * f, faces[f].normal, 3 * sizeof(float));
}

void tGeometry::SetFaceNormals(const float* in) {
    if (!in)
        return;
    for (int32_t f = 0; f < faceCount; ++f)
        std::memcpy(faces[f].normal, in + 3 * f, 3 * sizeof(float));
}

void tGeometry::SetBoundingSphere(float x, float y, float z, float radius) {
    sphere[0] = x;
    sphere[1] = y;
    sphere[2] = z;
    sphere[3] = radius;
}

void tGeometry::SetFlag(uint32_t bit, int32_t on) {
    if (on)
        flags |= bit;
    else
        flags &= ~bit;
    if (bit == GFXI_GEOM_CULL)
        type = on ? kGeomTypeCulled : kGeomTypeClipped;
    if (bit == GFXI_GEOM_CLIP)
        type = on ? kGeomTypeClipped : kGeomTypeCulled;
}

int32_t tGeometry::TestFlag(uint32_t bit) {
    return (flags & bit) ? 1 : 0;
}
