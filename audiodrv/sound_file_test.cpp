/*
 * Checks the sound file library against files and containers built byte by byte in memory, so
 * offsets and sizes can be worked out by hand. Wave and Container make the images, and the fixture
 * writes them to a scratch directory for the routines that take a path. Damaged variants are cut
 * or patched from good images, so each case breaks one rule. Lookups in a container held in memory
 * and the string routines run without a file.
 */
#include "audiodrv/sound_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void PutId(Bytes& b, const char* id) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(id[i]));
}

// A RIFF WAVE of 8-bit mono at 11025 Hz: a "fmt " chunk of `fmtSize` bytes, optionally a chunk before the
// data, then `data`.
Bytes Wave(const Bytes& data, uint32_t fmtSize = 16, bool extraChunk = false) {
    Bytes body;
    PutId(body, "WAVE");
    PutId(body, "fmt ");
    Put32(body, fmtSize);
    Bytes fmt;
    Put16(fmt, WAVE_FORMAT_PCM);
    Put16(fmt, 1);
    Put32(fmt, 11025);
    Put32(fmt, 11025);
    Put16(fmt, 1);
    Put16(fmt, 8);
    // The fields above fill 16 bytes. A size of 18 adds a zero extra-size field, and 14 cuts off
    // the bits per sample.
    fmt.resize(fmtSize, 0);
    body.insert(body.end(), fmt.begin(), fmt.end());
    if (extraChunk) {
        PutId(body, "LIST");
        // The size says 5 but six bytes follow: RIFF pads odd chunks to an even length without
        // counting the pad, and the reader has to step over it.
        Put32(body, 5);
        body.insert(body.end(), {'I', 'N', 'F', 'O', 'x', 0});
    }
    PutId(body, "data");
    Put32(body, static_cast<uint32_t>(data.size()));
    body.insert(body.end(), data.begin(), data.end());
    Bytes out;
    PutId(out, "RIFF");
    // The RIFF size covers all that follows it, "WAVE" included: 36 + n for a plain format and n
    // data bytes.
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// A named container: 16 bytes of anything, the header size, the directory, then the entries' data.
struct Entry {
    std::string name;
    Bytes data;
};
Bytes Container(const std::vector<Entry>& entries) {
    // Twenty bytes precede the directory and 8 form its end mark. The total must be known before
    // any entry is written, because data offsets count from the container's start.
    uint32_t header = 20 + 8;
    for (const Entry& e : entries)
        header += 8 + static_cast<uint32_t>(e.name.size()) + 1;
    Bytes out(16, 0xEE);
    Put32(out, header);
    uint32_t offset = header;
    for (const Entry& e : entries) {
        const uint32_t size = static_cast<uint32_t>(e.data.size());
        // The filler bytes 0xAA and 0xBB sit where a 32-bit read would take them as the top byte,
        // so a reader that ignores the 24-bit width gets wrong values.
        out.insert(out.end(), {static_cast<uint8_t>(size), static_cast<uint8_t>(size >> 8),
                               static_cast<uint8_t>(size >> 16), 0xAA, static_cast<uint8_t>(offset),
                               static_cast<uint8_t>(offset >> 8), static_cast<uint8_t>(offset >> 16), 0xBB});
        out.insert(out.end(), e.name.begin(), e.name.end());
        out.push_back(0);
        offset += size;
    }
    out.insert(out.end(), 8, 0);
    for (const Entry& e : entries)
        out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

class SoundFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so tests of this fixture running side by side do
        // not share files.
        dir = std::filesystem::temp_directory_path() /
              ("sound_file_test_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Write(const char* name, const Bytes& bytes) {
        const std::string path = (dir / name).string();
        FILE* f = std::fopen(path.c_str(), "wb");
        // An empty vector may have a null data pointer; skipping the write still leaves a file of
        // length 0.
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }
    std::filesystem::path dir;
};

TEST_F(SoundFileTest, WaveReaderFindsFormatAndDataPastOtherChunks) {
    const Bytes samples = {10, 20, 30, 40, 50};
    const std::string path = Write("a.wav", Wave(samples, 18, true));
    HMMIO h = nullptr;
    WAVEFORMATEX f{};
    // A leftover value shows that the reader sets the extra size itself.
    f.cbSize = 99;
    ClipRequest r;
    ASSERT_EQ(OpenWaveFile(path.c_str(), &h, &f, &r), 0);
    EXPECT_EQ(f.nSamplesPerSec, 11025u);
    EXPECT_EQ(f.wBitsPerSample, 8);
    EXPECT_EQ(f.cbSize, 0);
    EXPECT_EQ(r.dataSize, 5u);
    // RIFF header and form 12, "fmt " header 8 and body 18, LIST header 8 and padded body 6,
    // "data" header 8: the samples start at 60.
    EXPECT_EQ(r.dataOffset, 12u + 8 + 18 + 8 + 6 + 8);
    uint8_t got[5];
    ASSERT_EQ(ReadWaveData(h, got, 5), 0);
    EXPECT_EQ(Bytes(got, got + 5), samples);
    // One byte more than there is: the handle is closed and the read fails.
    EXPECT_EQ(ReadWaveData(h, got, 1), 1);
}

TEST_F(SoundFileTest, WaveReaderRefusesWhatIsNotAWholeWave) {
    Bytes shortFmt = Wave({1, 2}, 14);
    Bytes notWave = Wave({1, 2});
    // Byte 8 holds the form type, after the RIFF id and its size.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    Bytes truncated = Wave({1, 2, 3, 4});
    // The data header still claims 4 bytes while 2 remain.
    truncated.resize(truncated.size() - 2);
    Bytes noData = Wave({});
    // With no samples, the last 8 bytes are the whole "data" header, so the format is left with
    // nothing after it.
    noData.resize(noData.size() - 8);
    const std::pair<const char*, Bytes> cases[] = {
        {"an old 14-byte format", shortFmt}, {"another form", notWave}, {"data cut short", truncated},
        {"no data chunk", noData},           {"nothing at all", {}},
    };
    for (const auto& [what, bytes] : cases) {
        const std::string path = Write("bad.wav", bytes);
        // Starting from a non-null handle proves that a failure clears it.
        HMMIO h = reinterpret_cast<HMMIO>(1);
        WAVEFORMATEX f{};
        ClipRequest r;
        EXPECT_EQ(OpenWaveFile(path.c_str(), &h, &f, &r), 1) << what;
        EXPECT_EQ(h, nullptr) << what;
    }
    HMMIO h = nullptr;
    WAVEFORMATEX f{};
    EXPECT_EQ(OpenWaveFile((dir / "missing.wav").string().c_str(), &h, &f, nullptr), 1);
}

TEST_F(SoundFileTest, WaveAtAnOffsetMustStartExactlyThere) {
    Bytes file(100, 0x55);
    const Bytes wave = Wave({9, 8, 7});
    file.insert(file.end(), wave.begin(), wave.end());
    const std::string path = Write("x.anc", file);
    // One byte to either side of 100 must fail, which rules out a reader that searches for the
    // RIFF; 5000 lies past the end of the file.
    for (uint32_t offset : {100u, 99u, 101u, 5000u}) {
        // A fresh request for each round is needed, as a successful open replaces dataOffset with
        // the start of the data.
        ClipRequest r;
        r.mode = ClipRequest::kAtOffset;
        r.dataOffset = offset;
        HMMIO h = nullptr;
        WAVEFORMATEX f{};
        const int result = OpenWaveFile(path.c_str(), &h, &f, &r);
        EXPECT_EQ(result, offset == 100 ? 0 : 1) << offset;
        if (result == 0) {
            EXPECT_EQ(r.dataOffset, 100u + 44);
            CloseWaveFile(h);
        }
    }
}

TEST_F(SoundFileTest, WrittenWavesReadBack) {
    const WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
    const Bytes data = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ClipRequest w;
    w.dataSize = static_cast<uint32_t>(data.size());
    const std::string path = (dir / "out.wav").string();
    ASSERT_EQ(WriteWaveFile(path.c_str(), &format, &w, data.data()), 0);
    EXPECT_EQ(w.dataOffset, 44u);

    uint32_t size = 0;
    uint8_t* whole = LoadSoundFile(path.c_str(), nullptr, &size);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(size, 44u + 12);
    // The RIFF size is the file's length less 8, 56 - 8 = 48. A correct value shows that closing
    // the chunks filled in the final size.
    EXPECT_EQ(whole[4] | (whole[5] << 8), 36 + 12);
    FreeSoundFile(whole);

    HMMIO h = nullptr;
    WAVEFORMATEX f{};
    ClipRequest r;
    ASSERT_EQ(OpenWaveFile(path.c_str(), &h, &f, &r), 0);
    EXPECT_EQ(f.nChannels, 2);
    EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
    EXPECT_EQ(r.dataSize, 12u);
    CloseWaveFile(h);
}

TEST_F(SoundFileTest, ContainerLookupIsByUpperCaseNameWithinTheHeader) {
    const Bytes container =
        Container({{"CROWD1", {1, 2, 3}}, {"Crowd2", {4, 5}}, {"WHISTLE.WAV", Wave({7, 7})}});
    const std::string path = Write("box.cnt", container);
    uint8_t* block = nullptr;
    ASSERT_EQ(ReadContainerHeader(path.c_str(), &block), 0);
    uint32_t size = 0, offset = 0;
    EXPECT_EQ(FindContainerEntry("crowd1", block, &size, &offset), 1);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(FindContainerEntry("crowd2", block, &size, nullptr), 0); // stored as Crowd2: never found
    EXPECT_EQ(FindContainerEntry("Crowd2", block, &size, nullptr), 0);
    // A prefix of a stored name is no match.
    EXPECT_EQ(FindContainerEntry("crowd", block, &size, nullptr), 0);
    EXPECT_EQ(FindContainerEntry("crowd1", nullptr, &size, nullptr), 0);
    // Eighty characters are one more than the longest name a lookup takes.
    EXPECT_EQ(FindContainerEntry(std::string(80, 'A').c_str(), block, &size, nullptr), 0);

    ClipRequest r;
    r.mode = ClipRequest::kContainerEntry;
    // The request borrows the block, so it is freed only at the end of the test, after the last
    // lookup through the request.
    r.containerBlock = block;
    std::strcpy(r.containerPath, path.c_str());
    uint8_t* entry = LoadSoundFile("crowd1", &r, &size);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(Bytes(entry, entry + size), Bytes({1, 2, 3}));
    FreeSoundFile(entry);

    HMMIO h = nullptr;
    WAVEFORMATEX f{};
    // The WAVE is read in place inside the container, starting at its entry's offset.
    ASSERT_EQ(OpenWaveFile("whistle.wav", &h, &f, &r), 0);
    EXPECT_EQ(r.dataSize, 2u);
    CloseWaveFile(h);

    const uint8_t* data =
        ContainerEntryData("crowd1", container.data(), static_cast<uint32_t>(container.size()));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[2], 3);
    uint8_t two[2];
    EXPECT_EQ(
        CopyContainerEntry("CROWD1", container.data(), static_cast<uint32_t>(container.size()), two, 1, 2),
        2u);
    EXPECT_EQ(two[1], 3);
    // The header alone takes 78 bytes here (20, then entries of 15, 15 and 20, then 8), so a
    // container said to be 40 bytes long is refused before the name is looked up.
    EXPECT_EQ(CopyContainerEntry("CROWD1", container.data(), 40, two, 1, 2), 0u); // not all there
    FreeSoundFile(block);
}

TEST_F(SoundFileTest, ContainerDirectoryEndsAtAZeroSizeOrTheHeaderEnd) {
    // FIRST has no data, so its size of 0 reads as the end mark and SECOND behind it is out of
    // reach.
    Bytes empty = Container({{"FIRST", {}}, {"SECOND", {1}}});
    uint32_t size = 0;
    EXPECT_EQ(FindContainerEntry("SECOND", empty.data(), &size, nullptr), 0);

    // A header whose last name runs to its end without a zero byte, and one too small to hold its own size.
    Bytes open = Container({{"NAME", {1}}});
    // The directory now ends at byte 30: the entry's 8 header bytes reach 28, and only "NA" of the
    // name is left, without its zero byte.
    open[16] = static_cast<uint8_t>(20 + 8 + 2);
    EXPECT_EQ(FindContainerEntry("NAME", open.data(), &size, nullptr), 0);
    // Twelve is less than the 20 bytes before the directory, so both the lookup and the header
    // reader refuse it.
    open[16] = 12;
    EXPECT_EQ(FindContainerEntry("NAME", open.data(), &size, nullptr), 0);
    const std::string path = Write("tiny.cnt", open);
    uint8_t* block = reinterpret_cast<uint8_t*>(1);
    EXPECT_EQ(ReadContainerHeader(path.c_str(), &block), -1);
    EXPECT_EQ(block, nullptr);
}

TEST(SoundStrings, CompareFoldAndCopy) {
    EXPECT_EQ(StrLength(nullptr), 0);
    EXPECT_EQ(StrLength("crowd"), 5);
    EXPECT_EQ(CharToUpper('z'), 'Z');
    EXPECT_EQ(CharToUpper(0xE9), 0xE9);
    EXPECT_EQ(CharToLower('Q'), 'q');
    EXPECT_EQ(StrCompare("abc", "abd"), 'c' - 'd');
    EXPECT_EQ(StrCompare("ab", "abc"), -'c');
    EXPECT_LT(StrCompare("a\xE9", "ab"), 0); // bytes compare as signed characters
    EXPECT_EQ(StrCompareNoCase("Horn", "hORN"), 0);
    // '@' is 0x40 and becomes 0x60, the backquote, when the 0x20 bit is set: the fold touches more
    // than letters.
    EXPECT_EQ(StrCompareNoCase("@", "`"), 0);
    char out[6];
    EXPECT_EQ(StrCopy(out, sizeof out, "puck"), 4);
    EXPECT_STREQ(out, "puck");
    // Six bytes hold five characters and the zero byte, so only the "h" of the second part fits.
    EXPECT_EQ(StrConcat(out, sizeof out, "goal", "horn"), 5);
    EXPECT_STREQ(out, "goalh");
}

} // namespace
