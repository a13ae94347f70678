// Manpower and the man-advantage time from the teams' penalty counts, and the entry points of the penalty
// rules that the tick and the stoppages call. Calling, serving and releasing penalties, penalty shots and
// fights fill these in.
#include "match/event_hooks.h"
#include "match/match.h"
#include "match/team.h"

#include <algorithm>

void Match::CallPendingPenalties() {}

void Match::UpdateStrength() {
    int away = std::min(g_AwayTeam->box.shortWaiting + g_AwayTeam->box.shortServing, 2);
    int home = std::min(g_HomeTeam->box.shortWaiting + g_HomeTeam->box.shortServing, 2);
    int8_t before = manpower;
    manpower = static_cast<int8_t>(away - home);
    if (manpower > 0 && before <= 0)
        CountManpowerAdvantage(0);
    else if (manpower < 0 && before >= 0)
        CountManpowerAdvantage(1);
}

void Match::UpdatePenaltyTime() {
    if (manpower == 0)
        manAdvantageTime = 0;
}

int Match::UpdatePenaltyShot() {
    return 1;
}

void Match::PenalizeFighters() {}

void Match::SetStoppageDelay(int32_t delay) {
    StartStoppageTimer(delay);
    if (delay == 0)
        stoppageTimer->value = stoppageTimer->target;
}
