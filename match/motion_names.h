// The motion tables of the four character families, by row (a motion's index is its row number): the name
// the simulation looks a motion up by, the art file that holds it and the animation's name in that file.
// Data only, so that the art builder reads the same rows as the game.
#pragma once

// Pairs each motion's lookup name with an art file and an animation name, one constant array per
// family. A row's position is the motion's identity: AnimTables::Find returns it, and the table
// builders shift it into the high byte of their frame words. The row counts size the arrays and
// are what callers hand to Find as the loop limit, so a count and its array change together.
struct MotionRow {
    // Find compares this with strcmp, so case counts and the first of two equal names wins.
    const char* lookupName;
    const char* fileName;
    // Can't be derived from the lookup name: most rows end in AA, but skat01 has SKAT01AF and
    // skat04 has SKAT04AL.
    const char* animationName;
};

namespace AnimTables {
// Too small a count fails to compile; too large a one leaves rows with null names, which Find
// would pass to strcmp.
constexpr int kSkaterRows = 70;
constexpr int kGoalieRows = 28;
constexpr int kRefereeRows = 3;
constexpr int kCupRows = 1;

// Inserting or moving a row renumbers those after it. Code that looks motions up by name follows
// along, but stored frame words don't: skat01 is row 49, so its frame 0 is 49 x 256 = 12544.
inline constexpr MotionRow kSkaterMotions[kSkaterRows] = {
    {"celb01", "celb01", "CELB01AA"}, {"celb02", "celb02", "CELB02AA"}, {"celb07", "celb07", "CELB07AA"},
    {"celb15", "celb15", "CELB15AA"}, {"chek01", "chek01", "CHEK01AA"}, {"chek02", "chek02", "CHEK02AA"},
    {"chek03", "chek03", "CHEK03AA"}, {"chek04", "chek04", "CHEK04AA"}, {"chek05", "chek05", "CHEK05AA"},
    {"chek06", "chek06", "CHEK06AA"}, {"chek07", "chek07", "CHEK07AA"}, {"chek08", "chek08", "CHEK08AA"},
    {"chek11", "chek11", "CHEK11AA"}, {"chek13", "chek13", "CHEK13AA"}, {"chkd01", "chkd01", "CHKD01AA"},
    {"chkd02", "chkd02", "CHKD02AA"}, {"chkd03", "chkd03", "CHKD03AA"}, {"chkd04", "chkd04", "CHKD04AA"},
    {"chkd05", "chkd05", "CHKD05AA"}, {"chkd06", "chkd06", "CHKD06AA"}, {"chkd07", "chkd07", "CHKD07AA"},
    {"chkd08", "chkd08", "CHKD08AA"}, {"chkd11", "chkd11", "CHKD11AA"}, {"chkd12", "chkd12", "CHKD12AA"},
    {"chkd13", "chkd13", "CHKD13AA"}, {"fite01", "fite01", "FITE01AA"}, {"fite02", "fite02", "FITE02AA"},
    {"injr04", "injr04", "INJR04AA"}, {"injr06", "injr06", "INJR06AA"}, {"injr08", "injr08", "INJR08AA"},
    {"misc01", "misc01", "MISC01AA"}, {"misc02", "misc02", "MISC02AA"}, {"misc05", "misc05", "MISC05AA"},
    {"misc06", "misc06", "MISC06AA"}, {"misc09", "misc09", "MISC09AA"}, {"misc10", "misc10", "MISC10AA"},
    {"misc12", "misc12", "MISC12AA"}, {"misc14", "misc14", "MISC14AA"}, {"misc15", "misc15", "MISC15AA"},
    {"misc17", "misc17", "MISC17AA"}, {"misc18", "misc18", "MISC18AA"}, {"misc19", "misc19", "MISC19AA"},
    {"shot01", "shot01", "SHOT01AA"}, {"shot02", "shot02", "SHOT02AA"}, {"shot04", "shot04", "SHOT04AA"},
    {"shot06", "shot06", "SHOT06AA"}, {"shot08", "shot08", "SHOT08AA"}, {"shot11", "shot11", "SHOT11AA"},
    {"shot12", "shot12", "SHOT12AA"}, {"skat01", "skat01", "SKAT01AF"}, {"skat03", "skat03", "SKAT03AD"},
    {"skat04", "skat04", "SKAT04AL"}, {"skat05", "skat05", "SKAT05AG"}, {"skat08", "skat08", "SKAT08AA"},
    {"skat09", "skat09", "SKAT09AA"}, {"skat10", "skat10", "SKAT10AA"}, {"skat11", "skat11", "SKAT11AA"},
    {"skat12", "skat12", "SKAT12AA"}, {"skat13", "skat13", "SKAT13AA"}, {"skat14", "skat14", "SKAT14AA"},
    {"skat15", "skat15", "SKAT15AA"}, {"skat16", "skat16", "SKAT16AA"}, {"skat19", "skat19", "SKAT19AA"},
    {"skat20", "skat20", "SKAT20AH"}, {"skat25", "skat25", "SKAT25AA"}, {"skat26", "skat26", "SKAT26AA"},
    {"skat29", "skat29", "SKAT29AA"}, {"skat30", "skat30", "SKAT30AA"}, {"skat31", "skat31", "SKAT31AA"},
    {"skat33", "skat33", "SKAT33AA"},
};

// The numbers in the names have gaps, so a name doesn't give the row: goal18 is row 12 and goal53
// is row 27. The row goal42 has no entry in kGoalieFrames.
inline constexpr MotionRow kGoalieMotions[kGoalieRows] = {
    {"goal02", "goal02", "GOAL02AA"}, {"goal03", "goal03", "GOAL03AA"}, {"goal04", "goal04", "GOAL04AA"},
    {"goal05", "goal05", "GOAL05AA"}, {"goal09", "goal09", "GOAL09AA"}, {"goal10", "goal10", "GOAL10AA"},
    {"goal11", "goal11", "GOAL11AA"}, {"goal12", "goal12", "GOAL12AA"}, {"goal13", "goal13", "GOAL13AA"},
    {"goal15", "goal15", "GOAL15AA"}, {"goal16", "goal16", "GOAL16AA"}, {"goal17", "goal17", "GOAL17AA"},
    {"goal18", "goal18", "GOAL18AA"}, {"goal19", "goal19", "GOAL19AA"}, {"goal20", "goal20", "GOAL20AA"},
    {"goal21", "goal21", "GOAL21AA"}, {"goal22", "goal22", "GOAL22AA"}, {"goal23", "goal23", "GOAL23AA"},
    {"goal25", "goal25", "GOAL25AA"}, {"goal29", "goal29", "GOAL29AA"}, {"goal31", "goal31", "GOAL31AA"},
    {"goal36", "goal36", "GOAL36AA"}, {"goal40", "goal40", "GOAL40AA"}, {"goal41", "goal41", "GOAL41AA"},
    {"goal42", "goal42", "GOAL42AA"}, {"goal45", "goal45", "GOAL45AA"}, {"goal52", "goal52", "GOAL52AA"},
    {"goal53", "goal53", "GOAL53AA"},
};

// Referee words built by name take these rows: reff04 is row 2, so its frame 0 is 0x0200.
inline constexpr MotionRow kRefereeMotions[kRefereeRows] = {
    {"reff01", "reff01", "REFF01AA"}, {"reff02", "reff02", "REFF02AA"}, {"reff04", "reff04", "REFF04AA"}};

inline constexpr MotionRow kCupMotions[kCupRows] = {{"cup01", "cup01", "CUP01AA"}};

} // namespace AnimTables
