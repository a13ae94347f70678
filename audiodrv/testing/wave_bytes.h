// Whole RIFF WAVE files in memory, and announcer-style files that hold them at offsets, for the tests of the
// wave readers and of the clips read from them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "shim/mmio.h"

namespace audiotest {

using Bytes = std::vector<uint8_t>;

inline void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void PutId(Bytes& b, const char* id) {
    b.insert(b.end(), id, id + 4);
}

// A PCM RIFF WAVE holding `data` in the given format.
inline Bytes WaveBytes(const Bytes& data, uint32_t rate = 11025, uint16_t channels = 1, uint16_t bits = 8) {
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    Bytes out;
    out.reserve(44 + data.size());
    PutId(out, "RIFF");
    Put32(out, static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size()));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 16);
    Put16(out, WAVE_FORMAT_PCM);
    Put16(out, channels);
    Put32(out, rate);
    Put32(out, rate * align);
    Put16(out, align);
    Put16(out, bits);
    PutId(out, "data");
    Put32(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace audiotest
