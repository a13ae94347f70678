/*
 * Builds the three tables on the first call of Decibels and returns the same object from then on.
 */
#include "audiodrv/decibel_tables.h"

#include <cmath>
#include <cstdlib>

namespace {

DecibelTables Build() {
    DecibelTables t{};
    t.volume[0] = -10000;
    for (int i = 1; i < 1024; ++i)
        t.volume[i] = static_cast<int16_t>(std::trunc(2000.0 * std::log10(i / 1024.0)));
    t.pan[0] = -10000;
    for (int i = 1; i <= 253; ++i)
        t.pan[i] = static_cast<int16_t>((i - 127) * 2000 / 127);
    t.pan[254] = 10000;
    t.pan[255] = 0;
    for (int i = 0; i <= 254; ++i) {
        // Entry 133 gives 6 x 2000 / 127 = 94; entry 0 gives 2000, which is capped at 602.
        const int dB = std::abs((i - 127) * 2000 / 127);
        t.panAttenuation[i] = static_cast<int16_t>(dB < 602 ? dB : 602);
    }
    t.panAttenuation[255] = 0;
    return t;
}

} // namespace

const DecibelTables& Decibels() {
    static const DecibelTables tables = Build();
    return tables;
}
