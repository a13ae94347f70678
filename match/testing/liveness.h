// Whether a match keeps moving, seen frame by frame from outside: the game clock runs while the puck is in
// play, every faceoff is dropped with its players in place, every stoppage ends and the period comes to its
// end. A match that stands
// with its clock stopped looks to a player like a hung game, whatever the pause menu still answers.
#pragma once

#include <cstdint>
#include <string>

#include "match/testing/match_harness.h"

enum class Stall : uint8_t {
    None,
    ClockStands,      // in play, the game clock not moving
    FaceoffNotTaken,  // a faceoff (or the period's opening one) waiting too long for its drop
    PlacesNotReached, // a drop forced by the set-up's time limit: not every player reached his place
    StoppageEndless,  // a whistle, a goal, a fight or the period's end not over in time
    PeriodEndless,    // the period not over within its bound of frames
};

const char* StallName(Stall kind);

// The bounds, in frames of one tick (1/60 s), each well beyond what sound play takes. From a whistle to its
// drop takes at most the longest delay (a fight's 20 s) and the skate to the places, about 20 s in all in
// whole periods of the stand-in teams; a faceoff's set-up gives up waiting for its players after 60 s. The
// longest whistle (a fight) lasts 20 s and the period's end with its celebration under 40 s. A penalty
// shot runs with the clock stopped: a few seconds, and about three minutes for the slowest shooter the
// ratings allow, tired, at a unit a tick.
struct LivenessBounds {
    int clockStill = 240 * 60;
    int faceoff = 90 * 60;
    int stoppage = 45 * 60;
    // Per minute of the period: the game clock runs at twice real time, so a minute of it is 1800 frames of
    // play; the rest is stoppages and faceoffs. A penalty shot's time comes on top.
    int periodPerMinute = 3 * 3600;
    // A drop that the set-up's time limit forced is a stall: somebody could not reach his place. Off for
    // players so slow that crossing the rink takes them about that long.
    bool placesReached = true;
};

struct LivenessReport {
    Stall stall = Stall::None;
    int frame = 0;          // the frame the stall began
    uint16_t playState = 0; // the play state it began in
    int32_t clock = 0;      // the game clock then, 16.16 s
    int frames = 0;         // frames played in all
    int faceoffs = 0;       // drops seen
    int forcedDrops = 0;    // drops forced by the set-up's time limit
    bool finished = false;  // the period ended

    // "faceoff not taken at frame 120 (play state 0x1002, clock 300.0 s, 0 faceoffs before)", or "lively".
    std::string Describe() const;
};

class LivenessWatch {
public:
    explicit LivenessWatch(const LivenessBounds& bounds = {}) : bounds_(bounds) {}
    // Watches the match after a frame that left it in `phase`; false once it has stalled or the period is
    // over.
    bool Observe(const Match& match, MatchPhase phase);
    const LivenessReport& Report() const { return report_; }

private:
    void StallAt(Stall kind, int since, uint16_t state, int32_t clock);

    LivenessBounds bounds_;
    LivenessReport report_;
    uint16_t lastState_ = 0;
    int stateSince_ = 0;   // frame the current kind of state began
    int faceoffSince_ = 0; // frame the wait for the current faceoff began
    int32_t lastClock_ = 0;
    int clockSince_ = 0;  // frame the clock last moved in play (or play began)
    bool waiting_ = true; // a faceoff is being waited for (the period opens with one)
    bool first_ = true;
};

// Plays the harness's match to the end of the period, or until it stalls, and says which.
LivenessReport PlayPeriodLive(MatchHarness& h, const LivenessBounds& bounds = {});
