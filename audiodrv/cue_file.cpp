/*
 * Turns a WAV's name into the name of its cue file, loads that file whole and decodes its
 * little-endian words into a list of cues. LoadCueFile runs the chain and frees the loaded bytes
 * once the cues are copied out. Damage is reported as a pointer to a string literal, so the caller
 * has nothing to free.
 */
#include "audiodrv/cue_file.h"

#include <cstring>

#include "audiodrv/sound_file.h"
#include "shim/windows.h"

namespace {

constexpr uint32_t kHeaderBytes = 36;
constexpr uint32_t kCueBytes = 8;

// The top byte is widened to unsigned before its shift, because a value of 128 or more would reach
// the sign bit of an int.
uint32_t U32(const uint8_t* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

} // namespace

std::vector<CueNode> ParseCueFile(const uint8_t* data, uint32_t size, const char** damage) {
    const char* ignored = nullptr;
    const char*& said = damage ? *damage : ignored;
    said = nullptr;
    std::vector<CueNode> cues;
    if (!data || size < kHeaderBytes) {
        said = "shorter than its 36-byte header; the tune plays without its cues";
        return cues;
    }
    if (U32(data + 24) == 0)
        return cues;
    const uint32_t offset = U32(data + 28), bytes = U32(data + 32);
    if (bytes == 0) {
        said = "its cue array is empty; the tune plays without its cues";
        return cues;
    }
    // Keeps the subtraction below from wrapping. An offset equal to the size passes and leaves
    // room for no cue.
    if (offset > size) {
        said = "its cue array lies past its end; the tune plays without its cues";
        return cues;
    }
    // A size of 20 gives two cues; a size of 3 divides to none and is raised to one.
    uint32_t count = bytes / kCueBytes;
    if (count == 0)
        count = 1;
    const uint32_t fit = (size - offset) / kCueBytes;
    if (count > fit) {
        count = fit;
        said = count ? "its cue array runs past its end; the cues past it are left out"
                     : "its cue array lies past its end; the tune plays without its cues";
    }
    cues.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* p = data + offset + i * kCueBytes;
        cues.push_back({static_cast<int32_t>(U32(p)), U32(p + 4)});
    }
    return cues;
}

std::vector<CueNode> LoadCueFile(const char* wavName, const char** damage) {
    if (damage)
        *damage = nullptr;
    const std::string name = CueFileName(wavName);
    if (name.empty())
        return {};
    uint32_t size = 0;
    uint8_t* file = LoadSoundFile(name.c_str(), nullptr, &size);
    if (!file) {
        // A file that opens but does not load whole is there and damaged; one that does not open is missing.
        if (HMMIO there = damage ? mmioOpenA(const_cast<LPSTR>(name.c_str()), nullptr, MMIO_READ) : nullptr) {
            mmioClose(there, 0);
            *damage = "it cannot be read whole; the tune plays without its cues";
        }
        return {};
    }
    std::vector<CueNode> cues = ParseCueFile(file, size, damage);
    FreeSoundFile(file);
    return cues;
}

std::string CueFileName(const char* wavName) {
    if (!wavName)
        return {};
    const std::string name(wavName);
    const size_t part = name.find_last_of("\\/:");
    // The search starts after the last separator, so the leading dot of ".\music\hell" is not
    // taken for an extension.
    const size_t dot = name.find('.', part == std::string::npos ? 0 : part + 1);
    if (dot == std::string::npos)
        return {};
    return name.substr(0, dot) + ".cds";
}
