/*
 * Checks chosen table entries, mainly the ends, the centre and the specially set slots, then the
 * functions that turn a volume or pan into an index.
 */
#include "audiodrv/decibel_tables.h"

#include <gtest/gtest.h>

namespace {

TEST(DecibelTables, EntriesFollowTheirRules) {
    const DecibelTables& t = Decibels();
    struct Case {
        const int16_t* table;
        int index;
        int16_t value;
    };
    // Truncation is towards zero: volume entry 1 is -6020.6 before it and pan entry 1 is -1984.25.
    const Case cases[] = {
        {t.volume, 0, -10000},
        {t.volume, 1, -6020},
        {t.volume, 512, -602},
        {t.volume, 1023, 0},
        {t.volume, 256, -1204},
        {t.pan, 0, -10000},
        {t.pan, 1, -1984},
        {t.pan, 127, 0},
        {t.pan, 253, 1984},
        {t.pan, 254, 10000},
        {t.pan, 255, 0},
        {t.panAttenuation, 0, 602},
        {t.panAttenuation, 127, 0},
        {t.panAttenuation, 133, 94},
        {t.panAttenuation, 254, 602},
        {t.panAttenuation, 255, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.table[c.index], c.value) << c.index;
    // Volumes of 63 and below are silent; 65535 is full.
    EXPECT_EQ(t.volume[VolumeIndex(63)], -10000);
    EXPECT_EQ(t.volume[VolumeIndex(64)], -6020);
    EXPECT_EQ(t.volume[VolumeIndex(65535)], 0);
    // Without the clamp, -128 would give index -1.
    EXPECT_EQ(PanIndex(-128), 0);
    EXPECT_EQ(PanIndex(127), 254);
}

} // namespace
