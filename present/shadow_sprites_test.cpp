// Shadow sprites: the run-length decoder in each texture format, stores damaged in every way a file can be,
// the cache's ageing, the Direct3D tint and the goalies' slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/fatal_check.h"
#include "present/shadow_sprites.h"

namespace {

void PutU32(std::vector<uint8_t>& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// A store of one set whose frames are the given run streams.
ShadowFamily Store(const std::vector<std::vector<uint8_t>>& frames) {
    std::vector<uint8_t> data, rle, index;
    std::vector<uint32_t> offsets;
    for (const auto& f : frames) {
        offsets.push_back(static_cast<uint32_t>(data.size()));
        data.insert(data.end(), f.begin(), f.end());
    }
    PutU32(rle, 0);
    PutU32(rle, static_cast<uint32_t>(data.size()));
    rle.insert(rle.end(), data.begin(), data.end());
    std::vector<uint8_t> body;
    PutU32(body, 0);
    PutU32(body, 0);
    PutU32(body, static_cast<uint32_t>(frames.size()));
    PutU32(body, 16);
    for (uint32_t o : offsets)
        PutU32(body, o);
    PutU32(index, 0);
    PutU32(index, 1);
    PutU32(index, static_cast<uint32_t>(body.size()));
    index.insert(index.end(), body.begin(), body.end());
    return ShadowFamily::Parse(index, rle);
}

// A frame: the first row a run of colour 31 (1 pixel) and runs of colour 3 (8 pixels), the rest colour 0.
std::vector<uint8_t> Frame() {
    std::vector<uint8_t> runs = {0x1F, 0xE3, 0xE3, 0xE3, 0xC3};
    for (int row = 1; row < 32; ++row)
        for (int k = 0; k < 4; ++k)
            runs.push_back(0xE0);
    return runs;
}

uint16_t s_colours[32];

TEST(ShadowDecoder, EachFormatWritesItsPixelsAndLeavesThePaddingAlone) {
    for (int i = 0; i < 32; ++i)
        s_colours[i] = static_cast<uint16_t>(0x1000 + i);
    const ShadowFamily store = Store({Frame()});
    struct Case {
        uint32_t format;
        int bytes;
    } cases[] = {{1, 2}, {2, 2}, {7, 1}};
    for (const Case& c : cases) {
        const int pitch = 32 * c.bytes + 8;
        std::vector<uint8_t> texels(static_cast<size_t>(pitch) * 32, 0xAA);
        ASSERT_TRUE(DecodeShadowFrame(store, 0x0000, texels.data(), pitch, c.format, s_colours));
        auto pixel = [&](int x, int y) {
            const uint8_t* p = &texels[static_cast<size_t>(y) * pitch + static_cast<size_t>(x * c.bytes)];
            return c.bytes == 2 ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0]);
        };
        const uint32_t c31 = c.bytes == 2 ? s_colours[31] : 31, c3 = c.bytes == 2 ? s_colours[3] : 3;
        EXPECT_EQ(pixel(0, 0), c31);
        EXPECT_EQ(pixel(1, 0), c3);
        EXPECT_EQ(pixel(31, 0), c3); // the last run's 7 pixels end the row exactly
        EXPECT_EQ(pixel(5, 7), c.bytes == 2 ? s_colours[0] : 0u);
        EXPECT_EQ(texels[static_cast<size_t>(32 * c.bytes)], 0xAA) << "row padding";
    }
    std::vector<uint8_t> texels(64 * 32, 0xAA);
    EXPECT_FALSE(DecodeShadowFrame(store, 0x0000, texels.data(), 64, 5, s_colours));
    EXPECT_EQ(texels[0], 0xAA);
}

TEST(ShadowDecoder, FramesAndSetsTheStoreDoesNotHaveLeaveTheTextureAlone) {
    const ShadowFamily store = Store({Frame(), Frame()});
    std::vector<uint8_t> texels(64 * 32, 0xAA);
    EXPECT_FALSE(DecodeShadowFrame(store, 0x0002, texels.data(), 64, 1, s_colours)); // frame 2 of 2
    EXPECT_FALSE(DecodeShadowFrame(store, 0x0100, texels.data(), 64, 1, s_colours)); // set 1 of 1
    EXPECT_FALSE(DecodeShadowFrame(store, 0x0000, texels.data(), 60, 1, s_colours)); // rows too short
    EXPECT_EQ(texels[0], 0xAA);
}

TEST(ShadowDecoder, ARunNeverWritesPastItsRow) {
    // Runs of 8 from x 28 would cross into the next row's pixels; they stop at the row's end.
    std::vector<uint8_t> runs;
    for (int row = 0; row < 32; ++row) {
        for (int k = 0; k < 3; ++k)
            runs.push_back(0xE1);
        runs.push_back(0x61); // 4 pixels: x 24-27
        runs.push_back(0xE5); // 8 more, of which 4 fit
    }
    const ShadowFamily store = Store({runs});
    std::vector<uint8_t> texels(40 * 32, 0xAA);
    ASSERT_TRUE(DecodeShadowFrame(store, 0, texels.data(), 40, 7, s_colours));
    EXPECT_EQ(texels[31], 5);
    EXPECT_EQ(texels[32], 0xAA);
    EXPECT_EQ(texels[40], 1); // the next row starts with its own runs
}

TEST(ShadowStore, DamagedFilesKeepOnlyWhatFits) {
    std::vector<uint8_t> rle;
    PutU32(rle, 0);
    PutU32(rle, 0x7FFFFFFF); // claims far more data than follows
    rle.insert(rle.end(), {0xE0, 0xE0});
    std::vector<uint8_t> index;
    PutU32(index, 0);
    PutU32(index, 1000);   // sets
    PutU32(index, 0xFFFF); // index bytes
    // One set record whose frame table lies beyond the file, one whose frames point beyond the data.
    for (uint32_t v : {0u, 0u, 3u, 0x10000u, 0u, 0u, 2u, 32u})
        PutU32(index, v);
    for (uint32_t v : {0u, 0xFFFFFFu})
        PutU32(index, v);
    const ShadowFamily store = ShadowFamily::Parse(index, rle);
    EXPECT_STREQ(store.rleDamage, "shorter than its header says; the shadows past its end are not drawn");
    EXPECT_STREQ(store.indexDamage, "shorter than its header says; the shadows past its end are not drawn");
    EXPECT_EQ(store.data.size(), 2u);
    ASSERT_EQ(store.sets.size(), 2u);
    EXPECT_EQ(store.sets[0].frameCount, 0u);
    std::vector<uint8_t> texels(32 * 32, 0xAA);
    EXPECT_TRUE(DecodeShadowFrame(store, 0x0100, texels.data(), 32, 7, s_colours)); // short data: transparent
    EXPECT_EQ(texels[32 * 31], 0);
    EXPECT_FALSE(DecodeShadowFrame(store, 0x0101, texels.data(), 32, 7, s_colours));
    for (const std::vector<uint8_t>& none : {std::vector<uint8_t>{}, std::vector<uint8_t>{1, 2, 3}})
        EXPECT_TRUE(ShadowFamily::Parse(none, none).sets.empty());
    EXPECT_EQ(ShadowFamily::Parse({}, {}).indexDamage, nullptr) << "missing files are no damage";
    EXPECT_STREQ(ShadowFamily::Parse(std::vector<uint8_t>{1, 2, 3}, {}).indexDamage,
                 "shorter than its header; its shadows are not drawn");
}

// Each way a whole store can be damaged is told, for the file at fault; a whole store tells nothing.
TEST(ShadowStore, DamageIsToldForTheFileAtFault) {
    const ShadowFamily whole = Store({Frame(), Frame()});
    EXPECT_EQ(whole.indexDamage, nullptr);
    EXPECT_EQ(whole.rleDamage, nullptr);
    // The store's files rebuilt from its parts, then damaged one way each.
    std::vector<uint8_t> rle, index;
    PutU32(rle, 0);
    PutU32(rle, static_cast<uint32_t>(whole.data.size()));
    rle.insert(rle.end(), whole.data.begin(), whole.data.end());
    for (uint32_t v : {0u, 1u, 24u, 0u, 0u, 2u, 16u})
        PutU32(index, v);
    for (uint32_t o : whole.sets[0].offsets)
        PutU32(index, o);
    ASSERT_EQ(ShadowFamily::Parse(index, rle).indexDamage, nullptr);
    std::vector<uint8_t> farTable = index, farFrame = index;
    farTable[12 + 12] = 200;          // the set's frame table past the index
    farFrame[12 + 16 + 4 + 3] = 0xF0; // the second frame past the data
    EXPECT_STREQ(ShadowFamily::Parse(farTable, rle).indexDamage,
                 "a set's frames lie past its end; their shadows are not drawn");
    EXPECT_STREQ(ShadowFamily::Parse(farFrame, rle).rleDamage,
                 "a frame lies past its end; its shadow is not drawn");
    EXPECT_STREQ(ShadowFamily::Parse(index, std::vector<uint8_t>(rle.begin(), rle.begin() + 5)).rleDamage,
                 "shorter than its header; its shadows are not drawn");
}

std::vector<std::string> s_debug;

TEST(ShadowCache, TheSixtyFifthFrameTakesTheLeastRecentlyUsedTexture) {
    s_debug.clear();
    const DebugOutputFn old = SetDebugOutput([](const char* text) { s_debug.emplace_back(text); });
    tTexture* textures[kShadowTextures];
    for (int i = 0; i < kShadowTextures; ++i)
        textures[i] = reinterpret_cast<tTexture*>(static_cast<uintptr_t>(0x1000 + i));
    ShadowCache cache;
    cache.Cleanup();
    cache.Setup(textures);
    cache.Setup(textures);
    EXPECT_EQ(s_debug, (std::vector<std::string>{"no Cache to CLEAN\n", "SetupCache\n", "Done SetupCache\n",
                                                 "cacheSetupAlready\n"}));
    for (int k = 0; k < kShadowTextures; ++k)
        EXPECT_EQ(cache.Lookup(k)->texture, textures[k]);
    EXPECT_EQ(cache.Count(), 64);
    // Frame 0 used again: it is the newest now, and frame 1 the oldest.
    EXPECT_EQ(cache.Lookup(0)->texture, textures[0]);
    EXPECT_EQ(cache.Lookup(1000)->texture, textures[1]);
    EXPECT_EQ(cache.Lookup(1000)->texture, textures[1]);
    cache.Cleanup();
    EXPECT_EQ(cache.Lookup(5), nullptr);
    SetDebugOutput(old);
}

TEST(ShadowSprites, TheDirect3DDriverLightensAllButBlack) {
    uint8_t r = 10, g = 20, b = 30;
    ShadowSprites::TintForDriver(true, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{105, 118, 131}));
    r = g = b = 0;
    ShadowSprites::TintForDriver(true, &r, &g, &b);
    EXPECT_EQ(r + g + b, 0);
    r = 10, g = 20, b = 30;
    ShadowSprites::TintForDriver(false, &r, &g, &b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
}

TEST(ShadowSprites, TheGoaliesShadowSlotsReadTheGoalieStore) {
    for (int slot = 0; slot < 12; ++slot)
        EXPECT_EQ(IsGoalieShadowSlot(slot), slot < 2) << slot;
    EXPECT_TRUE(IsGoalieShadowSlot(256));
}

} // namespace
