#include "sound_bank_writer.h"

#include <cstddef>

namespace datagen {
namespace {

constexpr uint32_t kRecordBytes = 52;
constexpr uint32_t kHeaderBytes = 68;
constexpr uint32_t kDataHeaderBytes = 96;

void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
void Set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void PutRecord(Bytes& b, const BankSample& s, uint32_t dataOffset) {
    const uint16_t block = static_cast<uint16_t>(s.channels * s.bits / 8);
    Put16(b, 1); // PCM
    Put16(b, s.channels);
    Put32(b, s.rate);
    Put32(b, s.rate * block);
    Put16(b, block);
    Put16(b, s.bits);
    Put16(b, 0);
    Put16(b, 0);
    Put32(b, dataOffset);
    Put32(b, static_cast<uint32_t>(s.data.size()));
    Put32(b, 0); // the buffer, made by the game
    Put32(b, 0);
    b.push_back(s.priority);
    b.push_back(0);
    b.push_back(s.loop);
    b.push_back(s.envelope);
    for (int16_t v : {s.attackStep, s.decayStep, s.sustainStep, s.releaseStep, s.sustainLevel})
        Put16(b, static_cast<uint16_t>(v));
    Put16(b, 0);
}

} // namespace

Bytes BankHeader(uint32_t sampleCount, const BankOutput& output) {
    Bytes b(kHeaderBytes, 0);
    Set32(b, 24, sampleCount * kRecordBytes);
    Set32(b, 56, output.channels);
    Set32(b, 60, output.rate);
    Set32(b, 64, output.bits);
    return b;
}

Bytes BankData(const std::vector<BankSample>& samples, uint32_t first) {
    const uint32_t count = static_cast<uint32_t>(samples.size());
    const uint32_t dataArea = kDataHeaderBytes + count * kRecordBytes;
    Bytes b(kDataHeaderBytes, 0);
    Set32(b, 24, kDataHeaderBytes); // the records
    Set32(b, 28, dataArea);         // auxiliary tables: empty
    Set32(b, 32, dataArea);
    Set32(b, 36, dataArea); // the sample data
    Set32(b, 40, dataArea);
    Set32(b, 44, dataArea);
    Set32(b, 48, first);
    Set32(b, 52, count);
    Set32(b, 72, 0); // data offsets count from the start of the data area
    uint32_t offset = 0;
    for (const BankSample& s : samples) {
        PutRecord(b, s, offset);
        offset += static_cast<uint32_t>(s.data.size());
    }
    for (const BankSample& s : samples)
        b.insert(b.end(), s.data.begin(), s.data.end());
    return b;
}

} // namespace datagen
