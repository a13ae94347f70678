// Feeds arbitrary bytes as a shadow sprite store (the first two bytes split the rest into the ".idx" file and
// the ".rle" file), then decodes every frame of every set in each texture format: nothing may be read or
// written outside the files and the 32 x 32 texture.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "present/shadow_sprites.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const size_t split = std::min<size_t>(size - 2, size_t(data[0] | data[1] << 8));
    const std::vector<uint8_t> index(data + 2, data + 2 + split);
    const std::vector<uint8_t> rle(data + 2 + split, data + size);
    const ShadowFamily store = ShadowFamily::Parse(index, rle);
    uint16_t colours[kShadowColours] = {};
    for (int i = 0; i < kShadowColours; ++i)
        colours[i] = static_cast<uint16_t>(i * 0x0841);
    std::vector<uint8_t> texels(64 * 32);
    for (size_t set = 0; set < store.sets.size() && set < 256; ++set)
        for (uint32_t frame = 0; frame <= store.sets[set].frameCount && frame < 256; ++frame)
            for (uint32_t format : {1u, 7u})
                DecodeShadowFrame(store, static_cast<uint16_t>(set << 8 | frame), texels.data(), 64, format,
                                  colours);
    return 0;
}
