// The three decibel tables that both audio-driver libraries hand to the game from CPlimDrv::Init, in
// hundredths of a decibel.
#pragma once

#include <cstdint>

struct DecibelTables {
    // Index volume >> 6: entry 0 is -10000, entry i is 2000 x log10(i / 1024) truncated (512: -602).
    int16_t volume[1024];
    // Index pan + 127: entry 0 is -10000, entry i (1..253) is (i - 127) x 2000 / 127 truncated, entry 254
    // is 10000, entry 255 is 0.
    int16_t pan[256];
    // Index pan + 127: the smaller of 602 and |(i - 127) x 2000 / 127|; entry 255 is 0. What a voice's
    // volume gains back to make up for the side that pan lowers.
    int16_t panAttenuation[256];
};

const DecibelTables& Decibels();

// The table index of a volume and of a pan; a pan of -128 counts as -127.
inline int VolumeIndex(uint16_t volume) {
    return volume >> 6;
}
inline int PanIndex(int8_t pan) {
    return (pan < -127 ? -127 : pan) + 127;
}
