#include "audiodrv/cue_file.h"

#include <cstring>

namespace {

constexpr uint32_t kHeaderBytes = 36;
constexpr uint32_t kCueBytes = 8;

uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<CueNode> ParseCueFile(const uint8_t* data, uint32_t size) {
    std::vector<CueNode> cues;
    if (!data || size < kHeaderBytes || U32(data + 24) == 0)
        return cues;
    const uint32_t offset = U32(data + 28), bytes = U32(data + 32);
    if (bytes == 0 || offset > size)
        return cues;
    uint32_t count = bytes / kCueBytes;
    if (count == 0)
        count = 1;
    const uint32_t fit = (size - offset) / kCueBytes;
    if (count > fit)
        count = fit;
    cues.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + offset + i * kCueBytes;
        cues.push_back({static_cast<int32_t>(U32(p)), U32(p + 4)});
    }
    return cues;
}

std::string CueFileName(const char* wavName) {
    if (!wavName)
        return {};
    const std::string name(wavName);
    const size_t part = name.find_last_of("\\/:");
    const size_t dot = name.find('.', part == std::string::npos ? 0 : part + 1);
    if (dot == std::string::npos)
        return {};
    return name.substr(0, dot) + ".cds";
}
