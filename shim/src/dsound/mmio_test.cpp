/*
 * Runs the mmio functions on real files in a temporary directory made for each test. One test
 * writes nested chunks and compares the whole file byte by byte; the others build files by hand
 * and descend through them, including truncated and oversized ones. Hand-built bytes go through
 * Put and WriteBytes, and handles come from Open, which relies on the path that SetUp has set.
 */
#include "shim/mmio.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class MmioTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The seed and the test's name keep tests that run side by side out of each other's
        // directories.
        dir = std::filesystem::temp_directory_path() /
              ("mmio_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        path = (dir / "t.wav").string();
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    void WriteBytes(const std::vector<uint8_t>& bytes) {
        FILE* f = std::fopen(path.c_str(), "wb");
        // A failed ASSERT here leaves this helper but not the test that called it.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    std::vector<uint8_t> ReadBytes() {
        FILE* f = std::fopen(path.c_str(), "rb");
        std::vector<uint8_t> out;
        // The character is kept as an int so that a byte of 0xFF is not taken for EOF.
        for (int c; (c = std::fgetc(f)) != EOF;)
            out.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
        return out;
    }
    HMMIO Open(DWORD flags) { return mmioOpenA(path.data(), nullptr, flags); }

    std::filesystem::path dir;
    std::string path;
};

MMCKINFO Chunk(FOURCC id) {
    MMCKINFO c{};
    c.ckid = id;
    return c;
}

// Appends a chunk header: four id characters without the terminator, then the size in
// little-endian order.
void Put(std::vector<uint8_t>& b, const char* id, uint32_t size) {
    b.insert(b.end(), id, id + 4);
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(size >> (8 * i)));
}

TEST_F(MmioTest, WrittenChunksGetTheirSizesAndPadOnAscent) {
    HMMIO f = Open(MMIO_CREATE | MMIO_READWRITE);
    ASSERT_NE(f, nullptr);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioCreateChunk(f, &riff, MMIO_CREATERIFF), 0u);
    MMCKINFO odd = Chunk(mmioFOURCC('o', 'd', 'd', ' '));
    ASSERT_EQ(mmioCreateChunk(f, &odd, 0), 0u);
    ASSERT_EQ(mmioWrite(f, "abc", 3), 3);
    // Three bytes were written, so this stores 3 and adds a zero pad; the next header then starts
    // on an even offset.
    ASSERT_EQ(mmioAscend(f, &odd, 0), 0u);
    MMCKINFO data = Chunk(mmioFOURCC('d', 'a', 't', 'a'));
    ASSERT_EQ(mmioCreateChunk(f, &data, 0), 0u);
    ASSERT_EQ(mmioWrite(f, "wxyz", 4), 4);
    ASSERT_EQ(mmioAscend(f, &data, 0), 0u);
    // The outer chunk comes last: the stream is at 36 and its data began at 8, so its size becomes
    // 28.
    ASSERT_EQ(mmioAscend(f, &riff, 0), 0u);
    ASSERT_EQ(mmioClose(f, 0), 0u);

    std::vector<uint8_t> want;
    // The form type, the "odd " header, three bytes and their pad, the "data" header and four
    // bytes: 28.
    Put(want, "RIFF", 4 + 8 + 4 + 8 + 4);
    want.insert(want.end(), {'W', 'A', 'V', 'E'});
    Put(want, "odd ", 3);
    want.insert(want.end(), {'a', 'b', 'c', 0});
    Put(want, "data", 4);
    want.insert(want.end(), {'w', 'x', 'y', 'z'});
    EXPECT_EQ(ReadBytes(), want);
}

TEST_F(MmioTest, DescendFindsAChunkPastOthersAndStaysInsideItsParent) {
    std::vector<uint8_t> b;
    Put(b, "RIFF", 4 + 8 + 3 + 1 + 8 + 2);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    Put(b, "junk", 3);
    b.insert(b.end(), {1, 2, 3, 0});
    Put(b, "data", 2);
    b.insert(b.end(), {7, 8});
    Put(b, "late", 0); // after the RIFF: never found inside it
    WriteBytes(b);

    HMMIO f = Open(MMIO_READ);
    ASSERT_NE(f, nullptr);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF), 0u);
    EXPECT_EQ(riff.dwDataOffset, 8u);
    MMCKINFO data = Chunk(mmioFOURCC('d', 'a', 't', 'a'));
    ASSERT_EQ(mmioDescend(f, &data, &riff, MMIO_FINDCHUNK), 0u);
    EXPECT_EQ(data.cksize, 2u);
    // RIFF data starts at 8 and "junk" data at 20. Three bytes and a pad lead to the "data" header
    // at 24, and so to data at 32.
    EXPECT_EQ(data.dwDataOffset, 32u);
    char got[2];
    EXPECT_EQ(mmioRead(f, got, 2), 2);
    EXPECT_EQ(got[1], 8);
    ASSERT_EQ(mmioAscend(f, &data, 0), 0u);
    MMCKINFO late = Chunk(mmioFOURCC('l', 'a', 't', 'e'));
    // The stream is at 34, exactly where the parent ends (8 + 26), so the header of "late" does
    // not fit inside it.
    EXPECT_EQ(mmioDescend(f, &late, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    EXPECT_EQ(mmioSeek(f, 0, SEEK_SET), 0);
    MMCKINFO form{};
    form.fccType = mmioFOURCC('A', 'V', 'I', ' ');
    // The RIFF is passed over because its type is WAVE, then "late" by its id, and the search
    // stops at the end of the file.
    EXPECT_EQ(mmioDescend(f, &form, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
    mmioClose(f, 0);
}

TEST_F(MmioTest, TruncatedAndHugeChunksEndTheSearch) {
    std::vector<uint8_t> b;
    Put(b, "RIFF", 0xFFFFFFF0u);
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    Put(b, "big ", 0x7FFFFFF0u);
    b.insert(b.end(), {'x', 'y'});
    WriteBytes(b);
    HMMIO f = Open(MMIO_READ);
    MMCKINFO riff{};
    riff.fccType = mmioFOURCC('W', 'A', 'V', 'E');
    ASSERT_EQ(mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF), 0u);
    MMCKINFO data = Chunk(mmioFOURCC('d', 'a', 't', 'a'));
    // Skipping "big " would lead to 20 + 0x7FFFFFF0 = 0x80000004, which seek_to refuses, so the
    // search ends instead of wrapping.
    EXPECT_EQ(mmioDescend(f, &data, &riff, MMIO_FINDCHUNK), MMIOERR_CHUNKNOTFOUND);
    mmioClose(f, 0);

    // Three bytes are too few even for a chunk id.
    WriteBytes({'R', 'I', 'F'});
    f = Open(MMIO_READ);
    EXPECT_EQ(mmioDescend(f, &riff, nullptr, MMIO_FINDRIFF), MMIOERR_CHUNKNOTFOUND);
    mmioClose(f, 0);

    std::filesystem::remove(path);
    MMIOINFO info{};
    EXPECT_EQ(mmioOpenA(path.data(), &info, MMIO_READ), nullptr);
    EXPECT_EQ(info.wErrorRet, MMIOERR_FILENOTFOUND);
}

} // namespace
