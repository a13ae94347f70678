/*
 * Checks the sprite store from the bytes up: helpers build an index, a dictionary and a code
 * stream in memory, and the tests push them through loading, table building and decoding, then
 * compare tables, pixels, cache counters and messages. The index has to be loaded before SetCodes,
 * which sorts out the frames already indexed. Dictionary, Colour and PutPixel share one
 * three-colour code, so an expected pixel follows from its coordinates alone. One test loads real
 * files from a scratch directory; the cache tests bring their own fake textures.
 */
#include "videocheck/sprite_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/testing/test_driver.h"
#include "shim/crt.h"
#include "shim/testing/kernel_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low `bytes` bytes of v, highest first: PutBig(b, 0x1234, 2) adds 0x12, then 0x34.
// Bits of v above that width are dropped.
void PutBig(Bytes& b, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One 16-byte dictionary record: code, length, colour bytes, RGB565, RGB555, palette index, 2 spare bytes.
void PutCode(Bytes& b, uint32_t code, uint8_t length, const uint8_t rgb[3], uint16_t rgb565, uint16_t rgb555,
             uint8_t palette) {
    // The code is the one little-endian field of the record: 0b101 becomes 5, 0, 0, 0, while the
    // values after the colour bytes go out big-endian through PutBig.
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(code >> (8 * i)));
    b.push_back(length);
    b.insert(b.end(), rgb, rgb + 3);
    PutBig(b, rgb565, 2);
    PutBig(b, rgb555, 2);
    // The palette index takes two bytes, the high one 0. With the two spare bytes the record comes
    // to 4 + 1 + 3 + 2 + 2 + 2 + 2 = 16; any other length would shift all records after it.
    PutBig(b, palette, 2);
    b.push_back(0);
    b.push_back(0);
}

// One entry of a made-up index. `line` has to carry its own newline, because Index copies it as it
// stands and adds no terminator.
struct IndexEntry {
    uint8_t animation, frame;
    std::string line;
    uint32_t wordIndex;
    uint8_t box[5]; // size, left, top, right, bottom
    // False for a frame number at or past the animation's frame count: such an entry ends after
    // its name line, with no word index and no box.
    bool withRecord = true;
};

// Lays out the index as a two-byte big-endian entry count, then for each entry the animation, the
// frame, the name line and, if it has one, a nine-byte record. An entry named "SKAT01_03\n" takes
// 2 + 10 + 9 = 21 bytes, or 12 without the record.
Bytes Index(const std::vector<IndexEntry>& entries) {
    Bytes b;
    PutBig(b, static_cast<uint32_t>(entries.size()), 2);
    for (const IndexEntry& e : entries) {
        b.push_back(e.animation);
        b.push_back(e.frame);
        b.insert(b.end(), e.line.begin(), e.line.end());
        // The entry is still part of the count written at the top, so a reader has to pass over it
        // and find the next entry right after the newline.
        if (!e.withRecord)
            continue;
        PutBig(b, e.wordIndex, 4);
        b.insert(b.end(), e.box, e.box + 5);
    }
    return b;
}

// Codes written from the top bit of each word down; each frame starts a new word.
struct BitStream {
    std::vector<uint32_t> words;
    // Bits taken in the last word. Starting at 32, a full word, makes a Put without StartFrame
    // open a word first instead of calling back() on an empty vector.
    int used = 32;
    // Opens a fresh word even when the last one has room, since a frame's start is stored as a
    // whole word index. Returns that index, ready for IndexEntry::wordIndex.
    uint32_t StartFrame() {
        words.push_back(0);
        used = 0;
        return static_cast<uint32_t>(words.size() - 1);
    }
    // Writes the code's bits from the highest down and may split a code between two words: with 31
    // bits used, the first bit of "10" lands in bit 0 and the second in bit 31 of a new word.
    void Put(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) {
            if (used == 32) {
                words.push_back(0);
                used = 0;
            }
            // The n-th bit used goes to bit 31 - n: "10" put into an empty word sets bit 31 and
            // leaves bit 30 clear, giving 0x80000000.
            words.back() |= ((code >> i) & 1u) << (31 - used);
            ++used;
        }
    }
    // Turns the words into the byte order of the stream file: 0x80000000 comes out as 00 00 00 80,
    // so the first code's bits sit in the fourth byte.
    Bytes LittleEndian() const {
        Bytes b;
        for (uint32_t w : words)
            for (int i = 0; i < 4; ++i)
                b.push_back(static_cast<uint8_t>(w >> (8 * i)));
        return b;
    }
};

// Orange "0", black "10", white "11".
constexpr uint8_t kOrange[3] = {255, 128, 0};
constexpr uint8_t kBlack[3] = {0, 0, 0};
constexpr uint8_t kWhite[3] = {255, 255, 255};
// A complete prefix code with a longest length of 2, so every two-bit window starts with a valid
// code. The two leading bytes do not limit what is loaded: other tests append records without
// raising them and expect those records to be looked at.
Bytes Dictionary() {
    Bytes b = {0, 3};
    PutCode(b, 0b0, 1, kOrange, 0xFC00, 0x7E00, 5);
    PutCode(b, 0b10, 2, kBlack, 0x0000, 0x0000, 0);
    PutCode(b, 0b11, 2, kWhite, 0xFFFF, 0xFFFF, 15); // the top bit of RGB555 is dropped
    return b;
}

// The value changes by 1 from column to column and by 2 from row to row, modulo 3, so a decoder
// that slips by one pixel in either direction gives a wrong colour. Pixel (4, 2) is 8 % 3 = 2,
// white.
int Colour(int x, int y) {
    return (x + 2 * y) % 3; // 0 orange, 1 black, 2 white
}

// The rows of `codes` must stay in Colour's order and agree with the bits in Dictionary; each
// holds a code and its length.
void PutPixel(BitStream& s, int colour) {
    static const uint32_t codes[3][2] = {{0b0, 1}, {0b10, 2}, {0b11, 2}};
    s.Put(codes[colour][0], static_cast<int>(codes[colour][1]));
}

// A store whose skater animation 47 (skat01, 15 frames) has frame 3 with the box of the decoding example.
struct Fixture {
    BitStream stream;
    std::unique_ptr<SpriteStore> store = std::make_unique<SpriteStore>();

    // Runs the loading steps in the order the store needs. The ASSERTs return from Load only, not
    // from the calling test, which goes on after a failure here.
    void Load(uint32_t format) {
        // Codes the box's pixels alone, row by row; the rest of the texture has no codes. Columns
        // 4 to 27 include `right`, rows 2 to 29 stop before `bottom`. A row holds 8 pixels of each
        // colour, 8 + 16 + 16 = 40 bits, so the 28 rows fill 35 words and rows start in mid-word.
        const uint32_t at = stream.StartFrame();
        for (int y = 2; y < 30; ++y)
            for (int x = 4; x <= 27; ++x)
                PutPixel(stream, Colour(x, y));
        const Bytes index = Index({{47, 3, "SKAT01_03\n", at, {32, 4, 2, 27, 30}}});
        ASSERT_TRUE(store->LoadSpriteIndex(index.data(), index.size()));
        const Bytes dictionary = Dictionary();
        std::vector<HuffmanCode> codes;
        const int maxlen =
            SpriteStore::LoadHuffmanCodes(dictionary.data(), dictionary.size(), format, &codes);
        ASSERT_EQ(maxlen, 2);
        std::vector<HuffmanEntry> table;
        SpriteStore::BuildHuffmanLookup(codes, &table, maxlen);
        const Bytes data = stream.LittleEndian();
        // SetCodes comes last because it checks the indexed frames against the stream's length and
        // works out which can be drawn. `data` ends with this function, so later decoding relies
        // on the words the store holds itself.
        store->SetCodes(std::move(table), maxlen, data.data(), data.size());
    }
};

TEST(SpriteStore, LookupTableCoversEveryWindowOfACode) {
    const uint8_t grey[3] = {100, 100, 100};
    Bytes dictionary = {0, 1};
    PutCode(dictionary, 0b101, 3, grey, 0x1234, 0x4321, 9);
    PutCode(dictionary, 0b00001, 5, grey, 0x1111, 0x2222, 7);
    std::vector<HuffmanCode> codes;
    ASSERT_EQ(
        SpriteStore::LoadHuffmanCodes(dictionary.data(), dictionary.size(), GFXI_TEXFORMAT_RGB565, &codes),
        5);
    std::vector<HuffmanEntry> table;
    SpriteStore::BuildHuffmanLookup(codes, &table, 5);
    ASSERT_EQ(table.size(), 32u);
    for (int i = 0; i < 32; ++i) {
        SCOPED_TRACE(i);
        // A 3-bit code in a 5-bit window leaves 2 bits free, so 101 covers 10100 to 10111, entries
        // 20 to 23. The 5-bit code 00001 fills entry 1 alone, and windows that start with no code
        // keep length 0.
        if (i >= 20 && i <= 23) {
            EXPECT_EQ(table[i].length, 3);
            EXPECT_EQ(table[i].value, 0x1234);
        } else if (i == 1) {
            EXPECT_EQ(table[i].length, 5);
        } else {
            EXPECT_EQ(table[i].length, 0);
        }
    }
}

TEST(SpriteStore, DictionaryValuesFollowTheTextureFormat) {
    const Bytes dictionary = Dictionary();
    struct Case {
        uint32_t format;
        uint16_t orange, black, white;
    };
    // Black falls to each format's background: the ice colour in RGB565, 0 (transparent) in RGB555.
    const Case cases[] = {{GFXI_TEXFORMAT_RGB565, 0xFC00, kSpriteBackground565, 0xFFFF},
                          {GFXI_TEXFORMAT_RGB555, 0x7E00, kSpriteBackground, 0x7FFF},
                          {GFXI_TEXFORMAT_PAL8, 5, 0, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        std::vector<HuffmanCode> codes;
        SpriteStore::LoadHuffmanCodes(dictionary.data(), dictionary.size(), c.format, &codes);
        ASSERT_EQ(codes.size(), 3u);
        EXPECT_EQ(codes[0].value, c.orange);
        EXPECT_EQ(codes[1].value, c.black);
        EXPECT_EQ(codes[2].value, c.white);
    }
    // A dark colour that is not black: only RGB555 takes it for background.
    const uint8_t navy[3] = {20, 20, 90};
    Bytes dark = {0, 1};
    PutCode(dark, 0, 1, navy, 0x10AB, 0x084B, 3);
    std::vector<HuffmanCode> codes;
    SpriteStore::LoadHuffmanCodes(dark.data(), dark.size(), GFXI_TEXFORMAT_RGB565, &codes);
    EXPECT_EQ(codes[0].value, 0x10AB);
    // Loaded into the same vector as the RGB565 values: codes[0] can only change if the loader
    // replaces the list instead of adding to it.
    SpriteStore::LoadHuffmanCodes(dark.data(), dark.size(), GFXI_TEXFORMAT_RGB555, &codes);
    EXPECT_EQ(codes[0].value, kSpriteBackground);
}

TEST(SpriteStore, OverlappingCodesLeaveEachEntryToTheLastCodeThatCoversIt) {
    // No prefix code: 1-bit codes over and over, then a 16-bit one inside the last 1-bit code's half. Each
    // 1-bit code covers half of the 64 Ki entries, so laying every code in whole would take some 69 billion
    // writes for this dictionary; the table is the same either way.
    constexpr uint32_t kShortCodes = 2u << 20;
    std::vector<HuffmanCode> codes;
    codes.reserve(kShortCodes + 1);
    // Codes 0 and 1 alternate, and the value is the low 16 bits of i, which tells who wrote an
    // entry last. For the last pair, 0x1FFFFE and 0x1FFFFF, these are 0xFFFE and 0xFFFF.
    for (uint32_t i = 0; i < kShortCodes; ++i)
        codes.push_back(HuffmanCode{i & 1, 1, static_cast<uint16_t>(i)});
    // At the full 16 bits this code covers a single entry, 0xC000. Coming last, it wins there, and
    // its neighbour 0xC001 stays with the 1-bit code.
    codes.push_back(HuffmanCode{0xC000, 16, 0xBEEF});
    std::vector<HuffmanEntry> table;
    SpriteStore::BuildHuffmanLookup(codes, &table, 16);
    ASSERT_EQ(table.size(), 1u << 16);
    // The entries on both sides of each border: where the halves of the two 1-bit codes meet, and
    // around the one entry of the 16-bit code.
    const struct {
        size_t entry;
        uint8_t length;
        uint16_t value;
    } expected[] = {
        {0, 1, uint16_t(kShortCodes - 2)},
        {0x7FFF, 1, uint16_t(kShortCodes - 2)},
        {0x8000, 1, uint16_t(kShortCodes - 1)},
        {0xBFFF, 1, uint16_t(kShortCodes - 1)},
        {0xC000, 16, 0xBEEF},
        {0xC001, 1, uint16_t(kShortCodes - 1)},
        {0xFFFF, 1, uint16_t(kShortCodes - 1)},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.entry);
        EXPECT_EQ(table[e.entry].length, e.length);
        EXPECT_EQ(table[e.entry].value, e.value);
    }
}

TEST(SpriteStore, DictionaryWithAnImpossibleCodeIsRefused) {
    struct Case {
        const char* name;
        uint32_t code;
        uint8_t length;
    };
    const Case cases[] = {
        {"length 0", 0, 0}, {"longer than 16 bits", 1, 17}, {"bits above the length", 0b100, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes dictionary = Dictionary();
        PutCode(dictionary, c.code, c.length, kWhite, 0, 0, 0);
        std::vector<HuffmanCode> codes;
        EXPECT_EQ(SpriteStore::LoadHuffmanCodes(dictionary.data(), dictionary.size(), 1, &codes), 0);
        // One bad record empties the whole list: the three good ones ahead of it are not kept
        // either.
        EXPECT_TRUE(codes.empty());
    }
    // Bytes short of a whole record at the end are not a record.
    Bytes trailing = Dictionary();
    trailing.insert(trailing.end(), {1, 2, 3});
    std::vector<HuffmanCode> codes;
    EXPECT_EQ(SpriteStore::LoadHuffmanCodes(trailing.data(), trailing.size(), 1, &codes), 2);
    EXPECT_EQ(codes.size(), 3u);
}

TEST(SpriteStore, DecodesAFrameIntoEachTextureFormat) {
    struct Case {
        uint32_t format;
        int bytes;
        uint16_t background;
        uint16_t colours[3];
    };
    const Case cases[] = {
        {GFXI_TEXFORMAT_RGB565, 2, kSpriteBackground565, {0xFC00, kSpriteBackground565, 0xFFFF}},
        {GFXI_TEXFORMAT_RGB555, 2, 0, {0x7E00, 0, 0x7FFF}},
        {GFXI_TEXFORMAT_PAL8, 1, 0, {5, 0, 15}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        Fixture f;
        f.Load(c.format);
        const SpriteFrame* frame = f.store->FindSpriteFrame(SpriteKey(47, 3));
        ASSERT_NE(frame, nullptr);
        EXPECT_STREQ(frame->name, "SKAT01_03\n");
        // 76 bytes for the 16-bit formats and 44 for the 8-bit one. A decoder that stepped by the
        // frame's width instead of the pitch would put every row after the first in the wrong
        // place.
        const int pitch = 32 * c.bytes + 12; // rows wider than the frame, as drivers make them
        std::vector<uint8_t> pixels(size_t(pitch) * 32, 0xAB);
        if (c.bytes == 2)
            c.format == GFXI_TEXFORMAT_RGB565
                ? f.store->DecodeSprite16Keyed(*frame, reinterpret_cast<uint16_t*>(pixels.data()), pitch)
                : f.store->DecodeSprite16(*frame, reinterpret_cast<uint16_t*>(pixels.data()), pitch);
        else
            f.store->DecodeSprite8(*frame, pixels.data(), pitch);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x) {
                const uint8_t* p = pixels.data() + y * pitch + x * c.bytes;
                const uint16_t got = c.bytes == 2 ? uint16_t(p[0] | p[1] << 8) : p[0];
                // The same box as in Fixture::Load, with `right` inclusive and `bottom` exclusive;
                // a change to one needs the other changed too.
                const bool inBox = x >= 4 && x <= 27 && y >= 2 && y < 30;
                ASSERT_EQ(got, inBox ? c.colours[Colour(x, y)] : c.background) << x << "," << y;
            }
        // The pitch's spare bytes are not written.
        EXPECT_EQ(pixels[32 * c.bytes], 0xAB);
    }
}

TEST(SpriteStore, IndexRoutesEntriesAndSkipsFramesPastTheCount) {
    SpriteStore store;
    const uint8_t box[5] = {32, 0, 0, 31, 32};
    const Bytes index = Index({
        {1, 2, "REFF02_02\n", 5, {32, 0, 0, 31, 32}},  // referee reff02, frame 2
        {0, 20, "GOAL02_20\n", 6, {32, 1, 1, 30, 31}}, // goalie goal02, frame 20 of 21
        {47, 15, "SKAT01_15\n", 0, {}, false},         // skat01 has 15 frames: nothing more is read
        {47, 14, "SKAT01_14\n", 7, {box[0], box[1], box[2], box[3], box[4]}},
        {47, 0, "SKAT01_00\n", 8, {33, 0, 0, 31, 32}}, // larger than a texture
        {47, 1, "SKAT01_01\n", 8, {32, 10, 0, 9, 32}}, // left past right
        {47, 2, "SKAT01_02\n", 8, {32, 0, 5, 31, 33}}, // bottom past the size
    });
    ASSERT_TRUE(store.LoadSpriteIndex(index.data(), index.size()));
    // The animation number alone does not pick the table: 1 under a REFF name lands in Referee(1)
    // and 0 under a GOAL name in Goalie(0).
    EXPECT_EQ(store.Referee(1).frames[2].wordIndex, 5u);
    EXPECT_EQ(store.Goalie(0).frames[20].wordIndex, 6u);
    EXPECT_EQ(store.Goalie(0).frames[20].left, 1);
    // This entry follows the one without a record, so it is read correctly only if the skip
    // consumed exactly the name line and nothing after it.
    EXPECT_EQ(store.Skater(47).frames[14].wordIndex, 7u);
    // Their boxes do not fit, so these frames stay absent, yet the load still returned true: a bad
    // box costs its own frame and does not count as a broken index.
    for (int f : {0, 1, 2})
        EXPECT_EQ(store.Skater(47).frames[f].wordIndex, kFrameAbsent) << f;
    EXPECT_EQ(store.Skater(1).frames[2].wordIndex, kFrameAbsent); // the referee entry went elsewhere
}

TEST(SpriteStore, DamagedIndexKeepsWhatCameBefore) {
    struct Case {
        const char* name;
        Bytes tail;
    };
    const Bytes good = Index({{47, 4, "SKAT01_04\n", 0, {32, 0, 0, 31, 32}}});
    Bytes unknownAnimation = {68, 0};
    unknownAnimation.insert(unknownAnimation.end(), {'S', '\n', 0, 0, 0, 0, 32, 0, 0, 31, 32});
    Bytes truncated = {47, 5, 'S', '\n', 0, 0};
    const Case cases[] = {{"animation past the table", unknownAnimation}, {"record cut short", truncated}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes index = good;
        // Raises the low byte of the count from 1 to 2, so that the appended tail is read as an
        // entry and not left as spare bytes.
        index[1] = 2; // two entries
        index.insert(index.end(), c.tail.begin(), c.tail.end());
        SpriteStore store;
        EXPECT_FALSE(store.LoadSpriteIndex(index.data(), index.size()));
        EXPECT_EQ(store.Skater(47).frames[4].wordIndex, 0u);
    }
    // More entries announced than the file holds.
    Bytes cut = good;
    cut[1] = 9;
    SpriteStore store;
    EXPECT_FALSE(store.LoadSpriteIndex(cut.data(), cut.size()));
    // A single byte is too short even for the two-byte count.
    EXPECT_FALSE(store.LoadSpriteIndex(cut.data(), 1));
}

TEST(SpriteStore, FramesBeyondTheStreamAreLeftOutAndCodesPastItReadZeros) {
    Fixture f;
    f.Load(GFXI_TEXFORMAT_PAL8);
    const Bytes index = Index(
        {{48, 0, "SKAT03_00\n", 999, {32, 0, 0, 31, 32}}, {48, 1, "SKAT03_01\n", 0, {32, 0, 0, 31, 32}}});
    ASSERT_TRUE(f.store->LoadSpriteIndex(index.data(), index.size()));
    const Bytes dictionary = Dictionary();
    std::vector<HuffmanCode> codes;
    SpriteStore::LoadHuffmanCodes(dictionary.data(), dictionary.size(), GFXI_TEXFORMAT_PAL8, &codes);
    std::vector<HuffmanEntry> table;
    SpriteStore::BuildHuffmanLookup(codes, &table, 2);
    // One word of stream: frame 1 needs far more bits than there are.
    const Bytes data = {0xFF, 0xFF, 0xFF, 0xFF};
    // A second SetCodes replaces the fixture's table and stream. The new stream is one word long,
    // so frame 0 at word 999 starts beyond it, while frame 1 at word 0 starts inside and is kept,
    // though its 1024 pixels need at least 1024 bits.
    f.store->SetCodes(std::move(table), 2, data.data(), data.size());
    EXPECT_EQ(f.store->FindSpriteFrame(SpriteKey(48, 0)), nullptr);
    const SpriteFrame* frame = f.store->FindSpriteFrame(SpriteKey(48, 1));
    ASSERT_NE(frame, nullptr);
    std::vector<uint8_t> pixels(32 * 32);
    f.store->DecodeSprite8(*frame, pixels.data(), 32);
    EXPECT_EQ(pixels[0], 15);  // "11" from the word
    // 32 one-bits make sixteen "11" codes, which are pixels 0 to 15 of the first row.
    EXPECT_EQ(pixels[15], 15); // the word's sixteenth code
    EXPECT_EQ(pixels[16], 5);  // zeros beyond: "0", orange
    EXPECT_EQ(pixels[32 * 32 - 1], 5);
}

// The three files beside videocheck: a whole set loads in silence; a damaged file is named once on standard
// error with what the store loses by it, and the store keeps what it can.
TEST(SpriteStore, ADamagedFileIsNamedOnceWithWhatItLoses) {
    const Bytes index =
        Index({{47, 3, "SKAT01_03\n", 0, {32, 0, 0, 31, 32}}, {47, 4, "SKAT01_04\n", 1, {32, 0, 0, 31, 32}}});
    // Eight bytes are two words, so the frames starting at words 0 and 1 both begin inside the
    // stream. The four-byte stream below leaves out the second.
    const Bytes data(8, 0xFF);
    Bytes badCode = Dictionary();
    // Offset 6: past the two leading bytes and the four code bytes of the first record. A length
    // of 0 makes the whole dictionary unusable.
    badCode[2 + 4] = 0; // the first code's length
    const struct {
        const char* name;
        Bytes index, dictionary, data;
        int frames; // drawable after the load
        std::string said;
    } cases[] = {
        {"whole", index, Dictionary(), data, 2, ""},
        {"index cut", Bytes(index.begin(), index.end() - 3), Dictionary(), data, 1,
         "output.idx is damaged: an entry is cut short or names no animation; the frames from there on are "
         "left out\n"},
        {"no usable code", index, badCode, data, 0,
         "output.dic is damaged: it holds no usable code; the test draws plain quads\n"},
        {"stream short", index, Dictionary(), Bytes(4, 0xFF), 1,
         "output.huf is damaged: it ends before the start of 1 frames; they are left out\n"},
    };
    const auto asText = [](const Bytes& b) { return std::string(b.begin(), b.end()); };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shim::test::ScratchTree tree("sprite_store");
        tree.file(kSpriteIndexFile, asText(c.index));
        tree.file(kSpriteCodeFile, asText(c.dictionary));
        tree.file(kSpriteDataFile, asText(c.data));
        // LoadSpriteStore opens the three files by bare name, so the scratch directory has to be
        // the current one while it runs.
        const shim::test::ScopedCwd cwd(tree.root());
        // The second round uses a new store and a new device on the same files and expects
        // silence, so the note of what was already named must outlast a store. Each file is
        // damaged in one case only; a second case for the same file might find its message already
        // spent.
        for (int load = 0; load < 2; ++load) {
            testdriver::FakeDevice device;
            SpriteStore store;
            testing::internal::CaptureStderr();
            ASSERT_TRUE(store.LoadSpriteStore(&device));
            EXPECT_EQ(testing::internal::GetCapturedStderr(), load == 0 ? c.said : "");
            const int frames = (store.FindSpriteFrame(SpriteKey(47, 3)) != nullptr) +
                               (store.FindSpriteFrame(SpriteKey(47, 4)) != nullptr);
            EXPECT_EQ(frames, c.frames);
        }
    }
}

// A full set of fake cache textures in a known order, so that a test can tell by pointer which
// cache entry it was handed.
struct TextureSet {
    testdriver::Log log;
    std::vector<gfxiTexture*> textures;
    explicit TextureSet(uint32_t format) {
        for (int i = 0; i < kSpriteCacheSize; ++i) {
            auto* t = new testdriver::FakeTexture(&log, false);
            t->Create(32, 32, 16);
            t->desc.format = format;
            textures.push_back(t);
        }
    }
};

TEST(SpriteStore, CacheFillsOnMissesThenHandsOutItsTexturesInTurn) {
    SpriteStore store;
    TextureSet set(GFXI_TEXFORMAT_RGB565);
    store.SetCacheTextures(set.textures.data(), GFXI_TEXFORMAT_RGB565);
    // Starts as true so that the first EXPECT_FALSE shows the call wrote the flag.
    bool hit = true;
    for (int i = 0; i < kSpriteCacheSize; ++i) {
        // The keys 256 to 368 all differ, so each call is a miss and takes the next free entry.
        // The store has no frames here: an entry is used up even when its key names none.
        EXPECT_EQ(store.SpriteCacheFetch(static_cast<uint16_t>(256 + i), &hit), set.textures[i]);
        EXPECT_FALSE(hit);
    }
    EXPECT_EQ(store.Misses(), 113u);
    // Full: any key takes the next texture in turn, wrapping after the last.
    for (int i = 0; i < kSpriteCacheSize + 2; ++i) {
        // Key 7 was never cached, yet it counts as a hit, because a full cache no longer looks at
        // the key. Of the 115 rounds, 113 and 114 come back to textures 0 and 1.
        EXPECT_EQ(store.SpriteCacheFetch(7, &hit), set.textures[i % kSpriteCacheSize]);
        EXPECT_TRUE(hit);
    }
    EXPECT_EQ(store.Hits(), 115u);
}

TEST(SpriteStore, PreloadEndsWithFewerFramesThanTheCacheHolds) {
    Fixture f;
    f.Load(GFXI_TEXFORMAT_RGB565); // one frame only
    TextureSet set(GFXI_TEXFORMAT_RGB565);
    f.store->SetCacheTextures(set.textures.data(), GFXI_TEXFORMAT_RGB565);
    crt_srand(5);
    f.store->PreloadSpriteCache();
    // Frame 3 is the only drawable one, so the preload has to stop after one entry; waiting for
    // 113 distinct frames would never end.
    EXPECT_EQ(f.store->CacheUsed(), 1);
    EXPECT_EQ(f.store->NextSpriteTexture(), set.textures[0]);
    auto* texture = static_cast<testdriver::FakeTexture*>(set.textures[0]);
    // Pixel (0, 0) lies outside the box, which starts at column 4 and row 2, so it shows that the
    // decode filled in the background. Texels are joined low byte first.
    EXPECT_EQ(texture->texels[0] | texture->texels[1] << 8, kSpriteBackground565);

    SpriteStore empty;
    empty.SetCacheTextures(TextureSet(GFXI_TEXFORMAT_RGB565).textures.data(), GFXI_TEXFORMAT_RGB565);
    empty.PreloadSpriteCache();
    EXPECT_EQ(empty.NextSpriteTexture(), nullptr);
}

TEST(SpriteStore, EveryFrameOfTheTablesGivesEnoughDrawableFramesForTheCache) {
    // Draws reach animations 1-64, frames (r & count): with every frame present there must be enough of
    // them to fill the cache.
    SpriteStore store;
    // Every frame shares word 0, so the single word of stream further down is enough to keep them
    // all.
    std::vector<IndexEntry> entries;
    for (int a = 0; a < kSkaterAnimations; ++a)
        for (int frame = 0; frame < kSkaterAnimationInfo[a].frameCount; ++frame)
            entries.push_back({uint8_t(a), uint8_t(frame), "S\n", 0, {32, 0, 0, 31, 32}});
    const Bytes index = Index(entries);
    ASSERT_TRUE(store.LoadSpriteIndex(index.data(), index.size()));
    const Bytes dictionary = Dictionary();
    std::vector<HuffmanCode> codes;
    SpriteStore::LoadHuffmanCodes(dictionary.data(), dictionary.size(), 1, &codes);
    std::vector<HuffmanEntry> table;
    SpriteStore::BuildHuffmanLookup(codes, &table, 2);
    const Bytes data(4, 0);
    store.SetCodes(std::move(table), 2, data.data(), data.size());
    // A draw masks a random number with the frame count, so it reaches the sub-masks of count, and
    // count itself is one past the last frame. For 15 that gives 2^4 - 1 = 15 frames, all of them;
    // for 21 (10101) 2^3 - 1 = 7: 0, 1, 4, 5, 16, 17 and 20.
    size_t expected = 0;
    for (int a = 1; a <= 64; ++a)
        if (int count = kSkaterAnimationInfo[a].frameCount)
            expected += (size_t(1) << __builtin_popcount(count)) - 1; // every sub-mask of count below it
    EXPECT_EQ(store.DrawableKeys().size(), expected);
    EXPECT_GE(expected, size_t(kSpriteCacheSize));

    TextureSet set(GFXI_TEXFORMAT_RGB565);
    store.SetCacheTextures(set.textures.data(), GFXI_TEXFORMAT_RGB565);
    crt_srand(1);
    store.PreloadSpriteCache();
    EXPECT_EQ(store.CacheUsed(), kSpriteCacheSize);
    // One miss per entry: the preload fills the cache with 113 distinct keys and fetches none of
    // them through a miss twice.
    EXPECT_EQ(store.Misses(), 113u);
}

} // namespace
