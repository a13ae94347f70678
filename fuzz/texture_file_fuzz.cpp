// Feeds arbitrary bytes to the texture data-file walk as a file's old content: every chunk the walk takes
// must be read inside the bytes, and the rewrite (both copies, into a block as large as any rewrite can be)
// must end. The same bytes are also a picture handed to the patcher to add as a texture: what it reads of
// the picture stays inside the file, and the chunk it writes inside its block.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fuzz/fuzz_scratch.h"
#include "texpatch/memory_stream.h"
#include "texpatch/texture_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> bytes(data, data + size);
    {
        static const std::string picture = FuzzScratchFile("texture.bmp");
        if (FILE* f = std::fopen(picture.c_str(), "wb")) {
            std::fwrite(data, 1, size, f);
            std::fclose(f);
            static std::vector<uint8_t> chunk(1u << 20);
            StreamHandle output(new MemoryStream(chunk.data(), static_cast<uint32_t>(chunk.size())), 1);
            WriteTextureChunk(picture.c_str(), "Ice", &output);
        }
    }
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
