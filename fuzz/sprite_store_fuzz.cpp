// Feeds arbitrary bytes to the sprite store as its three files: the input is a u16 length of "output.idx"
// and a u16 length of "output.dic" (little-endian), those two files, and "output.huf" as the rest. Every
// frame the store then takes must decode inside its texture, in each texture format, and the preload must
// end whatever frames there are.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/testing/test_driver.h"
#include "shim/crt.h"
#include "videocheck/sprite_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    const size_t indexSize = data[0] | data[1] << 8;
    const size_t codeSize = data[2] | data[3] << 8;
    const uint32_t formats[3] = {GFXI_TEXFORMAT_RGB565, GFXI_TEXFORMAT_RGB555, GFXI_TEXFORMAT_PAL8};
    const uint32_t format = formats[data[4] % 3];
    data += 5, size -= 5;
    const size_t idx = indexSize < size ? indexSize : size;
    const size_t dic = codeSize < size - idx ? codeSize : size - idx;

    SpriteStore store;
    store.LoadSpriteIndex(data, idx);
    std::vector<HuffmanCode> codes;
    const int maxlen = SpriteStore::LoadHuffmanCodes(data + idx, dic, format, &codes);
    std::vector<HuffmanEntry> table;
    if (maxlen > 0)
        SpriteStore::BuildHuffmanLookup(codes, &table, maxlen);
    store.SetCodes(std::move(table), maxlen, data + idx + dic, size - idx - dic);

    // Exactly the texture's bytes: a write outside them is caught.
    for (uint16_t key : store.DrawableKeys()) {
        const SpriteFrame* frame = store.FindSpriteFrame(key);
        std::vector<uint16_t> pixels(kSpriteSize * kSpriteSize);
        std::vector<uint8_t> bytes(kSpriteSize * kSpriteSize);
        store.DecodeSprite16Keyed(*frame, pixels.data(), kSpriteSize * 2);
        store.DecodeSprite16(*frame, pixels.data(), kSpriteSize * 2);
        store.DecodeSprite8(*frame, bytes.data(), kSpriteSize);
    }

    testdriver::Log log;
    std::vector<gfxiTexture*> textures;
    for (int i = 0; i < kSpriteCacheSize; ++i) {
        auto* t = new testdriver::FakeTexture(&log, format == GFXI_TEXFORMAT_PAL8);
        t->Create(kSpriteSize, kSpriteSize, format == GFXI_TEXFORMAT_PAL8 ? 8 : 16);
        t->desc.format = format;
        textures.push_back(t);
    }
    store.SetCacheTextures(textures.data(), format);
    crt_srand(static_cast<unsigned>(size));
    store.PreloadSpriteCache();
    for (int i = 0; i < 3; ++i)
        store.NextSpriteTexture();
    return 0;
}
