// Cue files are outside bytes: any file gives cues that lie inside it, or none.
#include <cstdint>
#include <string>

#include "audiodrv/cue_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto cues = ParseCueFile(data, static_cast<uint32_t>(size));
    if (cues.size() * 8 > size)
        __builtin_trap();
    CueFileName(std::string(reinterpret_cast<const char*>(data), size).c_str());
    return 0;
}
