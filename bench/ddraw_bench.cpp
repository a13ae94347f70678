// The display layer's frame cost: a 640x480 16-bit back surface locked, filled and presented through the
// display object (the hand-over of the picture to the window included), against a plain memset of a frame
// buffer of the same size measured in the same run: compare each figure with BM_MemsetFrame. BM_Present
// times the present of a frame that changed whole (a lock and unlock without drawing, as cheap as a frame's
// hand-over can be made to look while the display still copies every row) and reports it as x_memset, its
// time over the memset's in processor time. BM_HudBlits times the head-up display's blits of a match frame
// onto the back surface and reports them as x_present, their time over a present's measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_timing.h"
#include "display/ddraw_display.h"
#include "present/hud_layout.h"
#include "shim/ddraw.h"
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

// Draws a frame of one colour into the back surface as the game draws one: locked, written, unlocked. False
// when the lock fails.
bool LockFillUnlock(tBackSurface* back, uint16_t value) {
    auto* pixels = static_cast<uint8_t*>(back->Lock(0));
    if (!pixels)
        return false;
    const int pitch = back->GetPitch();
    for (int y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(pixels + static_cast<ptrdiff_t>(y) * pitch);
        std::fill_n(row, kWidth, value);
    }
    back->Unlock();
    return true;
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
        if (!LockFillUnlock(back, ++value)) {
            state.SkipWithError("lock failed");
            break;
        }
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
        if (!LockFillUnlock(back, ++value)) {
            state.SkipWithError("lock failed");
            break;
        }
        primary->Present(back);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_LockFillPresent);

using bench::ThreadSeconds;

// A frame's hand-over: unchanged rows are not copied again, so the lock tells the display the whole frame may
// have changed.
bool PresentWholeFrame(tDDraw* display) {
    tBackSurface* back = display->GetBackSurface();
    if (!back->Lock(0))
        return false;
    back->Unlock();
    display->GetPrimarySurface()->Present(back);
    return true;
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
    const double start = ThreadSeconds();
    for (auto _ : state) {
        if (!PresentWholeFrame(display)) {
            state.SkipWithError("lock failed");
            break;
        }
    }
    state.counters["x_memset"] =
        (ThreadSeconds() - start) / double(std::max<int64_t>(state.iterations(), 1)) / memsetSeconds;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight * 2);
}
BENCHMARK(BM_Present);

// An art of the head-up display in system memory, as the overlays load them: random pixels, a third of them
// 0, the colour key.
IDirectDrawSurface* HudArtSurface(IDirectDraw* dd, int width, int height, uint32_t seed) {
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    IDirectDrawSurface* surface = nullptr;
    if (dd->CreateSurface(&desc, &surface, nullptr) != DD_OK)
        return nullptr;
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    if (surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) == DD_OK) {
        uint32_t random = seed;
        for (int y = 0; y < height; ++y) {
            auto* row =
                reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch);
            for (int x = 0; x < width; ++x) {
                random = random * 1664525u + 1013904223u;
                row[x] = (random >> 24) % 3 == 0 ? 0 : static_cast<uint16_t>(random >> 8);
            }
        }
        surface->Unlock(locked.lpSurface);
    }
    DDCOLORKEY key{0, 0};
    surface->SetColorKey(DDCKEY_SRCBLT, &key);
    return surface;
}

void BM_HudBlits(benchmark::State& state) {
    tDDraw* display = Display();
    IDirectDraw* dd = display->GetDirectDraw();
    IDirectDrawSurface* back = display->GetBackSurface()->GetSurface();
    // Each art as large as the pieces the scoreboard cuts from it.
    struct Size {
        HudArt art;
        int width, height;
    };
    const Size sizes[] = {{kArtScoreboard, 120, 142}, {kArtLogoHome, 33, 26},  {kArtLogoAway, 33, 26},
                          {kArtClockFont, 102, 12},   {kArtScoreFont, 150, 8}, {kArtPowerFont, 103, 8},
                          {kArtPeriod, 136, 34}};
    IDirectDrawSurface* art[kHudArtCount] = {};
    for (const Size& size : sizes)
        art[size.art] = HudArtSurface(dd, size.width, size.height, size.art);
    // The scoreboard of a match in its first period: 2-1, 14:37 on the clock.
    const uint8_t board[12] = {0, 2, 1, 14, 37, 0};
    HudBlitList list;
    LayoutScoreboard(board, ScoreboardSettings{}, list);
    double present = 1.0;
    for (int i = 0; i < 50; ++i) {
        const double start = ThreadSeconds();
        PresentWholeFrame(display);
        present = std::min(present, ThreadSeconds() - start);
    }
    const double start = ThreadSeconds();
    for (auto _ : state) {
        for (size_t i = 0; i < list.count; ++i) {
            const HudBlit& b = list.blits[i];
            // On a display of the window's size the overlays are drawn unstretched, from the top-left corner.
            RECT source{b.left, b.top, b.right, b.bottom};
            RECT destination{b.x, b.y, b.x + b.right - b.left, b.y + b.bottom - b.top};
            if (back->Blt(&destination, art[b.art], &source, DDBLT_KEYSRC | DDBLT_WAIT, nullptr) != DD_OK) {
                state.SkipWithError("blit failed");
                break;
            }
        }
        benchmark::ClobberMemory();
    }
    state.counters["x_present"] =
        (ThreadSeconds() - start) / double(std::max<int64_t>(state.iterations(), 1)) / present;
    state.counters["blits"] = double(list.count);
    for (IDirectDrawSurface* surface : art)
        if (surface)
            surface->Release();
}
BENCHMARK(BM_HudBlits);

} // namespace

FL_BENCHMARK_MAIN();
