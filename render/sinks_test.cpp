// The primitive sinks: direct drawing, and the depth sort of a batch.
#include <vector>

#include <gtest/gtest.h>

#include "render/sinks.h"
#include "render/testing/recording_rasterizer.h"

namespace {

class Sorting : public ::testing::Test {
protected:
    void SetUp() override { rc.SetState(GFXI_STATE_DEPTH_SORT, 1); }

    // A screen triangle whose deepest corner lies at z; its x says which one it was.
    void Submit(float z, float id, int corners = 3) {
        std::vector<gfxiVertex> v(static_cast<size_t>(corners));
        for (int i = 0; i < corners; ++i)
            v[size_t(i)] = gfxiVertex{id, float(i), i == 1 ? z : z / 2, 1, 0, 0, 0, 0};
        std::vector<gfxiVertex*> p;
        for (gfxiVertex& x : v)
            p.push_back(&x);
        rc.CurrentSink()->Draw(&material, p.data(), corners);
    }
    std::vector<float> DrawnIds() const {
        std::vector<float> ids;
        for (const auto& p : rc.drawn)
            ids.push_back(p.vertices[0].x);
        return ids;
    }

    tRecordingRasterizer rc;
    tFrameMaterial material;
};

TEST_F(Sorting, BackToFrontOrFrontToBack) {
    for (bool frontToBack : {false, true}) {
        rc.drawn.clear();
        rc.SetState(GFXI_STATE_FRONT_TO_BACK, frontToBack);
        rc.BeginBatch(1, 1000);
        Submit(0.25f, 1);
        Submit(0.5f, 2);
        Submit(0.75f, 3);
        EXPECT_TRUE(rc.drawn.empty()); // nothing before the batch ends
        rc.EndBatch();
        const std::vector<float> expected =
            frontToBack ? std::vector<float>{1, 2, 3} : std::vector<float>{3, 2, 1};
        EXPECT_EQ(DrawnIds(), expected) << frontToBack;
    }
}

TEST_F(Sorting, EqualDepthsDrawTheLaterFirst) {
    for (bool frontToBack : {false, true}) {
        rc.drawn.clear();
        rc.SetState(GFXI_STATE_FRONT_TO_BACK, frontToBack);
        rc.BeginBatch(1, 1000);
        Submit(0.5f, 1);
        Submit(0.5f, 2);
        rc.EndBatch();
        EXPECT_EQ(DrawnIds(), (std::vector<float>{2, 1})) << frontToBack;
    }
}

TEST_F(Sorting, DepthsAtAndBeyondFarAreClampedIntoTheKey) {
    gfxiVertex far{0, 0, 1.0f, 1, 0, 0, 0, 0}, beyond{0, 0, 7.5f, 1, 0, 0, 0, 0},
        near{0, 0, 0.0f, 1, 0, 0, 0, 0};
    gfxiVertex* a[1] = {&far};
    gfxiVertex* b[1] = {&beyond};
    gfxiVertex* c[1] = {&near};
    EXPECT_EQ(DepthKey(a, 1, false), 16383);
    EXPECT_EQ(DepthKey(b, 1, false), 16383);
    EXPECT_EQ(DepthKey(a, 1, true), 0);
    EXPECT_EQ(DepthKey(c, 1, true), 16383);

    // The farthest of a batch is drawn first even at exactly the far distance.
    rc.BeginBatch(1, 1000);
    Submit(0.9f, 1);
    Submit(1.0f, 2);
    rc.EndBatch();
    EXPECT_EQ(DrawnIds(), (std::vector<float>{2, 1}));
}

TEST_F(Sorting, CapacityInPrimitivesAndInBytes) {
    rc.BeginBatch(1, 1000);
    for (int i = 0; i < 2001; ++i)
        Submit(0.5f, float(i));
    rc.EndBatch();
    EXPECT_EQ(rc.drawn.size(), 2000u);
    EXPECT_EQ(rc.drawn.back().vertices[0].x, 0.0f); // the 2001st was dropped, not the first

    // Polygons of many corners fill the arena before the count runs out; the rest are dropped and
    // nothing is written past it.
    rc.drawn.clear();
    rc.BeginBatch(1, 1000);
    for (int i = 0; i < 2000; ++i)
        Submit(0.5f, float(i), 16);
    rc.EndBatch();
    const size_t fits = (2000 * tDepthSortSink::kBytesPerPrimitive) /
                        (sizeof(tDepthSortSink::tKeptHeader) + 16 * sizeof(gfxiVertex));
    EXPECT_EQ(rc.drawn.size(), fits);
    for (const auto& p : rc.drawn)
        EXPECT_EQ(p.vertices.size(), 16u);
}

TEST_F(Sorting, KeptPrimitivesAreCopies) {
    tFrameMaterial textured;
    textured.SetTexture(reinterpret_cast<gfxiTexture*>(uintptr_t(0x40)));
    rc.BeginBatch(1, 1000);
    gfxiVertex v[3] = {{1, 2, 0.5f, 1, 0xFF00FF00u, 7, 0.25f, 0.75f}, {}, {}};
    gfxiVertex* p[3] = {&v[0], &v[1], &v[2]};
    rc.CurrentSink()->Draw(&textured, p, 3);
    v[0].x = 99; // the source changes after it was kept
    rc.EndBatch();
    ASSERT_EQ(rc.drawn.size(), 1u);
    EXPECT_EQ(rc.drawn[0].vertices[0].x, 1.0f);
    EXPECT_EQ(rc.drawn[0].vertices[0].colour, 0xFF00FF00u);
    EXPECT_EQ(rc.drawn[0].vertices[0].v, 0.75f);
    EXPECT_NE(rc.drawn[0].material, &textured); // replayed through a temporary material
    EXPECT_EQ(rc.drawn[0].texture, textured.Texture());
    EXPECT_EQ(rc.drawn[0].flags, textured.Flags());
}

TEST_F(Sorting, EmptyBatchAndDirectDrawing) {
    rc.BeginBatch(1, 1000);
    rc.EndBatch();
    EXPECT_TRUE(rc.drawn.empty());

    rc.SetState(GFXI_STATE_DEPTH_SORT, 0);
    rc.BeginBatch(1, 1000);
    Submit(0.5f, 1);
    EXPECT_EQ(rc.drawn.size(), 1u); // at once
    rc.EndBatch();
    EXPECT_EQ(rc.drawn.size(), 1u);
}

TEST(BucketSort, OrdersEveryKey) {
    // Keys spread over both bucket passes come out greatest first.
    std::vector<tSortNode> nodes(300);
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i].key = uint16_t((i * 7919) % 16384);
        nodes[i].data = nullptr;
        nodes[i].next = i + 1 < nodes.size() ? &nodes[i + 1] : nullptr;
    }
    tSortNode* head = BucketSortByDepth(&nodes[0]);
    int count = 0;
    for (tSortNode* n = head; n; n = n->next, ++count) {
        if (n->next) {
            EXPECT_GE(n->key, n->next->key);
        }
    }
    EXPECT_EQ(count, 300);
}

} // namespace
