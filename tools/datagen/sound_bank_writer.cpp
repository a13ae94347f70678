/*
 * Builds both files as a zero-filled header of fixed size whose known fields are patched in by
 * byte offset, the others staying zero. The data file then grows by appending: first a record for
 * each sample, then the samples' bytes in the same order, so that the running offset put in each
 * record matches where its data lands.
 */
#include "sound_bank_writer.h"

#include <cstddef>

namespace datagen {
namespace {

constexpr uint32_t kRecordBytes = 52;
constexpr uint32_t kHeaderBytes = 68;
constexpr uint32_t kDataHeaderBytes = 96;

// Overwrites four bytes, low byte first; b must already reach at + 4.
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The fields must add up to kRecordBytes, because both files compute sizes from it.
void put_record(Bytes& b, const BankSample& s, uint32_t data_offset) {
    // Bytes per sample frame: 16-bit mono gives 2, so 22050 Hz needs 44100 bytes a second.
    const uint16_t block = static_cast<uint16_t>(s.channels * s.bits / 8);
    put_u16(b, 1); // PCM
    put_u16(b, s.channels);
    put_u32(b, s.rate);
    put_u32(b, s.rate * block);
    put_u16(b, block);
    put_u16(b, s.bits);
    put_u16(b, 0);
    put_u16(b, 0);
    put_u32(b, data_offset);
    put_u32(b, static_cast<uint32_t>(s.data.size()));
    put_u32(b, 0); // the buffer, made by the game
    put_u32(b, 0);
    b.push_back(s.priority);
    b.push_back(0);
    b.push_back(s.loop);
    b.push_back(s.envelope);
    for (int16_t v : {s.attack_step, s.decay_step, s.sustain_step, s.release_step, s.sustain_level})
        put_u16(b, static_cast<uint16_t>(v));
    put_u16(b, 0);
}

} // namespace

Bytes bank_header(uint32_t sample_count, const BankOutput& output) {
    Bytes b(kHeaderBytes, 0);
    // The table's size in bytes, not the count: 2 samples give 104.
    set32(b, 24, sample_count * kRecordBytes);
    set32(b, 56, output.channels);
    set32(b, 60, output.rate);
    set32(b, 64, output.bits);
    return b;
}

Bytes bank_data(const std::vector<BankSample>& samples, uint32_t first) {
    const uint32_t count = static_cast<uint32_t>(samples.size());
    // For one sample, 96 + 52 = 148.
    const uint32_t data_area = kDataHeaderBytes + count * kRecordBytes;
    Bytes b(kDataHeaderBytes, 0);
    set32(b, 24, kDataHeaderBytes); // the records
    set32(b, 28, data_area);        // auxiliary tables: empty
    set32(b, 32, data_area);
    set32(b, 36, data_area); // the sample data
    set32(b, 40, data_area);
    set32(b, 44, data_area);
    set32(b, 48, first);
    set32(b, 52, count);
    set32(b, 72, 0); // data offsets count from the start of the data area
    uint32_t offset = 0;
    for (const BankSample& s : samples) {
        put_record(b, s, offset);
        // A sample without data still gets a record, with size 0 and the same offset as the next
        // one, so sample indexes keep their places.
        offset += static_cast<uint32_t>(s.data.size());
    }
    for (const BankSample& s : samples)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

} // namespace datagen
