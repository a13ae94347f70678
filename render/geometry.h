// The geometry object both drivers share: positions, per-vertex normals and colours, texture coordinates
// and faces of three or four corners, each with a material. Build turns the host's polygons into faces
// once; the render context then draws the geometry any number of times.
#pragma once

#include <cstdint>

#include "render/frame.h"
#include "render/gfxi.h"

// A face as the pipeline uses it. Indices are 16 bits wide, so a geometry draws at most 65,536 vertices.
struct tFace {
    uint16_t shading;     // shading routine, refreshed from the material before each shading
    uint32_t vertexCount; // 3 or 4
    gfxiMat* material;    // not referenced: the host keeps materials alive while geometries use them
    float normal[3];
    float distance;     // plane distance: -(normal . first corner)
    uint16_t vertex[4]; // vertex indices, reversed in softraster's build
    uint16_t uv[4];     // uv indices, in the same order
    tFrameVertex* v[4]; // vertex-buffer entries, filled by the shading routine
};

// Geometry types choose the face handlers (0 and 2 draw alike).
constexpr int32_t kGeomTypeCulled = 0;
constexpr int32_t kGeomTypeClipped = 2;
constexpr int32_t kMaxGeometryIndex = 65536;

class tGeometry : public gfxiGeometry {
public:
    // softraster's build reverses each face's corners; d3draster's keeps the mesh order.
    explicit tGeometry(bool keepIndexOrder = false);
    ~tGeometry() override;

    int32_t Build(const gfxiMeshDesc* desc) override;                         // 4
    int32_t GetVertexCount() override { return vertexCount; }                 // 5
    int32_t GetPolygonCount() override { return faceCount; }                  // 6
    int32_t GetUVCount() override { return uvCount; }                         // 7
    int32_t GetNormalCount() override { return normalCount; }                 // 8
    int32_t GetColourCount() override { return colourCount; }                 // 9
    float* GetVertices() override { return vertices; }                        // 10
    void SetVertices(float* a) override;                                      // 11
    float* GetUVs() override { return uvs; }                                  // 12
    void SetUVs(float* a) override;                                           // 13
    float* GetNormals() override { return normals; }                          // 14
    void SetNormals(float* a) override;                                       // 15
    uint32_t* GetColours() override { return colours; }                       // 16
    void SetColours(uint32_t* a) override;                                    // 17
    gfxiMat* GetPolygonMaterial(int32_t face) override;                       // 18
    void SetPolygonMaterial(int32_t face, gfxiMat* mat) override;             // 19
    void GetFaceNormals(float* out) override;                                 // 20
    void SetFaceNormals(const float* in) override;                            // 21
    void ComputeFaceNormals() override;                                       // 22
    void SetBoundingSphere(float x, float y, float z, float radius) override; // 23
    void SetFlag(uint32_t bit, int32_t on) override;                          // 24
    int32_t TestFlag(uint32_t bit) override;                                  // 25

    uint32_t Flags() const { return flags; }
    int32_t Type() const { return type; }
    int32_t FaceCount() const { return faceCount; }
    tFace* Faces() { return faces; }
    const float* Sphere() const { return sphere; }
    bool KeepsIndexOrder() const { return keepOrder; }

    // Per-vertex data for the shading routines; null when the geometry has no such entry (the counts come
    // from the host and need not match the vertex count).
    const float* NormalOf(uint32_t vertex) const {
        return normals && vertex < uint32_t(normalCount) ? normals + 3 * vertex : nullptr;
    }
    const uint32_t* ColourOf(uint32_t vertex) const {
        return colours && vertex < uint32_t(colourCount) ? colours + vertex : nullptr;
    }
    const float* UVOf(uint32_t uv) const { return uvs && uv < uint32_t(uvCount) ? uvs + 2 * uv : nullptr; }

private:
    void FreeArrays();

    uint32_t flags = 0;
    int32_t type = kGeomTypeCulled;
    int32_t vertexCount = 0, faceCount = 0, uvCount = 0, normalCount = 0, colourCount = 0;
    float* vertices = nullptr;
    tFace* faces = nullptr;
    float* uvs = nullptr;
    float* normals = nullptr;
    uint32_t* colours = nullptr;
    float sphere[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool adoptedVertices = false, adoptedUVs = false, adoptedNormals = false, adoptedColours = false;
    bool built = false;
    bool keepOrder;
};
