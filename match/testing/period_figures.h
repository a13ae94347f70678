// What a whole simulated period looked like as hockey: how often players checked and were hit, how often
// the referee stopped play and for what, where the puck was, goals and shots. Counted from the outside, by
// watching the match frame by frame, so the figures come from the match's own code and nothing in it
// changes for being watched.
#pragma once

#include "match/testing/match_harness.h"
#include "match/testing/play_watch.h"

struct PeriodFigures {
    int periodMinutes = 0;
    int frames = 0;        // displayed frames, stoppages included
    int framesInPlay = 0;  // of them, with the puck in play
    int neutralFrames = 0; // in play with the puck between the blue lines
    int checks = 0;        // checking runs started (body checks, not pokes or hooks)
    int hits = 0;          // players knocked over by an opponent's check
    int hardHits = 0;      // of them, with a strength above 3
    int penalties = 0;
    int icings = 0;
    int offsides = 0;
    int faceoffs = 0;
    int fights = 0;
    int goals[2] = {};
    int shots[2] = {};
    // Both sides' shots on goal and goals by where the shot was let go: within 20 feet of the net shot at,
    // 20-35 feet, 35-55 feet (the top of the circles to the blue line), farther, and from behind the goal
    // line.
    static constexpr int kShotBands = 5;
    int shotsFrom[kShotBands] = {};
    int goalsFrom[kShotBands] = {};
    bool finished = false; // the period ran to its end within the frame limit

    // Adds another period's counts to these, as if the two were one long period.
    PeriodFigures& operator+=(const PeriodFigures& other);
    // A count scaled to a 20-minute period.
    double Per20(int count) const;
    // The share of play (0-1) with the puck in the neutral zone.
    double NeutralShare() const;
    // The band of a shot let go at x, y (whole units) at the net on the goal line at netY.
    static int ShotBand(int32_t x, int32_t y, int32_t netY);
};

// Plays the harness's match from where it stands to the end of the period (or maxFrames frames) with
// `ticksPerFrame` ticks a frame, and counts what happened. The match must be fresh: its statistics are read
// at the end. A watch, when given, sees every frame too.
PeriodFigures PlayPeriodFigures(MatchHarness& h, int maxFrames, PlayWatch* oddities = nullptr,
                                int ticksPerFrame = 1);
