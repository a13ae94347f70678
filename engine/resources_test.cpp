/*
 * Drives the engine's materials, textures, palettes and geometries against a fake device and
 * context that record what reaches them. The fixture points the render port's statics at the fakes
 * before each test and clears them afterwards. Tests then compare the call log, the last driver
 * object made and the texts of the fatal boxes. Emptying a log or the box list midway ties the
 * next expectation to the calls made after it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/material.h"
#include "engine/render_port.h"
#include "engine/testing/test_driver.h"
#include "engine/texture.h"

namespace {

// At namespace scope because the box handler is a plain function with no fixture to write to.
std::vector<std::string> s_boxes;
bool RecordBox(const char* text) {
    s_boxes.emplace_back(text);
    return true; // OK: the caller goes on
}

class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        s_boxes.clear();
        oldBox = SetFatalBox(RecordBox);
        context = new testdriver::FakeContext(&device.log);
        tPort::device = &device;
        tPort::renderContext = context;
    }
    // The port's statics are nulled before the context is deleted and the device member dies, so
    // the port is not left pointing at a dead fake.
    void TearDown() override {
        tPort::device = nullptr;
        tPort::renderContext = nullptr;
        delete context;
        SetFatalBox(oldBox);
    }
    // Matches one whole logged line anywhere in the log: it shows that a call happened, not when
    // or how often.
    bool Logged(const std::string& call) const {
        return std::find(device.log.calls.begin(), device.log.calls.end(), call) != device.log.calls.end();
    }

    testdriver::FakeDevice device;
    testdriver::FakeContext* context = nullptr;
    FatalBoxFn oldBox = nullptr;
};

TEST_F(Resources, AlphaBelowTheThresholdLeavesTheColour) {
    const struct {
        float alpha;
        bool colourSent;
        uint8_t alphaByte;
    } cases[] = {{0.05f, false, 0}, {0.5f, true, 129}, {1.0f, true, 1}, {7.0f, true, 1}, {-1.0f, false, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        tMaterial m;
        device.log.calls.clear();
        m.SetAlpha(c.alpha);
        EXPECT_TRUE(m.GetFlags() & tMaterial::kAlphaSet);
        EXPECT_TRUE(Logged("mat SetFlags 4 1"));
        uint32_t colour = device.lastMaterial->desc.colour;
        if (c.colourSent)
            EXPECT_EQ(colour, uint32_t(c.alphaByte) << 24 | 0x102030u);
        else
            EXPECT_EQ(colour, 0xFF102030u);
    }
}

// Covers both orders: a texture bound before SetAlpha and one bound after it. The log is emptied
// between them, so the first call cannot satisfy the second check.
TEST_F(Resources, ATextureLosesItsColourKeyOnceAlphaIsSet) {
    tTexture early, late;
    tMaterial m;
    m.SetTexture(&early);
    device.log.calls.clear();
    m.SetAlpha(0.5f);
    EXPECT_TRUE(Logged("texture SetColourKey 0")) << "the bound texture";
    device.log.calls.clear();
    m.SetTexture(&late);
    EXPECT_TRUE(Logged("texture SetColourKey 0")) << "a texture bound afterwards";
    EXPECT_EQ(device.lastMaterial->desc.texture, late.GetDriverTexture());
    EXPECT_TRUE(m.GetFlags() & tMaterial::kTextured);
}

// Only green is inverted: 0x14 is 20, and 255 - 20 is 235, or 0xEB. Red 0x0A, blue 0x1E and the
// alpha byte 0x80 come through unchanged.
TEST_F(Resources, ColoursPassThroughTheRemapTables) {
    for (int i = 0; i < 256; ++i)
        g_ColourRemap.green[i] = uint8_t(255 - i);
    tMaterial m;
    m.SetColour(0x800A141E);
    // The tables are global, so the straight values go back for the tests that follow.
    for (int i = 0; i < 256; ++i)
        g_ColourRemap.green[i] = uint8_t(i);
    EXPECT_EQ(device.lastMaterial->desc.colour, 0x800AEB1Eu);
}

// The device makes no objects here, and RecordBox answers true, so execution goes on past the
// failure and each later call meets a missing driver object. The box list is compared before the
// texture and palette exist, so it holds the material's failure alone.
TEST_F(Resources, WithoutADriverObjectNothingIsCalledThroughIt) {
    device.noObjects = true;
    tMaterial m;
    EXPECT_EQ(s_boxes, (std::vector<std::string>{"Create gfxiMat failed"}));
    EXPECT_EQ(m.GetDriverMaterial(), nullptr);
    m.SetColour(1), m.SetAlpha(0.5f), m.SetState(2, 1), m.SetUVTransform(256, 1, 1);
    tTexture t;
    m.SetTexture(&t);
    t.Restore(), t.ClearColourKey();
    tPalette p;
    EXPECT_EQ(p.SetSize(256), 0);
    EXPECT_EQ(p.SetEntry(0, 1, 2, 3), 1);
}

// A geometry of one triangle whose first vertex has x = first.
tGeometry* MakeGeometry(float first) {
    // Static, so the arrays outlive the call; every geometry made here is built from the same two.
    // polygon.vertex[0] stays 0 from the zero initialisation, which makes the triangle 0, 1, 2.
    static float positions[9];
    positions[0] = first;
    static gfxiPolygon polygon{};
    polygon.vertexCount = 3;
    polygon.vertex[1] = 1, polygon.vertex[2] = 2;
    gfxiMeshDesc desc{};
    desc.vertexCount = 3;
    desc.vertices = positions;
    desc.polygonCount = 1;
    desc.polygons = &polygon;
    auto* g = new tGeometry;
    // Set before Create, which passes the sphere on to the driver geometry.
    g->SetBoundingSphere(1, 2, 3, 4);
    g->Create(desc);
    return g;
}

TEST_F(Resources, CreateHandsTheSphereToTheDriverGeometry) {
    tGeometry* g = MakeGeometry(5);
    EXPECT_EQ(g->GetVertexCount(), 3);
    EXPECT_EQ(g->GetPolygonCount(), 1);
    EXPECT_EQ(device.lastGeometry->sphere[3], 4.0f);
    EXPECT_EQ(g->GetVertices()[0], 5.0f);
    delete g;
}

// The x of the first vertex tells whose array was drawn: 9 for the override, 1 for the source.
// Drawing source and plain again after the override is freed shows that no pointer to it stayed
// behind. An instance refuses to make a further instance.
TEST_F(Resources, AnInstanceNeverLeavesItsVerticesBehind) {
    tGeometry* source = MakeGeometry(1);
    tGeometryInstance* withOwn = source->NewInstance();
    tGeometryInstance* plain = source->NewInstance();
    EXPECT_EQ(plain->NewInstance(), nullptr);
    auto* own = new float[9]{9, 0, 0, 0, 0, 0, 0, 0, 0};
    withOwn->SetVertexOverride(own);

    withOwn->Render();
    plain->Render();
    delete withOwn;
    delete[] own; // the scene object frees its array with the instance
    source->Render();
    plain->Render();
    EXPECT_EQ(context->drawnX, (std::vector<float>{9, 1, 1, 1}))
        << "only the instance with an override draws with it";
    delete plain;
    delete source;
}

// Both setters are called on the instance, yet the source's bounds stay 0 and the sphere read back
// is the source's, not the four sevens.
TEST_F(Resources, InstancesKeepTheirOwnBoundsAndReadTheSources) {
    tGeometry* source = MakeGeometry(1);
    tGeometryInstance* instance = source->NewInstance();
    const float bounds[6] = {1, 2, 3, 4, 5, 6};
    instance->SetBounds(bounds);
    instance->SetBoundingSphere(7, 7, 7, 7);
    EXPECT_EQ(source->GetBounds()[0], 0.0f) << "stored into the instance, not the source";
    EXPECT_EQ(instance->GetBoundingSphere(), source->GetBoundingSphere()) << "read from the source";
    EXPECT_EQ(instance->GetDriverGeometry(), source->GetDriverGeometry());
    delete instance;
    delete source;
}

TEST_F(Resources, FailuresGoThroughFatalCheckAndDrawNothing) {
    tGeometry* g = MakeGeometry(1);
    context->drawResult = 0;
    EXPECT_EQ(g->Render(), 0);
    EXPECT_EQ(s_boxes, (std::vector<std::string>{"Render geo failed"}));
    delete g;

    s_boxes.clear();
    device.failBuild = true;
    g = MakeGeometry(1);
    EXPECT_EQ(s_boxes, (std::vector<std::string>{"GFXI internal error:  Could not greate geometry"}));
    EXPECT_EQ(g->GetDriverGeometry(), nullptr);
    // Emptied so that an entry could come only from the unbuilt geometry.
    context->drawnX.clear();
    EXPECT_EQ(g->Render(), 0);
    EXPECT_TRUE(context->drawnX.empty()) << "after OK nothing draws with an unbuilt geometry";
    delete g;
}

TEST_F(Resources, TextureOwnsItsPalette) {
    auto* t = new tTexture;
    auto* p = new tPalette;
    EXPECT_EQ(p->SetSize(16), 1);
    EXPECT_EQ(p->GetSize(), 16);
    p->SetEntry(3, 1, 2, 3);
    // Entries lie flat, three components each, so entry 3 starts at index 3 * 3 = 9 with its red.
    EXPECT_EQ(device.lastPalette->entries[9], 1);
    t->SetPalette(p);
    EXPECT_EQ(device.lastTexture->palette, p->GetDriverPalette());
    delete t; // deletes the palette too: ASan reports a leak otherwise
}

} // namespace
