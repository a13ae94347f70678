// Materials, lights and geometries of the frame.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/geometry.h"
#include "render/light.h"
#include "render/material.h"

namespace {

// What Build takes off the greatest texture coordinate. As a power of two it makes 1 - kNudge
// exact in a float.
constexpr float kNudge = 1.0f / 65536.0f;

// A stand-in texture: the material only stores the pointer.
gfxiTexture* FakeTexture() {
    return reinterpret_cast<gfxiTexture*>(uintptr_t(0x1000));
}

// Row 0x41 gives the same pair as 0x1, since 0x40 is dropped without an effect bit. Row 0x5149
// ends at routine 0 although 0x5141 and 0x1149 have routines of their own.
TEST(FrameMaterial, ModesFollowTheFlags) {
    struct Case {
        uint32_t flags;
        int routine;
        int vertexClass;
    };
    // The uv-stage bit 0x40 follows the uv effect bits (0x100 here); alone it does not stay set.
    const Case cases[] = {
        {0x0, 0, 0},     {0x1, 3, 3},    {0x9, 4, 3},    {0x249, 7, 3},   {0x1001, 18, 4},
        {0x5141, 23, 4}, {0x5149, 0, 0}, {0x18, 9, 1},   {0x4011, 12, 4}, {0x1149, 21, 4},
        {0x1000, 15, 1}, {0x159, 13, 4}, {0x4000, 2, 0}, {0x2, 0, 0},     {0x41, 3, 3},
    };
    for (const Case& c : cases) {
        // A new material per row, so that no bit carries over from the row before.
        tFrameMaterial m;
        m.SetFlags(c.flags, 1);
        EXPECT_EQ(m.ShadingIndex(), c.routine) << std::hex << c.flags;
        EXPECT_EQ(m.VertexClass(), c.vertexClass) << std::hex << c.flags;
    }
}

// The steps build on each other: the flags go 0x1, 0x9, 0x249, 0x9, 0x8. The scale brings in two
// bits at once, its own 0x200 and the uv stage 0x40.
TEST(FrameMaterial, TextureFlagsAndUVTransforms) {
    tFrameMaterial m;
    m.SetTexture(FakeTexture());
    EXPECT_EQ(m.Flags(), 0x1u);
    EXPECT_EQ(m.ShadingIndex(), 3);
    m.SetFlags(GFXI_MAT_FACE_LIT, 1);
    EXPECT_EQ(m.ShadingIndex(), 4);
    m.SetUVTransform(GFXI_UV_SCALE, 2.0f, 2.0f);
    EXPECT_EQ(m.Flags(), 0x249u);
    EXPECT_EQ(m.ShadingIndex(), 7);
    gfxiMatDesc* desc = nullptr;
    // GetDesc returns its own argument, not a status; the desc arrives through that pointer.
    EXPECT_EQ(m.GetDesc(&desc), &desc);
    EXPECT_EQ(desc->flags, 0x249u);
    EXPECT_EQ(desc->scaleU, 2.0f);
    // A zero scale (either sign) clears the bit, and with it the uv stage.
    m.SetUVTransform(GFXI_UV_SCALE, -0.0f, 0.0f);
    EXPECT_EQ(m.Flags(), 0x9u);
    m.SetTexture(nullptr);
    EXPECT_EQ(m.Flags(), 0x8u);
    EXPECT_EQ(m.ShadingIndex(), 1);
}

TEST(FrameMaterial, ColourAndSet) {
    tFrameMaterial m;
    m.SetColour(255, 0, 0, 128);
    // Alpha is the last argument but the top byte: 128 is 0x80, red 255 is 0xFF.
    EXPECT_EQ(m.Colour(), 0x80FF0000u);
    EXPECT_FLOAT_EQ(m.ColourFloats()[0], 1.0f);
    EXPECT_FLOAT_EQ(m.ColourFloats()[1], 0.0f);

    // Set takes the desc's flags without recomputing the modes.
    gfxiMatDesc d{};
    d.colour = 0xFF102030;
    d.flags = GFXI_MAT_FACE_LIT;
    EXPECT_EQ(m.Set(&d), 1);
    EXPECT_EQ(m.Flags(), 0x8u);
    // SetFlags gives routine 1 for 0x8, so the 0 shows that Set left the routine alone.
    EXPECT_EQ(m.ShadingIndex(), 0);
    EXPECT_EQ(m.Colour(), 0xFF102030u);

    // Its own desc handed back keeps the flags it carried.
    gfxiMatDesc* own = nullptr;
    m.GetDesc(&own);
    own->texture = FakeTexture();
    own->flags = 0x9;
    // Source and destination are the same desc here, so Set may not clear its own before reading
    // it.
    m.Set(own);
    EXPECT_EQ(m.Flags(), 0x9u);
    EXPECT_EQ(m.Texture(), FakeTexture());
}

TEST(FrameLight, ColourBytesAreBlueGreenRed) {
    tFrameLight l;
    const uint8_t bgr[3] = {0, 128, 255};
    l.SetColour(bgr);
    EXPECT_FLOAT_EQ(l.Colour()[0], 1.0f);
    // 128 / 255 is 0.50196; the tolerance is tight enough to refuse 128 / 256 = 0.5.
    EXPECT_NEAR(l.Colour()[1], 0.502f, 0.0005f);
    EXPECT_FLOAT_EQ(l.Colour()[2], 0.0f);
    EXPECT_EQ(l.SetType(3), 1);
    EXPECT_EQ(l.GetType(), 3);
}

// A small mesh builder for the geometry tests.
struct Mesh {
    std::vector<float> vertices;
    std::vector<float> uvs;
    std::vector<gfxiPolygon> polygons;
    std::vector<gfxiMat*> materials;

    // vertexCount takes the full number of corners while at most four are copied, so a test can
    // make a record whose count is too large. A corner without a uv gets entry 0.
    void Polygon(uint32_t material, std::vector<uint32_t> corners, std::vector<uint32_t> uv = {}) {
        gfxiPolygon p{};
        p.material = material;
        p.vertexCount = uint32_t(corners.size());
        for (size_t k = 0; k < corners.size() && k < 4; ++k) {
            p.vertex[k] = corners[k];
            p.uv[k] = k < uv.size() ? uv[k] : 0;
        }
        polygons.push_back(p);
    }
    // The desc points into this Mesh's vectors, so the Mesh has to outlive it and must not grow
    // while it is in use.
    gfxiMeshDesc Desc() const {
        gfxiMeshDesc d{};
        d.vertexCount = int32_t(vertices.size() / 3);
        d.vertices = vertices.data();
        d.polygonCount = int32_t(polygons.size());
        d.polygons = polygons.data();
        d.uvCount = int32_t(uvs.size() / 2);
        d.uvs = uvs.empty() ? nullptr : uvs.data();
        d.materialCount = int32_t(materials.size());
        d.materials = materials.data();
        return d;
    }
};

TEST(Geometry, BuildReversesCornersGroupsByMaterialAndComputesNormals) {
    tFrameMaterial a, b;
    Mesh mesh;
    // Entries 4 to 6 repeat the points of 0 to 2, so a face's indices tell which polygon it came
    // from.
    mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0, 9, 9, 9, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.materials = {&a, &b};
    mesh.Polygon(1, {0, 1, 2});
    mesh.Polygon(0, {4, 5, 6});
    mesh.Polygon(1, {2, 1, 0});
    const gfxiMeshDesc desc = mesh.Desc();

    tGeometry g;
    ASSERT_EQ(g.Build(&desc), 1);
    ASSERT_EQ(g.GetPolygonCount(), 3);
    EXPECT_EQ(g.GetPolygonMaterial(0), &a);
    EXPECT_EQ(g.GetPolygonMaterial(1), &b);
    EXPECT_EQ(g.GetPolygonMaterial(2), &b);
    // Material 0 comes first, so the second polygon, {4, 5, 6}, is face 0, with its corners stored
    // as 6, 5, 4.
    const tFace& first = g.Faces()[0];
    EXPECT_EQ(first.vertex[0], 6);
    EXPECT_EQ(first.vertex[1], 5);
    EXPECT_EQ(first.vertex[2], 4);

    // Three floats a face, so z lies at 2, 5 and 8. The normals follow the mesh's corner order,
    // not the reversed one: edges (1, 0, 0) and (0, 1, 0) cross to (0, 0, 1).
    std::vector<float> normals(9);
    g.GetFaceNormals(normals.data());
    EXPECT_FLOAT_EQ(normals[2], 1.0f); // (0,0,0), (1,0,0), (0,1,0)
    EXPECT_FLOAT_EQ(normals[5], 1.0f);
    EXPECT_FLOAT_EQ(normals[8], -1.0f); // the same corners the other way round
    EXPECT_FLOAT_EQ(first.distance, 0.0f);

    // The build that keeps the mesh order stores the corners as given and lights the face alike.
    tGeometry kept(true);
    ASSERT_EQ(kept.Build(&desc), 1);
    EXPECT_EQ(kept.Faces()[0].vertex[0], 4);
    EXPECT_FLOAT_EQ(kept.Faces()[0].normal[2], 1.0f);

    // A second build changes nothing.
    Mesh other;
    other.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    other.materials = {&a};
    other.Polygon(0, {0, 1, 2});
    const gfxiMeshDesc otherDesc = other.Desc();
    // This mesh is well formed; the 0 comes from g having been built already.
    EXPECT_EQ(g.Build(&otherDesc), 0);
    EXPECT_EQ(g.GetPolygonCount(), 3);
}

TEST(Geometry, NudgesTheGreatestTextureCoordinatesOnce) {
    tFrameMaterial a;
    Mesh mesh;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    mesh.uvs = {0, 0, 1, 0, 1, 1, 0, 1};
    mesh.materials = {&a};
    mesh.Polygon(0, {0, 1, 2, 3}, {0, 1, 2, 3});
    mesh.Polygon(0, {0, 1, 2}, {0, 1, 2}); // shares the nudged entries
    const gfxiMeshDesc desc = mesh.Desc();
    tGeometry g;
    ASSERT_EQ(g.Build(&desc), 1);
    const float* uv = g.GetUVs();
    // A second nudge of a shared entry would give 1 - 2 / 65536, about 1.5e-5 lower, far beyond
    // the tolerance of EXPECT_FLOAT_EQ.
    const float one = 1.0f - kNudge;
    const float expected[8] = {0, 0, one, 0, one, one, 0, one};
    for (int i = 0; i < 8; ++i)
        EXPECT_FLOAT_EQ(uv[i], expected[i]) << i;
}

TEST(Geometry, BuildDropsPolygonsThatCannotBeDrawn) {
    tFrameMaterial a;
    Mesh mesh;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.uvs = {0, 0};
    mesh.materials = {&a, nullptr};
    mesh.Polygon(0, {0, 1, 2}, {0, 7, 0}); // uv index 7 out of range: kept, looked up as entry 0
    mesh.Polygon(0, {0, 1, 3});            // vertex index out of range
    mesh.Polygon(0, {0, 1});               // two corners
    mesh.Polygon(0, {0, 1, 2, 0, 1});      // five corners (the record holds four)
    mesh.Polygon(5, {0, 1, 2});            // material index out of range
    mesh.Polygon(1, {0, 1, 2});            // null material
    mesh.polygons[3].vertexCount = 5;
    const gfxiMeshDesc desc = mesh.Desc();
    tGeometry g;
    // Dropped polygons do not fail the build: five of the six go and the answer is still 1.
    ASSERT_EQ(g.Build(&desc), 1);
    ASSERT_EQ(g.GetPolygonCount(), 1);
    // Reversing three corners swaps the outer two, so the middle one is still the corner that
    // asked for entry 7.
    EXPECT_EQ(g.Faces()[0].uv[1], 0);

    // Arrays missing behind their counts refuse the build.
    gfxiMeshDesc broken = desc;
    broken.vertices = nullptr;
    // A new geometry, because g is already built and would refuse a second build anyway.
    tGeometry h;
    EXPECT_EQ(h.Build(&broken), 0);
    EXPECT_EQ(h.Build(nullptr), 0);
    broken = desc;
    broken.uvCount = -1;
    EXPECT_EQ(h.Build(&broken), 0);
}

// Edges along (1, 1, 1) have a zero cross product. Dividing by its length would give NaN, which
// fails these comparisons, so the normal has to stay 0.
TEST(Geometry, DegenerateFaceHasAZeroNormal) {
    tFrameMaterial a;
    Mesh mesh;
    mesh.vertices = {0, 0, 0, 1, 1, 1, 2, 2, 2}; // collinear
    mesh.materials = {&a};
    mesh.Polygon(0, {0, 1, 2});
    const gfxiMeshDesc desc = mesh.Desc();
    tGeometry g;
    ASSERT_EQ(g.Build(&desc), 1);
    for (float n : g.Faces()[0].normal)
        EXPECT_EQ(n, 0.0f);
    EXPECT_EQ(g.Faces()[0].distance, 0.0f);
}

TEST(Geometry, FlagsChooseTheType) {
    tGeometry g;
    g.SetFlag(2, 0);
    EXPECT_EQ(g.Type(), kGeomTypeClipped);
    g.SetFlag(4, 0);
    // Bits 2 and 4 are both clear by now, and that still counts as culled.
    EXPECT_EQ(g.Type(), kGeomTypeCulled);
    g.SetFlag(2, 0);
    // The argument is a mask: 6 sets bits 2 and 4 in one call, and bit 4 makes the type clipped
    // again.
    g.SetFlag(6, 1);
    EXPECT_EQ(g.Type(), kGeomTypeClipped);
    EXPECT_EQ(g.TestFlag(2), 1);
    EXPECT_EQ(g.TestFlag(4), 1);
    EXPECT_EQ(g.TestFlag(8), 0);
}

TEST(Geometry, VertexLitMaterialMarksTheGeometry) {
    tFrameMaterial lit;
    lit.SetFlags(GFXI_MAT_FACE_LIT | GFXI_MAT_VERTEX_LIT, 1);
    Mesh mesh;
    mesh.vertices = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    mesh.materials = {&lit};
    mesh.Polygon(0, {0, 1, 2});
    const gfxiMeshDesc desc = mesh.Desc();
    tGeometry g;
    ASSERT_EQ(g.Build(&desc), 1);
    EXPECT_EQ(g.TestFlag(8), 1); // the flag is the value 8, beside the culling and clipping bits 2 and 4
    // 0x100 is 1 << 8, the bit that would be set if 8 were taken as a bit number.
    EXPECT_EQ(g.TestFlag(0x100), 0);
}

} // namespace

#include "render/driver_factory.h"
#include "render/testing/recording_rasterizer.h"

namespace {

// The second object is refused while the first holds the one context slot. Once first is released
// a new one succeeds, which also shows that the refused object did not keep the slot.
TEST(DriverFactory, RefusedObjectsAreDestroyedAndNullReturned) {
    auto* first = NewCheckedObject<tRecordingRasterizer>();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(NewCheckedObject<tRecordingRasterizer>(), nullptr); // one context per library
    first->Release();
    auto* again = NewCheckedObject<tRecordingRasterizer>();
    EXPECT_NE(again, nullptr);
    again->Release();
    auto* light = NewUncheckedObject<tFrameLight>();
    ASSERT_NE(light, nullptr);
    light->Release();
}

} // namespace
