// The geometry pipeline through a recording rasterizer: transformation, clipping, projection, back faces,
// sphere culling and the single-primitive slots.
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "render/geometry.h"
#include "render/testing/recording_rasterizer.h"

namespace {

constexpr float kIdentity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};

// A 640 x 480 display; projection scale 2 at near 1 makes the loaded matrix unscaled, so view space is the
// positions themselves and the side planes are x = +-z, y = +-z. A point (x, y, z) lands on the screen at
// (320 + 320 x / z, 240 + 240 y / z).
class Pipeline : public ::testing::Test {
protected:
    void SetUp() override { Start(rc); }

    static void Start(tRecordingRasterizer& context, float farZ = 1000.0f) {
        context.SetProjectionScale(2, 2);
        context.SetNear(1);
        context.SetFar(farZ);
        context.SetViewport(0, 0, 1, 1);
        context.BeginView();
        context.LoadMatrix(kIdentity);
    }

    // A geometry of triangles, each given as three corners (x, y, z).
    static tGeometry* Triangles(const std::vector<std::vector<float>>& corners, gfxiMat* material,
                                bool keepOrder = false) {
        static std::vector<float> vertices;
        static std::vector<gfxiPolygon> polygons;
        vertices.clear();
        polygons.clear();
        for (const auto& t : corners) {
            gfxiPolygon p{};
            p.vertexCount = 3;
            for (int k = 0; k < 3; ++k) {
                p.vertex[k] = uint32_t(vertices.size() / 3);
                vertices.insert(vertices.end(), t.begin() + 3 * k, t.begin() + 3 * k + 3);
            }
            polygons.push_back(p);
        }
        gfxiMeshDesc d{};
        d.vertexCount = int32_t(vertices.size() / 3);
        d.vertices = vertices.data();
        d.polygonCount = int32_t(polygons.size());
        d.polygons = polygons.data();
        d.materialCount = 1;
        d.materials = &material;
        auto* g = new tGeometry(keepOrder);
        EXPECT_EQ(g->Build(&d), 1);
        return g;
    }

    static bool InVertexBuffer(const gfxiVertex* v) {
        const auto* base = static_cast<const gfxiVertex*>(g_Pipeline.vertices);
        return v >= base && v < base + g_Pipeline.vertexCapacity;
    }

    tRecordingRasterizer rc;
    tFrameMaterial material;
};

// Screen-clockwise (y down) corners at depth z: the front face of softraster's reversed order.
std::vector<float> Front(float z, float dx = 0.0f) {
    return {dx, 0, z, dx + 1, 0, z, dx, 1, z};
}
std::vector<float> Back(float z, float dx = 0.0f) {
    return {dx, 0, z, dx, 1, z, dx + 1, 0, z};
}

TEST_F(Pipeline, InsideGeometryIsProjectedAndCulledWithoutClipping) {
    tGeometry* g = Triangles({Front(10), Back(10, 3)}, &material);
    EXPECT_EQ(rc.DrawGeometry(g), 1);
    ASSERT_EQ(rc.drawn.size(), 1u);
    const tRecordedPrimitive& p = rc.drawn[0];
    ASSERT_EQ(p.vertices.size(), 3u);
    // Straight from the vertex buffer, in reversed corner order.
    for (gfxiVertex* v : p.pointers)
        EXPECT_TRUE(InVertexBuffer(v));
    EXPECT_FLOAT_EQ(p.vertices[0].x, 320.0f);
    EXPECT_FLOAT_EQ(p.vertices[0].y, 240.0f + 24.0f);
    EXPECT_FLOAT_EQ(p.vertices[2].x, 320.0f);
    EXPECT_FLOAT_EQ(p.vertices[2].y, 240.0f);
    EXPECT_FLOAT_EQ(p.vertices[0].rhw, 0.1f);
    EXPECT_FLOAT_EQ(p.vertices[0].z, 0.01f);
    EXPECT_EQ(p.vertices[0].colour, 0xFFFFFFFFu);
    // The back face was rejected before its shading wrote its corners.
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(g_Pipeline.vertices[i].colour, 0u);
    g->Release();
}

TEST_F(Pipeline, TriangleThroughTheNearPlaneBecomesAQuad) {
    tFrameMaterial gouraud;
    gouraud.SetFlags(GFXI_MAT_FACE_LIT | GFXI_MAT_VERTEX_LIT, 1); // vertex class 1: rgb, alpha 255
    ASSERT_EQ(gouraud.VertexClass(), 1);
    gfxiTriangle t{};
    const float corners[3][3] = {{-1, 0, 3}, {1, 0, 3}, {0, 2, -1}};
    std::memcpy(t.position, corners, sizeof corners);
    t.colour[0] = 0x10000000;
    t.colour[1] = 0x10000000;
    t.colour[2] = 0x10C8C8C8;
    EXPECT_EQ(rc.DrawTriangle(&gouraud, &t), 1);
    ASSERT_EQ(rc.drawn.size(), 1u);
    const auto& v = rc.drawn[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    int onNear = 0;
    for (const gfxiVertex& x : v) {
        if (x.rhw == 1.0f) {
            ++onNear;
            EXPECT_FLOAT_EQ(x.z, 1.0f / 1000.0f);
            EXPECT_EQ(x.colour, 0xFF646464u); // halfway along each edge, alpha 255
        }
    }
    EXPECT_EQ(onNear, 2);
}

TEST_F(Pipeline, RejectsWhatLiesBeyondFarAndCollinearFaces) {
    tGeometry* far = Triangles({Front(2000)}, &material);
    rc.DrawGeometry(far);
    EXPECT_TRUE(rc.drawn.empty());
    EXPECT_EQ(g_Pipeline.vertices[0].colour, 0u); // rejected before shading
    far->Release();

    gfxiTriangle t{};
    const float collinear[3][3] = {{0, 0, 10}, {1, 1, 10}, {2, 2, 10}};
    std::memcpy(t.position, collinear, sizeof collinear);
    EXPECT_EQ(rc.DrawTriangle(&material, &t), 0);
    EXPECT_TRUE(rc.drawn.empty());
}

TEST_F(Pipeline, QuadCrossingEveryPlaneKeepsAllItsClippedCorners) {
    // A quad that the six planes cut into nine corners (more than eight).
    tRecordingRasterizer& context = rc;
    context.SetFar(20);
    context.BeginView();
    context.LoadMatrix(kIdentity);
    const float corners[4][3] = {
        {-5.49f, -3.01f, 16.41f}, {-19.26f, 6.07f, 27.58f}, {-5.74f, 5.06f, 4.59f}, {8.04f, -4.02f, -6.59f}};
    for (int flip = 0; flip < 2; ++flip) {
        gfxiQuad q{};
        for (int k = 0; k < 4; ++k)
            std::memcpy(q.position[k], corners[flip ? 3 - k : k], sizeof corners[0]);
        context.DrawQuad(&material, &q);
    }
    ASSERT_EQ(rc.drawn.size(), 1u); // one of the two windings faces the viewer
    const auto& v = rc.drawn[0].vertices;
    EXPECT_EQ(v.size(), 9u);
    for (const gfxiVertex& x : v) {
        EXPECT_GE(x.x, 0.0f);
        EXPECT_LE(x.x, 640.0f);
        EXPECT_GE(x.y, 0.0f);
        EXPECT_LE(x.y, 480.0f);
        EXPECT_GE(x.z, 1.0f / 20.0f - 1e-6f);
        EXPECT_LE(x.z, 1.0f + 1e-6f);
    }
}

TEST_F(Pipeline, ClippedCornersStayInsideAViewportOffTheOrigin) {
    rc.SetViewport(0.5f, 0.5f, 0.5f, 0.5f); // pixels 320..639 x 240..479
    rc.BeginView();
    rc.LoadMatrix(kIdentity);
    gfxiTriangle t{};
    // Crosses the right plane x = z: the new corners lie on the viewport's right edge.
    const float corners[3][3] = {{0, 0, 10}, {30, 0, 10}, {0, 5, 10}};
    std::memcpy(t.position, corners, sizeof corners);
    ASSERT_EQ(rc.DrawTriangle(&material, &t), 1);
    const auto& v = rc.drawn[0].vertices;
    ASSERT_EQ(v.size(), 4u);
    int onRightEdge = 0;
    for (const gfxiVertex& x : v) {
        EXPECT_GE(x.x, 320.0f);
        EXPECT_LE(x.x, 640.0f);
        EXPECT_GE(x.y, 240.0f);
        EXPECT_LE(x.y, 480.0f);
        if (std::fabs(x.x - 640.0f) < 0.01f)
            ++onRightEdge;
    }
    EXPECT_EQ(onRightEdge, 2);
}

TEST_F(Pipeline, SphereCullingSkipsSmallGeometries) {
    rc.SetState(GFXI_STATE_SPHERE_CULL, 1);
    rc.LoadMatrix(kIdentity); // kept for the sphere test
    // Nine vertices (three triangles) in front, but a bounding sphere behind the viewer.
    tGeometry* nine = Triangles({Front(10), Front(10, 2), Front(10, 4)}, &material);
    nine->SetBoundingSphere(0, 0, -50, 1);
    rc.DrawGeometry(nine);
    EXPECT_TRUE(rc.drawn.empty());
    EXPECT_EQ(rc.SphereResult(), -1);
    EXPECT_FLOAT_EQ(rc.GetViewSphere()->z, -50.0f);
    nine->Release();

    // Eight vertices or fewer are not sphere-tested.
    tGeometry* six = Triangles({Front(10), Front(10, 2)}, &material);
    six->SetBoundingSphere(0, 0, -50, 1);
    rc.DrawGeometry(six);
    EXPECT_EQ(rc.drawn.size(), 2u);
    six->Release();

    const float inside[3] = {0, 0, 10};
    EXPECT_EQ(rc.IsSphereVisible(inside, 1), 0);
    EXPECT_EQ(rc.IsSphereVisible(inside, 10),
              int32_t(kOutNear | kOutLeft | kOutRight | kOutTop | kOutBottom));
}

TEST_F(Pipeline, DrawingOffDrawsNothing) {
    tGeometry* g = Triangles({Front(10)}, &material);
    rc.SetState(GFXI_STATE_NO_DRAW, 1);
    EXPECT_EQ(rc.DrawGeometry(g), 1);
    rc.DrawTransformed(g);
    EXPECT_TRUE(rc.drawn.empty());
    g->Release();
}

TEST_F(Pipeline, ScreenPrimitivesGoStraightToTheSink) {
    gfxiVertex quad[4] = {};
    for (int i = 0; i < 4; ++i)
        quad[i].x = float(i);
    EXPECT_EQ(rc.DrawScreenQuad(&material, quad), 1);
    ASSERT_EQ(rc.drawn.size(), 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rc.drawn[0].pointers[i], &quad[3 - i]);

    rc.drawn.clear();
    rc.UseGivenOrder();
    rc.DrawScreenTriangle(&material, quad);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rc.drawn[0].pointers[i], &quad[i]);
}

TEST_F(Pipeline, BothWindingsDrawTheSameFaces) {
    // softraster's build reverses the corners and tests them one way, d3draster's keeps them and tests
    // them the other way: the same faces survive.
    for (bool given : {false, true}) {
        rc.drawn.clear();
        if (given)
            rc.UseGivenOrder();
        tGeometry* g = Triangles({Front(10), Back(10, 3)}, &material, given);
        rc.DrawGeometry(g);
        ASSERT_EQ(rc.drawn.size(), 1u) << given;
        EXPECT_FLOAT_EQ(rc.drawn[0].vertices[given ? 0 : 2].x, 320.0f) << given;
        EXPECT_FLOAT_EQ(rc.drawn[0].vertices[given ? 0 : 2].y, 240.0f) << given;
        g->Release();

        gfxiTriangle front{}, back{};
        const auto f = Front(10), b = Back(10);
        std::memcpy(front.position, f.data(), sizeof front.position);
        std::memcpy(back.position, b.data(), sizeof back.position);
        EXPECT_EQ(rc.DrawTriangle(&material, &front), 1) << given;
        EXPECT_EQ(rc.DrawTriangle(&material, &back), 0) << given;
    }
}

TEST_F(Pipeline, StripsAlternateTheirCornerOrder) {
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    rc.BeginStrip(&material);
    for (const auto& c : corners) {
        gfxiStripVertex sv{{c[0], c[1], 10}, 0xFF000000u | uint32_t(c[0] * 2 + c[1]), 0, 0};
        rc.StripVertex(&sv);
    }
    rc.EndStrip();
    ASSERT_EQ(rc.drawn.size(), 2u);
    auto id = [](const gfxiVertex& v) { return v.colour & 0xFF; };
    // (v2, v0, v1), then (v2, v1, v3).
    EXPECT_EQ(id(rc.drawn[0].vertices[0]), 2u);
    EXPECT_EQ(id(rc.drawn[0].vertices[1]), 0u);
    EXPECT_EQ(id(rc.drawn[0].vertices[2]), 1u);
    EXPECT_EQ(id(rc.drawn[1].vertices[0]), 2u);
    EXPECT_EQ(id(rc.drawn[1].vertices[1]), 1u);
    EXPECT_EQ(id(rc.drawn[1].vertices[2]), 3u);
}

TEST_F(Pipeline, PreparedVerticesStayWithinTheBuffers) {
    // More positions than the vertex buffer holds: the rest are left out, nothing is written past it.
    std::vector<float> positions(3 * 2000, 1.0f);
    EXPECT_EQ(rc.TransformVertices(positions.data(), 1000), 1000);
    EXPECT_EQ(rc.TransformVertices(positions.data(), 1000), g_Pipeline.vertexCapacity);
    // No lit-colour buffer yet: lighting writes nothing.
    rc.LightVertices(positions.data(), 10);

    // A geometry larger than the prepared buffers is not drawn from them.
    std::vector<std::vector<float>> many(600, Front(10));
    tGeometry* big = Triangles(many, &material);
    rc.DrawTransformed(big);
    EXPECT_TRUE(rc.drawn.empty());
    big->Release();

    // The prepared path draws what was transformed.
    tGeometry* g = Triangles({Front(10)}, &material);
    const auto f = Front(10);
    rc.TransformVertices(f.data(), 3);
    rc.DrawTransformed(g);
    EXPECT_EQ(rc.drawn.size(), 1u);
    g->Release();
}

} // namespace
