// Named containers are outside bytes: any file's header block either is refused or is searched without
// leaving it, and an entry that is found lies inside the file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audiodrv/sound_file.h"
#include "fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = FuzzScratchFile("container.cnt");
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    // Closed before the reader opens the same path, so that the buffered bytes are in the file by
    // then.
    std::fclose(f);

    uint8_t* block = nullptr;
    if (ReadContainerHeader(path.c_str(), &block) != 0)
        return 0;
    ClipRequest request;
    request.mode = ClipRequest::kContainerEntry;
    request.containerBlock = block;
    std::snprintf(request.containerPath, sizeof request.containerPath, "%s", path.c_str());
    for (const char* name : {"CROWD1", "whistle", "", "A"}) {
        uint32_t entrySize = 0, offset = 0;
        FindContainerEntry(name, block, &entrySize, &offset);
        uint32_t loaded = 0;
        if (uint8_t* entry = LoadSoundFile(name, &request, &loaded)) {
            // Testing offset first keeps size - offset from wrapping, and no sum is formed that
            // could overflow: with size 100 and offset 90, a loaded of 20 exceeds the 10 bytes
            // left and aborts.
            if (offset > size || loaded > size - offset)
                std::abort();
            FreeSoundFile(entry);
        }
        HMMIO handle = nullptr;
        WAVEFORMATEX format{};
        if (OpenWaveFile(name, &handle, &format, &request) == 0)
            CloseWaveFile(handle);
        // This search runs over the raw input in memory, not the block read from disk. A result
        // equal to data + size passes, since an empty entry may sit at the very end.
        const uint8_t* inside = ContainerEntryData(name, data, static_cast<uint32_t>(size));
        if (inside && (inside < data || inside > data + size))
            std::abort();
    }
    FreeSoundFile(block);
    return 0;
}
