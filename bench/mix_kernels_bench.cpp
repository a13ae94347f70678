// mmxmixer's kernels mixing 32 voices into 22050 Hz stereo blocks of 512 frames (effects at pitch 1 and
// resampled, 8-bit crowd loops, a stereo music stream), beside the plain one-sample-at-a-time kernel doing
// the same work in the same run. times_real_time is the multiple of real time; the ratio of the two runs'
// rates is the vector kernels' gain.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "audiodrv/mmx/mix_kernels.h"
#include "audiodrv/mmx/testing/mix_reference.h"
#include "bench/bench_main.h"

namespace {

constexpr int32_t kFrames = 512;
constexpr int32_t kVoices = 32;
constexpr double kOutputRate = 22050.0;

struct Voices {
    std::vector<std::vector<uint8_t>> data;
    std::vector<MixVoice> voices;

    Voices() {
        for (int i = 0; i < kVoices; ++i) {
            const bool crowd = i % 4 == 0;
            const bool music = i == 5;
            const uint8_t channels = music ? 2 : 1;
            const uint8_t bits = crowd ? 8 : 16;
            std::vector<uint8_t> bytes(size_t(22050) * channels * bits / 8); // a second each
            for (size_t k = 0; k < bytes.size(); ++k)
                bytes[k] = uint8_t(k * 37 + i);
            data.push_back(std::move(bytes));
            MixVoice v;
            v.dataStart = data.back().data();
            v.dataEnd = v.dataStart + data.back().size();
            v.readCursor = v.dataStart;
            v.length = int32_t(data.back().size());
            v.channels = channels;
            v.bits = bits;
            v.loop = 1;
            v.step = i % 3 == 1 ? 0.5f + 0.05f * float(i) : 1.0f;
            for (uint16_t& g : v.laneGains)
                g = uint16_t(32767 - 700 * i);
            voices.push_back(v);
        }
    }
};

template <bool Vector> void BM_Mix32Voices(benchmark::State& state) {
    Voices set;
    std::vector<int16_t> block(size_t(kFrames) * 2);
    static int16_t scratch[kMixScratchSamples];
    for (auto _ : state) {
        for (int i = 0; i < kVoices; ++i) {
            MixVoice& v = set.voices[size_t(i)];
            if (Vector)
                SelectMixKernel(2, i == 0, v)(block.data(), v, kFrames, scratch);
            else
                ReferenceMix(block.data(), v, kFrames, 2, i == 0);
        }
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.counters["times_real_time"] =
        benchmark::Counter(double(state.iterations()) * kFrames / kOutputRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mix32Voices<false>)->Name("BM_Mix32Voices/reference");
BENCHMARK(BM_Mix32Voices<true>)->Name("BM_Mix32Voices/vector");

} // namespace

FL_BENCHMARK_MAIN();
