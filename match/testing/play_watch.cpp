/*
 * Checks a running match once per Observe call and collects hockey that looks wrong as a list of
 * sightings. Observe advances the frame number and reads the clock, runs the stoppage, puck and
 * skater checks, then stores the play state and clock for the next frame to compare with.
 * Conditions that last go through Track, which opens an episode and files it once the condition
 * ends; findings of a single moment go straight to Note. Finish has to follow the last frame, or
 * episodes still open stay out of the list. The match is only read, with the puck and teams
 * reached through globals.
 */
#include "match/testing/play_watch.h"

#include <algorithm>
#include <cstdlib>

#include "match/puck.h"
#include "match/rink.h"
#include "match/skater.h"
#include "match/team.h"

namespace {

// The boards' outline: straight sides and ends joined by corner arcs of this radius around these points.
constexpr int32_t kCornerCentreX = 2604, kCornerCentreY = 7700, kCornerRadius = 2300;
// A skater who wants to move this fast (a quarter of a slow skater's cruise) but stays within this
// distance of one spot for this long is stuck.
constexpr int32_t kWantsToMove = 2 * kFixedOne;
constexpr int32_t kStuckRadius = 150;
constexpr int kStuckFrames = 120;
// A carrier's turns count towards circling from this speed.
constexpr int32_t kTurnsCountFrom = 3 * kFixedOne;

// How far (whole units) a point lies beyond the boards; 0 or less inside.
int32_t BeyondBoards(int32_t x, int32_t y) {
    // The rink is symmetric, so absolute values fold the four corners into one. At 4104,9700 the
    // point is 1500 and 2000 from the arc's centre, about 2500 in all, so it lies about 200 beyond
    // the boards.
    const int32_t ax = std::abs(x), ay = std::abs(y);
    if (ax > kCornerCentreX && ay > kCornerCentreY) {
        int32_t d = 0;
        VecLength(&d, 0, 0, ToFixed(ax - kCornerCentreX), ToFixed(ay - kCornerCentreY));
        return WholeUnits(d) - kCornerRadius;
    }
    // Inside the straight part both terms are negative, and the larger one is minus the gap to the
    // nearest side. The stuck test relies on that to tell how close the boards are.
    return std::max(ax - kRinkHalfWidth, ay - kRinkHalfLength);
}

int32_t Distance(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t d = 0;
    VecLength(&d, 0, 0, ToFixed(x2 - x1), ToFixed(y2 - y1));
    return WholeUnits(d);
}

bool OnIceAndPlaying(const Skater* p) {
    // One of these flags is enough to rule a player out; goalies pass the test like skaters.
    constexpr uint32_t kAway = kSkaterToBench | kSkaterAtBench | kSkaterOverBoards | kSkaterFighting |
                               kSkaterFalling | kSkaterInjured | kSkaterToFaceoff | kSkaterFaceoff;
    return p && p->visible && !(p->flags & kAway);
}

// The faceoff a stoppage should lead to, by the stoppage table and the spot rule for a y: false when the
// stop lies too near a line to tell.
bool ExpectedSpot(uint16_t state, int32_t px, int32_t py, int32_t touchY, uint8_t offending, int32_t injuryX,
                  int32_t injuryY, int32_t* ex, int32_t* ey) {
    constexpr int32_t kNear = 300;
    // Compares without sign, so a list entry of 2800 stands for the lines at both ends.
    auto nearAny = [&](int32_t v, std::initializer_list<int32_t> lines) {
        for (int32_t l : lines)
            if (std::abs(std::abs(v) - l) < kNear)
                return true;
        return false;
    };
    const int32_t s = py < 0 ? -1 : 1;
    int32_t xFrom = px;
    switch (state) {
    case kPlayGoal:
        *ex = *ey = 0;
        return true;
    // Offside stays in the half where play stopped, while a two-line pass and icing go to the
    // other one: a puck stopped at y 8000 gives 6000 for a frozen puck but -6000 for icing.
    case kPlayOffside:
        *ey = s * 2300;
        break;
    case kPlayTwoLinePass:
        *ey = -s * 3300;
        break;
    case kPlayFrozen:
        *ey = s * 6000;
        break;
    case kPlayIcing:
        *ey = -s * 6000;
        break;
    case kPlayInjury:
        if (nearAny(injuryY, {0, 2800}))
            return false;
        *ey = (injuryY < 0 ? -1 : 1) * (std::abs(injuryY) > 2800 ? 3300 : 2300);
        xFrom = injuryX;
        break;
    case kPlayPenalty:
    case kPlayFight:
    case kPlayOutOfPlay: {
        // Out of play is judged by where the puck was last touched, the other two by where it lay.
        // At y 6500 an offending direction of 0 brings the faceoff out to 2200, while 1 leaves it
        // in the end at 6000; at y 4000 the latter gives 3400.
        const int32_t y = state == kPlayOutOfPlay ? touchY : py;
        if (nearAny(y, {0, 2800, 5700}))
            return false;
        if (y > 2800)
            *ey = offending == 0 ? 2200 : (y > 5700 ? 6000 : 3400);
        else if (y < -2800)
            *ey = offending == 1 ? -2200 : (y < -5700 ? -6000 : -3400);
        else
            *ey = y > 0 ? 2200 : -2200;
        break;
    }
    default:
        return false;
    }
    // The rules built on s need a clear half, so a puck within 300 of the centre line gives no
    // verdict. Injury and out of play use another y, already tested above.
    if (std::abs(py) < kNear && state != kPlayInjury && state != kPlayOutOfPlay)
        return false;
    // Left or right dot follows the sign of x alone, which says too little this close to the
    // middle.
    if (std::abs(xFrom) < kNear)
        return false;
    *ex = xFrom > 0 ? 2400 : -2400;
    return true;
}

} // namespace

const char* OddityName(Oddity kind) {
    // Indexed by the enum's value, so the names must keep its order; the assertion below checks
    // only how many there are.
    static const char* const kNames[] = {
        "stuck skater",  "skater off rink", "puck off rink",    "puck in net frame", "goalie astray",
        "goalie frozen", "bunched",         "circling",         "parked carrier",    "stoppage loop",
        "faceoff spot",  "clock dead play", "penalised on ice", "goalie holds puck",
    };
    static_assert(std::size(kNames) == static_cast<size_t>(Oddity::Count));
    return kNames[static_cast<int>(kind)];
}

// For a faceoff sighting the slot printed is the play state that stopped play, not a player's
// slot.
std::string DescribeSighting(const Sighting& s) {
    std::string text = "frame " + std::to_string(s.frame) + " for " + std::to_string(s.frames) + " side " +
                       std::to_string(s.side) + " slot " + std::to_string(s.slot) + " at " +
                       std::to_string(s.x) + "," + std::to_string(s.y) + " " + s.note;
    if (s.kind == Oddity::FaceoffSpot)
        text += " dot " + std::to_string(s.atX) + "," + std::to_string(s.atY);
    return text;
}

PlayWatch::PlayWatch() = default;

int PlayWatch::Count(Oddity kind) const {
    return static_cast<int>(std::count_if(sightings_.begin(), sightings_.end(),
                                          [kind](const Sighting& s) { return s.kind == kind; }));
}

// Files a finding that has lasted the given number of frames up to now: noted at frame 300 with
// 120 frames, it began at 180. The note's pointer is stored without copying the text, so it must
// outlive the watch's sightings, as string literals do.
void PlayWatch::Note(Oddity kind, int side, int slot, int32_t x, int32_t y, int frames, const char* note) {
    Sighting s{kind};
    s.frame = frame_ - frames;
    s.frames = frames;
    s.clock = clockNow_;
    s.side = side;
    s.slot = slot;
    s.x = x;
    s.y = y;
    s.note = note;
    sightings_.push_back(s);
}

// An episode is open while its start is 0 or more. Held from frame 10 to 69 and gone at 70, it
// lasted 60 frames and just meets a minimum of 60; a shorter one is dropped silently.
void PlayWatch::Track(Episode& e, bool on, Oddity kind, int side, int slot, int32_t x, int32_t y,
                      int minFrames, const char* note) {
    if (on) {
        // Place, player and note are kept from the first frame. Later calls cannot change them, so
        // the call that closes an episode may pass placeholders.
        if (e.start < 0)
            e = Episode{frame_, clockNow_, x, y, note, side, slot};
        return;
    }
    if (e.start < 0)
        return;
    const int frames = frame_ - e.start;
    if (frames >= minFrames) {
        Note(kind, e.side, e.slot, e.x, e.y, frames, e.note);
        // Note stamps the current clock, but the sighting should carry the clock at the episode's
        // start.
        sightings_.back().clock = e.clock;
    }
    e.start = -1;
}

// The previous state and clock are replaced last because WatchStoppages compares them with the
// current ones.
void PlayWatch::Observe(const Match& m) {
    ++frame_;
    clockNow_ = m.gameClock.Value();
    WatchStoppages(m);
    WatchPuck(m);
    WatchSkaters(m);
    lastState_ = m.playState;
    lastClock_ = clockNow_;
}

void PlayWatch::Finish() {
    // Steps one past the last observed frame so that this frame counts in the length, just as when
    // a condition ends during play. The minimum lengths below must match those in the Watch
    // methods, or an episode cut off by the period's end is judged by another measure.
    ++frame_;
    for (int side = 0; side < 2; ++side) {
        Track(astray_[side], false, Oddity::GoalieAstray, side, 5, 0, 0, 60);
        Track(bunched_[side], false, Oddity::Bunched, side, -1, 0, 0, 60);
        for (int s = 0; s < 6; ++s) {
            Track(offRink_[side][s], false, Oddity::SkaterOffRink, side, s, 0, 0, 1);
            Track(penalised_[side][s], false, Oddity::PenalisedOnIce, side, s, 0, 0, 1);
        }
    }
    Track(deadClock_, false, Oddity::ClockInDeadPlay, -1, -1, 0, 0, 1);
    Track(goalieHold_, false, Oddity::GoalieHoldsClock, -1, 5, 0, 0, 121);
    Track(puckOff_, false, Oddity::PuckOffRink, -1, -1, 0, 0, 1);
    Track(inFrame_, false, Oddity::PuckInNetFrame, -1, -1, 0, 0, 1);
    Track(parked_, false, Oddity::ParkedCarrier, -1, -1, 0, 0, 120);
}

void PlayWatch::WatchStoppages(const Match& m) {
    const uint16_t state = m.playState;
    const bool inPlay = state == kPlayInPlay;
    // The clock stops with the whistle: a frame that began and ended with play dead moves no clock, unless
    // the puck was dropped within the frame's ticks and the period's time ran out before it ended.
    const bool ranOut = state == kPlayPeriodEnd && lastState_ == kPlayFaceoff &&
                        m.gameClock.GetState() == ClockTimer::kReached;
    // A previous state of 0 means no frame has been seen yet, so there is no earlier clock reading
    // to compare with.
    Track(deadClock_,
          !inPlay && lastState_ != kPlayInPlay && lastState_ != 0 && clockNow_ != lastClock_ && !ranOut,
          Oddity::ClockInDeadPlay, -1, -1, 0, 0, 1, "");

    if (inPlay) {
        ++playSinceDrop_;
    } else if (lastState_ == kPlayInPlay && g_Puck) {
        // Taken on the first frame after play stops, since the puck may move before the faceoff
        // spot can be checked.
        stopState_ = state;
        stopX_ = WholeUnits(g_Puck->x);
        stopY_ = WholeUnits(g_Puck->y);
        stopTouchY_ = WholeUnits(m.lastTouchY2);
        // Out of play, the side that touched it last offends; a penalty names its own.
        stopOffending_ = state != kPlayOutOfPlay ? m.offendingDirection
                         : m.lastTouchTeam2      ? m.lastTouchTeam2->attackDirection
                                                 : 0;
        // Allows one spot check for this stoppage. The flag starts out true, so a faceoff with no
        // observed stoppage before it is not judged.
        spotChecked_ = false;
        // The same whistle after fewer than 180 frames of play counts as a loop. Another kind of
        // whistle in between breaks the chain, because lastWhistle_ takes every stop recorded
        // here.
        if ((state == kPlayOffside || state == kPlayIcing) && state == lastWhistle_ && playSinceDrop_ < 180)
            Note(Oddity::StoppageLoop, -1, -1, stopX_, stopY_, playSinceDrop_,
                 state == kPlayOffside ? "offside" : "icing");
        lastWhistle_ = state;
    }
    // Cleared only after the loop test above has read how long play ran.
    if (!inPlay && lastState_ == kPlayInPlay)
        playSinceDrop_ = 0;
    // A stoppage with penalties waiting becomes their call, against the side with more of them; a fight
    // ends in one, with the faceoff where the dead puck has come to by then.
    if (state == kPlayPenalty && lastState_ != kPlayPenalty && lastState_ != kPlayInPlay && !spotChecked_ &&
        g_Puck) {
        if (lastState_ == kPlayFight) {
            stopX_ = WholeUnits(g_Puck->x);
            stopY_ = WholeUnits(g_Puck->y);
        }
        // From here the penalty rule decides the spot, so a puck that went out of play is now
        // judged by where it lay instead of by its last touch.
        stopState_ = state;
        stopOffending_ = m.offendingDirection;
    }
    // The spot is chosen as the stoppage begins; the players skate to it once the delay is over.
    if (!spotChecked_ && (state & kPlaySkatingToPlaces) && m.faceoffSpot != 5 && m.faceoffSpot != 6) {
        spotChecked_ = true;
        int32_t ex = 0, ey = 0;
        // The expected dot is filled in fully only when ExpectedSpot returns true, so the
        // comparison has to come after it.
        if (ExpectedSpot(stopState_, stopX_, stopY_, stopTouchY_, stopOffending_, WholeUnits(m.injuryX),
                         WholeUnits(m.injuryY), &ex, &ey) &&
            (WholeUnits(m.faceoffX) != ex || WholeUnits(m.faceoffY) != ey)) {
            // The slot field carries the state that stopped play, as no single player is involved.
            Note(Oddity::FaceoffSpot, -1, stopState_, stopX_, stopY_, 0, "");
            sightings_.back().atX = WholeUnits(m.faceoffX);
            sightings_.back().atY = WholeUnits(m.faceoffY);
        }
    }
}

void PlayWatch::WatchPuck(const Match& m) {
    const Puck* puck = g_Puck;
    const bool inPlay = m.playState == kPlayInPlay;
    if (!puck) {
        return;
    }
    const int32_t px = WholeUnits(puck->x), py = WholeUnits(puck->y), pz = WholeUnits(puck->z);
    // A margin of 60 units lets the puck touch or slightly overlap the boards without a sighting.
    Track(puckOff_, inPlay && !puck->board.overGlass && BeyondBoards(px, py) > 60, Oddity::PuckOffRink, -1,
          -1, px, py, 1);
    // Low inside a net's frame, where a loose puck gets only through the mouth.
    const bool inBody = pz < 100 && !puck->carrier && InsideNetFrame(px, py);
    Track(inFrame_, inPlay && inBody && puck->insideNet < 0, Oddity::PuckInNetFrame, -1, -1, px, py, 1);

    // A carrier who turns two full circles in one possession.
    const Skater* c = inPlay ? puck->carrier : nullptr;
    // A loose puck or a stoppage makes the carrier null, so the same player picking the puck up
    // again starts with a clean count.
    if (c != carrier_) {
        carrier_ = c;
        turned_ = 0;
        circled_ = false;
        lastHeading_ = c ? c->heading : 0;
    } else if (c) {
        // Only turns made skating count: standing on a spot, the heading may swing about as it likes.
        if (c->speed >= kTurnsCountFrom)
            turned_ += AngleDiff(lastHeading_, c->heading);
        // Updated at low speed too; otherwise a turn made while standing would be added in one
        // lump once the carrier skates again.
        lastHeading_ = c->heading;
        // A full circle is 1024 heading units. The sum is signed, so weaving 600 one way and 600
        // back comes to 0, and only turning on in one direction reaches 2048. The flag limits this
        // to one sighting per possession.
        if (!circled_ && std::abs(turned_) >= 2048) {
            circled_ = true;
            Note(Oddity::Circling, c->Side(), c->slot, WholeUnits(c->x), WholeUnits(c->y), 0,
                 c->IsGoalie() ? "goalie" : "");
        }
    }
    Track(parked_, c && !c->IsGoalie() && c->speed < kFixedOne, Oddity::ParkedCarrier, c ? c->Side() : -1,
          c ? c->slot : -1, px, py, 120);
    const bool goalieHolds = c && c->IsGoalie() && m.gameClock.GetState() == ClockTimer::kRunning;
    // With a minimum of 121, holding the puck for exactly 120 frames is still accepted.
    Track(goalieHold_, goalieHolds, Oddity::GoalieHoldsClock, c ? c->Side() : -1, 5, px, py, 121,
          c && c->controller ? "human" : "computer");
}

void PlayWatch::WatchSkaters(const Match& m) {
    const bool inPlay = m.playState == kPlayInPlay;
    const Puck* puck = g_Puck;
    const int32_t py = puck ? WholeUnits(puck->y) : 0;
    for (int side = 0; side < 2; ++side) {
        const Team* team = TeamOfSide(side);
        if (!team)
            continue;
        int32_t sumX = 0, sumY = 0;
        int skaters = 0;
        for (int s = 0; s < 6; ++s) {
            const Skater* p = team->slots[s];
            SlotState& st = slots_[side][s];
            // A line change puts another player in the slot. Starting afresh, anchored where he is
            // now, keeps him from inheriting the stillness of the one he replaced.
            if (p != st.skater) {
                st = SlotState{};
                st.skater = p;
                if (p) {
                    st.anchorX = WholeUnits(p->x);
                    st.anchorY = WholeUnits(p->y);
                }
            }
            if (!p)
                continue;
            const int32_t x = WholeUnits(p->x), y = WholeUnits(p->y);
            const bool playing = inPlay && OnIceAndPlaying(p);

            Track(offRink_[side][s], playing && BeyondBoards(x, y) > 100, Oddity::SkaterOffRink, side, s, x,
                  y, 1);
            bool serving = false;
            // A player counts as serving when his roster entry is in either list of the box. The
            // test below asks only for play to be on, so his own state flags do not excuse him.
            for (const auto* list : {&team->box.ShortServed(), &team->box.LongServed()})
                for (const PenaltyBox::Node& n : *list)
                    serving = serving || n.entry == p->entry;
            Track(penalised_[side][s], inPlay && serving, Oddity::PenalisedOnIce, side, s, x, y, 1);

            if (p->IsGoalie()) {
                // The goalie with the puck in his end: near his net, and moving or at least looking about.
                const int32_t netY = team->OwnNetY();
                // Two measures of the play being near: straying needs the puck past 2944 in his
                // end, freezing only needs it in his half. With his net at positive y, a puck at y
                // 1500 counts for the second but not the first.
                const bool puckInEnd = puck && (netY > 0 ? py > 2944 : py < -2944);
                const bool puckInHalf = puck && (netY > 0 ? py > 0 : py < 0);
                const bool astray =
                    playing && puckInEnd && !(p->flags & kSkaterAfterGoal) && Distance(x, y, 0, netY) > 1800;
                Track(astray_[side], astray, Oddity::GoalieAstray, side, s, x, y, 60);
                const uint16_t animFrame = p->anim.Frame();
                const bool same =
                    x == st.lastX && y == st.lastY && p->facing == st.lastFacing && animFrame == st.lastFrame;
                // A change in place, facing or animation frame starts the count again, as does
                // carrying the puck or the play leaving his half.
                st.unchanged = playing && puckInHalf && same && !p->CarriesPuck() ? st.unchanged + 1 : 0;
                // Equality, not a minimum, gives one sighting per freeze while the count runs on.
                if (st.unchanged == 180)
                    Note(Oddity::GoalieFrozen, side, s, x, y, 180, "");
                st.lastX = x;
                st.lastY = y;
                st.lastFacing = p->facing;
                st.lastFrame = animFrame;
                // Goalies stop here, so they neither pull on the side's average position nor face
                // the stuck test.
                continue;
            }
            if (playing) {
                sumX += x;
                sumY += y;
                ++skaters;
            }

            // Stuck: wants to skate but keeps to one spot.
            if (!playing || p->targetSpeed < kWantsToMove ||
                Distance(x, y, st.anchorX, st.anchorY) > kStuckRadius) {
                st.anchorX = x;
                st.anchorY = y;
                st.still = 0;
                st.reported = false;
                continue;
            }
            // The count goes up before the test, so the 120th frame is the one that reports.
            // Jittering within 150 units of the anchor keeps it running; leaving that circle
            // clears both count and flag, and the skater can be reported again.
            if (++st.still < kStuckFrames || st.reported)
                continue;
            st.reported = true;
            const char* against = "";
            // Tries the likely obstacle in order: boards, net, then another player. The boards
            // count when the gap is less than the skater's radius plus 150, so a radius of 200
            // would give 350.
            if (BeyondBoards(x, y) > -(p->radius + 150))
                against = "boards";
            else if (Distance(std::abs(x), std::abs(y), 0, 8850) < 900)
                against = "net";
            else
                for (int o = 0; o < 2 && !*against; ++o)
                    for (const Skater* q : TeamOfSide(o)->slots)
                        if (q && q != p && Distance(x, y, WholeUnits(q->x), WholeUnits(q->y)) < 500)
                            against = "player";
            Note(Oddity::StuckSkater, side, s, x, y, kStuckFrames, *against ? against : "open ice");
        }
        // A side all on one spot: every playing skater within a small circle.
        bool bunched = false;
        // With fewer than four playing skaters a tight group proves little. The count is also 0
        // while play is stopped, which ends an open episode.
        if (skaters >= 4) {
            const int32_t cx = sumX / skaters, cy = sumY / skaters;
            bunched = true;
            for (int s = 0; s < 5; ++s) {
                const Skater* p = team->slots[s];
                // One playing skater more than 700 units from the average position is enough to
                // clear the side.
                if (p && !p->IsGoalie() && inPlay && OnIceAndPlaying(p) &&
                    Distance(WholeUnits(p->x), WholeUnits(p->y), cx, cy) > 700)
                    bunched = false;
            }
        }
        // The divisor is at least 1 because these arguments are worked out even when nobody is
        // playing.
        Track(bunched_[side], bunched, Oddity::Bunched, side, -1, sumX / std::max(skaters, 1),
              sumY / std::max(skaters, 1), 60);
    }
}
