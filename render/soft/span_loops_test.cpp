/*
 * Checks the span loops' masks, wrapping, transparency and recorded runs against values worked out
 * by hand, then holds the MMX routines to the same pixels. BindSpanTexture loads one texture into
 * both g_SpanState and the MMX state, so a test can feed the same span to either side. It leaves
 * vStep alone, which a test must set itself when it needs another row step. g_SpanState points
 * into the texture's vectors, so their storage must stay in place while spans are drawn.
 */
#include <gtest/gtest.h>

#include <random>

#include "render/soft/mmx_spans.h"
#include "render/soft/raster_tables.h"
#include "render/soft/span_loops.h"
#include "render/soft/testing/raster_test_util.h"

namespace {
// Sets the span state for a texture, as a textured renderer does per polygon.
void BindSpanTexture(const TestTexture& t) {
    g_SpanState.uWrapMask = SpanUWrapMask(t.log2Width);
    g_SpanState.vRowMask = SpanVRowMask(t.log2Width, t.log2Height);
    g_SpanState.texelBase = t.texels.data();
    g_SpanState.paletteRow = t.bytesPerTexel == 1 ? t.palette.data() : nullptr;
    SetMmxSpanTexture(t.texels.data(), g_SpanState.paletteRow, t.log2Width, t.log2Height);
}
// The cast through int32_t gives negative coordinates their two's complement form: Fx(-1.0) is
// 0xFFFF0000, which the masks then wrap.
constexpr uint32_t Fx(double texels) {
    return uint32_t(int32_t(texels * 65536.0));
}
} // namespace

TEST(SpanLoops, SizeIndexAndMasks) {
    struct Row {
        int lw, lh, index;
        uint32_t uMask, vMask;
    };
    // For 6, 6 the index is 5 + 8 x 5 = 45 and the row mask 0x10000000 - 0x00400000. For 8, 8 the
    // row mask's first term shifts out of 32 bits to 0, and 0 - 0x01000000 wraps to 0xFF000000.
    const Row rows[] = {{1, 1, 0, 0x0001FFFF, 0x00020000},  {1, 2, 1, 0x0001FFFF, 0x00060000},
                        {2, 1, 8, 0x0003FFFF, 0x00040000},  {6, 6, 45, 0x003FFFFF, 0x0FC00000},
                        {8, 1, 56, 0x00FFFFFF, 0x01000000}, {8, 8, 63, 0x00FFFFFF, 0xFF000000}};
    for (const Row& r : rows) {
        EXPECT_EQ(SpanSizeIndex(r.lw, r.lh), r.index);
        EXPECT_EQ(SpanUWrapMask(r.lw), r.uMask);
        EXPECT_EQ(SpanVRowMask(r.lw, r.lh), r.vMask);
    }
    // v = 3.5 on a 64x64 texture: v' 0x00E00000, masked 0x00C00000, the first texel of row 3.
    EXPECT_EQ((0x00E00000u & SpanVRowMask(6, 6)) >> 16, 192u);
}

TEST(SpanLoops, WrapKeyAndReturn) {
    TestTexture t = RandomTexture(4, 3, 2, 3); // 16 x 8
    BindSpanTexture(t);
    uint16_t out[8] = {};
    // u = -0.5 texel selects column 15; v = -1 texel selects row 7.
    g_SpanState.vStep = 0;
    // u masked by 0x000FFFFF is 0x000F8000, and v' 0xFFF00000 masked by 0x00700000 is 0x00700000:
    // together index 0x7F = 7 x 16 + 15.
    DispatchSpan16(SpanSizeIndex(4, 3), out, 1, 0xFFFF8000u, uint32_t(Fx(-1.0) << 4), 0);
    EXPECT_EQ(out[0], t.Texel16(15, 7));

    // A 2x2 texture stepped by half a texel: columns 0, 0, 1, 1, 0, 0.
    TestTexture two = RandomTexture(1, 1, 2, 4);
    two.texels.assign({0x11, 0x11, 0x22, 0x22, 0x33, 0x33, 0x44, 0x44});
    BindSpanTexture(two);
    uint16_t six[6] = {};
    EXPECT_EQ(DispatchSpan16(0, six, 6, 0, 0, Fx(0.5)), six + 6);
    EXPECT_EQ(std::vector<uint16_t>(six, six + 6),
              (std::vector<uint16_t>{0x1111, 0x1111, 0x2222, 0x2222, 0x1111, 0x1111}));

    // Texel 0: drawn black unkeyed, left alone keyed; an all-transparent keyed span still returns the end.
    two.texels.assign(8, 0);
    BindSpanTexture(two);
    uint16_t keyed[4] = {9, 9, 9, 9};
    EXPECT_EQ(DispatchSpan16Keyed(0, keyed, 4, 0, 0, Fx(0.7)), keyed + 4);
    EXPECT_EQ(std::vector<uint16_t>(keyed, keyed + 4), (std::vector<uint16_t>{9, 9, 9, 9}));
    EXPECT_EQ(DispatchSpan16(0, keyed, 4, 0, 0, Fx(0.7)), keyed + 4);
    EXPECT_EQ(std::vector<uint16_t>(keyed, keyed + 4), (std::vector<uint16_t>{0, 0, 0, 0}));
}

TEST(SpanLoops, KeyedRunsAreRecorded) {
    // Texels opaque, opaque, transparent, opaque from column 10.
    TestTexture t = RandomTexture(2, 1, 1, 5); // 4 x 2, 8-bit
    t.texels.assign({5, 6, 0, 7, 0, 0, 0, 0});
    BindSpanTexture(t);
    g_SpanState.vStep = 0;
    uint16_t row[16] = {};
    uint32_t runs[8] = {};
    EXPECT_EQ(SpanKeyedRecordRuns(row, runs, row + 10, 4, 0, 0, Fx(1)), 2u);
    EXPECT_EQ(std::vector<uint32_t>(runs, runs + 4), (std::vector<uint32_t>{10, 11, 13, 13}));
    EXPECT_EQ(row[10], t.palette[5]);
    // RandomTexture's palette entries are odd, so a drawn texel 0 would show here as a nonzero
    // pixel.
    EXPECT_EQ(row[12], 0);
    uint32_t mmxRuns[8] = {};
    g_MmxSpanState.runRowStart = row;
    g_MmxSpanState.runListCursor = mmxRuns;
    EXPECT_EQ(MmxSpanKeyedRecordRuns(0, 0, Fx(1), 0, row + 10, 4), 2u);
    EXPECT_EQ(std::vector<uint32_t>(mmxRuns, mmxRuns + 4), (std::vector<uint32_t>{10, 11, 13, 13}));
    // All transparent: no runs, nothing appended.
    t.texels.assign(8, 0);
    // The assign keeps the size at 8 bytes, so the storage stays put and the bound pointers hold
    // without another BindSpanTexture.
    uint32_t none[4] = {77, 77, 77, 77};
    EXPECT_EQ(SpanKeyedRecordRuns(row, none, row, 5, 0, 0, Fx(1)), 0u);
    EXPECT_EQ(none[0], 77u);
}

TEST(MmxSpans, ShiftsAndRowMask) {
    // Nothing is drawn, so null texels do. The expected shifts fit 16 - log2 w and 56 - log2 w;
    // rowMask keeps the low 24 + log2 h bits.
    SetMmxSpanTexture(nullptr, nullptr, 1, 2);
    EXPECT_EQ(g_MmxSpanState.uShift, 15u);
    EXPECT_EQ(g_MmxSpanState.indexShift, 55u); // (V >> 24) << 1 | U >> 31
    EXPECT_EQ(g_MmxSpanState.rowMask[0], 0x03FFFFFFu);
    SetMmxSpanTexture(nullptr, nullptr, 8, 8);
    EXPECT_EQ(g_MmxSpanState.uShift, 8u);
    EXPECT_EQ(g_MmxSpanState.indexShift, 48u);
    EXPECT_EQ(g_MmxSpanState.rowMask[1], 0xFFFFFFFFu);
}

TEST(MmxSpans, EqualTheSpanLoopsForEverySizeGroupAndAlignment) {
    std::mt19937 rng(99);
    alignas(8) uint16_t plain[80];
    alignas(8) uint16_t mmx[80];
    const SpanDispatcher dispatchers[4] = {DispatchSpan16, DispatchSpan16Keyed, DispatchSpan8,
                                           DispatchSpan8Keyed};
    for (int lw = 1; lw <= 8; ++lw)
        for (int lh = 1; lh <= 8; ++lh)
            for (int group = 0; group < 4; ++group) {
                const TestTexture t =
                    RandomTexture(lw, lh, group >= 2 ? 1 : 2, uint32_t(lw * 100 + lh * 10 + group));
                BindSpanTexture(t);
                for (int trial = 0; trial < 6; ++trial) {
                    const uint32_t u = rng(), v = rng();
                    // The shift grows with the trial: steps reach almost 256 texels a pixel in
                    // trial 0 and stay below 8 in trial 5.
                    const uint32_t du = rng() >> (trial + 8), dv = rng() >> (trial + 8);
                    // Counts 1..64 from an aligned and from an unaligned start, including 1 and 2.
                    const int32_t count = trial < 2 ? 1 + trial : 1 + int32_t(rng() % 64);
                    // A span ends at pixel 65 at the latest, so at least 15 of the 80 pixels
                    // remain behind it to show a write past its end.
                    const int32_t offset = int32_t(rng() % 2) + (trial == 1 ? 1 : 0);
                    for (int i = 0; i < 80; ++i)
                        plain[i] = mmx[i] = uint16_t(rng());
                    // The span loops take v and its step shifted by log2 w, the MMX routines
                    // unshifted. The bits of v lost in the shift lie above those the row mask
                    // keeps.
                    g_SpanState.vStep = int32_t(dv << lw);
                    EXPECT_EQ(
                        dispatchers[group](SpanSizeIndex(lw, lh), plain + offset, count, u, v << lw, du),
                        plain + offset + count);
                    EXPECT_EQ(MmxSpanTable[group](u, v, du, dv, mmx + offset, count), mmx + offset + count);
                    // Both buffers began with the same noise, so comparing them whole also covers
                    // transparent pixels and those outside the span.
                    ASSERT_EQ(std::vector<uint16_t>(plain, plain + 80), std::vector<uint16_t>(mmx, mmx + 80))
                        << "size " << lw << "x" << lh << " group " << group << " count " << count;
                }
            }
}

TEST(MmxSpans, KeyedPairDrawsOnlyItsOpaqueLane) {
    TestTexture t = RandomTexture(1, 1, 2, 8);
    t.texels.assign({0, 0, 0x34, 0x12, 0, 0, 0x34, 0x12});
    BindSpanTexture(t);
    alignas(4) uint16_t out[2] = {5, 5};
    MmxSpan16Keyed(0, 0, Fx(1), 0, out, 2);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 0x1234);
}
