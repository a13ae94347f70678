// Decoding the machine check's player sprites: one 32 x 32 frame of the stand-in sprite store decoded into
// a 16-bit texture by table lookup, against a plain copy of the same pixels measured in the same run.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_main.h"
#include "videocheck/sprite_store.h"

namespace {

// A file that can't be opened gives an empty vector, the same as an empty file, so callers see
// missing data only as a size of zero.
std::vector<uint8_t> ReadFile(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen((std::string(SPRITE_STORE_DIR) + "/" + name).c_str(), "rb")) {
        uint8_t block[65536];
        // A short block is still appended; only a read of zero bytes, at the end of the file or on
        // an error, ends the loop.
        for (size_t n; (n = std::fread(block, 1, sizeof block, f)) > 0;)
            bytes.insert(bytes.end(), block, block + n);
        std::fclose(f);
    }
    return bytes;
}

// The stand-in store, loaded for RGB565 textures.
struct Store {
    SpriteStore sprites;
    Store() {
        const std::vector<uint8_t> index = ReadFile(kSpriteIndexFile);
        const std::vector<uint8_t> codes = ReadFile(kSpriteCodeFile);
        const std::vector<uint8_t> stream = ReadFile(kSpriteDataFile);
        sprites.LoadSpriteIndex(index.data(), index.size());
        std::vector<HuffmanCode> list;
        const int maxlen =
            SpriteStore::LoadHuffmanCodes(codes.data(), codes.size(), GFXI_TEXFORMAT_RGB565, &list);
        // The table stays empty unless the code list loads with a positive longest length, and
        // SetCodes is called either way.
        std::vector<HuffmanEntry> table;
        if (maxlen > 0)
            SpriteStore::BuildHuffmanLookup(list, &table, maxlen);
        sprites.SetCodes(std::move(table), maxlen, stream.data(), stream.size());
    }
};

// The store is built on the first call and then shared, so reading the files and building the
// table stay out of the timed loop.
Store& TheStore() {
    static Store store;
    return store;
}

void BM_Baseline_CopyFrame(benchmark::State& state) {
    std::vector<uint16_t> source(kSpriteSize * kSpriteSize, 0x1234), pixels(kSpriteSize * kSpriteSize);
    for (auto _ : state) {
        std::memcpy(pixels.data(), source.data(), pixels.size() * sizeof(uint16_t));
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    // Items are pixels, 32 x 32 = 1024 an iteration, as in BM_DecodeFrame, so the two rates
    // compare directly.
    state.SetItemsProcessed(state.iterations() * kSpriteSize * kSpriteSize);
}
BENCHMARK(BM_Baseline_CopyFrame);

void BM_DecodeFrame(benchmark::State& state) {
    const SpriteStore& store = TheStore().sprites;
    const std::vector<uint16_t>& keys = store.DrawableKeys();
    // Without keys, both keys[next] and the remainder by keys.size() below would be invalid.
    if (keys.empty()) {
        state.SkipWithError("no stand-in sprite store");
        return;
    }
    std::vector<uint16_t> pixels(kSpriteSize * kSpriteSize);
    size_t next = 0;
    for (auto _ : state) {
        // The frame found is dereferenced unchecked, which relies on every drawable key having
        // one. The last argument is the row pitch in bytes, 32 pixels of two bytes making 64.
        store.DecodeSprite16Keyed(*store.FindSpriteFrame(keys[next]), pixels.data(), kSpriteSize * 2);
        // Steps through the keys in turn and wraps, so the figure averages over different frames,
        // not one.
        next = (next + 1) % keys.size();
        benchmark::DoNotOptimize(pixels.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kSpriteSize * kSpriteSize);
}
BENCHMARK(BM_DecodeFrame);

} // namespace

FL_BENCHMARK_MAIN();
