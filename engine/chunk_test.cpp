#include "engine/chunk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

#include "chunk_writer.h"

namespace {

using Walk = std::vector<std::pair<uint16_t, uint32_t>>;

// Walks the root's children the way the loader does, and each child's own children the way a handler does,
// listing (id, size) of every chunk met. A walk that does not end within a bound is a failure.
template <class Source> Walk WalkAll(Source* stream, bool* ended = nullptr) {
    Walk out;
    tChunkReaderOf<Source> root(stream);
    root.ReadHeader();
    tChunkReaderOf<Source> child(&root);
    int steps = 0;
    while (!root.AtEnd() && ++steps < 1000) {
        child.Next();
        out.emplace_back(child.GetId(), child.GetSize());
        tChunkReaderOf<Source> grandchild(&child);
        while (!child.AtEnd() && ++steps < 1000) {
            grandchild.Next();
            out.emplace_back(grandchild.GetId(), grandchild.GetSize());
            grandchild.Skip();
        }
        child.Skip();
    }
    if (ended)
        *ended = steps < 1000;
    return out;
}

Walk WalkBytes(std::vector<uint8_t> bytes, bool* ended = nullptr) {
    tStreamProxy proxy(new tMemoryStream(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    return WalkAll(&proxy, ended);
}

// root 0xFF00 (0) { 0x3000 (6) { 0x3001 (12, 4 bytes), 0x3005 (22, empty) }, 0x1234 (28, empty),
//                    0x3010 (34) { 0x3011 (40, 3 bytes) } }, 49 bytes in all
datagen::Bytes SampleFile() {
    datagen::ChunkWriter w;
    w.Begin(0xFF00);
    w.Begin(0x3000);
    w.Begin(0x3001);
    w.U32(0x01020304);
    w.End();
    w.Begin(0x3005);
    w.End();
    w.End();
    w.Begin(0x1234);
    w.End();
    w.Begin(0x3010);
    w.Begin(0x3011);
    w.U8(1), w.U8(2), w.U8(3);
    w.End();
    w.End();
    w.End();
    return w.Bytes();
}

TEST(ChunkReader, WalksNestedChunksAsAHandlerDoes) {
    auto bytes = SampleFile();
    ASSERT_EQ(bytes.size(), 49u);
    tStreamProxy proxy(new tMemoryStream(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    tChunkReader root(&proxy);
    root.ReadHeader();
    EXPECT_EQ(root.GetId(), 0xFF00);
    EXPECT_EQ(root.GetSize(), 49u);

    tChunkReader top(&root);
    top.Next();
    ASSERT_EQ(top.GetId(), 0x3000);
    tChunkReader child(&top);
    child.Next();
    EXPECT_EQ(child.GetId(), 0x3001);
    EXPECT_EQ(proxy.ReadU8(), 0x04); // a handler that reads only part of the body...
    child.Next();
    EXPECT_EQ(child.GetId(), 0x3005) << "...still leaves the child at its end";
    EXPECT_EQ(child.GetSize(), 6u);
    EXPECT_TRUE(child.AtEnd()) << "a chunk of size 6 has an empty body";
    EXPECT_TRUE(top.AtEnd());

    top.Next();
    EXPECT_EQ(top.GetId(), 0x1234);
    top.Next();
    EXPECT_EQ(top.GetId(), 0x3010) << "the chunk after an empty one follows directly";
    tChunkReader texture(&top);
    texture.Next();
    EXPECT_EQ(texture.GetId(), 0x3011);
    EXPECT_FALSE(texture.Malformed());
    texture.Skip();
    EXPECT_TRUE(top.AtEnd());
    EXPECT_TRUE(root.AtEnd());
}

TEST(ChunkReader, WorksOverAFileHandleToo) {
    auto bytes = SampleFile();
    auto path = std::filesystem::temp_directory_path() / "fl_chunk_file.bin";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    StreamHandle handle;
    handle.Open(path.c_str(), 0);
    ASSERT_EQ(handle.IsOpen(), 1);
    tStreamProxy proxy(new tMemoryStream(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    EXPECT_EQ(WalkAll(&handle), WalkAll(&proxy));
    std::filesystem::remove(path);
}

// Hostile sizes: every walk must end, never leave the buffer, and on a valid prefix see the same chunks.
TEST(ChunkReader, BadSizesEndTheWalk) {
    auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    const auto good = SampleFile();
    const Walk goodWalk = WalkBytes(good);
    ASSERT_EQ(goodWalk.size(), 6u);
    struct Case {
        const char* what;
        size_t at; // where a size is overwritten (0: none)
        uint32_t size;
        long keep;     // how many bytes of the file remain (-1: all)
        size_t expect; // how many chunks of the good walk still come first
    };
    const Case cases[] = {
        {"a top-level size of 0", 8, 0, -1, 0},
        {"a top-level size of 5", 8, 5, -1, 0},
        {"a nested size of 0", 14, 0, -1, 1},
        {"a nested size past its parent", 14, 30, -1, 1},
        {"a top-level size past the root", 30, 1000, -1, 3},
        {"a top-level size past the buffer", 36, 0xFFFFFFF0u, -1, 4},
        {"a root size past the buffer", 2, 0xFFFFFFFFu, -1, 6},
        {"a root size of 0", 2, 0, -1, 0},
        {"a file cut inside a header", 0, 0, 36, 4},
        {"a file cut inside a body", 0, 0, 20, 0},
        {"a file of a root header only", 0, 0, 6, 0},
        {"a file shorter than a header", 0, 0, 3, 0},
        {"an empty file", 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = good;
        if (c.at)
            put32(bytes, c.at, c.size);
        if (c.keep >= 0)
            bytes.resize(static_cast<size_t>(c.keep));
        bool ended = false;
        Walk w = WalkBytes(bytes, &ended);
        EXPECT_TRUE(ended);
        ASSERT_GE(w.size(), c.expect);
        for (size_t i = 0; i < c.expect; ++i)
            EXPECT_EQ(w[i], goodWalk[i]) << "chunk " << i;
    }
}

TEST(ChunkReader, MarksHeadersThatCannotBeRight) {
    datagen::ChunkWriter w;
    w.Begin(0x1000);
    w.Begin(0x2000);
    w.U32(0);
    w.End();
    w.End();
    auto bytes = w.Bytes();
    bytes[8] = 3; // the child's size: below a header
    tStreamProxy proxy(new tMemoryStream(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    tChunkReader root(&proxy);
    root.ReadHeader();
    EXPECT_FALSE(root.Malformed());
    tChunkReader child(&root);
    child.Next();
    EXPECT_TRUE(child.Malformed());
    EXPECT_EQ(child.GetId(), 0) << "nothing of a broken header is believed";
    EXPECT_TRUE(root.AtEnd());

    bytes[8] = 200; // now past the parent: the id stands, the size is cut
    tStreamProxy again(new tMemoryStream(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
    tChunkReader root2(&again);
    root2.ReadHeader();
    tChunkReader child2(&root2);
    child2.Next();
    EXPECT_TRUE(child2.Malformed());
    EXPECT_EQ(child2.GetId(), 0x2000);
    EXPECT_EQ(child2.End(), root2.End());
}

TEST(ChunkWriter, RefusesUnbalancedUse) {
    datagen::ChunkWriter w;
    EXPECT_THROW(w.End(), std::logic_error);
    w.Begin(1);
    EXPECT_THROW(w.Bytes(), std::logic_error);
    EXPECT_THROW(w.String(std::string(256, 'x')), std::length_error);
}

} // namespace
