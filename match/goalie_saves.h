// The goalies' save tables: which save a goalie makes for a puck coming at one side, at one height and
// reach, how far and how high that save reaches, how fast the goalie dives into it, and how the puck
// comes off it.
//
// A save index is 9 x side + 3 x height + reach class: side 0 or 1 of the goalie's facing, height 0 high,
// 1 middle, 2 low, reach 0 close, 1 and 2 farther out. A goalie with the handedness flag uses the mirrored
// index (3 x height + reach - 9 x side + 9).
#pragma once

#include <cstdint>

struct MotionSequence;

namespace GoalieSaves {

constexpr int kSaveIndices = 18;
constexpr int kRows = 100; // one row per goalie reach (rating 75)
// The row of a goalie far from the play (more than 6000 along from the last touch).
constexpr int kFarRow = 3;

struct Save {
    const MotionSequence* sequence;
    // How far from the goalie's facing the rebound leaves, always out on the side he saved on: a save
    // kicks the puck away from the middle, never back across his own crease.
    int16_t deflection;
    int16_t rebound; // a higher value keeps the puck more often; below 0 the rebound is lifted
};

struct Reach {
    int16_t length; // whole units out from the goalie; negative: towards facing - 256
    int16_t height; // whole units: the top of what the save covers
};

int Index(int side, int height, int reach, bool handed);
// The save a goalie of a row makes at an index (the row's entry into the save table).
const Save& SaveFor(int row, int index);
const Reach& ReachOf(int index);
// The dive speed (16.16) of a reach class.
int32_t DiveSpeed(int reachClass);
// The save table, the rows and the reaches as numbers, for checks.
int SaveCount();
const Save& SaveAt(int n);
uint8_t RowEntry(int row, int index);

} // namespace GoalieSaves
