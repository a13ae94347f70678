// Feeds arbitrary bytes to the texture data-file walk as a file's old content: every chunk the walk takes
// must be read inside the bytes, and the rewrite (both copies, into a block as large as any rewrite can be)
// must end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "texpatch/memory_stream.h"
#include "texpatch/texture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    for (int pass = 0; pass < 2; ++pass) {
        StreamHandle input(new MemoryStream(bytes.data(), static_cast<uint32_t>(bytes.size())), 1);
        tStreamChunkReader root(&input);
        root.ReadHeader();
        if (root.Malformed() && root.GetId() == 0)
            return 0;
        // A rewrite holds the root header and at most every byte of the children.
        std::vector<uint8_t> out(bytes.size() + 6);
        StreamHandle output(new MemoryStream(out.data(), static_cast<uint32_t>(out.size())), 1);
        if (pass == 0)
            CopyTextureChunks(&input, &root, &output, "Ice");
        else
            CopyTextureChunksExcept(&input, &root, &output, "ice");
    }
    return 0;
}
