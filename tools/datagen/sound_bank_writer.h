// Writes sound banks in the game's two files: the ".wap" header (sample table size and output format) and the
// ".wax" data (sample records, then the samples' data). Used by the stand-in data and by tests' fixtures.
#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

struct BankSample {
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint8_t priority = 0;
    uint8_t loop = 0;
    uint8_t envelope = 0;
    int16_t attackStep = 0, decayStep = 0, sustainStep = 0, releaseStep = 0, sustainLevel = 0;
    Bytes data; // in the sample's own format
};

struct BankOutput {
    uint32_t channels = 2, rate = 22050, bits = 16;
};

// The header of a bank that holds `sampleCount` samples.
Bytes BankHeader(uint32_t sampleCount, const BankOutput& output = {});
// The data file that fills samples `first` on with `samples`.
Bytes BankData(const std::vector<BankSample>& samples, uint32_t first = 0);

} // namespace datagen
