/*
 * Checks the patcher by writing small data files and images into a scratch folder, calling
 * addRemoveTexture and reading the result back as raw bytes. U16, U32 and TextureNames decode the
 * output independently of the engine's chunk reader, so an error shared by reader and writer still
 * shows. The cases run from the memory stream and chunk writer through successful rewrites to bad
 * images, damaged files, a write that fails half-way and a call through the loaded library.
 */
#include "texpatch/texture_file.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

#include "shim/winbase.h"
#include "texpatch/chunk_writer.h"
#include "texpatch/memory_stream.h"
#include "texpatch/testing/texpatch_fixtures.h"

namespace {

using namespace texpatch_test;
namespace fs = std::filesystem;

using TextureFileTest = ScratchFolder;

uint32_t U32(const Bytes& b, size_t at) {
    // Little-endian; the cast on the top byte keeps a value of 128 or more from being shifted into
    // the sign bit of an int. at() throws on a short file instead of reading past it.
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | uint32_t(b.at(at + 3)) << 24;
}
uint16_t U16(const Bytes& b, size_t at) {
    return uint16_t(b.at(at) | b.at(at + 1) << 8);
}

// The names of the root's texture children, in order.
std::vector<std::string> TextureNames(const Bytes& file) {
    std::vector<std::string> names;
    for (size_t at = 6; at + 6 <= file.size();) {
        const uint32_t size = U32(file, at + 2);
        // A size below the header's six bytes could stall the walk (0 would never advance), so it
        // ends here.
        if (size < 6)
            break;
        // The name length is cut to what the chunk holds: a chunk of size 8 with length byte 200
        // yields one character, 8 - 7.
        if (U16(file, at) == 0x3010 && size > 7 && at + size <= file.size())
            names.emplace_back(reinterpret_cast<const char*>(&file[at + 7]),
                               std::min<size_t>(file[at + 6], size - 7));
        at += size;
    }
    return names;
}

// A well-formed chunk of id 0x3020, ten bytes with its header. Rewrites must step over it by its
// size and leave it out.
const Bytes kForeign = {0x20, 0x30, 10, 0, 0, 0, 1, 2, 3, 4};

TEST(MemoryStream, ReadsAndWritesStayInsideTheBlock) {
    uint8_t block[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    MemoryStream s(block, 8);
    uint8_t out[6];
    ASSERT_TRUE(s.Seek(5));
    // Three bytes are left after position 5, so a read of six fails, yet delivers those three and
    // zeroes the rest.
    EXPECT_EQ(s.Read(out, 6), 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{6, 7, 8, 0, 0, 0}));
    EXPECT_TRUE(s.AtEnd());
    // Position 8, the end, is reachable but 9 is not; a refused seek leaves the position alone.
    EXPECT_EQ(s.Seek(9), 0);
    EXPECT_EQ(s.Tell(), 8u);
    s.Seek(6);
    // From position 6 only 'x' and 'y' fit: the write reports failure but keeps what fitted.
    EXPECT_EQ(s.Write("xyz", 3), 0) << "the block does not grow";
    EXPECT_EQ(block[7], 'y');
    EXPECT_EQ(s.Size(), 8u);
    // The requested 100 bytes are clipped to the two that remain after offset 6.
    std::unique_ptr<Stream> sub(s.SubStream(6, 100));
    EXPECT_EQ(sub->Size(), 2u);
    EXPECT_EQ(sub->Read(out, 1), 1);
    EXPECT_EQ(out[0], 'x');

    // Chunks written through a handle over it get their sizes when they end, nested or not.
    uint8_t file[20] = {};
    StreamHandle handle(new MemoryStream(file, sizeof file), 1);
    {
        // Sizes include headers: the inner chunk is 6 + 1 = 7 bytes and the outer 6 + 7 = 13. The
        // inner one is ended by hand, the outer by its destructor.
        tChunkWriter outer(&handle, 0xFF04);
        tChunkWriter inner(&handle, 0x3011);
        handle.WriteU8(9);
        inner.End();
    } // the outer chunk ends with its writer
    EXPECT_EQ(std::vector<uint8_t>(file, file + 13),
              (std::vector<uint8_t>{0x04, 0xFF, 13, 0, 0, 0, 0x11, 0x30, 7, 0, 0, 0, 9}));
}

TEST_F(TextureFileTest, AnAddedTextureIsAppendedWithItsPaletteAndRowsFromTheTop) {
    const Bytes rink = TextureChunk("Rink", 4, 2, 9);
    WriteAll("tex.bin", DataFile({rink, kForeign}));
    const Indexed ice = Pattern(64, 32, 8);
    WriteAll("ICE.bmp", EncodeBmp(ice));

    addRemoveTexture("tex.bin", nullptr, "ICE");

    const Bytes out = ReadAll("tex.bin");
    // The new chunk starts after the root header and the old texture. Within it the three-letter
    // name puts the reserved word at 10, width, height and depth at 14, 16 and 18, the palette
    // chunk at 20 with its colours at 26, and the pixel chunk at 794 with its indices at 800.
    const size_t chunk = 6 + rink.size();
    ASSERT_EQ(out.size(), chunk + 2848)
        << "the foreign chunk is gone and one 797 + 3 + 2048 byte chunk follows";
    EXPECT_EQ(U32(out, 2), out.size()) << "the root covers the whole file";
    EXPECT_TRUE(std::equal(rink.begin(), rink.end(), out.begin() + 6))
        << "the old texture is copied unchanged";
    EXPECT_EQ(U16(out, chunk), 0x3010);
    EXPECT_EQ(U32(out, chunk + 2), 2848u);
    EXPECT_EQ(out[chunk + 6], 3);
    EXPECT_EQ(std::string(out.begin() + chunk + 7, out.begin() + chunk + 10), "ICE");
    EXPECT_EQ(U32(out, chunk + 10), 0u) << "flags";
    EXPECT_EQ(U16(out, chunk + 14), 64);
    EXPECT_EQ(U16(out, chunk + 16), 32);
    EXPECT_EQ(U16(out, chunk + 18), 8);
    EXPECT_EQ(U16(out, chunk + 20), 0x3011);
    EXPECT_EQ(U32(out, chunk + 22), 774u);
    // Colour 200 is (200, 55, 144): three different values, so swapped channels would show. Its
    // blue has already wrapped, from 400.
    for (int i : {0, 1, 200, 255}) {
        EXPECT_EQ(out[chunk + 26 + i * 3], ice.palette[i].r);
        EXPECT_EQ(out[chunk + 26 + i * 3 + 1], ice.palette[i].g);
        EXPECT_EQ(out[chunk + 26 + i * 3 + 2], ice.palette[i].b);
    }
    EXPECT_EQ(U16(out, chunk + 794), 0x3012);
    EXPECT_EQ(U32(out, chunk + 796), 6u + 2048);
    // Row 0 starts with index 0 and row 31 with 31 * 7 = 217, so an image stored upside down would
    // fail at the first byte.
    EXPECT_TRUE(std::equal(ice.indices.begin(), ice.indices.end(), out.begin() + chunk + 800));
}

TEST_F(TextureFileTest, AFourBitImageKeepsDepthFourAndOneBytePerPixel) {
    WriteAll("tex.bin", DataFile({}));
    const Indexed small = Pattern(5, 3, 4);
    WriteAll("small.bmp", EncodeBmp(small));

    addRemoveTexture("tex.bin", nullptr, "small");

    const Bytes out = ReadAll("tex.bin");
    const size_t chunk = 6;
    // A texture chunk is 797 bytes plus its name and pixels: header 6, length byte 1, reserved
    // word 4, three 16-bit fields 6, palette chunk 774 and pixel header 6. The 15 pixels take a
    // byte each, not two to a byte.
    ASSERT_EQ(out.size(), chunk + 797 + 5 + 15);
    EXPECT_EQ(U16(out, chunk + 20), 4) << "depth";
    const size_t palette = chunk + 28;
    EXPECT_EQ(out[palette + 15 * 3], small.palette[15].r);
    // The image has 16 colours, but the palette chunk is always 768 bytes; WriteTextureChunk
    // zeroes its buffer first, which fills the remainder.
    EXPECT_TRUE(std::all_of(out.begin() + palette + 16 * 3, out.begin() + palette + 768, [](uint8_t b) {
        return !b;
    })) << "entries 16 to 255 are zero";
    EXPECT_TRUE(std::equal(small.indices.begin(), small.indices.end(), out.begin() + palette + 768 + 6));
}

TEST_F(TextureFileTest, RewritesKeepTexturesByNameAndDropEverythingElse) {
    const Bytes a = TextureChunk("Ice", 2, 2, 1);
    const Bytes b = TextureChunk("Boards", 2, 2, 2);
    WriteAll("new.bmp", EncodeBmp(Pattern(2, 2, 8)));
    // A name to remove takes precedence over one to add. With both null no texture matches and
    // nothing is added, but the file is still rewritten, so the foreign chunk goes.
    const struct {
        const char* what;
        std::vector<Bytes> children;
        const char* remove;
        const char* add;
        std::vector<std::string> expected;
    } cases[] = {
        {"remove a present name, in another case", {a, kForeign, b}, "ICE", nullptr, {"Boards"}},
        {"remove an absent name", {a, kForeign, b}, "glass", nullptr, {"Ice", "Boards"}},
        {"add a present name, in another case", {a, b}, nullptr, "ice", {"Ice", "Boards"}},
        {"add a new name", {a, b}, nullptr, "new", {"Ice", "Boards", "new"}},
        {"both names null", {a, kForeign, b}, nullptr, nullptr, {"Ice", "Boards"}},
        {"a root alone, remove", {}, "ice", nullptr, {}},
        {"a root alone, add", {}, nullptr, "new", {"new"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll("tex.bin", DataFile(c.children));
        addRemoveTexture("tex.bin", c.remove, c.add);
        const Bytes out = ReadAll("tex.bin");
        EXPECT_EQ(TextureNames(out), c.expected);
        EXPECT_EQ(U32(out, 2), out.size());
    }
}

TEST_F(TextureFileTest, AddingThenRemovingGivesTheFileBackByteForByte) {
    const Bytes original = DataFile({TextureChunk("Ice", 8, 4, 3), TextureChunk("Glass", 2, 2, 7)});
    WriteAll("tex.bin", original);
    WriteAll("logo.bmp", EncodeBmp(Pattern(16, 16, 8)));
    addRemoveTexture("tex.bin", nullptr, "logo");
    ASSERT_EQ(TextureNames(ReadAll("tex.bin")), (std::vector<std::string>{"Ice", "Glass", "logo"}));
    // The match ignores case. The bytes can come back exactly only because the original holds
    // nothing but textures: their bodies are copied raw and their headers rebuilt with the same
    // sizes.
    addRemoveTexture("tex.bin", "LOGO", nullptr);
    EXPECT_EQ(ReadAll("tex.bin"), original);
}

TEST_F(TextureFileTest, FailuresLeaveTheFileOrItsTexturesAsTheyWere) {
    const Bytes original = DataFile({TextureChunk("Ice", 2, 2, 1)});
    WriteAll("note.txt", Bytes{'h', 'i'});
    WriteAll("flat.bmp", Bytes{'B', 'M', 0, 0});
    // ICE2.bmp does not exist and flat.bmp stops after four bytes. Both are expected to fail in
    // the loader, and the text is compared whole, so an additional message would fail the test
    // too.
    const struct {
        const char* add;
        const char* message;
    } cases[] = {
        {"ICE2", "\nerror loading texture from ICE2.bmp"},
        {"flat", "\nerror loading texture from flat.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.add);
        WriteAll("tex.bin", original);
        testing::internal::CaptureStderr();
        addRemoveTexture("tex.bin", nullptr, c.add);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(ReadAll("tex.bin"), original);
    }

    // A picture that is neither BMP nor TIM, and a TIM, which has no reader.
    testing::internal::CaptureStderr();
    // The output handle need not be open here: WriteTextureChunk loads the image before it writes
    // anything.
    EXPECT_EQ(WriteTextureChunk("note.txt", "note", &TextureOutputHandle()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "\nillegal texture type - file note.txt"
              "\nNimbo3D currently supports ony 4 and 8 bit bmp or tim files"
              "\nerror loading texture from note.txt");
    testing::internal::CaptureStderr();
    // The type is decided by the name alone, so no face.tim is needed. A TIM passes the type check
    // and is then refused without a message of its own, leaving only the caller's.
    EXPECT_EQ(WriteTextureChunk("face.tim", "face", &TextureOutputHandle()), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "\nerror loading texture from face.tim");

    addRemoveTexture("missing.bin", nullptr, "ICE");
    EXPECT_FALSE(fs::exists("missing.bin")) << "a file that cannot be read is not made";
}

TEST_F(TextureFileTest, DamagedFilesNeitherHangNorReadOutsideTheirBytes) {
    const Bytes good = TextureChunk("Ice", 2, 2, 1);
    auto withSize = [&](uint32_t size) {
        Bytes b = DataFile({good, TextureChunk("Boards", 2, 2, 2)});
        // The second child's header is at 6 + 804 = 810, the offset the messages must name; its
        // size field is two bytes further on.
        const size_t at = 6 + good.size() + 2;
        for (int i = 0; i < 4; ++i)
            b[at + i] = uint8_t(size >> (8 * i));
        return b;
    };
    Bytes rootPastTheData = DataFile({good});
    // Byte 2 is the low byte of the root's size. It goes from 42 to 82 without a carry, so the
    // root claims 850 bytes in a file of 810.
    rootPastTheData[2] += 40;
    // A damaged file is left whole, with the textures past its damage, and the caller is told.
    const struct {
        const char* what;
        Bytes file;
        std::vector<std::string> expected; // empty with `unchanged`
        bool unchanged;
        const char* message;
    } cases[] = {
        {"a child of size 0", withSize(0), {}, true, "the chunk header at byte 810"},
        {"a child smaller than its header", withSize(5), {}, true, "the chunk header at byte 810"},
        {"a child past the data", withSize(100000), {}, true, "the chunk header at byte 810"},
        {"a root past the data", rootPastTheData, {}, true, "root chunk runs past"},
        {"a name longer than its body",
         DataFile({Bytes{0x10, 0x30, 8, 0, 0, 0, 200, 'x'}, good}),
         {"x", "Ice"},
         false,
         ""},
        {"a file shorter than a header", Bytes{0x04, 0xFF, 6}, {}, true, "tex.bin"},
        {"a root of size 0", Bytes{0x04, 0xFF, 0, 0, 0, 0, 1, 2, 3}, {}, true, "tex.bin"},
        {"an empty file", Bytes{}, {}, true, "tex.bin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll("tex.bin", c.file);
        testing::internal::CaptureStderr();
        // No texture bears this name, so a sound file keeps all its textures and no image is
        // needed. Damage to a child is found by a first walk without output, before a new file is
        // begun.
        addRemoveTexture("tex.bin", "nothing", nullptr);
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.unchanged) {
            EXPECT_EQ(ReadAll("tex.bin"), c.file);
            EXPECT_NE(said.find(c.message), std::string::npos) << said;
        } else {
            EXPECT_EQ(TextureNames(ReadAll("tex.bin")), c.expected);
        }
    }
}

// The write fails part-way, as on a full disk (the file-size limit is hit in a child process): the old file
// stays whole, no new file is left beside it, and standard error says so.
TEST_F(TextureFileTest, AnInterruptedWriteLeavesTheOriginalUnchanged) {
    // The file is 6 + 4896 + 4898 = 9800 bytes. The limit of 5000 set below therefore falls inside
    // the copy of the second texture, before the new one is reached.
    const Bytes original = DataFile({TextureChunk("Ice", 64, 64, 1), TextureChunk("Glass", 64, 64, 2)});
    WriteAll("tex.bin", original);
    WriteAll("big.bmp", EncodeBmp(Pattern(128, 128, 8)));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal kills the process at the limit; ignored, it lets the write fail
        // with an error the patcher can see.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{5000, 5000};
        setrlimit(RLIMIT_FSIZE, &limit);
        if (!std::freopen("said.txt", "w", stderr))
            _exit(1);
        addRemoveTexture("tex.bin", nullptr, "big");
        std::fflush(stderr);
        // _exit skips the fixture's TearDown, which would otherwise delete the folder while the
        // parent still needs it.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const Bytes said = ReadAll("said.txt");
    EXPECT_NE(std::string(said.begin(), said.end()).find("can't write tex.bin"), std::string::npos)
        << std::string(said.begin(), said.end());
    EXPECT_EQ(ReadAll("tex.bin"), original);
    int files = 0;
    // Counts names that begin with "tex.bin", so a new file left behind under such a name would
    // make two.
    for (const auto& entry : fs::directory_iterator(dir))
        files += entry.path().filename().string().rfind("tex.bin", 0) == 0;
    EXPECT_EQ(files, 1);
}

// The export has no result: a failure is told on standard error alone.
static_assert(std::is_void_v<decltype(addRemoveTexture(nullptr, nullptr, nullptr))>);

TEST_F(TextureFileTest, TheLibraryExportsItsFunctionsByName) {
    HMODULE library = LoadLibraryA(TEXPATCH_MODULE);
    ASSERT_NE(library, nullptr);
    // The cast must repeat the declared signature exactly, since the compiler cannot check it
    // against the export.
    auto add = reinterpret_cast<void (*)(const char*, const char*, const char*)>(
        GetProcAddress(library, "addRemoveTexture"));
    ASSERT_NE(add, nullptr);
    EXPECT_NE(GetProcAddress(library, "texpatch"), nullptr);
    WriteAll("tex.bin", DataFile({TextureChunk("Ice", 2, 2, 1)}));
    add("tex.bin", "ice", nullptr);
    // Removing the only texture leaves a bare root chunk of six bytes.
    EXPECT_EQ(ReadAll("tex.bin"), DataFile({}));
    FreeLibrary(library);
}

} // namespace
