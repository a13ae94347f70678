// The display layer's frame cost: a 640x480 16-bit back surface locked, filled and presented through the
// display object (the hand-over of the picture to the window included), against a plain memset of a frame
// buffer of the same size measured in the same run: compare each figure with BM_MemsetFrame. BM_Present
// times the present of a frame that changed whole (a lock and unlock without drawing, as cheap as a frame's
// hand-over can be made to look while the display still copies every row) and reports it as x_memset, its
// time over the memset's in processor time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "display/ddraw_display.h"
#include "shim/windows.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A headless window and a display object on it, made once.
tDDraw* Display() {
    static tDDraw* display = [] {
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SHIM_HEADLESS", "1", 0);
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "DisplayBench";
        RegisterClassA(&wc);
        RECT r{0, 0, kWidth, kHeight};
        const DWORD style = WS_CAPTION | WS_SYSMENU;
        AdjustWindowRectEx(&r, style, FALSE, 0);
        HWND hwnd = CreateWindowExA(0, "DisplayBench", "bench", style, 0, 0, r.right - r.left,
                                    r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
        auto* d = new tDDraw();
        d->Init(hwnd);
        d->SetWindowedMode();
        return d;
    }();
    return display;
}

void Fill(uint8_t* pixels, int pitch, uint16_t value) {
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
        std::fill_n(row, kWidth, value);
    }
}

void BM_MemsetFrame(benchmark::State& state) {
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 2);
    int value = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++value & 0xFF, frame.size());
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(frame.size()));
}
BENCHMARK(BM_MemsetFrame);

void BM_LockFillUnlock(benchmark::State& state) {
    tBackSurface* back = Display()->GetBackSurface();
    uint16_t value = 0;
    for (auto _ : state) {
        auto* pixels = static_cast<uint8_t*>(back->Lock(0));
        if (!pixels) {
            state.SkipWithError("lock failed");
            break;
        }
        Fill(pixels, back->GetPitch(), ++value);
        back->Unlock();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_LockFillUnlock);

void BM_LockFillPresent(benchmark::State& state) {
    tDDraw* display = Display();
    tBackSurface* back = display->GetBackSurface();
    tPrimarySurface* primary = display->GetPrimarySurface();
    uint16_t value = 0;
    for (auto _ : state) {
        auto* pixels = static_cast<uint8_t*>(back->Lock(0));
        if (!pixels) {
            state.SkipWithError("lock failed");
            break;
        }
        Fill(pixels, back->GetPitch(), ++value);
        back->Unlock();
        primary->Present(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_LockFillPresent);

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_Present(benchmark::State& state) {
    std::vector<uint8_t> frame(static_cast<size_t>(kWidth) * kHeight * 2);
    double memsetSeconds = 1.0;
    for (int i = 0; i < 300; ++i) {
        const double start = ThreadSeconds();
        std::memset(frame.data(), i & 0xFF, frame.size());
        benchmark::ClobberMemory();
        memsetSeconds = std::min(memsetSeconds, ThreadSeconds() - start);
    }
    tDDraw* display = Display();
    tBackSurface* back = display->GetBackSurface();
    tPrimarySurface* primary = display->GetPrimarySurface();
    const double start = ThreadSeconds();
    for (auto _ : state) {
        // Unchanged rows are not copied again: the lock tells the display the whole frame may have changed.
        if (!back->Lock(0)) {
            state.SkipWithError("lock failed");
            break;
        }
        back->Unlock();
        primary->Present(back);
    }
    state.counters["x_memset"] =
        (ThreadSeconds() - start) / double(std::max<int64_t>(state.iterations(), 1)) / memsetSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_Present);

} // namespace

BENCHMARK_MAIN();
