// The benchmark's frames, drawn by every handler it times, hashed: a change that makes the rasterizer
// faster must leave every pixel of them as it was. Larger triangles that reach past every side of the frame
// hold the long spans and the cut ones to the same. A failure names the frame; set RASTER_FRAMES_DUMP to a
// folder to get each frame there as a raw 640 x 480 RGB565 file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "render/soft/raster_modes.h"
#include "render/soft/testing/raster_scenes.h"

namespace {

// The recorded hashes hold for this frame size alone: the size goes into the scene builders as
// well as the frame, so changing it moves the polygons and changes every hash.
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// 64-bit FNV-1a over the pixels in order, so two frames with the same pixels in different places
// hash differently. Each pixel is fed as two bytes, low byte first, by shifting and not by reading
// memory, which keeps the result independent of the host's byte order: 0x4208 goes in as 0x08,
// then 0x42.
uint64_t Fnv1a(const std::vector<uint16_t>& pixels) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (uint16_t p : pixels)
        for (int b = 0; b < 2; ++b) {
            h ^= uint8_t(p >> (8 * b));
            // The product is meant to wrap at 64 bits, which unsigned arithmetic guarantees. The
            // byte is mixed in before this multiplication; swapping the two steps gives another
            // hash and invalidates the table.
            h *= 0x100000001B3ull;
        }
    return h;
}

// Does nothing unless the variable is set. The folder must already exist, since opening a file
// does not create it; a file that cannot be opened is skipped and the hash comparison still runs.
// The name holds only the case, so each pass over the table overwrites the files of the pass
// before.
void Dump(const char* name, const std::vector<uint16_t>& pixels) {
    const char* folder = std::getenv("RASTER_FRAMES_DUMP");
    if (!folder)
        return;
    if (FILE* f = std::fopen((std::string(folder) + "/" + name + ".rgb565").c_str(), "wb")) {
        std::fwrite(pixels.data(), 2, pixels.size(), f);
        std::fclose(f);
    }
}

enum Scene { kFull, kScattered, kReachingOut };

constexpr uint32_t kTex = kMaterialTextured;
constexpr uint32_t kKeyed = kMaterialTextured | kMaterialKey;

// One frame to draw and the hash it must have. A texelBytes of 1 chooses the 8-bit texture, any
// other value the 16-bit one; cases with flags 0 still get a texture bound, with those flags.
struct FrameCase {
    const char* name;
    RasterHandler handler;
    uint32_t flags;
    int texelBytes;
    Scene scene;
    uint64_t hash;
};

// An _mmx row carries the same hash as the row before it, so the two handlers have to agree on
// every pixel. When a deliberate change alters a frame, both hashes of such a pair must change
// together.
const FrameCase kFrames[] = {
    {"flat", FillFlat, 0, 2, kFull, 0x49C871FCB2DA2325ull},
    {"gouraud", FillGouraud, 0, 2, kFull, 0xD196415F5F336E4Dull},
    {"translucent", FillTranslucent, 0, 2, kFull, 0xC36F1177C13AA325ull},
    {"screen_door", FillScreenDoor, 0, 2, kFull, 0x497119BEFC69E325ull},
    {"affine16", FillAffineTextured, kTex, 2, kFull, 0x777B2040DF6474BEull},
    {"affine16_mmx", FillAffineTexturedMmx, kTex, 2, kFull, 0x777B2040DF6474BEull},
    {"affine8", FillAffineTextured, kTex, 1, kFull, 0x1EF68C67E621F37Eull},
    {"affine8_mmx", FillAffineTexturedMmx, kTex, 1, kFull, 0x1EF68C67E621F37Eull},
    {"perspective16", FillPerspectiveTextured, kTex, 2, kFull, 0xB4B810A458D7885ull},
    {"perspective16_mmx", FillPerspectiveTexturedMmx, kTex, 2, kFull, 0xB4B810A458D7885ull},
    {"keyed16", FillAffineTextured, kKeyed, 2, kFull, 0x29201D1E1A312CDCull},
    {"keyed16_mmx", FillAffineTexturedMmx, kKeyed, 2, kFull, 0x29201D1E1A312CDCull},
    {"keyed8_perspective", FillPerspectiveTextured, kKeyed, 1, kFull, 0x3005D048C33BC192ull},
    {"keyed8_perspective_mmx", FillPerspectiveTexturedMmx, kKeyed, 1, kFull, 0x3005D048C33BC192ull},
    {"scene_perspective", FillPerspectiveTextured, kTex, 2, kScattered, 0xCB7CA2F368C5C9D9ull},
    {"scene_perspective_mmx", FillPerspectiveTexturedMmx, kTex, 2, kScattered, 0xCB7CA2F368C5C9D9ull},
    {"scene_affine", FillAffineTextured, kTex, 2, kScattered, 0x5393B08B69161BA6ull},
    {"scene_affine_mmx", FillAffineTexturedMmx, kTex, 2, kScattered, 0x5393B08B69161BA6ull},
    {"scene_keyed8_perspective", FillPerspectiveTextured, kKeyed, 1, kScattered, 0x731C71CBA267813Dull},
    {"scene_keyed8_perspective_mmx", FillPerspectiveTexturedMmx, kKeyed, 1, kScattered,
     0x731C71CBA267813Dull},
    {"large_perspective", FillPerspectiveTextured, kTex, 2, kReachingOut, 0x5998B9E346643F28ull},
    {"large_perspective_mmx", FillPerspectiveTexturedMmx, kTex, 2, kReachingOut, 0x5998B9E346643F28ull},
    {"large_keyed8_perspective", FillPerspectiveTextured, kKeyed, 1, kReachingOut, 0xB7AB9C5E1FCC209Full},
    {"large_keyed8_perspective_mmx", FillPerspectiveTexturedMmx, kKeyed, 1, kReachingOut,
     0xB7AB9C5E1FCC209Full},
    {"large_keyed16_perspective", FillPerspectiveTextured, kKeyed, 2, kReachingOut, 0x7C436C8D9B6819DAull},
    {"large_keyed16_perspective_mmx", FillPerspectiveTexturedMmx, kKeyed, 2, kReachingOut,
     0x7C436C8D9B6819DAull},
    {"large_perspective8", FillPerspectiveTextured, kTex, 1, kReachingOut, 0x43F00A73BAAC59FEull},
    {"large_perspective8_mmx", FillPerspectiveTexturedMmx, kTex, 1, kReachingOut, 0x43F00A73BAAC59FEull},
    {"large_keyed16", FillAffineTextured, kKeyed, 2, kReachingOut, 0xA0C78216D994A042ull},
    {"large_keyed16_mmx", FillAffineTexturedMmx, kKeyed, 2, kReachingOut, 0xA0C78216D994A042ull},
    {"large_affine8", FillAffineTextured, kTex, 1, kReachingOut, 0x643772FF9E9C1D50ull},
    {"large_affine8_mmx", FillAffineTexturedMmx, kTex, 1, kReachingOut, 0x643772FF9E9C1D50ull},
};

} // namespace

// The textures and polygons are built once, before any drawing, so cases that name the same scene
// and texel size get identical input and their hashes can be compared.
TEST(BenchmarkFrames, EveryPixelStaysAsItWas) {
    MemoryFrame frame(kWidth, kHeight, PixelFormat::Rgb565, 0);
    const TestTexture t16 = RandomTexture(6, 6, 2, 1);
    const TestTexture t8 = RandomTexture(6, 6, 1, 2);
    const Polygons full = FullFrame(kWidth, kHeight);
    const Polygons scattered = ScatteredTriangles(5000, kWidth, kHeight);
    const Polygons reachingOut = ScatteredTriangles(400, kWidth, kHeight, 60.0f, true);
    // The table has one hash per case and none per way, so the way a span is cut into pieces must
    // not show in the pixels. The way's name goes into the failure message to tell the passes
    // apart.
    ForEachPieceWay([&](const char* way) {
        for (const FrameCase& c : kFrames) {
            frame.Bind();
            (c.texelBytes == 1 ? t8 : t16).Bind(c.flags);
            // All cases share one frame, so without this fill the pixels a case leaves untouched
            // would still show the case before, and its hash would depend on the table's order.
            frame.Fill(0x4208); // a grey the key leaves showing
            DrawPolygons(c.handler, c.scene == kFull        ? full
                                    : c.scene == kScattered ? scattered
                                                            : reachingOut);
            const std::vector<uint16_t> pixels = frame.Pixels();
            Dump(c.name, pixels);
            // An expectation and not an assertion, so one wrong frame does not stop the rest from
            // being checked. The message ends with the hash actually found, in hexadecimal, ready
            // to compare with the table.
            EXPECT_EQ(Fnv1a(pixels), c.hash) << c.name << " " << way << std::hex << " 0x" << Fnv1a(pixels);
        }
    });
}
