/*
 * Converts the settings word between its three forms: the 32-bit value, the separate option
 * globals and four bytes on disk. Reading falls back to a default when the file gives no full
 * word, while writing first checks the display mode and then whether the existing file may be
 * replaced. Neither reading nor writing touches ConfigFlags or the option globals.
 */
#include "base/config_flags.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/replace_file.h"
#include "shim/crt.h"

uint32_t ConfigFlags = 0;

int g_OptionCrowd = 1;
int g_OptionBoards = 1;
int g_OptionBenches = 1;
int g_OptionGlass = 1;
int g_OptionIceTextures = 1;
int g_OptionShadows = 1;
int g_OptionPerspective = 1;
int g_OptionSoundEffects = 1;
int g_OptionCrowdSound = 1;
int g_OptionMusic = 1;
int g_OptionOrgan = 1;
int g_OptionAnnouncer = 1;
int g_OptionSoundLevel = 3;

namespace {
// Reduces a masked bit to exactly 1, so Organ gives 1 and not 0x1000.
int Bit(uint32_t word, uint32_t bit) {
    return (word & bit) ? 1 : 0;
}
} // namespace

void SetOptionGlobals(uint32_t word) {
    g_OptionCrowd = Bit(word, ConfigBit::Crowd);
    g_OptionBoards = Bit(word, ConfigBit::Boards);
    g_OptionBenches = Bit(word, ConfigBit::Benches);
    g_OptionGlass = Bit(word, ConfigBit::Glass);
    g_OptionIceTextures = Bit(word, ConfigBit::IceTextures);
    g_OptionShadows = Bit(word, ConfigBit::Shadows);
    g_OptionPerspective = Bit(word, ConfigBit::Perspective);
    g_OptionSoundEffects = Bit(word, ConfigBit::SoundEffects);
    g_OptionCrowdSound = Bit(word, ConfigBit::CrowdSound);
    g_OptionMusic = Bit(word, ConfigBit::Music);
    g_OptionOrgan = Bit(word, ConfigBit::Organ);
    g_OptionAnnouncer = Bit(word, ConfigBit::Announcer);
    // Separate tests, not a chain: 0x500000 sets level 1 here and then 3 below.
    if (word & ConfigBit::LevelLimited)
        g_OptionSoundLevel = 1;
    if (word & ConfigBit::LevelNormal)
        g_OptionSoundLevel = 2;
    if (word & ConfigBit::LevelEnhanced)
        g_OptionSoundLevel = 3;
}

// A full word is returned unchecked, so a stored 0 comes back as 0 and not as the default.
uint32_t ReadConfigWord(const char* path) {
    // Through the system's open, which takes plain files only: a pipe or a device in the file's place would
    // hold the start-up for ever.
    FILE* file = shim_fopen(path, "rb");
    if (!file)
        return kDefaultConfigWord;
    unsigned char bytes[4];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got < sizeof bytes)
        return kDefaultConfigWord;
    // Each byte is widened before its shift, since a top byte of 0x80 or more would not fit a
    // signed int. Bytes 04 FF 45 00 give 0x0045FF04.
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Compares all four display bits together, so contradictory pairs such as 0x70000 (full screen and
// window) fail, as does 0xA0000.
bool HasKnownDisplayMode(uint32_t word) {
    const uint32_t nibble = word & ConfigBit::DisplayNibble;
    return nibble == ConfigBit::FullScreenSoftware || nibble == ConfigBit::WindowSoftware ||
           nibble == ConfigBit::FullScreenHardware;
}

int WriteConfigWord(uint32_t word, const char* path, bool* unreadable) {
    if (unreadable)
        *unreadable = false;
    // A cancelled dialog gives 0, and a word without a display mode the start-up knows is no better: storing
    // either would make every later start fail until the dialog runs again.
    if (!HasKnownDisplayMode(word))
        return 0;
    // Must come before the replacement, which would put a new file in this one's place. A refused
    // word and a failed replacement also return 0, but only this case sets the flag.
    if (ThereButCannotBeRead(path)) {
        std::fprintf(
            stderr,
            "%s cannot be read, so it was not written over: these settings hold for this start only\n", path);
        if (unreadable)
            *unreadable = true;
        return 0;
    }
    const unsigned char bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16),
                                    uint8_t(word >> 24)};
    return ReplaceFileWhole(path, bytes, sizeof bytes) ? 1 : 0;
}
