/*
 * Checks the memory, file and window streams and the two wrappers, tStreamProxy and StreamHandle,
 * that add typed reads and writes. Each test builds its own stream over a small block or temporary
 * file and compares the return value, the position and the bytes. Read, Write and Seek answer 1
 * when the whole request was met and 0 otherwise, and a short read still delivers the bytes there
 * were. The expected offsets and sizes are exact, so a change to the string layout or the growth
 * step shows up here.
 */
#include "engine/stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// The unnamed ofstream is destroyed at the end of its statement, so the bytes are flushed and the
// file closed before the path is returned. The caller removes the file.
std::filesystem::path TempFile(const char* name, const std::vector<uint8_t>& bytes) {
    auto path = std::filesystem::temp_directory_path() / (std::string("fl_stream_") + name);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

TEST(MemoryStream, WriteIntoFullOwnedBlockGrowsAndKeepsContents) {
    tMemoryStream s(nullptr, 10);
    const char first[] = "0123456789";
    ASSERT_EQ(s.Write(first, 10), 1);
    ASSERT_EQ(s.Tell(), 10u);
    ASSERT_EQ(s.Write("abcde", 5), 1);
    // Growth goes to the end of the write plus 1024 spare bytes: 10 + 5 + 1024 = 1039. Size
    // reports the whole block, not just the 15 bytes written.
    EXPECT_EQ(s.Size(), 1039u);
    EXPECT_EQ(s.Tell(), 15u);
    s.Seek(0);
    char back[15];
    ASSERT_EQ(s.Read(back, 15), 1);
    EXPECT_EQ(std::memcmp(back, "0123456789abcde", 15), 0);
}

TEST(MemoryStream, WriteOverCallersBlockMovesToAnOwnedCopy) {
    uint8_t block[4] = {1, 2, 3, 4};
    tMemoryStream s(block, 4);
    s.Seek(2);
    // Three bytes from position 2 end at 5, one past the block of 4, which forces the growth.
    ASSERT_EQ(s.Write("\x09\x09\x09", 3), 1);
    EXPECT_EQ(block[2], 3) << "the caller's block is left alone once the stream grows";
    EXPECT_EQ(s.Size(), 2u + 3 + 1024);
}

TEST(MemoryStream, ReadsAndSeeksStayInsideTheBlock) {
    uint8_t block[4] = {1, 2, 3, 4};
    tMemoryStream s(block, 4);
    s.Seek(2);
    uint8_t out[6];
    // A filler other than zero proves that the zeros checked below were written by Read.
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(s.Read(out, 6), 0);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(out[1], 4);
    for (int i = 2; i < 6; ++i)
        EXPECT_EQ(out[i], 0) << "bytes past the end read as zero";
    EXPECT_EQ(s.Tell(), 4u);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(s.Seek(5), 0);
    EXPECT_EQ(s.Tell(), 4u);
    // As a signed number this offset is -1, so it would slip past a signed comparison with the
    // size.
    EXPECT_EQ(s.Seek(0xFFFFFFFFu), 0);
    EXPECT_EQ(s.Tell(), 4u);
}

TEST(StreamProxy, TypedReadsAreLittleEndian) {
    // By offset: a byte at 0, a 16-bit value at 1, a 32-bit value at 3, a float at 7 (0x3F800000
    // is 1.0), an empty string at 11, and a length byte 3 with its characters from 12 to 15.
    uint8_t block[] = {0x7F, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0x80, 0x3F, 0, 3, 'a', 'b', 'c'};
    tStreamProxy p(new tMemoryStream(block, sizeof block), 1);
    EXPECT_EQ(p.IsOpen(), 1);
    EXPECT_EQ(p.ReadU8(), 0x7F);
    EXPECT_EQ(p.ReadU16(), 0x1234);
    EXPECT_EQ(p.ReadU32(), 0x12345678u);
    EXPECT_EQ(p.ReadFloat(), 1.0f);
    char name[256];
    EXPECT_STREQ(p.ReadString(name), "");
    EXPECT_EQ(p.Tell(), 12u) << "an empty string takes its length byte";
    EXPECT_STREQ(p.ReadString(name), "abc");
    EXPECT_EQ(p.Tell(), sizeof block);
}

TEST(StreamProxy, LongestStringFitsTheBufferAndShortOnesEndInZeros) {
    std::vector<uint8_t> block = {255};
    block.resize(256, 'x');
    tStreamProxy p(new tMemoryStream(block.data(), 256), 1);
    char name[256];
    // 255 is the most a length byte can say, and with the terminator it fills all 256 bytes of the
    // buffer.
    EXPECT_EQ(std::strlen(p.ReadString(name)), 255u);

    uint8_t cut[] = {10, 'a', 'b'}; // claims 10 characters, has 2
    tStreamProxy q(new tMemoryStream(cut, sizeof cut), 1);
    // The buffer still holds 255 x characters from the read above, so getting just "ab" shows that
    // the missing characters were overwritten with zeros.
    EXPECT_STREQ(q.ReadString(name), "ab");
}

TEST(StreamProxy, WithoutAStreamIsClosedAndReadsZero) {
    tStreamProxy p;
    EXPECT_EQ(p.IsOpen(), 0);
    EXPECT_EQ(p.ReadU32(), 0u);
    p.Attach(new tMemoryStream(nullptr, 4), 1);
    EXPECT_EQ(p.IsOpen(), 1);
    p.Close();
    EXPECT_EQ(p.IsOpen(), 0);
}

TEST(StreamHandle, OpenOfAMissingFileMakesTheStreamButIsNotOpen) {
    StreamHandle h;
    // The 1 says only that a stream object was made; whether the file opened has to be asked of
    // IsOpen.
    EXPECT_EQ(h.Open("/nonexistent/fl_no_such_file.bin", 0), 1);
    EXPECT_EQ(h.IsOpen(), 0);
    EXPECT_STREQ(h.GetName(), "/nonexistent/fl_no_such_file.bin");
    uint8_t b;
    EXPECT_EQ(h.Read(&b, 1), 0);
}

TEST(FileStream, ModeTexts) {
    EXPECT_STREQ(FileStream::ModeText(1), "wb");
    EXPECT_STREQ(FileStream::ModeText(2), "r+b");
    EXPECT_STREQ(FileStream::ModeText(3), "r");
    EXPECT_STREQ(FileStream::ModeText(0), "rb");
    // A mode without a text of its own falls back to plain binary reading, like 0.
    EXPECT_STREQ(FileStream::ModeText(7), "rb");
}

TEST(StreamHandle, WritesThenReadsBackAFile) {
    auto path = std::filesystem::temp_directory_path() / "fl_stream_handle_rw.bin";
    {
        // The inner scope destroys the writing handle before the file is opened again for reading.
        StreamHandle h;
        ASSERT_EQ(h.Open(path.c_str(), 1), 1);
        ASSERT_EQ(h.IsOpen(), 1);
        EXPECT_EQ(h.WriteU16(0x3010), 1);
        EXPECT_EQ(h.WriteU32(0xAABBCCDD), 1);
        EXPECT_EQ(h.WriteString("ice"), 1);
        // 2 + 4 + 1 + 3 = 10: a string is stored as a length byte and its characters, without a
        // terminator.
        EXPECT_EQ(h.Tell(), 10u);
    }
    StreamHandle h;
    h.Open(path.c_str(), 0);
    ASSERT_EQ(h.IsOpen(), 1);
    EXPECT_EQ(h.Size(), 10u);
    EXPECT_EQ(h.ReadU16(), 0x3010);
    EXPECT_EQ(h.ReadU32(), 0xAABBCCDDu);
    char name[256];
    EXPECT_STREQ(h.ReadString(name), "ice");
    uint8_t b;
    EXPECT_EQ(h.Read(&b, 1), 0);
    EXPECT_TRUE(h.AtEnd());
    std::filesystem::remove(path);
}

TEST(SubStreamWindow, IsAWindowOfItsParent) {
    // Each byte holds its own offset, so a value read back tells where in the file it came from.
    std::vector<uint8_t> bytes(32);
    for (int i = 0; i < 32; ++i)
        bytes[i] = static_cast<uint8_t>(i);
    auto path = TempFile("sub.bin", bytes);
    FileStream file(path.c_str(), 0);
    ASSERT_TRUE(file.IsOpen());
    Stream* sub = file.SubStream(10, 12);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(sub->Size(), 12u);
    EXPECT_EQ(sub->Seek(7), 1);
    EXPECT_EQ(sub->Tell(), 7u);
    uint8_t b[3];
    EXPECT_EQ(sub->Read(b, 3), 1);
    // Position 7 of a window that starts at 10 is file offset 17.
    EXPECT_EQ(b[0], 17);
    EXPECT_EQ(sub->Tell(), 7u) << "reads do not move the window's own position";

    // A read that runs out of the window gets only the window's bytes.
    sub->Seek(10);
    uint8_t tail[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    // Two of the 12 bytes are left at position 10. The rest of the buffer stays untouched, unlike
    // a short read of a memory stream, which fills it with zeros.
    EXPECT_EQ(sub->Read(tail, 4), 0);
    EXPECT_EQ(tail[0], 20);
    EXPECT_EQ(tail[1], 21);
    EXPECT_EQ(tail[2], 0xEE);

    // From offset 2 of a 12-byte window 10 bytes remain, so the 100 asked for is cut to 10. Its
    // first byte is file offset 10 + 2 = 12.
    Stream* inner = sub->SubStream(2, 100);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->Size(), 10u) << "a window of a window stays inside it";
    inner->Seek(0);
    EXPECT_EQ(inner->Read(b, 1), 1);
    EXPECT_EQ(b[0], 12);
    // The caller deletes the windows, the inner one before the one it was cut from.
    delete inner;
    delete sub;
    std::filesystem::remove(path);
}

} // namespace

namespace {

// The game names its files the Windows way; the stand-in finds them whatever their case.
TEST(StreamHandle, OpensGamePathsThroughTheDriveMapping) {
    auto dir = std::filesystem::temp_directory_path() / "fl_stream_mapping";
    std::filesystem::create_directories(dir / "Art");
    std::ofstream(dir / "Art" / "Rink.GEO", std::ios::binary) << "abc";
    StreamHandle h;
    // Both names differ in case from those on disk and one separator is a backslash, so an exact
    // lookup on a case-sensitive file system would miss the file.
    std::string path = dir.string() + "/art\\RINK.geo";
    h.Open(path.c_str(), 0);
    EXPECT_EQ(h.IsOpen(), 1);
    EXPECT_EQ(h.Size(), 3u);
    h.Close();
    std::filesystem::remove_all(dir);
}

} // namespace
