/*
 * Holds three constant tables that give each skater, goalie and referee animation its name and
 * frame count. The place in a table is the animation's number, so an entry inserted or removed
 * changes which animation the later numbers in the sprite index mean. The sprite store sizes its
 * frame lists from the counts, and its random draws take only skater entries 1 to 64.
 */
#include "videocheck/sprite_animations.h"

// clang-format off
const SpriteAnimationInfo kSkaterAnimationInfo[kSkaterAnimations] = {
    {"celb01", 15}, {"celb02", 15}, {"celb07", 17}, {"chek01", 13}, {"chek02", 10}, {"chek03", 14},
    {"chek04", 8},  {"chek05", 10}, {"chek06", 13}, {"chek07", 12}, {"chek08", 11}, {"chek11", 17},
    {"chek13", 13}, {"chkd01", 11}, {"chkd02", 14}, {"chkd03", 17}, {"chkd04", 14}, {"chkd05", 11},
    {"chkd06", 16}, {"chkd07", 8},  {"chkd08", 11}, {"chkd11", 11}, {"chkd12", 13}, {"chkd13", 16},
    {"fite01", 49}, {"fite02", 0},  {"injr04", 7},  {"injr06", 8},  {"injr08", 13}, {"misc01", 15},
    {"misc02", 15}, {"misc05", 11}, {"misc06", 33}, {"misc09", 10}, {"misc10", 19}, {"misc12", 0},
    {"misc14", 17}, {"misc15", 27}, {"misc18", 18}, {"misc19", 4},  {"shot01", 11}, {"shot02", 26},
    {"shot03", 22}, {"shot06", 21}, {"shot08", 10}, {"shot11", 14}, {"shot12", 9},  {"skat01", 15},
    {"skat03", 10}, {"skat04", 14}, {"skat05", 8},  {"skat08", 11}, {"skat09", 10}, {"skat10", 0},
    {"skat11", 12}, {"skat12", 11}, {"skat13", 10}, {"skat14", 14}, {"skat15", 14}, {"skat16", 9},
    {"skat19", 8},  {"skat20", 8},  {"skat25", 12}, {"skat26", 12}, {"skat29", 0},  {"skat30", 0},
    {"skat31", 21}, {"skat33", 5},
};

// An index entry whose text starts with GOAL picks its row here; goal25, with no frames, has each
// of its entries skipped.
const SpriteAnimationInfo kGoalieAnimationInfo[kGoalieAnimations] = {
    {"goal02", 21}, {"goal03", 4},  {"goal04", 10}, {"goal05", 8},  {"goal09", 20}, {"goal10", 8},
    {"goal11", 32}, {"goal12", 28}, {"goal13", 12}, {"goal15", 24}, {"goal16", 23}, {"goal17", 22},
    {"goal18", 24}, {"goal19", 13}, {"goal20", 14}, {"goal21", 12}, {"goal22", 19}, {"goal23", 25},
    {"goal25", 0},  {"goal29", 14}, {"goal31", 10}, {"goal36", 18}, {"goal40", 13}, {"goal41", 11},
    {"goal42", 14}, {"goal45", 12}, {"goal52", 14}, {"goal53", 35},
};

// Chosen for index entries whose text starts with REFF.
const SpriteAnimationInfo kRefereeAnimationInfo[kRefereeAnimations] = {
    {"reff01", 14}, {"reff02", 15}, {"reff04", 13},
};
// clang-format on
