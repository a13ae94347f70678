// A sound bank's two files are outside bytes: any header (".wap") and data file (".wax") load without
// reading or writing outside either, and the tables they make stay inside the limits a bank has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "sound/sound_bank.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte says where the header ends and the data file begins.
    if (size < 1)
        return 0;
    const size_t cut = size > 1 ? 1 + (static_cast<size_t>(data[0]) * (size - 1)) / 255 : 1;
    const std::vector<uint8_t> header(data + 1, data + cut);
    const std::vector<uint8_t> samples(data + cut, data + size);
    LoadSoundBank(header.empty() ? nullptr : header.data(), static_cast<uint32_t>(header.size()));
    LoadSoundSamples(samples.empty() ? nullptr : samples.data(), static_cast<uint32_t>(samples.size()));
    if (g_SoundBank.sampleCount < 0 ||
        g_SoundBank.descs.size() != static_cast<size_t>(g_SoundBank.sampleCount) ||
        g_SoundBank.ranges.size() != g_SoundBank.descs.size() || g_SoundBank.groupCount < 0)
        std::abort();
    for (int32_t i = -1; i <= g_SoundBank.sampleCount; ++i)
        AllocVoiceForSample(i);
    FreeSoundBank();
    return 0;
}
