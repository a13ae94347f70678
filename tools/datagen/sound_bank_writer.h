// Writes sound banks in the game's two files: the ".wap" header (sample table size and output format) and the
// ".wax" data (sample records, then the samples' data). Used by the stand-in data and by tests' fixtures.
#pragma once

#include <cstdint>
#include <vector>

#include "bytes.h"

namespace datagen {

struct BankSample {
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint8_t priority = 0;
    uint8_t loop = 0;
    uint8_t envelope = 0;
    int16_t attack_step = 0, decay_step = 0, sustain_step = 0, release_step = 0, sustain_level = 0;
    Bytes data; // in the sample's own format
};

struct BankOutput {
    uint32_t channels = 2, rate = 22050, bits = 16;
};

// The header of a bank that holds `sample_count` samples.
Bytes bank_header(uint32_t sample_count, const BankOutput& output = {});
// The data file that fills samples `first` on with `samples`.
Bytes bank_data(const std::vector<BankSample>& samples, uint32_t first = 0);

} // namespace datagen
