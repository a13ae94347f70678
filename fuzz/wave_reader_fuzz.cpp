// Wave files are outside bytes: any file either opens as a WAVE whose data lies inside it or is refused,
// and whatever opens reads exactly its data size.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "audiodrv/sound_file.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchFile("wave.wav");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    // The loose file, and the same bytes read as a RIFF at an offset given by the first byte.
    for (uint32_t mode : {0u, 3u}) {
        ClipRequest request;
        request.mode = mode;
        request.dataOffset = size ? data[0] % 16 : 0;
        HMMIO handle = nullptr;
        WAVEFORMATEX format{};
        if (OpenWaveFile(path.c_str(), &handle, &format, &request) != 0)
            continue;
        if (request.dataOffset > size || request.dataSize > size - request.dataOffset)
            std::abort();
        std::string samples(request.dataSize, '\0');
        if (ReadWaveData(handle, samples.data(), request.dataSize) != 0)
            std::abort();
        CloseWaveFile(handle);
    }
    uint32_t loaded = 0;
    if (uint8_t* whole = LoadSoundFile(path.c_str(), nullptr, &loaded)) {
        if (loaded != size)
            std::abort();
        FreeSoundFile(whole);
    }
    return 0;
}
