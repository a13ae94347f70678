// Runs arbitrary bytes as the play scripts for every player of a match in play, in several situations (the
// puck loose, carried by either side, in different zones): every run must end inside the image and within
// the step limit, and leave each skater's script state usable by the next run.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "match/play_script.h"
#include "match/puck.h"
#include "match/team.h"
#include "match/testing/match_harness.h"
#include "match/testing/stand_in_teams.h"

namespace {

MatchHarness& Harness() {
    static MatchHarness* h = [] {
        auto* harness = new MatchHarness;
        FillStandInLineup(harness->data);
        MatchEnvironment env = harness->match->env;
        harness->match.reset();
        harness->match = std::make_unique<Match>(5 * 60 * kClockSecond, env);
        harness->RunToDrop();
        return harness;
    }();
    return *h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MatchHarness& h = Harness();
    PlayScript script(std::vector<uint8_t>(data, data + size));
    const uint8_t situation = size ? data[0] : 0;
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->gridZone = static_cast<uint8_t>(situation % 25);
    if (situation & 0x40) {
        Team* t = (situation & 0x80) ? g_AwayTeam : g_HomeTeam;
        if (Skater* p = t->slots[situation % 5])
            g_Puck->SetCarrier(p, t);
    }
    for (Team* team : {g_HomeTeam, g_AwayTeam}) {
        for (Skater* p : team->slots) {
            if (!p)
                continue;
            for (int run = 0; run < 3; ++run) {
                script.SetPlayer(p);
                script.SetTeam(team);
                script.SetMatch(h.match.get());
                script.Run();
                p->action = script.Action();
                if (run == 1)
                    p->holdTimer = 0;
            }
        }
    }
    return 0;
}
