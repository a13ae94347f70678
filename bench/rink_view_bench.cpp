// game2d's rink view drawing, each figure's x_copy its time over copying the same boxes onto the page row by
// row: batches of the two in turn, and the median of the pairs' ratios. BM_SpriteColumns draws every frame
// of a skating animation of the stand-in art into a 320 x 240 page through a team's colour table and the
// shade table, at positions across the page (some cut by its top and sides), mirrored and not, as the rink
// view draws its players. BM_BlendPanel blends the stand-in score panel onto the page, as every frame does,
// and once more half off the page's left edge.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/bench_main.h"
#include "bench/bench_timing.h"
#include "frontend/bitmap.h"
#include "frontend/packed_container.h"
#include "game2d/cdisplay.h"
#include "game2d/sprite_art.h"

namespace {

constexpr int kPageWidth = 320, kPageHeight = 240;

std::vector<uint8_t> ReadArtBytes(const char* name) {
    std::ifstream in(std::string(FL_CD_DIR) + "/gart/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The drawing's time over the copy's: the median of seven pairs of batches.
template <typename Draw, typename Copy> double OverCopy(Draw draw, Copy copy) {
    return bench::MedianRatioOfPairs([&] { return bench::SecondsOf(draw, 20); },
                                     [&] { return bench::SecondsOf(copy, 20); });
}

// Copies the page-clipped box at (x, y) from a source page onto the page, row by row.
void CopyBox(std::vector<uint8_t>& page, const std::vector<uint8_t>& source, int x, int y, int width,
             int height) {
    const int left = std::max(x, 0), right = std::min(x + width, kPageWidth);
    for (int row = std::max(y, 0); row < std::min(y + height, kPageHeight) && left < right; ++row)
        std::memcpy(&page[size_t(row) * kPageWidth + size_t(left)], &source[size_t(row) * kPageWidth],
                    size_t(right - left));
}

struct Placement {
    const SpriteFrame* frame;
    int x, top, mirror;
};

void BM_SpriteColumns(benchmark::State& state) {
    const std::unique_ptr<ArtFile> art =
        ParseAnimationFile(ContainerImage::FromFile(ReadArtBytes("fsw01.asp")));
    std::vector<Placement> placements;
    for (size_t e = 0; art && e < art->Count(); ++e) {
        const SpriteFrame* frame = art->Frame(e);
        if (!frame || frame->width <= 0)
            continue;
        for (int k = 0; k < 8; ++k)
            placements.push_back({frame, -8 + 47 * k, -10 + 31 * k, k & 1});
    }
    if (placements.empty()) {
        state.SkipWithError("the stand-in art could not be read");
        return;
    }
    std::vector<uint8_t> page(size_t(kPageWidth) * kPageHeight, 7);
    const std::vector<uint8_t> source(page.size(), 9);
    uint8_t colours[256], shade[256];
    for (int i = 0; i < 256; ++i) {
        colours[i] = uint8_t(255 - i);
        shade[i] = uint8_t(i / 2);
    }
    const auto draw = [&] {
        for (const Placement& p : placements)
            DrawSpriteColumns(page.data(), p.x, p.frame->width, p.mirror, 0, p.top, *p.frame, colours, shade);
        benchmark::ClobberMemory();
    };
    const auto copy = [&] {
        for (const Placement& p : placements)
            CopyBox(page, source, p.x, p.top, p.frame->width, p.frame->height);
        benchmark::ClobberMemory();
    };
    state.counters["x_copy"] = OverCopy(draw, copy);
    for (auto _ : state)
        draw();
    state.counters["sprites"] =
        benchmark::Counter(double(placements.size()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SpriteColumns);

void BM_BlendPanel(benchmark::State& state) {
    const std::vector<int> none;
    const std::unique_ptr<ArtFile> overlay =
        ParseArtFile(ContainerImage::FromFile(ReadArtBytes("overlay.blb")), none);
    const std::unique_ptr<Bitmap> panel = overlay ? overlay->TakeBitmap(43) : nullptr;
    if (!panel) {
        state.SkipWithError("the stand-in panel could not be read");
        return;
    }
    std::vector<uint8_t> page(size_t(kPageWidth) * kPageHeight, 7);
    const std::vector<uint8_t> source(page.size(), 9);
    static uint8_t table[32][256];
    for (int r = 0; r < 32; ++r)
        for (int j = 0; j < 256; ++j)
            table[r][j] = uint8_t(j * 5 + r * 3);
    const int homeX = panel->x;
    const int places[] = {homeX, -panel->width / 2};
    const auto draw = [&] {
        for (int x : places) {
            panel->x = int16_t(x);
            BlendOntoView(page.data(), *panel, table);
        }
        panel->x = int16_t(homeX);
        benchmark::ClobberMemory();
    };
    const auto copy = [&] {
        for (int x : places)
            CopyBox(page, source, x, panel->y, panel->width, panel->height);
        benchmark::ClobberMemory();
    };
    state.counters["x_copy"] = OverCopy(draw, copy);
    for (auto _ : state)
        draw();
}
BENCHMARK(BM_BlendPanel);

} // namespace

FL_BENCHMARK_MAIN();
