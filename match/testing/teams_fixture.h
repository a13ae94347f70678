// A headless match between the stand-in teams 8 and 17, with the stand-in play scripts assembled from
// data/scripts/plays.asm (or a script of the test's own).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

#include "match/play_script.h"
#include "match/puck.h"
#include "match/team.h"
#include "match/testing/match_harness.h"
#include "match/testing/stand_in_teams.h"
#include "script_asm.h"

inline std::string ReadPlaysSource() {
    std::ifstream in(FL_SOURCE_DIR "/data/scripts/plays.asm");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline int32_t ApproxDistanceWhole(int32_t dx, int32_t dy) {
    int32_t d = 0;
    VecLength(&d, 0, 0, dx, dy);
    return WholeUnits(d);
}

// A whole period of the stand-in teams as the period measures play it: offside and icing called.
inline MatchOptions WholePeriodOptions(uint32_t seed, bool game2d, int minutes = 20) {
    MatchOptions options;
    options.periodMinutes = minutes;
    options.offside = 1;
    options.icing = 1;
    options.seed = seed;
    options.game2d = game2d;
    return options;
}

struct TeamsMatch {
    // lineChanges: the setup's line-change byte (0 none, 1 the computer changes for teams without humans).
    explicit TeamsMatch(int lineChanges = 0, const MatchOptions& options = {}, bool scripts = true)
        : h(options) {
        FillStandInLineup(h.data);
        h.data->setup.SetLineChangeRule(static_cast<uint8_t>(lineChanges));
        if (options.editData)
            options.editData(h.data);
        MatchEnvironment env = h.match->env;
        h.match.reset();
        h.match = std::make_unique<Match>(options.periodMinutes * 60 * kClockSecond, env);
        if (scripts) {
            scriptasm::Result r = scriptasm::Assemble(ReadPlaysSource());
            if (r.ok)
                SetScript(r.bytes);
        }
    }
    void SetScript(std::vector<uint8_t> bytes) {
        delete h.match->playScripts;
        h.match->playScripts = new PlayScript(std::move(bytes));
    }

    MatchHarness h;
};
