// Lighting and the shading routines, seen in the colours and texture coordinates the rasterizer gets.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/geometry.h"
#include "render/light.h"
#include "render/testing/recording_rasterizer.h"

namespace {

constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
constexpr float kPi = 3.14159265f;

// One front-facing triangle at depth 10 with per-vertex normals, uvs and colours; its face normal is
// (0, 0, 1).
struct Triangle {
    std::vector<float> vertices{0, 0, 10, 1, 0, 10, 0, 1, 10};
    std::vector<float> normals{0, 0, 1, 0, 0, 1, 0, 0, 1};
    std::vector<float> uvs{0, 0, 0, 0, 0, 0};
    std::vector<uint32_t> colours{0xFF112233, 0xFF445566, 0xFF778899};

    tGeometry* Build(gfxiMat* material) {
        gfxiPolygon p{};
        p.vertexCount = 3;
        for (uint32_t k = 0; k < 3; ++k)
            p.vertex[k] = p.uv[k] = k;
        gfxiMeshDesc d{};
        d.vertexCount = 3;
        d.vertices = vertices.data();
        d.polygonCount = 1;
        d.polygons = &p;
        d.normalCount = int32_t(normals.size() / 3);
        d.normals = normals.data();
        d.uvCount = int32_t(uvs.size() / 2);
        d.uvs = uvs.data();
        d.colourCount = int32_t(colours.size());
        d.colours = colours.data();
        d.materialCount = 1;
        d.materials = &material;
        auto* g = new tGeometry;
        EXPECT_EQ(g->Build(&d), 1);
        return g;
    }
};

class Shading : public ::testing::Test {
protected:
    void SetUp() override {
        rc.SetProjectionScale(2, 2);
        rc.SetViewport(0, 0, 1, 1);
        rc.BeginView();
        rc.LoadMatrix(kIdentity);
    }

    // Draws the triangle with the material and returns the corners handed to the rasterizer, in the
    // order of the polygon's vertices 0, 1, 2.
    std::vector<gfxiVertex> Draw(tFrameMaterial& material, Triangle t = Triangle()) {
        rc.drawn.clear();
        tGeometry* g = t.Build(&material);
        rc.DrawGeometry(g);
        g->Release();
        EXPECT_EQ(rc.drawn.size(), 1u);
        if (rc.drawn.empty())
            return {};
        const auto& v = rc.drawn[0].vertices;
        return {v[2], v[1], v[0]};
    }

    void Light(int index, float dz, uint8_t grey = 255) {
        tFrameLight l;
        const float d[3] = {0, 0, dz};
        const uint8_t c[3] = {grey, grey, grey};
        l.SetDirection(d);
        l.SetColour(c);
        rc.SetLight(index, &l);
    }

    tRecordingRasterizer rc;
};

uint32_t Grey(uint32_t level, uint32_t alpha = 255) {
    return (alpha << 24) | (level << 16) | (level << 8) | level;
}

TEST_F(Shading, FaceLighting) {
    tFrameMaterial lit;
    lit.SetFlags(GFXI_MAT_FACE_LIT, 1);
    EXPECT_EQ(Draw(lit)[0].colour, Grey(51)); // ambient 0.2 alone

    Light(0, -1); // against the face normal: the whole light, clamped
    EXPECT_EQ(Draw(lit)[0].colour, Grey(255));

    rc.SetLight(0, nullptr);
    Light(0, 1); // along the face normal: nothing from it
    EXPECT_EQ(Draw(lit)[1].colour, Grey(51));

    tFrameMaterial mono;
    mono.SetFlags(GFXI_MAT_FACE_INTENSITY, 1);
    mono.SetColour(255, 128, 0, 77);
    Light(0, 0); // at a right angle: half the light
    const uint32_t level = uint32_t(0.7f * 255.0f);
    EXPECT_EQ(Draw(mono)[2].colour,
              (77u << 24) | (level << 16) | (uint32_t(128 * 0.0039215689f * level) << 8));
}

TEST_F(Shading, VertexLighting) {
    tFrameMaterial lit;
    lit.SetFlags(GFXI_MAT_FACE_LIT | GFXI_MAT_VERTEX_LIT, 1);
    ASSERT_EQ(lit.ShadingIndex(), 9);
    Light(0, -1); // lit colour 2.2 per channel, clamped to 1 before scaling
    for (const gfxiVertex& v : Draw(lit))
        EXPECT_EQ(v.colour, Grey(255));
    EXPECT_FLOAT_EQ(g_Pipeline.lit[0], 2.2f);

    Light(0, 1); // along the normal: the ambient part only
    EXPECT_EQ(Draw(lit)[0].colour, Grey(51));

    // With every light off the colours are the ambient ones, not what the buffer held from before.
    Light(0, -1);
    Draw(lit);
    rc.RemoveLight(0);
    for (const gfxiVertex& v : Draw(lit))
        EXPECT_EQ(v.colour, Grey(51));

    // A geometry with fewer normals than vertices lights the rest with the ambient colour.
    Light(0, -1);
    Triangle fewer;
    fewer.normals.resize(3);
    const auto v = Draw(lit, fewer);
    EXPECT_EQ(v[0].colour, Grey(255));
    EXPECT_EQ(v[1].colour, Grey(51));
}

TEST_F(Shading, SharedLitVerticesTakeEachFacesMaterial) {
    // A strip of four triangles over six vertices, each sharing an edge with the next, alternating two
    // materials lit per vertex: every face's corners carry its own material's colour, whichever face reached
    // a shared vertex first, and a second draw after the material changes carries the new colour.
    tFrameMaterial red, green;
    for (tFrameMaterial* m : {&red, &green})
        m->SetFlags(GFXI_MAT_FACE_LIT | GFXI_MAT_VERTEX_LIT, 1);
    red.SetColour(255, 0, 0, 255);
    green.SetColour(0, 255, 0, 255);
    Light(0, -1); // every vertex lit fully (2.2, clamped to 1 after the material)
    std::vector<float> vertices, normals;
    for (int i = 0; i < 6; ++i) {
        vertices.insert(vertices.end(), {float(i / 2), float(i % 2), 10});
        normals.insert(normals.end(), {0, 0, 1});
    }
    std::vector<gfxiPolygon> polygons(4);
    for (uint32_t f = 0; f < 4; ++f) {
        gfxiPolygon& p = polygons[f];
        p.vertexCount = 3;
        p.material = f % 2;
        // Both windings of the strip face the viewer.
        const uint32_t corners[2][3] = {{f, f + 2, f + 1}, {f, f + 1, f + 2}};
        for (int k = 0; k < 3; ++k)
            p.vertex[k] = corners[f % 2][k];
    }
    gfxiMat* materials[2] = {&red, &green};
    gfxiMeshDesc d{};
    d.vertexCount = 6;
    d.vertices = vertices.data();
    d.polygonCount = 4;
    d.polygons = polygons.data();
    d.normalCount = 6;
    d.normals = normals.data();
    d.materialCount = 2;
    d.materials = materials;
    tGeometry g;
    ASSERT_EQ(g.Build(&d), 1);
    for (uint32_t redColour : {0xFFFF0000u, 0xFF0000FFu}) {
        rc.drawn.clear();
        rc.DrawGeometry(&g);
        ASSERT_EQ(rc.drawn.size(), 4u);
        int reds = 0, greens = 0; // the geometry draws its faces grouped by material
        for (const auto& face : rc.drawn) {
            const uint32_t c = face.vertices[0].colour;
            reds += c == redColour;
            greens += c == 0xFF00FF00u;
            for (const gfxiVertex& v : face.vertices)
                EXPECT_EQ(v.colour, c);
        }
        EXPECT_EQ(reds, 2);
        EXPECT_EQ(greens, 2);
        red.SetColour(0, 0, 255, 255);
    }
}

TEST_F(Shading, VertexLitMaterialOnAGeometryBuiltWithoutIt) {
    // The material turns to per-vertex lighting after the geometry was built: the geometry lights no
    // vertices and the lit-colour buffer does not exist, so the corners take the ambient colour.
    tFrameMaterial m;
    Triangle t;
    tGeometry* g = t.Build(&m);
    m.SetFlags(GFXI_MAT_FACE_LIT | GFXI_MAT_VERTEX_LIT, 1);
    ASSERT_EQ(g_Pipeline.lit, nullptr);
    rc.DrawGeometry(g);
    ASSERT_EQ(rc.drawn.size(), 1u);
    EXPECT_EQ(rc.drawn[0].vertices[0].colour, Grey(51));
    g->Release();
}

TEST_F(Shading, VertexColoursAndUVs) {
    tFrameMaterial m;
    m.SetTexture(reinterpret_cast<gfxiTexture*>(uintptr_t(0x40)));
    m.SetFlags(GFXI_MAT_VERTEX_COLOURS | GFXI_MAT_FACE_LIT, 1);
    ASSERT_EQ(m.ShadingIndex(), 19);
    Triangle t;
    t.uvs = {0.25f, 0.5f, 0.5f, 0.25f, 0.125f, 0.125f};
    const auto v = Draw(m, t);
    EXPECT_EQ(v[0].colour, 0xFF112233u);
    EXPECT_EQ(v[2].colour, 0xFF778899u);
    EXPECT_FLOAT_EQ(v[2].u, 0.125f);
    EXPECT_FLOAT_EQ(v[1].u, 0.5f - 1.0f / 65536); // the polygon's greatest u, nudged
}

TEST_F(Shading, TextureCoordinateStage) {
    struct Case {
        const char* what;
        void (*setUp)(tFrameMaterial&);
        float u, v; // of vertex 0, whose uv is (0.75, 0.25)
    };
    const Case cases[] = {
        {"scale about a pivot",
         [](tFrameMaterial& m) {
             m.SetUVTransform(GFXI_UV_SCALE, 2, 2);
             m.SetUVTransform(GFXI_UV_PIVOT, 0.5f, 0.5f);
         },
         1.0f, 0.0f},
        {"quarter turn with an offset",
         [](tFrameMaterial& m) {
             m.SetUVTransform(GFXI_UV_ROTATE, kPi / 2, 0);
             m.SetUVTransform(GFXI_UV_OFFSET, 1, 0);
         },
         1.25f, -0.75f},
        {"environment map, normal tilted in x", [](tFrameMaterial& m) { m.SetFlags(GFXI_MAT_ENVMAP, 1); },
         0.98f, 0.5f},
    };
    for (const Case& c : cases) {
        tFrameMaterial m;
        m.SetTexture(reinterpret_cast<gfxiTexture*>(uintptr_t(0x40)));
        c.setUp(m);
        Triangle t;
        t.uvs = {0.75f, 0.25f, 0, 0, 0, 0.25f}; // vertex 0 holds the greatest u: nudged by 1/65536
        t.normals = {0.6f, 0, 0.8f, 0, 0, 1, 0, 0, 1};
        const auto v = Draw(m, t);
        ASSERT_FALSE(v.empty()) << c.what;
        EXPECT_NEAR(v[0].u, c.u, 1e-4f) << c.what;
        EXPECT_NEAR(v[0].v, c.v, 1e-4f) << c.what;
    }
}

TEST_F(Shading, DegenerateFaceCrossingTheFrustumGetsFiniteColours) {
    // Collinear corners give no face normal; a face crossing the near plane is shaded before its back
    // face test, so its lighting must not come from NaN.
    tFrameMaterial lit;
    lit.SetFlags(GFXI_MAT_FACE_LIT, 1);
    Light(0, -1);
    Triangle t;
    t.vertices = {0, 0, 5, 0, 0, 0.5f, 0, 0, -4};
    tGeometry* g = t.Build(&lit);
    rc.DrawGeometry(g);
    EXPECT_TRUE(rc.drawn.empty());
    // Half the light (side-on) plus the ambient.
    EXPECT_EQ(g_Pipeline.vertices[0].colour, Grey(uint32_t(0.7f * 255.0f)));
    g->Release();
}

} // namespace
