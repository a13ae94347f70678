#include "match/goalie_saves.h"

#include "match/match_profile.h"
#include "match/skater_anims.h"

namespace GoalieSaves {

namespace {

// The saves, by the animation of each. Glove and chest saves hold on to the puck most often; pad and
// stick saves kick it out; a stacked-pad save lifts it.
const Save kSaves[] = {
    {&Sequences::GoalieSaves[0], 200, 90},  // 0 glove, high
    {&Sequences::GoalieSaves[1], 300, 20},  // 1 blocker, high
    {&Sequences::GoalieSaves[2], 0, 70},    // 2 chest
    {&Sequences::GoalieSaves[3], 0, 30},    // 3 butterfly
    {&Sequences::GoalieSaves[4], 320, 10},  // 4 pad, left
    {&Sequences::GoalieSaves[5], 320, 10},  // 5 pad, right
    {&Sequences::GoalieSaves[6], 400, -20}, // 6 stacked pads, left
    {&Sequences::GoalieSaves[7], 400, -20}, // 7 stacked pads, right
    {&Sequences::GoalieSaves[8], 300, 0},   // 8 full dive, left
    {&Sequences::GoalieSaves[9], 300, 0},   // 9 full dive, right
    {&Sequences::GoalieSaves[10], 350, 5},  // 10 stick, left
    {&Sequences::GoalieSaves[11], 350, 5},  // 11 stick, right
};
constexpr int kSaveCount = sizeof(kSaves) / sizeof(kSaves[0]);

// Rows by the goalie's reach, in three bands: the better the goalie, the more saves that keep the puck.
// Columns are the save indices 0-17 (side 0: high 0-2, middle 3-5, low 6-8; side 1: 9-17).
constexpr uint8_t kWeakRow[kSaveIndices] = {2, 1, 8, 2, 3, 6, 3, 4, 10, 2, 1, 9, 2, 3, 7, 3, 5, 11};
constexpr uint8_t kFairRow[kSaveIndices] = {2, 0, 8, 2, 3, 6, 3, 4, 10, 2, 1, 9, 2, 2, 7, 3, 5, 11};
constexpr uint8_t kGoodRow[kSaveIndices] = {2, 0, 8, 2, 0, 6, 3, 4, 10, 2, 1, 9, 2, 2, 7, 3, 5, 11};

const uint8_t* RowOf(int row) {
    if (row < 40)
        return kWeakRow;
    if (row < 70)
        return kFairRow;
    return kGoodRow;
}

// Reach and height by index: the reach grows with the class, the height falls from high to low saves. A
// close or middle save reaches as far out as the farthest puck it is chosen for (a crossing within 200 or
// 400 of the goalie); a long one stretches 600, the dive carrying him the rest of the way.
constexpr int16_t kLength[3] = {200, 400, 600};
constexpr int16_t kHeight[3] = {420, 220, 40};
const Reach kReaches[kSaveIndices] = {
    {kLength[0], kHeight[0]},  {kLength[1], kHeight[0]},  {kLength[2], kHeight[0]},
    {kLength[0], kHeight[1]},  {kLength[1], kHeight[1]},  {kLength[2], kHeight[1]},
    {kLength[0], kHeight[2]},  {kLength[1], kHeight[2]},  {kLength[2], kHeight[2]},
    {-kLength[0], kHeight[0]}, {-kLength[1], kHeight[0]}, {-kLength[2], kHeight[0]},
    {-kLength[0], kHeight[1]}, {-kLength[1], kHeight[1]}, {-kLength[2], kHeight[1]},
    {-kLength[0], kHeight[2]}, {-kLength[1], kHeight[2]}, {-kLength[2], kHeight[2]},
};

// Dive speeds by reach class: the close saves are made standing.
const int32_t kDiveSpeed[3] = {0, Fx(18.0), Fx(34.0)};

} // namespace

int Index(int side, int height, int reach, bool handed) {
    side = side ? 1 : 0;
    height = height < 0 ? 0 : (height > 2 ? 2 : height);
    reach = reach < 0 ? 0 : (reach > 2 ? 2 : reach);
    return handed ? 3 * height + reach - 9 * side + 9 : 9 * side + 3 * height + reach;
}

const Save& SaveFor(int row, int index) {
    if (row < 0)
        row = 0;
    if (row >= kRows)
        row = kRows - 1;
    if (index < 0 || index >= kSaveIndices)
        index = 0;
    return kSaves[RowOf(row)[index] % kSaveCount];
}

const Reach& ReachOf(int index) {
    return kReaches[index < 0 || index >= kSaveIndices ? 0 : index];
}

int32_t DiveSpeed(int reachClass) {
    return kDiveSpeed[reachClass < 0 ? 0 : (reachClass > 2 ? 2 : reachClass)];
}

int SaveCount() {
    return kSaveCount;
}

const Save& SaveAt(int n) {
    return kSaves[n < 0 || n >= kSaveCount ? 0 : n];
}

uint8_t RowEntry(int row, int index) {
    if (row < 0 || row >= kRows || index < 0 || index >= kSaveIndices)
        return 0;
    return RowOf(row)[index];
}

} // namespace GoalieSaves
