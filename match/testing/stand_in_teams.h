// Two teams for the match's tests: 8 (home) and 17 (away), the stand-in data's demonstration teams built
// from the same rosters and by the same code as the databases' records, 22 skaters and 2 goalies each, with
// a complete unit table, so that a match can be played without the databases.
#pragma once

#include "match/lineup.h"

// Any other team number gets team 8's line-up with its own ids. False for no team at all.
bool BuildStandInTeam(int teamNumber, LineupSide* out);
// Both sides of the line-up block from the setup's team numbers.
void FillStandInLineup(GameData* data);
