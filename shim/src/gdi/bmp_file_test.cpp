/*
 * Builds BMP files from field descriptions and feeds them to decode_bmp. The first test goes
 * through the supported layouts and compares each result with pixels written out by hand, then
 * with what SDL reads from the same bytes. The second starts from a small file that decodes,
 * spoils it in one way at a time and expects a refusal. Both rest on encode, which writes the
 * fields as given without checking them, so it can also produce files that contradict themselves.
 */
#include "gdi/bmp_file.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Pixels = std::vector<uint32_t>;

// A BMP file to write: its header's fields, and its rows as the file stores them, each pixel a colour index
// or a pixel word.
struct File {
    // 12 selects the short layout with 16-bit sizes; other values get the 40-byte fields, filled
    // up with zeros to this length.
    uint32_t header = 40;
    int32_t width = 0;
    // Negative when the rows are stored from the top. It is not derived from rows, so the two can
    // be made to disagree.
    int32_t height = 0;
    uint16_t depth = 8;
    uint32_t compression = 0;
    // 0 stands for a full table; it is not taken from the length of table.
    uint32_t colours = 0;
    Pixels masks = {}; // after a header of 40 bytes, inside a longer one
    Pixels table = {}; // 0x00RRGGBB
    // In file order, so the bottom row comes first unless the height is negative.
    std::vector<Pixels> rows = {};
    uint32_t gap = 0; // bytes between the colour table and the pixels
};

// Appends the low bytes of v, lowest first, and drops the rest; a colour written with three bytes
// comes out as blue, green, red.
void put(Bytes& b, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes even when the field there has two, so its neighbour changes as well. at()
// throws if the place is past the end.
void put_at(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

Bytes encode(const File& f) {
    Bytes b{'B', 'M'};
    b.resize(14); // size, reserved, offset: filled in below
    put(b, f.header, 4);
    if (f.header == 12) {
        put(b, f.width, 2), put(b, f.height, 2), put(b, 1, 2), put(b, f.depth, 2);
    } else {
        put(b, f.width, 4), put(b, f.height, 4), put(b, 1, 2), put(b, f.depth, 2), put(b, f.compression, 4);
        b.resize(b.size() + 12); // the pixels' size and resolution, which readers work out themselves
        put(b, f.colours, 4), put(b, 0, 4);
        for (uint32_t m : f.masks)
            put(b, m, 4);
        // Pads a long header to its stated length. With a 40-byte header this adds nothing, and
        // the masks end up after it.
        while (b.size() < 14 + f.header)
            b.push_back(0);
    }
    for (uint32_t c : f.table)
        put(b, c, f.header == 12 ? 3 : 4);
    // Filled with a value other than zero, so that reading pixels from the gap would give wrong
    // results rather than black.
    b.resize(b.size() + f.gap, 0xEE);
    // The length so far is where the pixels start, so this must come before the rows are added.
    put_at(b, 10, static_cast<uint32_t>(b.size()));
    for (const Pixels& row : f.rows) {
        const size_t start = b.size();
        if (f.depth < 8) {
            for (size_t x = 0; x < row.size(); ++x) {
                const size_t bit = x * f.depth;
                if (bit % 8 == 0)
                    b.push_back(0);
                // The first pixel goes to the high bits: at 2 bits, 0, 1, 2, 3 pack into 0x1B and
                // a fifth pixel starts a new byte.
                b.back() |= static_cast<uint8_t>(row[x] << (8 - f.depth - bit % 8));
            }
        } else {
            for (uint32_t p : row)
                put(b, p, f.depth / 8);
        }
        // Counted from the row's start and not the file's, because the pixels may begin at an
        // offset that is no multiple of four.
        while ((b.size() - start) % 4)
            b.push_back(0);
    }
    put_at(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

// What the display library reads from the same bytes, as 0x00RRGGBB; nothing when it refuses them.
std::optional<Pixels> sdl_pixels(const Bytes& bytes) {
    // The final 1 makes SDL close the memory stream itself, also when loading fails.
    SDL_Surface* loaded = SDL_LoadBMP_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
    if (!loaded)
        return std::nullopt;
    SDL_Surface* rgb = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(loaded);
    if (!rgb)
        return std::nullopt;
    Pixels out;
    // Rows are stepped by pitch, which may be more than the width times four. The mask drops the
    // alpha byte, which the expected pixels do not have.
    for (int y = 0; y < rgb->h; ++y)
        for (int x = 0; x < rgb->w; ++x)
            out.push_back(reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(rgb->pixels) +
                                                            y * rgb->pitch)[x] &
                          0xFFFFFF);
    SDL_FreeSurface(rgb);
    return out;
}

// Spreads the greys evenly from black to white: four entries give 0, 85, 170 and 255, and with 256
// each entry equals its index. The count must be at least 2, or the division is by zero.
Pixels grey_table(int count) {
    Pixels t;
    for (int i = 0; i < count; ++i)
        t.push_back(0x010101u * static_cast<uint32_t>(i * 255 / (count - 1)));
    return t;
}

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// The scaled values follow from rounding down: five bits holding 16 give 16 * 255 / 31 = 0x83, and
// six bits holding 32 give 32 * 255 / 63 = 0x81. Rounding to nearest would give 0x84 and 0x82.
TEST(BmpFile, EveryLayoutReadsAsTheDisplayLibraryReadsIt) {
    const struct {
        const char* what;
        File file;
        Pixels pixels; // rows from the top
    } cases[] = {
        {"1 bit, nine wide: a row spills into a second byte",
         {.width = 9,
          .height = 2,
          .depth = 1,
          .table = {0x102030, kWhite},
          .rows = {{1, 0, 0, 0, 0, 0, 0, 0, 1}, {0, 1, 0, 1, 0, 1, 0, 1, 0}}},
         {0x102030, kWhite, 0x102030, kWhite, 0x102030, kWhite, 0x102030, kWhite, 0x102030, kWhite, 0x102030,
          0x102030, 0x102030, 0x102030, 0x102030, 0x102030, 0x102030, kWhite}},
        {"2 bits",
         {.width = 5, .height = 1, .depth = 2, .table = grey_table(4), .rows = {{0, 1, 2, 3, 2}}},
         {0x000000, 0x555555, 0xAAAAAA, kWhite, 0xAAAAAA}},
        {"4 bits from the top, a table of three",
         {.width = 3,
          .height = -2,
          .depth = 4,
          .colours = 3,
          .table = {kRed, kGreen, kBlue},
          .rows = {{0, 1, 2}, {2, 2, 0}}},
         {kRed, kGreen, kBlue, kBlue, kBlue, kRed}},
        {"8 bits, a full table, the pixels after a gap",
         {.width = 2,
          .height = 2,
          .depth = 8,
          .table = grey_table(256),
          .rows = {{0, 255}, {128, 7}},
          .gap = 6},
         {0x808080, 0x070707, 0x000000, kWhite}},
        {"8 bits, a count past what 8 bits index",
         {.width = 1, .height = 1, .depth = 8, .colours = 300, .table = grey_table(256), .rows = {{200}}},
         {0xC8C8C8}},
        {"8 bits under the oldest header: colours of three bytes",
         {.header = 12, .width = 3, .height = 1, .depth = 8, .table = grey_table(256), .rows = {{1, 2, 3}}},
         {0x010101, 0x020202, 0x030303}},
        {"16 bits, 5-5-5, scaled as the display library scales them",
         {.width = 3, .height = 1, .depth = 16, .rows = {{0x7FFF, 0x4210, 0x7C01}}},
         {kWhite, 0x838383, 0xFF0008}},
        {"16 bits, 5-6-5 masks after the header",
         {.width = 2,
          .height = 1,
          .depth = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F},
          .rows = {{0xF800, 0x0400}}},
         {kRed, 0x008100}},
        {"24 bits, three wide: padded rows",
         {.width = 3,
          .height = 2,
          .depth = 24,
          .rows = {{kRed, kGreen, kBlue}, {0x123456, 0x789ABC, 0xDEF012}}},
         {0x123456, 0x789ABC, 0xDEF012, kRed, kGreen, kBlue}},
        {"32 bits, the fourth byte ignored",
         {.width = 2, .height = 1, .depth = 32, .rows = {{0xFF123456, 0x00ABCDEF}}},
         {0x123456, 0xABCDEF}},
        {"32 bits, blue first, the masks in a long header",
         {.header = 108,
          .width = 2,
          .height = 1,
          .depth = 32,
          .compression = 3,
          .masks = {0x0000FF, 0x00FF00, 0xFF0000},
          .rows = {{0x123456, 0xABCDEF}}},
         {0x563412, 0xEFCDAB}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = encode(c.file);
        const std::optional<shim::dlg::Picture> read = shim::dlg::decode_bmp(bytes.data(), bytes.size());
        // Stops the test here when nothing was decoded, since the lines below look inside the
        // result.
        ASSERT_TRUE(read);
        EXPECT_EQ(read->width, c.file.width);
        // A negative height describes the row order only; the Picture reports a positive one.
        EXPECT_EQ(read->height, std::abs(c.file.height));
        EXPECT_EQ(read->pixels, c.pixels);
        const std::optional<Pixels> sdl = sdl_pixels(bytes);
        ASSERT_TRUE(sdl) << SDL_GetError();
        // Checks the hand-written pixels against SDL too, so a mistake in them cannot pass just
        // because decode_bmp shares it.
        EXPECT_EQ(*sdl, c.pixels);
    }
}

TEST(BmpFile, FilesThatCannotBeReadWholeAreRefused) {
    const File base{.width = 3,
                    .height = 2,
                    .depth = 8,
                    .colours = 4,
                    .table = grey_table(4),
                    .rows = {{0, 1, 2}, {3, 2, 1}}};
    // The file is 78 bytes: 54 of headers, 16 of colour table and two rows of three pixels, each
    // padded to four.
    const Bytes good = encode(base);
    // Shows that the unspoiled file decodes, so that a refusal below comes from the change made to
    // it.
    ASSERT_TRUE(shim::dlg::decode_bmp(good.data(), good.size()));
    // Takes the File by value, so each case alters its own copy and base stays as it was.
    auto changed = [](File f, auto change) {
        change(f);
        return encode(f);
    };
    // Patches the finished bytes, for fields encode would compute or for values that should not
    // alter the rest of the layout. Offsets count from the file's start: 10 is the pixel offset,
    // 14 the header length, 28 the depth, 30 the compression and 46 the colour count.
    auto with = [&](size_t at, uint32_t v) {
        Bytes b = good;
        put_at(b, at, v);
        return b;
    };
    // Some cases sit right at a limit. The file cut short loses one padding byte, leaving 7 where
    // two rows need 8, and the index of 4 is the first one past a table of four.
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"nothing", {}},
        {"another signature", with(0, 'B' | 'A' << 8)},
        {"cut inside the file header", Bytes(good.begin(), good.begin() + 12)},
        {"a header of no known size", with(14, 20)},
        {"a header past the end", with(14, 200)},
        {"no width", changed(base, [](File& f) { f.width = 0; })},
        {"a width below zero", changed(base, [](File& f) { f.width = -3; })},
        {"no height", changed(base, [](File& f) { f.height = 0; })},
        {"the lowest height", changed(base, [](File& f) { f.height = INT32_MIN; })},
        {"a height past the pixels", changed(base, [](File& f) { f.height = INT32_MAX; })},
        {"a width whose rows overflow", changed(base, [](File& f) { f.width = INT32_MAX, f.depth = 32; })},
        {"3 bits a pixel", with(28, 3)},
        {"run-length coded", with(30, 1)},
        {"masks on 8 bits", with(30, 3)},
        {"masks cut off by the end", encode({.width = 1, .height = 1, .depth = 16, .compression = 3})},
        {"a colour table past the end", with(46, 256)},
        {"pixels before the header's end", with(10, 30)},
        {"pixels past the end", with(10, static_cast<uint32_t>(good.size() + 1))},
        {"pixels cut short", Bytes(good.begin(), good.end() - 1)},
        {"an index past the colour table", changed(base, [](File& f) { f.rows[1][2] = 4; })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The empty case may pass a null pointer, as data() of an empty vector can be null;
        // decode_bmp answers that with nothing as well.
        EXPECT_FALSE(shim::dlg::decode_bmp(c.bytes.data(), c.bytes.size()));
    }
}

} // namespace
