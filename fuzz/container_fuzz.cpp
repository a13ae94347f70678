// Feeds arbitrary bytes to the packed-container reader as a file: LzUnpack must stay inside its buffers,
// and every entry and directory lookup of what the reader accepts must lie inside the image.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/packed_container.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The raw code into a small fixed buffer, as a hostile file would meet it.
    uint8_t out[512];
    LzUnpack(out, sizeof out, data, size);
    std::unique_ptr<ContainerImage> image = ContainerImage::FromFile(std::vector<uint8_t>(data, data + size));
    if (!image)
        return 0;
    unsigned sum = 0;
    for (size_t i = 0; i < image->Count() + 1 && i < 4096; ++i) {
        std::span<const uint8_t> e = image->Entry(i);
        if (!e.empty())
            sum += e.front() + e.back();
    }
    for (const char* name : {"s72.PAL", "S07TITLE.WIN", "", "A"}) {
        std::span<const uint8_t> f = image->Find(name);
        if (!f.empty())
            sum += f.front() + f.back();
    }
    return sum == 0xFFFFFFFF;
}
