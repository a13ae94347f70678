#include "frontend/packed_container.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "container_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Unpacked(const Bytes& code, size_t capacity, int64_t* result) {
    Bytes out(capacity, 0xEE);
    *result = LzUnpack(out.data(), out.size(), code.data(), code.size());
    if (*result >= 0)
        out.resize(static_cast<size_t>(*result));
    return out;
}

TEST(LzUnpack, TableOfCases) {
    Bytes literals63 = {0xFE};
    for (int i = 0; i < 63; ++i)
        literals63.push_back(static_cast<uint8_t>(i + 1));
    literals63.push_back(0xFF);
    Bytes literals63Out(literals63.begin() + 1, literals63.end() - 1);
    // The longest copy: 66 bytes from 256 back, after 256 literals.
    Bytes longest, longestOut;
    for (int i = 0; i < 256; ++i) {
        if (i % 63 == 0) // at most 63 literals a code
            longest.push_back(static_cast<uint8_t>(0xC0 | (std::min(63, 256 - i) - 1)));
        longest.push_back(static_cast<uint8_t>(i));
        longestOut.push_back(static_cast<uint8_t>(i));
    }
    longest.push_back(0xBF);
    longest.push_back(0xFF);
    longest.push_back(0xFF);
    for (int i = 0; i < 66; ++i)
        longestOut.push_back(static_cast<uint8_t>(i));

    struct Case {
        const char* what;
        Bytes code;
        size_t capacity;
        int64_t result;
        Bytes out;
    };
    const std::vector<Case> cases = {
        {"two literals, then a copy of 2 from 2 back",
         {0xC1, 0x61, 0x62, 0x01, 0xFF},
         16,
         4,
         {0x61, 0x62, 0x61, 0x62}},
        {"0x80 with d = 0 repeats the last byte 3 times",
         {0xC0, 0x41, 0x80, 0x00, 0xFF},
         16,
         4,
         {'A', 'A', 'A', 'A'}},
        {"a short copy overlapping what it writes", {0xC0, 0x5A, 0x70, 0xFF}, 16, 10, Bytes(10, 0x5A)},
        {"63 literals", literals63, 64, 63, literals63Out},
        {"the longest copy: 66 bytes from 256 back", longest, 512, 322, longestOut},
        {"the end code alone", {0xFF}, 0, 0, {}},
        // Corrupt or hostile code: refused, nothing written outside the output.
        {"a copy before the start", {0xC0, 0x41, 0x05, 0xFF}, 16, -1, {}},
        {"a long copy before the start", {0xC1, 1, 2, 0x80, 0x02, 0xFF}, 16, -1, {}},
        {"output beyond the capacity", {0xC0, 0x41, 0x80, 0x00, 0xFF}, 3, -1, {}},
        {"literals beyond the capacity", {0xC3, 1, 2, 3, 4, 0xFF}, 3, -1, {}},
        {"literals beyond the input", {0xC5, 1, 2}, 16, -1, {}},
        {"a long copy without its distance", {0xC0, 1, 0x80}, 16, -1, {}},
        {"no end code", {0xC0, 0x41}, 16, -1, {}},
    };
    for (const Case& c : cases) {
        int64_t result = 0;
        Bytes out = Unpacked(c.code, c.capacity, &result);
        EXPECT_EQ(result, c.result) << c.what;
        if (c.result >= 0) {
            EXPECT_EQ(out, c.out) << c.what;
        }
    }
}

// Long code, where the unpacker works in whole blocks: every copy length at every distance that can
// overlap what it writes, each after a run of fresh literals, must give the bytes of a byte-by-byte copy.
// Nothing may be read past the code (held in a buffer of its exact size, for the checked build), which ends
// with a literal run shorter than the block reads it takes, or written past the room given: room to
// spare, room that ends after the last byte, early, or anywhere in the stretch of a longest block copy.
TEST(LzUnpack, LongCodeGivesTheBytesOfAByteByByteCopy) {
    Bytes code, want;
    std::vector<size_t> longestCopies; // where the 66-byte copies that go by blocks start
    uint8_t next = 1;
    auto literals = [&](size_t n) {
        for (size_t done = 0; done < n;) {
            const size_t run = std::min<size_t>(63, n - done);
            code.push_back(static_cast<uint8_t>(0xC0 | (run - 1)));
            for (size_t i = 0; i < run; ++i, ++next) {
                code.push_back(next);
                want.push_back(next);
            }
            done += run;
        }
    };
    auto copy = [&](size_t length, size_t distance) {
        if (length <= 9 && distance <= 16) {
            code.push_back(static_cast<uint8_t>(((length - 2) << 4) | (distance - 1)));
        } else {
            code.push_back(static_cast<uint8_t>(0x80 | (length - 3)));
            code.push_back(static_cast<uint8_t>(distance - 1));
        }
        if (length == 66 && distance >= 16)
            longestCopies.push_back(want.size());
        for (size_t i = 0; i < length; ++i)
            want.push_back(want[want.size() - distance]);
    };
    literals(256);
    for (size_t distance : {1, 2, 3, 7, 8, 9, 15, 16, 17, 31, 33, 65, 66, 67, 256})
        for (size_t length = distance <= 16 ? 2 : 3; length <= 66; ++length) {
            copy(length, distance);
            literals(distance % 5 + 1);
        }
    literals(49);
    code.push_back(Lz::kEnd);

    auto unpack = [](uint8_t* out, size_t room, const Bytes& bytes) {
        std::unique_ptr<uint8_t[]> exact(new uint8_t[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        return LzUnpack(out, room, exact.get(), bytes.size());
    };
    constexpr size_t kGuard = 96;
    std::vector<size_t> rooms = {want.size() + kGuard, want.size(), want.size() - 1};
    for (size_t at : longestCopies)
        for (size_t room = at; room < at + 80; ++room)
            rooms.push_back(room);
    for (size_t room : rooms) {
        Bytes out(want.size() + kGuard, 0xEE);
        const int64_t got = unpack(out.data(), room, code);
        EXPECT_EQ(got, room >= want.size() ? int64_t(want.size()) : -1) << room;
        if (got >= 0) {
            EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin()));
        }
        EXPECT_EQ(Bytes(out.begin() + int64_t(room), out.end()), Bytes(out.size() - room, 0xEE)) << room;
    }

    // Without its end code, and with a copy from 200 back after 100 bytes put in front: refused.
    Bytes out(want.size());
    EXPECT_EQ(unpack(out.data(), out.size(), Bytes(code.begin(), code.end() - 1)), -1);
    Bytes early = {0xC0 | 49};
    early.insert(early.end(), 50, 7);
    early.push_back(0xC0 | 49);
    early.insert(early.end(), 50, 8);
    early.push_back(0x80);
    early.push_back(199);
    early.insert(early.end(), code.begin(), code.end());
    EXPECT_EQ(unpack(out.data(), out.size(), early), -1);
}

// A container of three objects, written by the stand-in data's writer, read back raw and packed.
TEST(ContainerImage, RoundTripThroughTheWriter) {
    std::vector<datagen::ContainerObject> objects = {
        {"s72.PAL", Bytes(768, 7)},
        {"Puck.WIN", Bytes{1, 2, 3, 4, 5}},
        {"", Bytes(1000, 0x42)},
    };
    const Bytes image = datagen::BuildContainerImage(objects, true);
    for (bool packed : {false, true}) {
        const Bytes file = datagen::ContainerFile(image, packed);
        if (packed) {
            EXPECT_EQ(file[0], 0xCE);
            EXPECT_EQ(file[1], 0xFA);
            EXPECT_LT(file.size(), image.size()); // runs of equal bytes pack
        }
        auto c = ContainerImage::FromFile(file);
        ASSERT_TRUE(c) << packed;
        EXPECT_EQ(c->Bytes(), image);
        ASSERT_EQ(c->Count(), 4u); // three objects and the directory
        EXPECT_EQ(c->Offset(0), 16u);
        ASSERT_GE(c->Entry(1).size(), 5u);
        EXPECT_EQ(c->Entry(1)[4], 5);
        EXPECT_EQ(c->Entry(2)[999], 0x42);
        EXPECT_TRUE(c->Entry(4).empty());
        // Names ignore ASCII case; an object without a name is not in the directory.
        EXPECT_EQ(c->Find("PUCK.win").data(), c->Entry(1).data());
        EXPECT_EQ(c->Find("s72.pal").data(), c->Entry(0).data());
        EXPECT_TRUE(c->Find("").empty());
        EXPECT_TRUE(c->Find("Puck").empty());
    }
}

TEST(ContainerImage, RandomBytesSurviveThePacker) {
    Bytes data(5000);
    uint32_t x = 12345;
    for (size_t i = 0; i < data.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // Long runs, short repeats and noise, so every code kind is used.
        data[i] = i % 700 < 200   ? 9
                  : i % 700 < 400 ? static_cast<uint8_t>(i % 5)
                                  : static_cast<uint8_t>(x >> 16);
    }
    const Bytes code = datagen::LzPack(data);
    int64_t result = 0;
    EXPECT_EQ(Unpacked(code, data.size(), &result), data);
    EXPECT_EQ(result, int64_t(data.size()));
}

TEST(ContainerImage, RefusesTablesAndDirectoriesThatDoNotFit) {
    auto image = [](std::initializer_list<uint32_t> words) {
        Bytes b;
        for (uint32_t w : words)
            for (int k = 0; k < 4; ++k)
                b.push_back(static_cast<uint8_t>(w >> (8 * k)));
        return b;
    };
    EXPECT_FALSE(ContainerImage::FromFile({}));
    EXPECT_FALSE(ContainerImage::FromFile({1, 2, 3}));
    EXPECT_FALSE(ContainerImage::FromFile(image({0})))
        << "a first offset below 4 would read before the image";
    EXPECT_FALSE(ContainerImage::FromFile(image({2, 8})));
    EXPECT_FALSE(ContainerImage::FromFile(image({12, 12}))) << "the table runs past the image";
    // A packed file whose stated size the code cannot give.
    EXPECT_FALSE(ContainerImage::FromFile({0xCE, 0xFA, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF}));
    EXPECT_FALSE(ContainerImage::FromFile({0xCE, 0xFA, 8, 0, 0, 0, 0xC0, 4, 0xFF})); // 1 of 8 bytes

    // Offsets past the image give empty entries, not reads outside it.
    auto c = ContainerImage::FromFile(image({8, 0x1000, 7}));
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->Entry(1).empty());
    EXPECT_TRUE(c->Find("x").empty());

    // A directory whose last record has no NUL and runs to the image's end: the walk stops there.
    Bytes dir = image({8, 8});
    Bytes record(kDirectoryRecordSize, 'A');
    dir.insert(dir.end(), record.begin(), record.end());
    auto d = ContainerImage::FromFile(dir);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->Find(std::string(kDirectoryNameSize, 'a')).empty()) << "its offset 0x41414141 is outside";
    EXPECT_TRUE(d->Find("B").empty());
}

} // namespace
