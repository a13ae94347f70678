/*
 * Times a running match from outside and turns a halt into a report of where it began. The caller
 * passes in the phase of each frame; the watch keeps the frame at which the state, the wait for a
 * faceoff and the clock's last movement started, and holds those ages against the bounds. The
 * first stall or the period's end settles the result, and later calls change nothing but the frame
 * count.
 */
#include "match/testing/liveness.h"

#include <algorithm>
#include <cstdio>

const char* StallName(Stall kind) {
    switch (kind) {
    case Stall::None:
        return "none";
    case Stall::ClockStands:
        return "clock stands in play";
    case Stall::FaceoffNotTaken:
        return "faceoff not taken";
    case Stall::StoppageEndless:
        return "stoppage without end";
    case Stall::PlacesNotReached:
        return "faceoff places never reached";
    case Stall::PeriodEndless:
        return "period without end";
    }
    return "?";
}

std::string LivenessReport::Describe() const {
    if (stall == Stall::None)
        return finished ? "lively" : "unfinished";
    char text[160];
    // The clock is 16.16 fixed point, so 19660800 prints as 300.0 s.
    std::snprintf(text, sizeof text, "%s at frame %d (play state 0x%x, clock %.1f s, %d faceoffs before)",
                  StallName(stall), frame, playState, clock / 65536.0, faceoffs);
    return text;
}

// `since` is the frame the trouble began, not the later one on which its bound ran out.
void LivenessWatch::StallAt(Stall kind, int since, uint16_t state, int32_t clock) {
    report_.stall = kind;
    report_.frame = since;
    report_.playState = state;
    report_.clock = clock;
}

bool LivenessWatch::Observe(const Match& match, MatchPhase phase) {
    const int frame = ++report_.frames;
    if (report_.stall != Stall::None || report_.finished)
        return false;
    if (phase == kPhasePeriodOver || phase == kPhaseGameOver) {
        report_.finished = true;
        return false;
    }
    const uint16_t state = match.playState;
    const int32_t clock = match.gameClock.Value();
    // The play states that are one wait: a faceoff's whole set-up, with or without its players in place.
    auto kind = [](uint16_t s) -> uint16_t {
        if (s & kPlayFaceoff)
            return kPlayFaceoff;
        return s;
    };
    if (first_ || kind(state) != kind(lastState_)) {
        stateSince_ = frame;
        if (state == kPlayInPlay) {
            if (waiting_) {
                // waiting_ starts out true, so the period's opening drop is counted as well.
                ++report_.faceoffs;
                // Players in place clear the skating bit two seconds before the drop.
                if (lastState_ & kPlaySkatingToPlaces) {
                    ++report_.forcedDrops;
                    if (bounds_.placesReached)
                        StallAt(Stall::PlacesNotReached, faceoffSince_, lastState_, clock);
                }
            }
            waiting_ = false;
            clockSince_ = frame;
        } else if (!waiting_ && state != kPlayPeriodEnd) {
            // A whistle: the wait for its faceoff starts with it.
            waiting_ = true;
            faceoffSince_ = frame;
        }
        if (first_)
            faceoffSince_ = frame;
        first_ = false;
    }
    if (state == kPlayInPlay && clock != lastClock_)
        clockSince_ = frame;
    // Updated last, because the forced-drop test above needs the state of the frame before.
    lastState_ = state;
    lastClock_ = clock;

    // A forced drop may just have been recorded; the checks below must not overwrite it.
    if (report_.stall != Stall::None)
        return false;
    // With the default 14400, a clock that last moved at frame 1000 is reported at frame 15401. A
    // five-minute period is cut off after 5 * 10800 + 14400 = 68400 frames.
    if (state == kPlayInPlay && frame - clockSince_ > bounds_.clockStill)
        StallAt(Stall::ClockStands, clockSince_, state, clock);
    else if (waiting_ && state != kPlayPeriodEnd && frame - faceoffSince_ > bounds_.faceoff)
        StallAt(Stall::FaceoffNotTaken, faceoffSince_, state, clock);
    else if (state != kPlayInPlay && !(state & kPlayFaceoff) && frame - stateSince_ > bounds_.stoppage)
        StallAt(Stall::StoppageEndless, stateSince_, state, clock);
    else if (frame > bounds_.periodPerMinute * std::max(1, match.periodLength / (60 * kClockSecond)) +
                         bounds_.clockStill)
        StallAt(Stall::PeriodEndless, 1, state, clock);
    return report_.stall == Stall::None;
}

LivenessReport PlayPeriodLive(MatchHarness& h, const LivenessBounds& bounds) {
    LivenessWatch watch(bounds);
    // The match goes in by reference, so Observe reads it after the frame has run, whichever
    // argument is evaluated first. The period's bound ends the loop at the latest.
    while (watch.Observe(*h.match, h.Frame())) {
    }
    return watch.Report();
}
