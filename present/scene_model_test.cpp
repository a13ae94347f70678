// Scene models: placing, the characters' poses from their animation sets, the mirrored pose and its
// restoring, the missing geometry that ends the program; and the overlays' placement on the screen.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "engine/art_handlers.h"
#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/render_port.h"
#include "engine/testing/test_driver.h"
#include "present/overlay.h"
#include "present/scene_model.h"
#include "present/testing/scene_meshes.h"

namespace {

// Gives each test a fake device, freshly initialised inventory sections and empty animation sets,
// because the port, the inventory and the sets are globals that would otherwise carry state from
// test to test.
class SceneModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        tPort::device = &device;
        InitInventorySections();
        for (KeyedList& list : g_AnimationSets)
            list.Clear();
    }
    void TearDown() override {
        // The lists go first, as their nodes point at the animations and meshes purged next.
        // Animations are purged before geometry because they were bound to those meshes.
        for (KeyedList& list : g_AnimationSets)
            list.Clear();
        for (int s : {tInventory::INVANI, tInventory::INVGEO})
            Inventory().Purge(s);
        tPort::device = nullptr;
    }

    static tGeometry* Mesh(const char* name, int n) { return AddTestMesh(name, n); }

    // An animation of the mesh: vertex i of frame f at (f, i % 100, i / 100 + 1).
    CompressedAnimation* Animation(tGeometry* mesh, int frames) {
        auto* a = new CompressedAnimation;
        a->BindMesh(mesh);
        a->SetFrameCount(frames);
        for (int f = 0; f < frames; ++f) {
            uint32_t* words = a->NewFrameBuffer();
            // Packs x into the low byte, y into the next and z into the third. Vertex 172 of frame
            // 2 becomes 2, 72, 2, so a vertex shows both its frame and its number.
            for (int i = 0; i < a->GetVertexCount(); ++i)
                words[i] = uint32_t(f) | uint32_t(i % 100) << 8 | uint32_t(i / 100 + 1) << 16;
            a->SetFrame(f, words);
        }
        Inventory().Add(tInventory::INVANI, a, 1);
        return a;
    }

    testdriver::FakeDevice device;
};

// A texture whose file lacks part of its pixels or its palette loads with that part blank; the file is
// named once on standard error, and a whole one says nothing.
TEST_F(SceneModelTest, ATextureShortOfItsPixelsOrPaletteNamesItsFile) {
    // An 8 by 8 texture needs 64 pixels; the cut case writes 55. A pixel count of -1 leaves the
    // pixel chunk out altogether, which differs from a chunk that is too short.
    constexpr int kSide = 8;
    const struct {
        const char* file;
        const char* texture;
        bool palette;
        int pixels;
        bool named;
    } cases[] = {
        {"GART3\\STA\\WHOLE.BIN", "whole", true, kSide * kSide, false},
        {"GART3\\STA\\CUT.BIN", "cut", true, kSide * kSide - 9, true},
        {"GART3\\STA\\NOPIXELS.BIN", "nopixels", true, -1, true},
        {"GART3\\STA\\NOPALETTE.BIN", "nopalette", false, kSide * kSide, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        datagen::ChunkWriter w;
        // The texture chunk is nested in an outer chunk, and the palette and pixels are nested in
        // the texture, so each Begin needs its End in reverse order.
        w.Begin(0xFF00);
        w.Begin(ArtChunk::kTexture);
        w.String(c.texture);
        w.U32(0);
        w.I16(kSide), w.I16(kSide), w.I16(8);
        if (c.palette) {
            w.Begin(ArtChunk::kPalette);
            // 256 colours of three bytes each; the value wraps at 256, as the contents do not
            // matter here.
            for (int i = 0; i < 768; ++i)
                w.U8(uint8_t(i));
            w.End();
        }
        if (c.pixels >= 0) {
            w.Begin(ArtChunk::kPixels);
            for (int i = 0; i < c.pixels; ++i)
                w.U8(1);
            w.End();
        }
        w.End();
        w.End();
        // The second load of the same damaged file must still succeed but print nothing.
        for (int load = 0; load < 2; ++load) {
            testing::internal::CaptureStderr();
            EXPECT_TRUE(LoadSceneChunks(w.Bytes(), c.file));
            EXPECT_EQ(testing::internal::GetCapturedStderr(),
                      c.named && load == 0
                          ? std::string(c.file) +
                                " is damaged: a texture lacks part of its pixels or its palette; "
                                "the missing part is blank\n"
                          : "");
        }
        EXPECT_TRUE(Inventory().Find(tInventory::INVTEX, c.texture)) << "the texture is still there";
    }
    // TearDown purges just animations and geometry, so the textures made here are removed by the
    // test itself.
    Inventory().Purge(tInventory::INVTEX);
}

// The translation comes second so that it is not turned by the rotation: elements 9 to 11 hold
// exactly the offsets given. Elements 6 to 8 are where the model's z axis ends up.
TEST_F(SceneModelTest, ARotationThenATranslationPlacesTheModel) {
    SceneModel m;
    m.ResetTransform();
    m.Rotate(0, 0x4000, 0); // a quarter turn: +z goes to +x
    m.Translate(10, 2, -5);
    const float* x = m.Matrix();
    EXPECT_NEAR(x[6], 1.0f, 1e-5f);
    EXPECT_NEAR(x[8], 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(x[9], 10.0f);
    EXPECT_FLOAT_EQ(x[10], 2.0f);
    EXPECT_FLOAT_EQ(x[11], -5.0f);
    EXPECT_EQ(m.angles[1], 0x4000);
    m.Rotate(0, 98304.0f, 0); // truncated to 16 bits: half a turn
    // Only the stored angle is checked, because the matrix by now combines both rotations with the
    // translation.
    EXPECT_EQ(uint16_t(m.angles[1]), 0x8000);
}

// Follows one buffer through a mirrored pose: negated for drawing, restored for reading, then
// posed again without mirroring. The mirror mesh has the same 173 vertices as the goalie's,
// without which SetAnimation would not mirror.
TEST_F(SceneModelTest, AMirroredGoalieIsDrawnThroughItsMirrorAndRestoredExactly) {
    tGeometry* mesh = Mesh("GOAL00", 173);
    tGeometry* mirror = Mesh("DMYGLY", 173);
    // Set 0 stays without mesh or animation, so the pose can only come from finding key 1.
    g_AnimationSets[kFamilyGoalie].Add(0);
    g_AnimationSets[kFamilyGoalie].Add(1);
    KeyedList::Node* node = g_AnimationSets[kFamilyGoalie].Find(1);
    node->geometry = mesh;
    node->animation = Animation(mesh, 3);

    AnimatedSceneModel goalie(kModelGoalie);
    goalie.mirrorGeometry = mirror;
    goalie.mirrored = 1;
    ASSERT_TRUE(goalie.SetAnimation(0x0102));
    const float* posed = goalie.PosedVertices();
    // Drawn with z negated through the mirror geometry.
    EXPECT_EQ(static_cast<tGeometryInstance*>(goalie.Geometry())->GetSource(), mirror);
    // Vertex 172 has z = 172 / 100 + 1 = 2 in integer division, negated for the mirror.
    EXPECT_FLOAT_EQ(posed[3 * 172 + 2], -2.0f);
    int count = 0;
    // Restores into the controller's own buffer, so posed, which points there, now shows the
    // unmirrored values.
    goalie.RestoreVertices(goalie.PosedVertices(), &count);
    EXPECT_EQ(count, 173);
    for (int i = 0; i < 173; ++i) {
        EXPECT_FLOAT_EQ(posed[3 * i], 2.0f);
        EXPECT_FLOAT_EQ(posed[3 * i + 2], float(i / 100 + 1));
    }
    // Its vertices read mirrored.
    float v[3];
    // The buffer holds z = 2 again, but mirrored is still set, so GetVertex negates it on the way
    // out.
    ASSERT_TRUE(goalie.GetVertex(v, 172));
    EXPECT_FLOAT_EQ(v[2], -2.0f);

    goalie.mirrored = 0;
    // Set 1, frame 1: x equals the frame number, which shows that the buffer was posed anew.
    ASSERT_TRUE(goalie.SetAnimation(0x0101));
    EXPECT_EQ(static_cast<tGeometryInstance*>(goalie.Geometry())->GetSource(), mesh);
    EXPECT_FLOAT_EQ(goalie.PosedVertices()[0], 1.0f);
    EXPECT_FALSE(goalie.SetAnimation(0x0501)) << "a set the family does not have";
}

// The word's high byte is 5 but the only set has key 0, so success shows that the cup ignores the
// byte. Its mirror geometry has a matching vertex count, leaving the family as the one reason not
// to mirror.
TEST_F(SceneModelTest, TheCupTakesItsFirstSetAndIsNeverMirrored) {
    tGeometry* mesh = Mesh("CUPPPPAA", 8);
    g_AnimationSets[kFamilyCup].Add(0);
    g_AnimationSets[kFamilyCup].Last()->geometry = mesh;
    g_AnimationSets[kFamilyCup].Last()->animation = Animation(mesh, 2);
    AnimatedSceneModel cup(kModelCup);
    cup.mirrorGeometry = mesh;
    cup.mirrored = 1;
    ASSERT_TRUE(cup.SetAnimation(0x0501));
    EXPECT_FLOAT_EQ(cup.PosedVertices()[2], 1.0f);
    // Starts at -1 so that a 0 proves RestoreVertices wrote the count.
    int count = -1;
    cup.RestoreVertices(cup.PosedVertices(), &count);
    EXPECT_EQ(count, 0);
}

// A model read from a file names the file the geometry was to come from, as the file is damaged.
TEST_F(SceneModelTest, AGeometryTheArtLacksEndsTheProgram) {
    struct Case {
        const char* path;
        const char* standardError;
    } cases[] = {
        {"", "^$"},
        {"D:\\gart3\\sta\\NET", "D:.gart3.sta.NET\\.GEO is damaged: it holds no geometry NOSUCH"},
    };
    // Each Bind runs in a child process, so the exit does not end the test run. Status 255 is the
    // low eight bits of -1. The expected texts are patterns: "^$" demands silence for a model
    // without a path, and the dots stand in for backslashes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EXIT(
            {
                SceneModel m;
                m.SetPath(c.path);
                m.SetName("NOSUCH");
                m.Bind();
            },
            ::testing::ExitedWithCode(255), c.standardError);
    }
}

TEST(Overlays, AnchorsPlaceTheRectangleFromTheirCorner) {
    // Screen and base size are equal, so just the overlay's own scale of 1.4 acts: offsets 5 and 3
    // become 7 and 4 (4.2 cut down), and 100 by 10 becomes 140 by 14. From the bottom right corner
    // that gives 800 - 7 = 793 and 600 - 4 = 596.
    const OverlayScreen screen{800, 600, 800, 600, true};
    struct Case {
        int32_t anchor, x, y;
        float scale;
        RECT expect;
    } cases[] = {
        {1, 5, 3, 1.4f, {793 - 140, 596 - 14, 793, 596}},
        {0, 5, 3, 1.4f, {7, 4, 7 + 140, 4 + 14}},
        {2, 5, 3, 1.4f, {793 - 140, 4, 793, 4 + 14}},
        {3, 5, 3, 1.4f, {7, 596 - 14, 7 + 140, 596}},
    };
    for (const Case& c : cases) {
        const OverlayPlacement p{c.x, c.y, 0, 0, 100, 10, c.scale, c.anchor};
        const RECT r = OverlayDestination(p, screen);
        EXPECT_EQ(r.left, c.expect.left) << c.anchor;
        EXPECT_EQ(r.top, c.expect.top) << c.anchor;
        EXPECT_EQ(r.right, c.expect.right) << c.anchor;
        EXPECT_EQ(r.bottom, c.expect.bottom) << c.anchor;
    }
    // A display that does not stretch draws every overlay at its bitmap's size.
    const RECT plain = OverlayDestination(OverlayPlacement{5, 3, 0, 0, 100, 10, 2.4f, 0},
                                          OverlayScreen{1024, 768, 640, 480, false});
    // Neither the scale of 2.4 nor the larger screen changes the width or the left offset.
    EXPECT_EQ(plain.right - plain.left, 100);
    EXPECT_EQ(plain.left, 5);
}

TEST(Overlays, ColoursArePackedIntoTheSurfacesChannels) {
    auto pack = [](uint8_t r, uint8_t g, uint8_t b, uint32_t rm, uint32_t gm, uint32_t bm) {
        return PackChannel(r, rm) | PackChannel(g, gm) | PackChannel(b, bm);
    };
    // With 5, 6 and 5 bits, 255 gives 0xF800, 128 gives 32 << 5 = 0x400 and 8 gives 1, together
    // 0xFC01. With five bits for green, 128 gives 16 << 5 = 0x200.
    EXPECT_EQ(pack(255, 128, 8, 0xF800, 0x07E0, 0x001F), 0xFC01u);
    EXPECT_EQ(pack(255, 128, 8, 0x7C00, 0x03E0, 0x001F), 0x7E01u);
    EXPECT_EQ(pack(0, 0, 0, 0xF800, 0x07E0, 0x001F), 0u); // black: the transparent colour
    // A channel the surface lacks has a zero mask and adds nothing; an eight-bit mask keeps the
    // value whole.
    EXPECT_EQ(PackChannel(200, 0), 0u);
    EXPECT_EQ(PackChannel(200, 0xFF0000), 200u << 16);
}

} // namespace
