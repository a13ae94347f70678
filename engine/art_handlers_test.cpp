/*
 * Builds small art files in memory, runs them through the three handlers and checks what ends up
 * in the inventory, in the fake display device and in the messages raised. The writer functions
 * lay out chunks, LoadFile wraps them in a root chunk and offers them to the handlers, and the
 * tests look objects up by name or read the driver objects the device made last. The device
 * pointer, the inventory and the two message hooks are global, so the fixture sets them before
 * each test and puts them back afterwards. Later tests feed in failing reads, impossible sizes and
 * bad indices, and check what is left out.
 */
#include "engine/art_handlers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "chunk_writer.h"
#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/material.h"
#include "engine/render_port.h"
#include "engine/testing/art_chunks.h"
#include "engine/testing/test_driver.h"
#include "engine/texture.h"

namespace {

// The hooks are plain functions with no context argument, so what they catch is kept in globals.
// SetUp clears both, or one test would see another's messages.
std::vector<std::string> s_boxes;
std::string s_debug;
bool RecordBox(const char* text) {
    s_boxes.emplace_back(text);
    return true;
}
void RecordDebug(const char* text) {
    s_debug += text;
}

// Shared setting for the tests: a fake device, one handler of each kind, and the previous message
// hooks, held so that TearDown can restore them.
class ArtHandlers : public ::testing::Test {
protected:
    void SetUp() override {
        s_boxes.clear();
        s_debug.clear();
        oldBox = SetFatalBox(RecordBox);
        oldDebug = SetDebugOutput(RecordDebug);
        tPort::device = &device;
        Inventory().OpenSections();
        // The texture handler sets owned in its constructor; these two need it set here. The
        // material test reads the 1 back from the material it loaded.
        geometryHandler.owned = materialHandler.owned = 1;
    }
    // The inventory is emptied first, while tPort::device still points at the fake device, so the
    // loaded objects go before the device they were made with.
    void TearDown() override {
        Inventory().PurgeAll();
        tPort::device = nullptr;
        SetFatalBox(oldBox);
        SetDebugOutput(oldDebug);
    }

    // Loads one file whose root holds what the writer function writes, told its name when given one.
    template <class Fn> int LoadFile(Fn write, const char* file = nullptr) {
        // The writer's chunks become children of one 0xFF00 root, and a null pointer ends the
        // handler list. The result is LoadChunkFile's own: the tests expect 0 for a finished load,
        // even when a texture was left out, and 2 when a geometry's counts are impossible.
        datagen::ChunkWriter w;
        w.Begin(0xFF00);
        write(w);
        w.End();
        const auto& bytes = w.Bytes();
        tChunkHandler* handlers[] = {&materialHandler, &geometryHandler, &textureHandler, nullptr};
        return LoadChunkFile(handlers, bytes.data(), uint32_t(bytes.size()), const_cast<char*>(file));
    }

    // The cast is unchecked, so the section must match the type asked for: INVMAT with tMaterial,
    // INVTEX with tTexture, INVGEO with tGeometry. A name that is not there gives null.
    template <class T> T* Find(int section, const char* name) {
        return static_cast<T*>(Inventory().Find(section, name));
    }
    // Matches a whole log entry, not a part of one, so the text must be exactly what the fake
    // device writes.
    bool Logged(const std::string& call) const {
        return std::find(device.log.calls.begin(), device.log.calls.end(), call) != device.log.calls.end();
    }

    testdriver::FakeDevice device;
    tMaterialHandler materialHandler;
    tTextureHandler textureHandler;
    tGeometryHandler geometryHandler;
    FatalBoxFn oldBox = nullptr;
    DebugOutputFn oldDebug = nullptr;
};

using arttest::WriteTexture;

// Writes a material with the fixed colour 10, 20, 30. With a null texture the name chunk is left
// out altogether, which is not the same as naming a texture that cannot be found.
void WriteMaterial(datagen::ChunkWriter& w, const char* name, uint32_t flags, const char* texture = nullptr) {
    w.Begin(ArtChunk::kMaterial);
    w.String(name);
    w.U32(flags);
    w.Begin(ArtChunk::kColour);
    w.U8(10), w.U8(20), w.U8(30);
    w.End();
    if (texture) {
        w.Begin(ArtChunk::kTextureName);
        w.String(texture);
        w.End();
    }
    w.Begin(0x7777); // not a material chunk: skipped
    w.U32(0);
    w.End();
    w.End();
}

// "ice" is written before "rink", so its lookup succeeds. "wood" is in no chunk, so "boards" still
// loads, but with a null texture and a debug message, and the load still returns 0.
TEST_F(ArtHandlers, MaterialFlagsColourAndTexture) {
    ASSERT_EQ(LoadFile([](auto& w) {
                  WriteTexture(w, "ice", 8, 8);
                  WriteMaterial(w, "rink", 0x1F, "ice");
                  WriteMaterial(w, "boards", 0, "wood");
              }),
              0);
    auto* rink = Find<tMaterial>(tInventory::INVMAT, "rink");
    ASSERT_NE(rink, nullptr);
    EXPECT_EQ(rink->owned, 1);
    EXPECT_EQ(rink->GetTexture(), Find<tTexture>(tInventory::INVTEX, "ice"));
    auto& calls = device.log.calls;
    auto first = std::find(calls.begin(), calls.end(), "mat SetFlags 8 1");
    ASSERT_NE(first, calls.end());
    // 0x1F has its five low bits set, and five SetFlags calls are expected in this order. The
    // colour follows them: 10, 20, 30 are 0x0A, 0x14, 0x1E, giving 0xFF0A141E with full alpha on
    // top.
    EXPECT_EQ(std::vector<std::string>(first, first + 6),
              (std::vector<std::string>{"mat SetFlags 8 1", "mat SetFlags 16 1", "mat SetFlags 4096 1",
                                        "mat SetFlags 2 1", "mat SetFlags 128 1",
                                        "mat SetColour " + std::to_string(0xFF0A141Eu)}));
    auto* boards = Find<tMaterial>(tInventory::INVMAT, "boards");
    ASSERT_NE(boards, nullptr);
    EXPECT_EQ(boards->GetTexture(), nullptr);
    EXPECT_EQ(s_debug, "Texture not in the Inventory wood");
}

TEST_F(ArtHandlers, EightBitTextureKeepsItsIndicesAndBuildsAPalette) {
    // A shift of 2 should give 1 << 2 = 4 shade levels, and the fog colour's red byte, 0x11, is
    // looked for in the palette's fog below.
    textureHandler.shadeShift = 2;
    textureHandler.fogColour = 0xFF112233;
    ASSERT_EQ(LoadFile([](auto& w) { WriteTexture(w, "jersey", 64, 32); }), 0);
    auto* texture = Find<tTexture>(tInventory::INVTEX, "jersey");
    ASSERT_NE(texture, nullptr);
    testdriver::FakeTexture* driver = device.lastTexture;
    ASSERT_EQ(driver->desc.bitsPerPixel, 8u);
    // The four corners show that rows are placed by the driver's pitch and not by the width. The
    // file's index counts 64 to a row, the texels count pitch to a row. Corner (63, 31) is pixel
    // 2047, and 2047 * 7 cut to a byte is 249.
    for (int y : {0, 31})
        for (int x : {0, 63})
            EXPECT_EQ(driver->texels[size_t(y * driver->pitch + x)], uint8_t((y * 64 + x) * 7));
    EXPECT_EQ(driver->texels[64], 0xEE) << "the pitch's padding is left alone";
    testdriver::FakePalette* palette = device.lastPalette;
    EXPECT_EQ(palette->size, 256);
    // Three bytes make an entry, so this is the green of entry 200. The test palette's green runs
    // downwards: 255 - 200 = 55.
    EXPECT_EQ(palette->entries[3 * 200 + 1], 55);
    EXPECT_EQ(palette->shadeLevels, 4);
    EXPECT_EQ(palette->fog[0], 4);
    EXPECT_EQ(palette->fog[1], 0x11);
    EXPECT_TRUE(palette->built);
    EXPECT_EQ(driver->palette, palette);
    EXPECT_TRUE(Logged("texture Load"));
}

TEST_F(ArtHandlers, SixteenBitTexturesArePackedByTheDriver) {
    textureHandler.force16 = 1;
    ASSERT_EQ(LoadFile([](auto& w) { WriteTexture(w, "logo", 64, 32); }), 0);
    testdriver::FakeTexture* driver = device.lastTexture;
    ASSERT_EQ(driver->desc.bitsPerPixel, 16u);
    // Pixel (1, 0) has index 7: colour (7, 248, 7).
    uint32_t want = driver->PackColour(7, 248, 7, 255);
    // At two bytes a pixel, pixel 1 takes bytes 2 and 3, the low byte first.
    EXPECT_EQ(driver->texels[2], uint8_t(want));
    EXPECT_EQ(driver->texels[3], uint8_t(want >> 8));
}

// A stream over bytes whose reads fail from `failAt` on: a read across it delivers what lies before and
// leaves the rest of its destination as it was, as a disk error part way through a read would.
class FailingStream : public tStream {
public:
    FailingStream(std::vector<uint8_t> bytes, uint32_t failAt) : bytes(std::move(bytes)), failAt(failAt) {}
    uint32_t Size() override { return uint32_t(bytes.size()); }
    uint32_t Tell() override { return at; }
    // A position past the end moves to the end and answers 0, as a failed seek.
    int Seek(uint32_t position) override {
        at = std::min(position, Size());
        return at == position;
    }
    // Delivers the bytes before failAt and moves on by that many. With at 100, failAt 120 and
    // length 64, 20 bytes are copied and the answer is 0; each later read from there copies
    // nothing. Only failAt limits the copy, so it must not lie beyond the end of the bytes.
    int Read(void* destination, uint32_t length) override {
        uint32_t got = at < failAt ? std::min(length, failAt - at) : 0;
        std::memcpy(destination, bytes.data() + at, got);
        at += got;
        return got == length;
    }
    int AtEnd() override { return at >= Size(); }
    int IsOpen() override { return 1; }
    int Write(const void*, uint32_t) override { return 0; }

private:
    std::vector<uint8_t> bytes;
    uint32_t failAt;
    uint32_t at = 0;
};

// Covers a read that delivers no pixels, one that stops in the middle of a row, and one that lacks
// just the last pixel. In each case the texture still has to load.
TEST_F(ArtHandlers, PixelsAReadFailedToDeliverAreClear) {
    constexpr int kSide = 8, kPixels = kSide * kSide;
    datagen::ChunkWriter w;
    WriteTexture(w, "worn", kSide, kSide);
    const auto& bytes = w.Bytes();
    // The pixel chunk ends the texture: its body is the file's last bytes.
    const uint32_t body = uint32_t(bytes.size()) - kPixels;
    for (uint32_t delivered : {0u, 20u, uint32_t(kPixels - 1)}) {
        SCOPED_TRACE(delivered);
        tStreamProxy proxy(new FailingStream({bytes.begin(), bytes.end()}, body + delivered), 1);
        tChunkReader reader(&proxy);
        // Load is called directly here, without LoadChunkFile and without a root chunk, so the
        // test has to read the texture chunk's header itself first.
        reader.ReadHeader();
        ASSERT_EQ(textureHandler.Load(reader, nullptr), tChunkHandler::kHandled);
        testdriver::FakeTexture* driver = device.lastTexture;
        ASSERT_NE(driver, nullptr);
        // Turns pixel i into row i / 8 and column i % 8. With 20 delivered, pixel 19 (row 2,
        // column 3) holds 19 * 7 = 133, while pixel 20 must be 0 and not the 140 in the file or
        // whatever the memory held before.
        for (int i = 0; i < kPixels; ++i)
            ASSERT_EQ(driver->texels[size_t(i / kSide * driver->pitch + i % kSide)],
                      i < int(delivered) ? uint8_t(i * 7) : 0)
                << i;
        // Each round loads the name "worn" again, so the inventory is emptied and its sections
        // reopened, as SetUp left them.
        Inventory().PurgeAll();
        Inventory().OpenSections();
    }
}

// A texture that cannot be made raises one box and stays out of the inventory, while the load
// itself goes on and returns 0.
TEST_F(ArtHandlers, TexturesTheDriverCannotMakeAreLeftOut) {
    const struct {
        const char* what;
        int16_t width, height;
        uint32_t driverBits;
        const char* box;
    } cases[] = {
        {"48 x 32", 48, 32, 0, "GFXI texture error: texture width and height are not powers of two."},
        // A size that cannot be right reaches the driver as 0 x 0, which it refuses.
        {"negative width", -64, 32, 0, "GFXI texture error: texture width and height are not powers of two."},
        {"a format the engine cannot write", 8, 8, 24, "Pixel format for texture is not supported"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s_boxes.clear();
        // 24 bits makes the driver offer a format the engine cannot fill, although the 8 x 8 size
        // is fine. The value is put back to 0 after the loop, so that the later parts are not
        // caught by it.
        device.textureBits = c.driverBits;
        EXPECT_EQ(LoadFile([&](auto& w) {
                      if (c.width > 0) {
                          WriteTexture(w, "bad", c.width, c.height);
                      } else {
                          // A negative width has no pixels to write, so this chunk is written by
                          // hand, with its fixed fields and nothing nested.
                          w.Begin(ArtChunk::kTexture);
                          w.String("bad");
                          w.U32(0);
                          w.I16(c.width), w.I16(c.height), w.I16(8);
                          w.End();
                      }
                  }),
                  0);
        EXPECT_EQ(s_boxes, (std::vector<std::string>{c.box}));
        EXPECT_EQ(Find<tTexture>(tInventory::INVTEX, "bad"), nullptr);
    }
    device.textureBits = 0;
    // The size is valid here, so the failure comes from the device refusing to create the texture,
    // which has a message of its own.
    device.noObjects = true;
    s_boxes.clear();
    LoadFile([](auto& w) { WriteTexture(w, "t", 8, 8); });
    EXPECT_EQ(s_boxes, (std::vector<std::string>{"GFXI can't create texture: unknown error."}));
    EXPECT_EQ(Find<tTexture>(tInventory::INVTEX, "t"), nullptr);
    // The box does not say which file: standard error does, before the box.
    SetFatalBox([](const char* text) {
        std::fprintf(stderr, "box: %s\n", text);
        return true;
    });
    // From here on the box prints to standard error instead of filling s_boxes, so a single
    // capture shows both texts and their order. TearDown puts the earlier hook back.
    testing::internal::CaptureStderr();
    LoadFile([](auto& w) { WriteTexture(w, "t", 8, 4, 16); }, "GART3\\CMN\\ICE.GEO");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GART3\\CMN\\ICE.GEO: the display cannot make texture t (8 x 4, 16 bits per pixel)\n"
              "box: GFXI can't create texture: unknown error.\n");
    // With the device creating objects again, the 48 x 32 size is what fails, and the line naming
    // the file must still come first.
    device.noObjects = false;
    testing::internal::CaptureStderr();
    LoadFile([](auto& w) { WriteTexture(w, "odd", 48, 32, 16); }, "GART3\\CMN\\ICE.GEO");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GART3\\CMN\\ICE.GEO: the display cannot make texture odd (48 x 32, 16 bits per pixel)\n"
              "box: GFXI texture error: texture width and height are not powers of two.\n");
    // A damaged name's control bytes never reach the terminal.
    testing::internal::CaptureStderr();
    // The bytes 0x1B, 0x07 and 0x7F each come out as a question mark. The printable characters
    // between them are kept, so the name can still be recognised.
    LoadFile([](auto& w) { WriteTexture(w, "a\x1b]0;b\x07\x7f", 48, 32, 16); }, "GART3\\CMN\\ICE.GEO");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GART3\\CMN\\ICE.GEO: the display cannot make texture a?]0;b?? (48 x 32, 16 bits per pixel)\n"
              "box: GFXI texture error: texture width and height are not powers of two.\n");
}

// A geometry of four triangles over six vertices.
void WriteGeometry(datagen::ChunkWriter& w, const char* name, bool withSphere = true) {
    // Six vertices, four polygons, two uvs. The nested chunks below have to agree with these
    // counts, since most of them carry no count of their own.
    w.Begin(ArtChunk::kGeometry);
    w.String(name);
    w.I16(6), w.I16(4), w.I16(2);
    w.Begin(ArtChunk::kBounds);
    for (int i = 0; i < 6; ++i)
        w.Float(float(i));
    w.End();
    if (withSphere) {
        w.Begin(ArtChunk::kSphere);
        w.Float(1), w.Float(2), w.Float(3), w.Float(9);
        w.End();
    }
    w.Begin(ArtChunk::kVertices);
    for (int i = 0; i < 18; ++i)
        w.Float(float(i));
    w.End();
    w.Begin(ArtChunk::kPolygons);
    // Polygon p uses vertices p, p + 1 and p + 2, so the last one ends at vertex 5. The uvs
    // alternate 0, 1, 0 to stay within the two there are.
    for (int p = 0; p < 4; ++p) {
        w.U16(3);
        for (int k = 0; k < 3; ++k)
            w.U16(uint16_t(p + k)), w.U16(uint16_t(k & 1));
    }
    w.End();
    w.Begin(ArtChunk::kUVs);
    w.Float(0), w.Float(0), w.Float(1), w.Float(1);
    w.End();
    // The first material takes polygons 0 and 1, the second 2 and 3. The order of these chunks
    // decides the material numbers the polygons get.
    for (auto [material, first] : {std::pair{"rink", 0}, std::pair{"boards", 2}}) {
        w.Begin(ArtChunk::kMaterialUse);
        w.String(material);
        w.U16(2), w.U16(uint16_t(first)), w.U16(uint16_t(first + 1));
        w.End();
    }
    // Two colours, then one index for each of the six vertices, taking the colours in turn.
    w.Begin(ArtChunk::kColourTable);
    w.U16(2), w.U32(0xFF0000FF), w.U32(0xFF00FF00);
    for (int i = 0; i < 6; ++i)
        w.U16(uint16_t(i & 1));
    w.End();
    w.End();
}

TEST_F(ArtHandlers, GeometryWithMaterialsUVsAndColours) {
    ASSERT_EQ(LoadFile([](auto& w) {
                  WriteMaterial(w, "rink", 0);
                  WriteMaterial(w, "boards", 0);
                  WriteGeometry(w, "ice_sheet");
              }),
              0);
    auto* geometry = Find<tGeometry>(tInventory::INVGEO, "ice_sheet");
    ASSERT_NE(geometry, nullptr);
    testdriver::FakeGeometry* driver = device.lastGeometry;
    ASSERT_EQ(driver->polygons.size(), 4u);
    std::vector<uint32_t> material;
    for (const auto& p : driver->polygons)
        material.push_back(p.material);
    EXPECT_EQ(material, (std::vector<uint32_t>{0, 0, 1, 1}));
    ASSERT_EQ(driver->materials.size(), 2u);
    EXPECT_EQ(driver->materials[1], Find<tMaterial>(tInventory::INVMAT, "boards")->GetDriverMaterial());
    const gfxiPolygon& p3 = driver->polygons[3];
    // Polygon 3 has vertices 3, 4, 5, so corner 2 is vertex 5, and the normal index is expected to
    // equal the vertex index. Corner 1 has uv 1.
    EXPECT_EQ(p3.vertexCount, 3u);
    EXPECT_EQ(p3.vertex[2], 5u);
    EXPECT_EQ(p3.normal[2], p3.vertex[2]);
    EXPECT_EQ(p3.uv[1], 1u);
    // The driver gets one colour for each vertex, with the table's indices already resolved: 0, 1,
    // 0, 1, 0, 1.
    EXPECT_EQ(driver->colours, (std::vector<uint32_t>{0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0xFF00FF00,
                                                      0xFF0000FF, 0xFF00FF00}));
    EXPECT_EQ(geometry->GetBoundingSphere()[3], 9.0f);
    EXPECT_EQ(driver->sphere[0], 1.0f);
    EXPECT_EQ(geometry->GetBounds()[5], 5.0f);
    EXPECT_EQ(geometry->GetVertices()[17], 17.0f);
}

// The missing "boards" still takes a material place, filled with the geometry's first material, so
// the polygon numbering is unaffected. Without a sphere chunk the radius reads 0.
TEST_F(ArtHandlers, GeometryFallsBackToTheFirstMaterialAndAZeroSphere) {
    ASSERT_EQ(LoadFile([](auto& w) {
                  WriteMaterial(w, "rink", 0); // "boards" is missing
                  WriteGeometry(w, "g", false);
              }),
              0);
    testdriver::FakeGeometry* driver = device.lastGeometry;
    ASSERT_EQ(driver->materials.size(), 2u);
    EXPECT_EQ(driver->materials[1], driver->materials[0]);
    auto* geometry = Find<tGeometry>(tInventory::INVGEO, "g");
    EXPECT_EQ(geometry->GetBoundingSphere()[3], 0.0f);
}

TEST_F(ArtHandlers, NamesAreCutAtTheFormatsLongest) {
    // The name is 60 characters and is filed under the first 39. The other 21 still have to be
    // read past, because the counts come right after them.
    std::string longName(60, 'g');
    ASSERT_EQ(LoadFile([&](auto& w) {
                  WriteMaterial(w, "rink", 0);
                  WriteMaterial(w, "boards", 0);
                  WriteGeometry(w, longName.c_str());
              }),
              0);
    EXPECT_NE(Find<tGeometry>(tInventory::INVGEO, longName.substr(0, 39).c_str()), nullptr);
}

// Hostile geometry bodies: each builds without reading or writing out of place, and what cannot be right is
// left out.
TEST_F(ArtHandlers, GeometryIndicesAndCountsAreChecked) {
    // Wraps a hand-written body in a geometry of three vertices, two polygons and one uv, so the
    // valid vertices are 0 to 2 and the one valid uv is 0.
    auto geometry = [&](auto body) {
        return LoadFile([&](auto& w) {
            WriteMaterial(w, "rink", 0);
            w.Begin(ArtChunk::kGeometry);
            w.String("g");
            w.I16(3), w.I16(2), w.I16(1);
            body(w);
            w.End();
        });
    };
    // A vertex index past the vertices, a corner count of 5 (passed over), then a good triangle.
    ASSERT_EQ(geometry([](auto& w) {
                  w.Begin(ArtChunk::kPolygons);
                  w.U16(3), w.U16(0), w.U16(0), w.U16(1), w.U16(0), w.U16(3), w.U16(0);
                  w.U16(5);
                  for (int k = 0; k < 5; ++k)
                      w.U16(0), w.U16(0);
                  w.End();
              }),
              0);
    // Polygon 0 names vertex 3 and polygon 1 claims five corners. Both keep their places in the
    // list but end up with no corners.
    EXPECT_EQ(device.lastGeometry->polygons[0].vertexCount, 0u);
    EXPECT_EQ(device.lastGeometry->polygons[1].vertexCount, 0u);

    // A uv index past the uvs reads as 0; a polygon list naming polygons that do not exist; more material
    // entries than polygons; indices into a colour table that was never given.
    Inventory().Purge(tInventory::INVGEO);
    ASSERT_EQ(geometry([](auto& w) {
                  w.Begin(ArtChunk::kPolygons);
                  w.U16(3), w.U16(0), w.U16(9), w.U16(1), w.U16(0), w.U16(2), w.U16(0);
                  w.End();
                  for (int m = 0; m < 4; ++m) {
                      w.Begin(ArtChunk::kMaterialUse);
                      w.String("rink");
                      w.U16(2), w.U16(1), w.U16(500);
                      w.End();
                  }
                  w.Begin(ArtChunk::kColourIndices);
                  w.U16(0), w.U16(0), w.U16(0);
                  w.End();
                  w.Begin(
                      ArtChunk::kColourTable); // 3 entries claimed, 1 given: the indices then read as white
                  w.U16(3), w.U32(0xFF123456);
                  w.End();
              }),
              0);
    testdriver::FakeGeometry* driver = device.lastGeometry;
    // A bad uv is milder than a bad vertex: 9 becomes 0 and the triangle keeps its three corners.
    EXPECT_EQ(driver->polygons[0].uv[0], 0u);
    EXPECT_EQ(driver->polygons[0].vertexCount, 3u);
    // Four material chunks are given, but there are two places, one per polygon. Each chunk names
    // polygon 1, which must end up with material 1, the last place there is, and polygon 500,
    // which does not exist.
    EXPECT_EQ(driver->materials.size(), 2u) << "one place per polygon";
    EXPECT_EQ(driver->polygons[1].material, 1u);
    // One colour for each of the three vertices, even though the table was cut short. The count is
    // checked here, not the values.
    EXPECT_EQ(driver->colours.size(), 3u);

    // Negative counts: no geometry is made and the load ends with 2.
    EXPECT_EQ(LoadFile([](auto& w) {
                  // A texture that cannot be made leaves the result at 0, but a vertex count of -1
                  // ends the load with 2.
                  w.Begin(ArtChunk::kGeometry);
                  w.String("neg");
                  w.I16(-1), w.I16(1), w.I16(0);
                  w.End();
              }),
              2);
}

// Counts of zero are valid and the geometry is kept. Its chunk ends right after them, so a handler
// that went on looking for nested chunks without checking that end would take the material behind
// it as its own.
TEST_F(ArtHandlers, AGeometryWithoutNestedChunksDoesNotSwallowTheNext) {
    ASSERT_EQ(LoadFile([](auto& w) {
                  w.Begin(ArtChunk::kGeometry);
                  w.String("empty");
                  w.I16(0), w.I16(0), w.I16(0);
                  w.End();
                  WriteMaterial(w, "after", 0);
              }),
              0);
    EXPECT_NE(Find<tGeometry>(tInventory::INVGEO, "empty"), nullptr);
    EXPECT_NE(Find<tMaterial>(tInventory::INVMAT, "after"), nullptr);
}

TEST_F(ArtHandlers, HandlersAnswerOneForOtherChunksAndFiltersRefuse) {
    datagen::ChunkWriter w;
    w.Begin(0x1234);
    w.End();
    auto bytes = w.Bytes();
    tStreamProxy proxy(new tMemoryStream(bytes.data(), uint32_t(bytes.size())), 1);
    tChunkReader reader(&proxy);
    reader.ReadHeader();
    // The header was read once and the same reader goes to all three, so a handler that turns a
    // chunk down must leave it for the next one to examine.
    EXPECT_EQ(materialHandler.Load(reader, nullptr), tChunkHandler::kNotMine);
    EXPECT_EQ(textureHandler.Load(reader, nullptr), tChunkHandler::kNotMine);
    EXPECT_EQ(geometryHandler.Load(reader, nullptr), tChunkHandler::kNotMine);

    // The filter is handed the finished entity, and its answer of 0 keeps that entity out of the
    // inventory.
    materialHandler.filter = [](tEntity*) { return 0; };
    LoadFile([](auto& w2) { WriteMaterial(w2, "refused", 0); });
    EXPECT_EQ(Find<tMaterial>(tInventory::INVMAT, "refused"), nullptr);
}

} // namespace
