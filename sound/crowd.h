// The arena crowd of a match, made of match-bank samples: a base loop that restarts itself before each sample
// ends, a cheer layer and a swell layer whose volumes rise, hold and decay on the 16 ms tick, and short
// one-shot reactions. Levels are 0..127; rise, hold and decay are game ticks.
#pragma once

#include <cstdint>

// One group of samples the crowd chooses from.
struct CrowdGroup {
    uint8_t id;     // 0 is the base loop; 6 is the cheer layer's channel
    uint16_t pitch; // half the playback rate in hertz
    const int32_t* samples;
    uint8_t first;      // the first list entry to choose from
    uint8_t choices;    // how many entries to choose from
    uint8_t frameBytes; // bytes per sample frame, for the length of a sample
};
constexpr int kCrowdGroups = 8;

// The table the match set loads: base loop, (unused), goal reaction, reaction, (unused), swell, cheer,
// alternative reaction.
void FillCrowdGroups(CrowdGroup* table);

class CrowdAmbience {
public:
    static void Init(CrowdGroup* table);
    static void Start();
    static void Cheer(uint8_t level, int16_t rise, int16_t hold, int16_t decay);
    static void Swell(uint8_t level, int16_t rise, int16_t hold, int16_t decay);
    static void Reaction(uint8_t level);
    static void AltReaction(uint8_t level);
    static void GoalReaction(int32_t side);
    static void SetBaseVariant(int32_t variant);
    static void SetVolume(uint16_t volume);
    static void StopAll();
    static void FadeOutAll(int32_t step);
    static int IsBusy();
    static void Shutdown();
    // The 16 ms tick, on the timer thread.
    static void Tick();
};
