// The match presentation's sound calls while the game runs without its sound system: nothing is spoken or
// queued, so nothing is ever busy.
#include "present/sound_calls.h"

int CommentaryPumpIsBusy() {
    return 0;
}

void AnnouncerTeamSheets() {}
