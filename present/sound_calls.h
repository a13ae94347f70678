// What the match presentation asks of the sound system beside its events: whether the commentary and the
// queued sounds are still busy (the end of a period waits for them), and the teams' announcer sheets read
// while the match art loads.
#pragma once

#include "frontend/sound_calls.h" // SoundPumpIsBusy

// 1 while commentary is being spoken or waits to be.
int CommentaryPumpIsBusy();
// Reads the announcer's phrases of the two teams' players.
void AnnouncerTeamSheets();
