// Cue files are outside bytes: any file gives cues that lie inside it, or none, and says when it lacks some.
#include <cstdint>
#include <string>

#include "audiodrv/cue_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* damage = nullptr;
    const auto cues = ParseCueFile(data, static_cast<uint32_t>(size), &damage);
    if (cues.size() * 8 > size)
        __builtin_trap();
    // A file said to be whole gives every cue its array declares, or none when it has no cue flag.
    if (!damage && size >= 36) {
        const uint32_t flag = data[24] | data[25] << 8 | data[26] << 16 | uint32_t(data[27]) << 24;
        const uint32_t bytes = data[32] | data[33] << 8 | data[34] << 16 | uint32_t(data[35]) << 24;
        const size_t declared = flag == 0 ? 0 : bytes / 8 ? bytes / 8 : 1;
        if (cues.size() != declared)
            __builtin_trap();
    }
    CueFileName(std::string(reinterpret_cast<const char*>(data), size).c_str());
    return 0;
}
