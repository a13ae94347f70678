#include "engine/bitmap_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

struct Bmp {
    uint16_t bits = 8;
    int32_t width = 5;
    int32_t height = 2; // negative: top-down
    uint32_t compression = 0;
    uint32_t infoSize = 40;
    int32_t offsetShift = 0; // added to the true pixel-data offset
    uint16_t type = 0x4D42;
    uint32_t coloursUsed = 0; // the palette's length as the header gives it; 0: all the depth allows
};

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}

// Stored row r (in file order) holds bytes 16 * r + i; colour i of the palette is (i, i + 1, i + 2) as red,
// green, blue.
std::vector<uint8_t> MakeBmp(const Bmp& m) {
    uint32_t colours = m.coloursUsed ? m.coloursUsed : (m.bits == 4 ? 16 : 256);
    uint32_t w = m.width > 0 ? static_cast<uint32_t>(m.width) : 4; // pixel data even for a bad width
    uint32_t stride = m.bits == 4 ? ((w + 7) >> 3) * 4 : (w + 3) & ~3u;
    uint32_t rows = static_cast<uint32_t>(m.height < 0 ? -m.height : m.height);
    uint32_t offset = 14 + m.infoSize + colours * 4;
    std::vector<uint8_t> b;
    Put16(b, m.type);
    Put32(b, offset + stride * rows);
    Put32(b, 0);
    Put32(b, offset + m.offsetShift);
    Put32(b, m.infoSize);
    Put32(b, static_cast<uint32_t>(m.width));
    Put32(b, static_cast<uint32_t>(m.height));
    Put16(b, 1);
    Put16(b, m.bits);
    Put32(b, m.compression);
    Put32(b, 0);
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, m.coloursUsed);
    b.resize(14 + m.infoSize, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        b.push_back(static_cast<uint8_t>(i + 2)); // blue
        b.push_back(static_cast<uint8_t>(i + 1)); // green
        b.push_back(static_cast<uint8_t>(i));     // red
        b.push_back(0);
    }
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t i = 0; i < stride; ++i)
            b.push_back(static_cast<uint8_t>(16 * r + i));
    return b;
}

class BmpFile : public ::testing::Test {
protected:
    void TearDown() override { std::filesystem::remove(path); }

    // A handle on a file holding the bytes, for the reader to take over.
    StreamHandle* Handle(const std::vector<uint8_t>& bytes) {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        auto* h = new StreamHandle;
        h->Open(path.c_str(), 0);
        return h;
    }

    std::filesystem::path path = std::filesystem::temp_directory_path() / "fl_bitmap_reader_test.bmp";
};

TEST_F(BmpFile, EightBitBottomUpAndTopDown) {
    for (int32_t height : {2, -2}) {
        SCOPED_TRACE(height);
        BmpReader r;
        Bmp m;
        m.height = height;
        ASSERT_EQ(r.Open(Handle(MakeBmp(m))), 1);
        EXPECT_EQ(r.Width(), 5);
        EXPECT_EQ(r.Height(), 2);
        EXPECT_EQ(r.ColourCount(), 256);
        EXPECT_EQ(r.RowStride(), 8u);
        uint8_t row[8];
        ASSERT_EQ(r.ReadRow(0, row), 1);
        // Bottom-up: the top row is the last one stored (16 + i); top-down: the first (i).
        EXPECT_EQ(row[0], height > 0 ? 16 : 0);
        EXPECT_EQ(row[4], height > 0 ? 20 : 4);
        ASSERT_EQ(r.ReadRow(1, row), 1);
        EXPECT_EQ(row[0], height > 0 ? 0 : 16);
        EXPECT_EQ(r.ReadRow(2, row), 0) << "no row below the picture";
        EXPECT_EQ(r.ReadRow(-1, row), 0);
        uint8_t palette[768];
        ASSERT_EQ(r.GetPalette(palette), 1);
        EXPECT_EQ(palette[3 * 200 + 0], 200);
        EXPECT_EQ(palette[3 * 200 + 1], 201);
        EXPECT_EQ(palette[3 * 200 + 2], 202);
        EXPECT_EQ(r.Close(), 1);
    }
}

TEST_F(BmpFile, FourBitRowsUnpackHighNibbleFirst) {
    BmpReader r;
    Bmp m;
    m.bits = 4;
    m.width = 3;
    m.height = 1;
    ASSERT_EQ(r.Open(Handle(MakeBmp(m))), 1);
    EXPECT_EQ(r.RowStride(), 4u);
    EXPECT_EQ(r.ColourCount(), 16);
    // Stored bytes 0x00, 0x01: indices (0 >> 4, 0 & 15, 1 >> 4).
    uint8_t row[3] = {9, 9, 9};
    ASSERT_EQ(r.ReadRow(0, row), 1);
    EXPECT_EQ(row[0], 0);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 0);
    uint8_t palette[48];
    ASSERT_EQ(r.GetPalette(palette), 1);
    EXPECT_EQ(palette[3 * 15], 15);
    r.Close();

    // A second row whose bytes are 0x10, 0x11: (1, 0, 1).
    BmpReader r2;
    m.height = -2;
    ASSERT_EQ(r2.Open(Handle(MakeBmp(m))), 1);
    ASSERT_EQ(r2.ReadRow(1, row), 1);
    EXPECT_EQ(row[0], 1);
    EXPECT_EQ(row[1], 0);
    EXPECT_EQ(row[2], 1);
    r2.Close();
}

// Pictures of many rows are read some rows at a time: whatever order the rows are asked in, each is its own.
TEST_F(BmpFile, RowsOfALargePictureInAnyOrder) {
    struct Case {
        uint16_t bits;
        int32_t width;
        int32_t height;
    };
    for (const Case& c : {Case{8, 1000, 200}, Case{8, 1000, -200}, Case{4, 2000, 300}, Case{8, 70000, 3}}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.width << " x " << c.height);
        Bmp m;
        m.bits = c.bits;
        m.width = c.width;
        m.height = c.height;
        BmpReader r;
        ASSERT_EQ(r.Open(Handle(MakeBmp(m))), 1);
        const int rows = r.Height();
        // The stored row's first byte, and the index it gives the first pixel.
        const auto first = [&](int row) {
            const int stored = c.height > 0 ? rows - 1 - row : row;
            const uint8_t b = static_cast<uint8_t>(16 * stored);
            return c.bits == 4 ? b >> 4 : b;
        };
        std::vector<uint8_t> row(std::max<size_t>(r.RowStride(), static_cast<size_t>(c.width)));
        std::vector<int> order;
        for (int y = 0; y < rows; ++y)
            order.push_back(y);
        for (int y : {rows - 1, 0, rows / 2, 64, 65, 1, rows - 2})
            if (y < rows)
                order.push_back(y);
        for (int y : order) {
            ASSERT_EQ(r.ReadRow(y, row.data()), 1) << y;
            ASSERT_EQ(row[0], first(y)) << y;
        }
        r.Close();
    }
}

// A file cut short after it was opened still gives the rows it holds.
TEST_F(BmpFile, RowsBeforeACutAreStillRead) {
    Bmp m;
    m.width = 1000;
    m.height = -200; // top-down: the last row is the one cut
    const std::vector<uint8_t> bytes = MakeBmp(m);
    BmpReader r;
    ASSERT_EQ(r.Open(Handle(bytes)), 1);
    std::filesystem::resize_file(path, bytes.size() - 10);
    std::vector<uint8_t> row(r.RowStride());
    ASSERT_EQ(r.ReadRow(150, row.data()), 1);
    EXPECT_EQ(row[0], static_cast<uint8_t>(16 * 150));
    EXPECT_EQ(r.ReadRow(199, row.data()), 0);
    r.Close();
}

TEST_F(BmpFile, LongerInformationHeadersPutThePaletteAfterThem) {
    BmpReader r;
    Bmp m;
    m.infoSize = 124;
    ASSERT_EQ(r.Open(Handle(MakeBmp(m))), 1);
    uint8_t palette[768];
    r.GetPalette(palette);
    EXPECT_EQ(palette[3 * 7], 7);
    r.Close();
}

TEST_F(BmpFile, AShortPaletteGivesItsColoursAndBlackForTheRest) {
    BmpReader r;
    Bmp m;
    m.width = 4;
    m.height = 4;
    m.coloursUsed = 16;
    ASSERT_EQ(r.Open(Handle(MakeBmp(m))), 1);
    EXPECT_EQ(r.ColourCount(), 256);
    uint8_t palette[768];
    std::memset(palette, 0xEE, sizeof palette);
    ASSERT_EQ(r.GetPalette(palette), 1);
    EXPECT_EQ(palette[3 * 15 + 1], 16); // colour 15's green
    EXPECT_EQ(palette[3 * 16], 0);
    EXPECT_EQ(palette[3 * 255 + 2], 0);
    uint8_t row[4];
    ASSERT_EQ(r.ReadRow(3, row), 1); // the first row stored, bottom-up
    EXPECT_EQ(row[2], 2);
    r.Close();

    // A count whose palette would run past the file's bytes is refused.
    auto bytes = MakeBmp(m);
    bytes[46] = 200;
    BmpReader cut;
    EXPECT_EQ(cut.Open(Handle(bytes)), 0);
    cut.Close();
}

TEST_F(BmpFile, RefusesWhatItCannotRead) {
    struct Case {
        const char* what;
        Bmp bmp;
        size_t cut = 0; // bytes dropped from the end
    };
    auto with = [](auto change) {
        Bmp m;
        change(m);
        return m;
    };
    const Case cases[] = {
        {"24 bits", with([](Bmp& m) { m.bits = 24; })},
        {"1 bit", with([](Bmp& m) { m.bits = 1; })},
        {"RLE compressed", with([](Bmp& m) { m.compression = 1; })},
        {"not BM", with([](Bmp& m) { m.type = 0x4142; })},
        {"a core header", with([](Bmp& m) { m.infoSize = 12; })},
        {"width 0", with([](Bmp& m) { m.width = 0; })},
        {"negative width", with([](Bmp& m) { m.width = -4; })},
        {"height 0", with([](Bmp& m) { m.height = 0; })},
        {"4-bit rows wider than the work row", with([](Bmp& m) {
             m.bits = 4;
             m.width = 2049;
             m.height = 1;
         })},
        {"pixel data past the end", with([](Bmp& m) { m.offsetShift = 4; })},
        {"a truncated file", Bmp{}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto bytes = MakeBmp(c.bmp);
        bytes.resize(bytes.size() - c.cut);
        BmpReader r;
        EXPECT_EQ(r.Open(Handle(bytes)), 0);
        EXPECT_EQ(r.Failed(), 0u);
        r.Close();
    }

    // A header whose height would overflow its absolute value.
    auto bytes = MakeBmp(Bmp{});
    bytes[22] = 0, bytes[23] = 0, bytes[24] = 0, bytes[25] = 0x80;
    BmpReader r;
    EXPECT_EQ(r.Open(Handle(bytes)), 0);
    r.Close();
}

// The reader owns the handle it was given, opened or refused: it goes exactly once, by Close or with the
// reader.
TEST_F(BmpFile, TheHandleGoesOnceWithCloseOrTheReader) {
    struct CountedHandle : StreamHandle {
        explicit CountedHandle(int* gone) : gone(gone) {}
        ~CountedHandle() override { ++*gone; }
        int* gone;
    };
    struct Case {
        const char* what;
        Bmp bmp;
        bool close;
    };
    Bmp refused;
    refused.bits = 24;
    const Case cases[] = {
        {"opened, then closed", Bmp{}, true},
        {"opened, never closed", Bmp{}, false},
        {"refused, then closed", refused, true},
        {"refused, never closed", refused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int gone = 0;
        {
            const std::vector<uint8_t> bytes = MakeBmp(c.bmp);
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            auto* h = new CountedHandle(&gone);
            h->Open(path.c_str(), 0);
            BmpReader r;
            r.Open(h);
            if (c.close)
                r.Close();
        }
        EXPECT_EQ(gone, 1);
    }
}

TEST_F(BmpFile, MissingStreamSetsTheFailureFlag) {
    BmpReader r;
    EXPECT_EQ(r.Open(nullptr), 0);
    EXPECT_EQ(r.Failed(), 1u);
    BmpReader r2;
    auto* h = new StreamHandle;
    h->Open("/nonexistent/fl_missing.bmp", 0);
    EXPECT_EQ(r2.Open(h), 0);
    EXPECT_EQ(r2.Failed(), 1u);
    r2.Close();
}

} // namespace
