// One test scene drawn by both render drivers, each loaded by the engine's render port on the stand-in
// display: softraster rasterizes it itself, d3draster through the stand-in's Direct3D and its reference
// rasterizer. The rasterizers differ in detail (rounding of edges, of colours and texture coordinates), not
// in what they draw: the pictures agree within a tolerance.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "engine/art_handlers.h"
#include "engine/inventory.h"
#include "engine/testing/art_chunks.h"
#include "engine/testing/driver_scene.h"
#include "engine/texture.h"
#include "shim/machine/d3d.h"

using drivertest::Host;
using drivertest::Picture;
using drivertest::Scene;

namespace {

// With D3D_HOST_TEST_PICTURES set to a folder, the pictures are written there to be looked at.
void Keep(const Picture& p, const char* name) {
    const char* folder = std::getenv("D3D_HOST_TEST_PICTURES");
    if (!folder)
        return;
    const std::string path = std::string(folder) + "/" + name + ".ppm";
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::fprintf(f, "P6\n%d %d\n255\n", p.width, p.height);
    for (uint32_t v : p.rgb) {
        const unsigned char bytes[3] = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        std::fwrite(bytes, 1, 3, f);
    }
    std::fclose(f);
}

double Difference(uint32_t a, uint32_t b) {
    double most = 0;
    for (int shift = 0; shift < 24; shift += 8)
        most = std::max(most, std::fabs(double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF)));
    return most;
}

// The tolerances of an agreement between two drivers' pictures: a pixel agrees when no channel differs by
// more than 16; of those that do not, a match (within 24) lies a pixel away for all but a few.
constexpr double kPixelTolerance = 16, kNeighbourTolerance = 24;
constexpr double kFrameDiffering = 0.03, kFrameUnmatched = 0.001;

Picture DrawScene(const char* driver, bool hardware = false, int extraTriangles = 0) {
    Host h(driver, hardware);
    EXPECT_TRUE(h.opened);
    if (!h.opened)
        return {};
    Scene scene(h, extraTriangles);
    scene.Draw();
    EXPECT_TRUE(h.boxes.empty());
    return h.Read();
}

// Both drew what the scene holds, and they agree: where the rasterizers round an edge or a texel boundary
// differently, the other's colour lies a pixel away. Few pixels differ at all; hardly any has no match in
// its neighbourhood.
void ExpectAgreement(const Picture& soft, const Picture& d3d) {
    ASSERT_EQ(soft.rgb.size(), d3d.rgb.size());
    ASSERT_FALSE(soft.rgb.empty());
    for (const Picture* p : {&soft, &d3d}) {
        EXPECT_LT(Difference(p->At(5, 470), 0x203060), 9);
        EXPECT_LT(Difference(p->At(60, 40), 0x20C040), 9);
        EXPECT_GT((p->At(224, 30) >> 16) & 0xFF, 200u); // red side of the ramp
        EXPECT_GT((p->At(415, 30) >> 8) & 0xFF, 200u);  // green side
    }
    int drawnLeft = 0, drawnRight = 0;
    for (int y = 200; y < 300; ++y)
        for (int x = 0; x < 640; ++x)
            if (Difference(d3d.At(x, y), 0x203060) > 40)
                ++(x < 320 ? drawnLeft : drawnRight);
    EXPECT_GT(drawnLeft, 500);
    EXPECT_GT(drawnRight, 500);

    int differ = 0, unmatched = 0;
    for (int y = 0; y < soft.height; ++y)
        for (int x = 0; x < soft.width; ++x) {
            const uint32_t mine = soft.At(x, y);
            if (Difference(mine, d3d.At(x, y)) <= kPixelTolerance)
                continue;
            ++differ;
            double nearest = 255;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < d3d.width && ny < d3d.height)
                        nearest = std::min(nearest, Difference(mine, d3d.At(nx, ny)));
                }
            unmatched += nearest > kNeighbourTolerance;
        }
    const double total = double(soft.rgb.size());
    EXPECT_LT(differ / total, kFrameDiffering) << differ << " pixels differ";
    EXPECT_LT(unmatched / total, kFrameUnmatched) << unmatched << " pixels have no match nearby";
}

TEST(D3DHostTest, TheSceneLooksTheSameThroughBothDrivers) {
    const Picture soft = DrawScene(SOFTRASTER_PATH);
    Picture d3d;
    {
        Host h(D3DRASTER_PATH);
        ASSERT_TRUE(h.opened);
        gfxiInfo* info = nullptr;
        tPort::mainObject->GetInfo(&info);
        EXPECT_EQ(info->reserved6, 0xFFFFFFFFu); // a context of d3draster answers
        Scene scene(h);
        scene.Draw();
        d3d = h.Read();
        EXPECT_TRUE(h.boxes.empty());
    }
    Keep(soft, "softraster");
    Keep(d3d, "d3draster");
    ExpectAgreement(soft, d3d);
}

// d3draster on the hardware device, which draws on the graphics card (Mesa's software GL on a machine
// without one), against softraster, and, with a field of small textured triangles added, against the same
// device drawn by the reference rasterizer.
TEST(D3DHostTest, TheSceneLooksTheSameOnTheGraphicsCard) {
    ASSERT_TRUE(shim::d3d::hardware_on_card()) << "no OpenGL ES 3 context";
    {
        Host h(D3DRASTER_PATH, true);
        ASSERT_TRUE(h.opened);
        gfxiInfo* info = nullptr;
        tPort::mainObject->GetInfo(&info);
        EXPECT_TRUE(info->caps & GFXI_CAP_HARDWARE) << "d3draster chose a software device";
    }
    const Picture card = DrawScene(D3DRASTER_PATH, true);
    const Picture cardField = DrawScene(D3DRASTER_PATH, true, 300);
    shim::d3d::set_hardware_on_card(false);
    const Picture referenceField = DrawScene(D3DRASTER_PATH, true, 300);
    shim::d3d::reset_devices();
    const Picture soft = DrawScene(SOFTRASTER_PATH);
    Keep(card, "d3draster-card");
    Keep(cardField, "d3draster-card-field");
    Keep(referenceField, "d3draster-reference-field");
    ExpectAgreement(soft, card);
    ExpectAgreement(referenceField, cardField);
}

// Textures past the 3D board's texture memory: the art loader's box says it could not make the texture, which
// is left out, and what fitted before stays loaded. Each 128 x 128 texture takes 32 KiB on the board (its
// 16 bits a texel): two fit in 72 KiB, the third does not.
TEST(D3DHostTest, ATextureBeyondTheBoardsMemoryIsReportedAndLeftOut) {
    Host h(D3DRASTER_PATH, true, 72 * 1024);
    ASSERT_TRUE(h.opened);
    Inventory().OpenSections();
    datagen::ChunkWriter w;
    w.Begin(0xFF00);
    for (const char* name : {"first", "second", "third"})
        arttest::WriteTexture(w, name, 128, 128);
    w.End();
    tTextureHandler textures;
    textures.owned = 1;
    tChunkHandler* handlers[] = {&textures, nullptr};
    EXPECT_EQ(LoadChunkFile(handlers, w.Bytes().data(), uint32_t(w.Bytes().size())), 0);
    EXPECT_EQ(h.boxes, std::vector<std::string>{"GFXI can't create texture: unknown error."});
    for (const char* name : {"first", "second"}) {
        auto* t = static_cast<tTexture*>(Inventory().Find(tInventory::INVTEX, name));
        ASSERT_NE(t, nullptr) << name;
        gfxiTextureDesc* desc = nullptr;
        t->GetDriverTexture()->GetDesc(&desc);
        ASSERT_NE(desc, nullptr);
        EXPECT_TRUE(desc->loaded) << name;
        EXPECT_EQ(desc->bitsPerPixel, 16u) << name;
    }
    EXPECT_EQ(Inventory().Find(tInventory::INVTEX, "third"), nullptr);
    Inventory().PurgeAll();
}

} // namespace
