// A team's penalty box: the penalties waiting to be called at the next stoppage, and the short and long
// penalties being served on clocks that run with the game clock.
#pragma once

#include <cstdint>
#include <vector>

#include "match/clock_timer.h"

struct RosterEntry;

// Penalty codes 0-9 are short penalties (2 minutes), 10 and more long ones (5 minutes).
constexpr uint8_t kLongPenaltyCode = 10;

class PenaltyBox {
public:
    struct Node {
        RosterEntry* entry = nullptr;
        uint8_t code = 0;
        ClockTimer clock; // running while the penalty is served
    };

    // Queues a penalty to be called; ignored for a player already injured or penalised.
    bool Queue(RosterEntry* entry, uint8_t code);
    // Serves the first waiting penalty: its clock starts at 300 s for a long one, 120 s for a short one.
    bool ServeFirst();
    // Steps the serving clocks; true when one has run out.
    bool StepClocks();
    // Releases the first served penalty whose clock has run out (short ones first) and returns its player
    // (none when no clock has run out). The player loses its penalty flag; the just-released timer starts.
    RosterEntry* ReleaseExpired();
    // Releases the first short penalty early (a man-advantage goal).
    RosterEntry* ReleaseFirstShortEarly();
    // Drops the first waiting penalty (a goal against a delayed penalty).
    bool DropFirstWaiting();
    void PauseClocks();
    void ResumeClocks();
    // Remaining time (16.16 s) of the n-th short penalty being served, 0 for a missing one.
    int32_t ShortRemaining(int n) const;
    void Clear();

    const std::vector<Node>& Waiting() const { return waiting_; }
    const std::vector<Node>& ShortServed() const { return short_; }
    const std::vector<Node>& LongServed() const { return long_; }

    uint8_t shortWaiting = 0;
    uint8_t longWaiting = 0;
    uint8_t longServing = 0;
    uint8_t shortServing = 0;
    uint16_t servedTotal = 0; // penalties that have gone to be served
    ClockTimer justReleased;  // 10 s after each release

private:
    void Count();

    std::vector<Node> short_, long_, waiting_;
};
