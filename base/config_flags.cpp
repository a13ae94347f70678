#include "base/config_flags.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/replace_file.h"

uint32_t ConfigFlags = 0;

int OptionCrowd = 1;
int OptionBoards = 1;
int OptionBenches = 1;
int OptionGlass = 1;
int OptionIceTextures = 1;
int OptionShadows = 1;
int OptionPerspective = 1;
int OptionSoundEffects = 1;
int OptionCrowdSound = 1;
int OptionMusic = 1;
int OptionOrgan = 1;
int OptionAnnouncer = 1;
int OptionSoundLevel = 3;

namespace {
int Bit(uint32_t word, uint32_t bit) {
    return (word & bit) ? 1 : 0;
}
} // namespace

void SetOptionGlobals(uint32_t word) {
    OptionCrowd = Bit(word, ConfigBit::Crowd);
    OptionBoards = Bit(word, ConfigBit::Boards);
    OptionBenches = Bit(word, ConfigBit::Benches);
    OptionGlass = Bit(word, ConfigBit::Glass);
    OptionIceTextures = Bit(word, ConfigBit::IceTextures);
    OptionShadows = Bit(word, ConfigBit::Shadows);
    OptionPerspective = Bit(word, ConfigBit::Perspective);
    OptionSoundEffects = Bit(word, ConfigBit::SoundEffects);
    OptionCrowdSound = Bit(word, ConfigBit::CrowdSound);
    OptionMusic = Bit(word, ConfigBit::Music);
    OptionOrgan = Bit(word, ConfigBit::Organ);
    OptionAnnouncer = Bit(word, ConfigBit::Announcer);
    if (word & ConfigBit::LevelLimited)
        OptionSoundLevel = 1;
    if (word & ConfigBit::LevelNormal)
        OptionSoundLevel = 2;
    if (word & ConfigBit::LevelEnhanced)
        OptionSoundLevel = 3;
}

uint32_t ReadConfigWord(const char* path) {
    FILE* file = std::fopen(path, "rb");
    if (!file)
        return kDefaultConfigWord;
    unsigned char bytes[4];
    const size_t got = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    if (got < sizeof bytes)
        return kDefaultConfigWord;
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool HasKnownDisplayMode(uint32_t word) {
    const uint32_t nibble = word & ConfigBit::DisplayNibble;
    return nibble == ConfigBit::FullScreenSoftware || nibble == ConfigBit::WindowSoftware ||
           nibble == ConfigBit::FullScreenHardware;
}

int WriteConfigWord(uint32_t word, const char* path) {
    // A cancelled dialog gives 0, and a word without a display mode the start-up knows is no better: storing
    // either would make every later start fail until the dialog runs again.
    if (!HasKnownDisplayMode(word))
        return 0;
    const unsigned char bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16),
                                    uint8_t(word >> 24)};
    return ReplaceFileWhole(path, bytes, sizeof bytes) ? 1 : 0;
}

void CopyOptionsToGameSetup(uint8_t* setup) {
    setup[72] = uint8_t(OptionCrowd);
    setup[73] = uint8_t(OptionBoards);
    setup[74] = uint8_t(OptionBenches);
    setup[75] = uint8_t(OptionGlass);
    setup[76] = uint8_t(OptionIceTextures);
    setup[77] = uint8_t(OptionShadows);
    setup[78] = uint8_t(OptionPerspective);
    if (setup[99] == 1) {
        setup[93] = OptionSoundEffects ? 10 : 0;
        setup[94] = OptionCrowdSound ? 10 : 0;
        setup[95] = OptionMusic ? 10 : 0;
        setup[96] = OptionOrgan ? 10 : 0;
        setup[97] = OptionAnnouncer ? 10 : 0;
    }
    setup[71] = uint8_t(OptionSoundLevel - 1);
}
