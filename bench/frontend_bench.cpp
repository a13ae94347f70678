// The main menu's screen art: unpacking its archive ("vorta\s72.CMN" of the stand-in data) and drawing its
// background through the screen palette into a 640 x 480 16-bit surface. The baselines, measured in the
// same run, are plain memcpys of the same bytes: compare BM_UnpackMainMenu with BM_MemcpyImage and
// BM_DrawMainMenu with BM_MemcpyFrame.
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <vector>

#include "bench/bench_main.h"
#include "frontend/bitmap.h"
#include "frontend/canvas.h"
#include "frontend/packed_container.h"
#include "frontend/testing/surface_canvas.h"

namespace {

// The file is read once, on the first call, and later calls get the same bytes. One that can't be
// opened yields an empty vector, not an error, so each caller tests the image it makes from them.
const std::vector<uint8_t>& ArchiveFile() {
    static const std::vector<uint8_t> file = [] {
        std::ifstream f(FL_INSTALL_DIR "/vorta/s72.CMN", std::ios::binary);
        return std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    }();
    return file;
}

// One surface, made on first use, serves both frame benchmarks, so the copy and the drawing write
// to the same memory. Each must unlock it before the other runs.
Canvas& ScreenCanvas() {
    static fetest::SurfaceCanvas screen(640, 480);
    return *screen.canvas();
}

void BM_MemcpyImage(benchmark::State& state) {
    auto image = ContainerImage::FromFile(ArchiveFile());
    if (!image) {
        state.SkipWithError("no stand-in data: build the standin_data target");
        return;
    }
    // Sized by the unpacked image, not the archive file, so its byte rate compares directly with
    // BM_UnpackMainMenu's.
    std::vector<uint8_t> copy(image->Bytes().size());
    for (auto _ : state) {
        std::memcpy(copy.data(), image->Bytes().data(), copy.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(copy.size()));
}
BENCHMARK(BM_MemcpyImage);

void BM_UnpackMainMenu(benchmark::State& state) {
    size_t size = 0;
    for (auto _ : state) {
        auto image = ContainerImage::FromFile(ArchiveFile());
        if (!image) {
            state.SkipWithError("no stand-in data: build the standin_data target");
            return;
        }
        // Kept outside the loop because each pass destroys its image, and the rate is worked out
        // afterwards.
        size = image->Bytes().size();
        benchmark::DoNotOptimize(image.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_UnpackMainMenu);

void BM_MemcpyFrame(benchmark::State& state) {
    Canvas& canvas = ScreenCanvas();
    std::vector<uint16_t> frame(640 * 480, 0x1234);
    canvas.Lock();
    for (auto _ : state) {
        // Copied row by row through Row(y), so nothing assumes the surface's rows are contiguous;
        // each takes 640 * 2 = 1280 bytes.
        for (int y = 0; y < 480; ++y)
            std::memcpy(canvas.Row(y), frame.data() + y * 640, 640 * 2);
        benchmark::ClobberMemory();
    }
    canvas.Unlock();
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_MemcpyFrame);

void BM_DrawMainMenu(benchmark::State& state) {
    auto image = ContainerImage::FromFile(ArchiveFile());
    std::unique_ptr<Bitmap> background =
        image ? Bitmap::Relocate(image->MutableFind("S72BACK.WIN")) : nullptr;
    // A null image leaves background null, so the test stops before image is dereferenced. The
    // palette needs 256 entries of 3 bytes, 768 in all.
    if (!background || image->Find("s72.PAL").size() < 768) {
        state.SkipWithError("no stand-in data: build the standin_data target");
        return;
    }
    // Converted once before the loop, so only the drawing is timed.
    uint16_t palette[256];
    PaletteTo16Bit(image->Find("s72.PAL").data(), palette, kFormat565);
    Canvas& canvas = ScreenCanvas();
    canvas.Lock();
    for (auto _ : state) {
        canvas.PutBitmap(*background, palette);
        benchmark::ClobberMemory();
    }
    canvas.Unlock();
    // Counts a full screen, 614,400 bytes a pass as in BM_MemcpyFrame, whatever the bitmap's own
    // size.
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 480 * 2);
}
BENCHMARK(BM_DrawMainMenu);

} // namespace

FL_BENCHMARK_MAIN();
