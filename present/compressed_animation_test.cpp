// Compressed animation: the packed word's decoding, the mesh's vertex count made even, the controller's
// buffer, and the chunk handler on chunks built here, damaged ones among them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/fatal_check.h"
#include "engine/geometry.h"
#include "engine/inventory.h"
#include "engine/render_port.h"
#include "engine/testing/test_driver.h"
#include "present/compressed_animation.h"
#include "present/testing/scene_meshes.h"
#include "present/vertex_unpack.h"

namespace {

// The first byte is the lowest, as in the file. Each byte is widened before its shift, because a
// promoted signed int could overflow at 24 bits.
uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return uint32_t(b0) | uint32_t(b1) << 8 | uint32_t(b2) << 16 | uint32_t(b3) << 24;
}

// The first three bytes are the signed whole parts of x, y and z, and the fourth packs the
// fractions: two low bits of quarters for x, then three bits of eighths for y and three for z. 229
// is 111 001 01 in binary, so x = 3 + 1/4, y = 127 + 1/8 and z = -1 + 7/8 = -0.125.
TEST(VertexUnpack, WholePartsAreSignedAndFractionsAlwaysAdded) {
    struct Case {
        uint32_t word;
        float offset[3];
        float x, y, z;
    } cases[] = {
        {Word(3, 127, 255, 229), {0, 0, 0}, 3.25f, 127.125f, -0.125f},
        {Word(3, 127, 255, 229), {10, -2.5f, 0}, 13.25f, 124.625f, -0.125f},
        {Word(0x80, 0, 0, 0), {0, 0, 0}, -128.0f, 0.0f, 0.0f},
        {Word(0xFF, 0xFF, 0xFF, 0xFF), {0, 0, 0}, -0.25f, -0.125f, -0.125f},
    };
    for (const Case& c : cases) {
        const uint32_t words[2] = {c.word, c.word};
        float out[6] = {};
        // The offset picks the function under test: only the second case has one, and it moves x
        // from 3.25 to 13.25 and y from 127.125 to 124.625.
        if (c.offset[0] || c.offset[1] || c.offset[2])
            UnpackVerticesOffset(words, out, c.offset, 2);
        else
            UnpackVertices(words, out, 2);
        EXPECT_FLOAT_EQ(out[0], c.x);
        EXPECT_FLOAT_EQ(out[1], c.y);
        EXPECT_FLOAT_EQ(out[2], c.z);
        EXPECT_FLOAT_EQ(out[3], c.x); // two vertices a step
    }
}

// The little-endian bytes of an animation chunk.
class ChunkBytes {
public:
    // Remembers where the chunk starts and writes a zero size, which End fills in once the body is
    // known.
    void Begin(uint16_t id) {
        open.push_back(bytes.size());
        U16(id);
        U32(0);
    }
    // Closes the innermost open chunk, so each Begin needs its End. The size counts the six header
    // bytes as well: a chunk holding one U32 has size 10. A parent's size takes in its children,
    // since they are closed first.
    void End() {
        const size_t start = open.back();
        open.pop_back();
        const auto size = static_cast<uint32_t>(bytes.size() - start);
        std::memcpy(&bytes[start + 2], &size, 4);
    }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v) { Raw(&v, 4); }
    void Float(float v) { Raw(&v, 4); }
    // The length is a single byte, so a string must not exceed 255 characters. No terminator is
    // written.
    void String(const std::string& s) {
        bytes.push_back(static_cast<uint8_t>(s.size()));
        Raw(s.data(), s.size());
    }
    void Raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    std::vector<uint8_t> bytes;
    std::vector<size_t> open;
};

// Outside the fixture because the box function is a lambda without captures and can reach only
// static data.
std::vector<std::string> s_boxes;

// Gives every test a fake device, fresh inventory sections and a fatal box that records its text
// in s_boxes instead of showing it.
class CompressedAnimationTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_boxes.clear();
        oldBox = SetFatalBox([](const char* text) {
            s_boxes.emplace_back(text);
            return true;
        });
        tPort::device = &device;
        InitInventorySections();
    }
    void TearDown() override {
        // The device is a member of the fixture and ends with it, so the static pointer must be
        // cleared.
        tPort::device = nullptr;
        // Animations go before geometries, because an animation keeps a plain pointer to its mesh.
        for (int s : {tInventory::INVANI, tInventory::INVGEO})
            Inventory().Purge(s);
        // Also undoes a box that a test installed for itself.
        SetFatalBox(oldBox);
    }

    static tGeometry* Mesh(const char* name, int n) { return AddTestMesh(name, n); }

    // An animation chunk: `words` words a frame; `frames` frames, the word of frame f being f + 1.
    static std::vector<uint8_t> Chunk(const char* mesh, uint32_t wordsPerFrame, uint32_t frameCount,
                                      uint32_t framesWritten, bool boundsFirst = true, uint32_t packing = 0) {
        ChunkBytes c;
        // An outer chunk encloses the animation, hence the two End calls at the bottom.
        c.Begin(0xFF00);
        c.Begin(AnimChunk::kAnimation);
        c.String("SKAT01AF");
        c.String(mesh);
        c.U32(wordsPerFrame);
        c.U32(frameCount);
        auto bounds = [&c] {
            c.Begin(AnimChunk::kBounds);
            for (float f : {1.0f, 30.0f, -2.0f, 40.0f})
                c.Float(f);
            c.End();
        };
        if (boundsFirst)
            bounds();
        c.Begin(0x7777); // not an animation's: skipped
        c.U32(0xDEADBEEF);
        c.End();
        c.Begin(AnimChunk::kFrames);
        c.U32(packing);
        for (int k = 0; k < 3; ++k)
            c.Float(0);
        // Decoded plainly, x is the frame's number plus one and y the word's index, so a test can
        // tell which frame and vertex it got. The number written is independent of the count in
        // the header, which lets a chunk claim more frames than it has.
        for (uint32_t f = 0; f < framesWritten; ++f)
            for (uint32_t w = 0; w < wordsPerFrame; ++w)
                c.U32(Word(uint8_t(f + 1), uint8_t(w), 0, 0));
        c.End();
        if (!boundsFirst)
            bounds();
        c.End();
        c.End();
        return c.bytes;
    }

    // The handler list ends with a null. The cast only drops const for the untyped argument, which
    // the handler reads as a const string; with a null file it reports nothing before the check.
    static int Load(const std::vector<uint8_t>& bytes, const char* file = nullptr) {
        tChunkHandler* const handlers[] = {&g_CompressedAnimationHandler, nullptr};
        return LoadChunkFile(handlers, bytes.data(), static_cast<uint32_t>(bytes.size()),
                             const_cast<char*>(file));
    }

    // Looks for the one name that Chunk writes, and gives null when nothing was added.
    static CompressedAnimation* Animation() {
        return static_cast<CompressedAnimation*>(Inventory().Find(tInventory::INVANI, "SKAT01AF"));
    }

    testdriver::FakeDevice device;
    FatalBoxFn oldBox = nullptr;
};

TEST_F(CompressedAnimationTest, AnOddMeshDecodesAnEvenNumberOfVertices) {
    tGeometry* mesh = Mesh("CELB00", 155);
    CompressedAnimation animation;
    animation.BindMesh(mesh);
    EXPECT_EQ(animation.GetVertexCount(), 156);
    animation.SetFrameCount(1);
    uint32_t* frame = animation.NewFrameBuffer();
    // The remainder keeps the byte below 128, where it would turn negative. The last word, 155,
    // becomes 55.
    for (int i = 0; i < 156; ++i)
        frame[i] = Word(uint8_t(i % 100), 0, 0, 0);
    animation.SetFrame(0, frame);

    CompressedAnimController controller;
    controller.SetGeometry(mesh);
    EXPECT_EQ(controller.Capacity(), 156);
    controller.SetSource(&animation);
    controller.frame = 0;
    controller.Update();
    EXPECT_FLOAT_EQ(controller.Buffer()[3 * 155], 55.0f); // the 156th vertex is written too
    EXPECT_EQ(mesh->GetVertices(), controller.Buffer());  // lent to the mesh
}

TEST_F(CompressedAnimationTest, APackingOtherThanPlainOrOffsetDecodesNothingButLendsTheBuffer) {
    tGeometry* mesh = Mesh("CELB00", 4);
    CompressedAnimation animation;
    animation.BindMesh(mesh);
    animation.SetFrameCount(1);
    uint32_t* frame = animation.NewFrameBuffer();
    frame[0] = Word(9, 9, 9, 0);
    animation.SetFrame(0, frame);
    const float offset[3] = {};
    animation.SetPacking(2, offset);
    CompressedAnimController controller;
    controller.SetGeometry(mesh);
    controller.SetSource(&animation);
    // A mark no decoding would leave: it must survive Rewind, whose Update still hands over the
    // buffer.
    controller.Buffer()[0] = 77.0f;
    controller.Rewind();
    EXPECT_FLOAT_EQ(controller.Buffer()[0], 77.0f);
    EXPECT_EQ(mesh->GetVertices(), controller.Buffer());
}

TEST_F(CompressedAnimationTest, TheControllersBufferNeverShrinks) {
    CompressedAnimController controller;
    controller.SetGeometry(Mesh("BIG", 173));
    // 173 is made 174, and 12 fits in that, so the second SetGeometry must keep both the capacity
    // and the very same block.
    float* big = controller.Buffer();
    controller.SetGeometry(Mesh("SMALL", 12));
    EXPECT_EQ(controller.Capacity(), 174);
    EXPECT_EQ(controller.Buffer(), big);
}

TEST_F(CompressedAnimationTest, TheHandlerReadsSubChunksInAnyOrderAndSkipsOthers) {
    // Three vertices are made four, which matches the four words a frame in the chunk and the
    // twelve floats of the output.
    Mesh("CELB00", 3);
    for (bool boundsFirst : {true, false}) {
        ASSERT_EQ(Load(Chunk("CELB00", 4, 2, 2, boundsFirst)), 0);
        CompressedAnimation* a = Animation();
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->FrameCount(), 2);
        EXPECT_FLOAT_EQ(a->GetBounds()[3], 40.0f);
        float out[12] = {};
        a->DecodeFrame(1, out);
        EXPECT_FLOAT_EQ(out[0], 2.0f); // frame 1's words carry 2
        EXPECT_FLOAT_EQ(out[3 * 3 + 1], 3.0f);
        // Without this the second pass could find the first pass's animation and prove nothing
        // about the other order.
        Inventory().Purge(tInventory::INVANI);
    }
    EXPECT_TRUE(s_boxes.empty());
}

TEST_F(CompressedAnimationTest, OtherChunksAreNotTheHandlers) {
    ChunkBytes c;
    c.Begin(0x3000);
    c.U32(0);
    c.End();
    // The reader is built by hand so that the handler's own return value can be seen. The header
    // must be read first, as Load decides by the chunk's id.
    tMemoryStream memory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    tStreamProxy proxy(&memory, 0);
    tChunkReader reader(&proxy);
    reader.ReadHeader();
    EXPECT_EQ(g_CompressedAnimationHandler.Load(reader, nullptr), tChunkHandler::kNotMine);
}

TEST_F(CompressedAnimationTest, AMissingMeshTakesTheCheckAndAddsNothing) {
    ASSERT_EQ(Load(Chunk("NOSUCH", 4, 2, 2)), 0);
    EXPECT_EQ(Animation(), nullptr);
    ASSERT_EQ(s_boxes.size(), 1u);
    EXPECT_EQ(s_boxes[0], kMissingMeshText);
    // The box does not say which file: standard error does, before the box.
    SetFatalBox([](const char* text) {
        // This box writes to standard error too, so one captured string shows both texts and their
        // order.
        std::fprintf(stderr, "box: %s\n", text);
        return true;
    });
    testing::internal::CaptureStderr();
    Load(Chunk("NOSUCH", 4, 2, 2), "GART3\\ANM\\SKATE.BIN");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GART3\\ANM\\SKATE.BIN is damaged: its animation SKAT01AF names the mesh NOSUCH, which the art "
              "does not hold\nbox: " +
                  std::string(kMissingMeshText) + "\n");
}

// The kept figure is an upper limit, not the exact count. In the first case the 102 bytes after
// the counts allow 25 frames, well below 64. In the second all 5 table entries exist, but only the
// first 2 hold a frame.
TEST_F(CompressedAnimationTest, CountsThatDoNotFitTheBytesAreCut) {
    Mesh("CELB00", 4);
    struct Case {
        const char* what;
        uint32_t wordsPerFrame, frameCount, framesWritten;
        int framesKept;
    } cases[] = {
        {"a frame count far beyond the chunk", 4, 0xFFFFFFF0u, 3, 64},
        {"fewer frames written than counted", 4, 5, 2, 5},
        {"frames longer than the mesh", 9, 3, 3, 3},
        {"frames shorter than the mesh", 1, 3, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Load(Chunk("CELB00", c.wordsPerFrame, c.frameCount, c.framesWritten)), 0);
        CompressedAnimation* a = Animation();
        ASSERT_NE(a, nullptr);
        EXPECT_LE(a->FrameCount(), c.framesKept);
        // Every frame decodes within the mesh's vertices; the last written frame keeps its own words.
        float out[4 * 3];
        // No expected value is -1, so a frame that was not decoded shows up in the checks.
        std::fill(std::begin(out), std::end(out), -1.0f);
        a->DecodeFrame(int32_t(c.framesWritten - 1), out);
        if (c.frameCount >= c.framesWritten) {
            EXPECT_FLOAT_EQ(out[0], float(c.framesWritten));
        }
        // out[3] is the x of the second vertex, whose word was never in the file and comes from
        // the buffer's zero fill.
        if (c.wordsPerFrame == 1) {
            EXPECT_FLOAT_EQ(out[3], 0.0f); // the words a frame lacks are zero
        }
        a->DecodeFrame(0xFFFF, out); // an index the table does not have writes nothing
        Inventory().Purge(tInventory::INVANI);
    }
}

TEST_F(CompressedAnimationTest, ShortFramesNeverTakeMoreMemoryThanTheChunkHolds) {
    // One word a frame for a mesh of 4096 vertices: each frame would take a 16 KiB buffer for its 4 bytes.
    constexpr int kVertices = 4096;
    constexpr uint32_t kFrames = 4096;
    Mesh("CELB00", kVertices);
    const std::vector<uint8_t> bytes = Chunk("CELB00", 1, kFrames, kFrames);
    ASSERT_EQ(Load(bytes), 0);
    CompressedAnimation* a = Animation();
    ASSERT_NE(a, nullptr);
    std::vector<float> out(size_t(kVertices) * 3);
    // The table cannot be looked into, so its memory is counted from outside: a frame that changes
    // out[0] must have a buffer, and each buffer takes 16384 bytes.
    uint64_t buffered = 0;
    for (uint32_t f = 0; f < kFrames; ++f) {
        out[0] = -1.0f;
        a->DecodeFrame(int32_t(f), out.data());
        if (out[0] != -1.0f)
            buffered += uint64_t(a->GetVertexCount()) * 4;
    }
    // The file is only slightly larger than one buffer, so a second one would already break this
    // limit.
    EXPECT_LE(buffered, bytes.size());
    // The frames that are kept still pose the mesh from their own words.
    out[0] = -1.0f;
    a->DecodeFrame(0, out.data());
    EXPECT_FLOAT_EQ(out[0], 1.0f);
}

TEST_F(CompressedAnimationTest, AFramePastTheLastPosesTheLast) {
    tGeometry* mesh = Mesh("CELB00", 2);
    ASSERT_EQ(Load(Chunk("CELB00", 2, 3, 3)), 0);
    CompressedAnimController controller;
    controller.SetGeometry(mesh);
    controller.SetSource(Animation());
    // Far past the three frames there are: Update takes index 2, whose words carry 3.
    controller.frame = 200;
    controller.Update();
    EXPECT_FLOAT_EQ(controller.Buffer()[0], 3.0f);
}

} // namespace
