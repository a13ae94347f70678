// The mix kernels over a sample of any format and any bytes a bank may carry: an 8-byte voice header
// (channels, bits, loop, output channels, step code, cursor code, two block-length codes), then the sample.
#include <cstdint>
#include <cstring>
#include <vector>

#include "audiodrv/mmx/mix_kernels.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    // The sample in memory of its own exact size, so that any read past it is caught.
    std::vector<uint8_t> sample(data + 8, data + size);
    MixVoice v;
    v.dataStart = sample.data();
    v.dataEnd = sample.data() + sample.size();
    v.length = int32_t(sample.size());
    v.channels = data[0] % 4;
    v.bits = data[1] % 3 == 0 ? 8 : data[1] % 3 == 1 ? 16 : data[1];
    v.loop = data[2] & 1;
    const int32_t outputChannels = 1 + (data[3] & 1);
    static const float kSteps[] = {1.0f, 0.5f, 0.25f, 0.1f, 0.75f, 1.5f, 2.0f, 4.535f};
    v.step = kSteps[data[4] % 8];
    v.readCursor = v.dataStart + (sample.empty() ? 0 : data[5] % (sample.size() + 1));
    v.resamplePosition = float(data[5]) * 0.37f;
    for (uint16_t& g : v.laneGains)
        g = uint16_t(data[4] * 128);
    static int16_t scratch[kMixScratchSamples];
    std::vector<int16_t> block(4096);
    for (int b = 0; b < 2; ++b) {
        const int32_t n = 1 + (data[6 + b] * 8) % int32_t(block.size() / outputChannels);
        const MixKernel kernel = SelectMixKernel(outputChannels, b == 0, v);
        kernel(block.data(), v, n, scratch);
    }
    return 0;
}
