// The stand-in DirectSound's mix of 32 playing buffers (effects at their own rates, 8-bit crowd loops,
// voices panned and lowered), in output frames per second: divided by the output rate it is the multiple of
// real time. The baseline in the same run copies the same amount of 16-bit stereo without mixing.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_main.h"
#include "shim/dsound.h"
#include "shim/machine/dsound.h"

namespace {

namespace dsm = shim::dsound;
constexpr size_t kBlock = 1024; // frames the device asks for at a time
constexpr int kVoices = 32;

void BM_Mix32Buffers(benchmark::State& state) {
    // The device's work is measured on the virtual device, whatever sound output the machine has.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("SHIM_HEADLESS", "1", 0);
    IDirectSound* ds = nullptr;
    if (DirectSoundCreate(nullptr, &ds, nullptr) != DS_OK) {
        state.SkipWithError("no DirectSound");
        return;
    }
    std::vector<IDirectSoundBuffer*> buffers;
    for (int i = 0; i < kVoices; ++i) {
        const bool crowd = i % 4 == 0;
        WAVEFORMATEX f{WAVE_FORMAT_PCM,
                       static_cast<WORD>(i % 8 == 4 ? 2 : 1),
                       crowd ? 22050u : 11025u * (1 + i % 3),
                       0,
                       0,
                       static_cast<WORD>(crowd ? 8 : 16),
                       0};
        f.nBlockAlign = static_cast<WORD>(f.nChannels * f.wBitsPerSample / 8);
        f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
        DSBUFFERDESC d{sizeof d, DSBCAPS_CTRLDEFAULT, f.nAvgBytesPerSec, 0, &f}; // one second each
        IDirectSoundBuffer* b = nullptr;
        ds->CreateSoundBuffer(&d, &b, nullptr);
        void* p = nullptr;
        DWORD n = 0;
        b->Lock(0, d.dwBufferBytes, &p, &n, nullptr, nullptr, 0);
        for (DWORD k = 0; k < n; ++k)
            static_cast<uint8_t*>(p)[k] = static_cast<uint8_t>(k * 37 + i);
        b->SetVolume(-100 * (i % 20));
        b->SetPan(-5000 + 300 * i);
        b->Play(0, 0, DSBPLAY_LOOPING);
        buffers.push_back(b);
    }
    std::vector<int16_t> out(kBlock * 2);
    for (auto _ : state) {
        dsm::mix_for_benchmark(out.data(), kBlock);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlock));
    state.counters["times_real_time"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kBlock) / dsm::kOutputRate, benchmark::Counter::kIsRate);
    for (IDirectSoundBuffer* b : buffers)
        b->Release();
    ds->Release();
}
BENCHMARK(BM_Mix32Buffers);

// The baseline: the same frames copied from a source block, no mixing.
void BM_CopyBaseline(benchmark::State& state) {
    std::vector<int16_t> in(kBlock * 2, 123), out(kBlock * 2);
    for (auto _ : state) {
        std::memcpy(out.data(), in.data(), out.size() * sizeof(int16_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlock));
}
BENCHMARK(BM_CopyBaseline);

} // namespace

FL_BENCHMARK_MAIN();
