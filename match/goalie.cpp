// The goalie: a skater of role 5 with its own locomotion and behaviours. Outside special states it plays
// the angle between the puck and its net, comes out to challenge, hugs the post when the puck is behind
// the goal line and dives or makes a stick save when a shot or pass comes at it; with the puck it looks
// for an outlet pass or freezes it.
#include "match/skater.h"

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/goalie_saves.h"
#include "match/skater_anims.h"
#include "match/skater_basics.h"

using namespace SkaterBasics;

namespace {

// Both values go into the match's frozenCount: a catch restarts it at 0, a cover moves it to 3072.
// GoalieCover later raises it further, to 4916.
constexpr int16_t kFrozenOnCatch = 0;
constexpr uint16_t kFrozenOnCover = 3072;

// The goalie's own net: -1 at -y, +1 at +y.
int32_t OwnEnd(const Skater* g) {
    // The sign is used as a factor all through: OwnEnd times 8600 is the y of the goal line he
    // defends, whichever way his team attacks.
    return g->AttacksPlusY() ? -1 : 1;
}

// The direction out of the own net.
int32_t OutOfNet(const Skater* g) {
    // Angles run 1024 to the circle, with 256 pointing to +y and 768 to -y.
    return OwnEnd(g) < 0 ? 256 : 768;
}

// A shot or a pass is in flight.
bool PuckInFlight() {
    return g_Puck && g_Puck->state == kPuckFree && (g_Puck->shotCountdown > 0 || g_Puck->passFlag > 0);
}

// Once cleared, PuckInFlight is false, and that is what stops one shot from being recorded as two
// saves. It reads g_Puck unchecked, so the caller must have tested it.
void ClearFlight() {
    g_Puck->shotCountdown = 0;
    g_Puck->passFlag = 0;
    g_Puck->passTarget = nullptr;
}

bool HumanControlled(const Skater* s) {
    return s->controller != 0;
}

// The player whose shot a goalie stops: the last one of the other team to have the puck.
Skater* ShooterAgainst(const Skater* g) {
    // Gives null when nobody has had the puck or a teammate had it last, so the save is then
    // recorded without a shooter.
    Skater* last = g_Puck ? g_Puck->lastCarrier : nullptr;
    return last && last->team != g->team ? last : nullptr;
}

// A save replaces whatever the goalie was doing, but not his way to the bench: a human steering a pulled
// goalie can throw him into a save, and he must still go off when he gets up, as the faceoff waits for the
// extra attacker.
uint32_t DiveFlags(uint32_t flags) {
    return kSkaterDiveSave | (flags & kSkaterToBench);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Movement

void Skater::GoalieLocomotion(Skater* s, int ticks) {
    s->prevHeading = static_cast<int16_t>(s->heading);
    // Within 8 units of the wanted heading and exactly at the target speed nothing is corrected,
    // so he glides on as he is.
    if (AngleApart(s->heading, s->heading2) > 8 || s->speed != s->targetSpeed) {
        // Without thrust a goalie would never slow down: he brakes by the least thrust that counts.
        const int32_t brake = s->thrust > 0 ? s->thrust * ticks : s->FrameThrust(ticks);
        if (s->targetSpeed <= 0) {
            s->speed = std::max(0, s->speed - brake);
        } else if (AngleApart(s->heading, s->heading2) >= 470) {
            // A near reversal is not steered through a curve: he brakes at double rate and, once
            // stopped, swings a quarter turn towards the new heading. From heading 0 to 500 that
            // leaves 244 to go, below 470, so the next call takes the thrust branch.
            s->speed -= 2 * brake;
            if (s->speed <= 0) {
                s->speed = 0;
                s->heading = Wrap(s->heading + (AngleDiff(s->heading, s->heading2) >= 0 ? 256 : -256));
            }
        } else {
            int32_t h, v;
            // Adds the thrust along heading2 to the current velocity as vectors, so a turn bends
            // the path instead of snapping it.
            HeadingSum(&h, &v, s->heading, s->speed, s->heading2, s->FrameThrust(ticks));
            s->heading = Wrap(h);
            // Above the target a quarter is shed per call, which may land below it: with target
            // 100, a sum of 120 becomes 90 and is built up again by thrust.
            s->speed = v > s->targetSpeed ? v - v / 4 : v;
        }
    }
    s->speed = std::min(s->speed, s->currentTopSpeed);
    // Facing is separate from the skating direction, which lets him slide sideways while watching
    // the puck. The turn is capped per call, whatever the number of ticks.
    int32_t d = AngleDiff(s->facing, s->heading3);
    int32_t step = Profile().goalieTurnStep;
    s->facing = Wrap(s->facing + std::clamp(d, -step, step));
    s->MoveTicks(ticks);
}

// Turns targetX and targetY into heading2 and targetSpeed, which GoalieLocomotion then works
// towards. Pass animate as false when the current sequence has to keep playing, as on the post or
// in a poke check.
void Skater::GoalieMove(bool animate) {
    if (SteerAroundNet()) {
        // On a detour round the net the heading is taken over at once, without the gradual turn,
        // and the speed is held to seven eighths of the top speed.
        heading = heading2;
        targetSpeed = currentTopSpeed - currentTopSpeed / 8;
    } else {
        int32_t px, py;
        // Steering starts from where he will be in 8 ticks, so his present momentum is already
        // counted and he overshoots less.
        PredictPosition(&px, &py, 8);
        Polar to = PolarTo(px, py, targetX, targetY);
        heading2 = to.angle;
        // The wanted speed shrinks with the distance left: 160 units away gives 10 units a tick,
        // 32 units away gives 2.
        int32_t want = to.distance / 16;
        if (want >= currentTopSpeed) {
            want = currentTopSpeed;
            // A slow goalie with more than 200 units to cover sideways gets half his top speed at
            // once, because thrust alone would build it up over several ticks.
            if (Abs(WholeUnits(targetX - x)) > 200 && speed < topSpeed / 2) {
                speed += topSpeed / 2;
                heading = to.angle;
            }
        }
        targetSpeed = want;
    }
    // A target this small is reached or passed within two ticks of thrust, so it counts as
    // standing still; otherwise he would keep twitching around the spot.
    if (targetSpeed < 2 * thrust)
        targetSpeed = 0;
    if (animate)
        GoalieStanceAnim();
}

void Skater::GoalieStanceAnim() {
    const MatchProfile& p = Profile();
    int32_t turn = AngleApart(heading, heading2);
    // Normal movement picks the sequence by speed, and the stride also needs him to face within 64
    // units of his travel. A near reversal at speed skips this and is chosen below by whether he
    // moves forwards or backwards relative to his facing.
    if (turn < 470 || speed <= p.goalieTurnIgnoreSpeed) {
        if (speed <= p.goalieStanceSpeed)
            anim.Set(&Sequences::GoalieStance);
        else if (AngleApart(facing, heading) <= 64 && speed > p.goalieStrideSpeed)
            anim.Set(&Sequences::GoalieStride);
        else
            anim.Set(&Sequences::GoalieShuffle);
        return;
    }
    anim.Set(AngleApart(heading, facing) <= 256 ? &Sequences::GoalieSideShuffle : &Sequences::GoalieShuffle);
}

// ---------------------------------------------------------------------------------------------------------
// Position

void Skater::GoalieChoosePosition() {
    // Sets targetX, targetY and heading3 for this tick, and may start a poke check, a post hug or
    // a charge on the way. GoaliePlay therefore looks at the flags after this call.
    if (!g_Puck || !match)
        return;
    int32_t end = OwnEnd(this);
    int32_t px, py;
    g_Puck->PredictPosition(&px, &py, 12);
    // The mean of the puck's y now and in 12 ticks, so he reacts to where the play is going
    // without jumping to the prediction.
    int32_t m = (WholeUnits(g_Puck->y) + WholeUnits(py)) / 2;
    // Distance out from 8400, with the goal line at 8600. At the +y end a mean y of 5000 gives
    // 3400, and a puck on the goal line gives -200.
    int32_t puckOut = end < 0 ? 8400 + m : 8400 - m;
    Polar toPuck = PolarTo(this, g_Puck);

    // Distance from centre ice at which he stands; smaller means further out. With the puck 4000
    // out he stands at 7900, but at 7450 when rushState is 1. Under 200 he drops back to 8430.
    int32_t along;
    if (puckOut < 200)
        along = 8430;
    else if (g_Puck->rushState == 1)
        along = puckOut >= 6000 ? 7000 : 8450 - puckOut / 4;
    else
        along = puckOut >= 4500 ? 7700 : 8400 - puckOut / 8;
    targetY = ToFixed(end * along);

    bool inPlay = match->playState == kPlayInPlay;
    int32_t pxWhole = WholeUnits(px);
    bool slowLoose = inPlay && PuckLoose() && g_Puck->speed < Profile().goalieLoosePuckSpeed;
    // A slow loose puck is fetched if it lies within 600 units and less than 400 behind the 8400
    // mark; otherwise he keeps his stance.
    if (slowLoose) {
        if (puckOut <= -400 || toPuck.Whole() >= 600) {
            GoalieSetStance(450, pxWhole, puckOut);
        } else {
            targetX = px;
            // Replaces the y computed above, since here he goes to the puck itself and not to a
            // spot on the angle.
            targetY = ToFixed(m);
        }
    } else if (team && g_Puck->possessionTeam == team) {
        GoalieSetStance(450, pxWhole, puckOut);
    } else if (toPuck.Whole() < 800) {
        // A successful challenge has already set both target coordinates, so the stance must not
        // run after it and overwrite targetX.
        if (!GoalieChallenge(px, py))
            GoalieSetStance(450, pxWhole, puckOut);
    } else {
        GoalieSetStance(450, pxWhole, puckOut);
    }
    GoalieChooseFacing(puckOut, toPuck.angle, toPuck.Whole());
}

// `puckOut`: how far out the puck is along the rink from 200 in front of the goal line (below 0: nearer the
// end boards).
void Skater::GoalieChooseFacing(int32_t puckOut, int32_t puckAngle, int32_t puckDistance) {
    int32_t end = OwnEnd(this);
    // Measured from the middle of his goal line. Beyond 1900 units he is skating, not guarding,
    // and faces the way he travels.
    int32_t fromNet = PolarTo(0, ToFixed(end * 8600), x, y).Whole();
    if (fromNet > 1900) {
        heading3 = heading2;
        return;
    }
    // During a pass he turns to meet an opponent's puck that is heading for his end. For a pass by
    // his own side, or one going away, heading3 keeps its earlier value.
    if (PuckInFlight() && g_Puck->passFlag > 0) {
        bool ownTouch = team && g_Puck->LastTouchedByTeam(team);
        int32_t netward = OwnEnd(this) < 0 ? 768 : 256;
        bool away = AngleApart(g_Puck->heading, netward) > 256;
        if (!ownTouch && !away)
            heading3 = Wrap(g_Puck->heading + 512);
        return;
    }
    if (puckOut < -300) {
        bool plusX = g_Puck->x >= 0;
        // With the puck behind the line he looks along the goal line to the puck's side, turned 16
        // units out into the rink so that his back stays to the net.
        heading3 = end < 0 ? (plusX ? 16 : 496) : (plusX ? 1008 : 528);
        return;
    }
    // Keeps him from facing into his own net: at the +y end a puck angle of 300 is replaced by 528
    // and one of 200 by 1008, the nearest directions just out from the goal line.
    int32_t f = puckAngle;
    if (end > 0 && f < 512)
        f = f >= 256 ? 528 : 1008;
    else if (end < 0 && f > 512)
        f = f <= 768 ? 496 : 16;
    // Close in he turns halfway to the puck and stays squarer to the rink. With straight out at
    // 256 and the puck at 356, the result is 306.
    if (puckDistance < 600)
        f = Wrap(f - AngleDiff(OutOfNet(this), puckAngle) / 2);
    heading3 = f;
}

// `depth` is a sideways limit measured from the middle of the rink, 450 for all the callers here;
// the distance out from the goal is set by GoalieChoosePosition.
void Skater::GoalieSetStance(int32_t depth, int32_t puckX, int32_t puckOut) {
    int32_t gx = WholeUnits(x);
    if (puckOut < -300) {
        bool sameSide = (gx < 0) == (puckX < 0);
        int32_t goalLine = OwnEnd(this) * 8600;
        // He takes the post when he is already beside it, 250 to 650 units from the middle for a
        // depth of 450, and within 100 of the goal line. The flag test keeps the sequence from
        // restarting while he holds it.
        if (sameSide && Abs(gx) >= 250 && Abs(Abs(gx) - depth) <= 200 &&
            Abs(WholeUnits(y) - goalLine) <= 100 && !(flags & kSkaterCheckingRun)) {
            anim.Set(AngleDiff(facing, OutOfNet(this)) >= 0 ? &Sequences::PostLeft : &Sequences::PostRight);
            // For the goalie this flag marks holding the post. GoaliePlay stops moving him while
            // it is set, and GoalieHoldPost clears it.
            flags |= kSkaterCheckingRun;
        }
        targetX = ToFixed(puckX < 0 ? -depth : depth);
    } else {
        // Inside the posts he covers half the puck's offset, and outside them he stands at the
        // limit: a puck at 400 puts him at 200, one at 500 puts him at 450.
        targetX = ToFixed(puckX < -depth ? -depth : (puckX > depth ? depth : puckX / 2));
    }
    if (AtTarget())
        GoalieStartCharge();
}

// Starts a poke at a puck that is low, slow, more than 500 off the middle, over 600 away and
// nearly straight ahead. The caller has already limited the distance to under 800, so it happens
// in a narrow band.
bool Skater::GoalieChallenge(int32_t puckX, int32_t puckY) {
    if (!g_Puck || WholeUnits(g_Puck->z) >= 100 || g_Puck->speed >= Profile().goalieChallengeSpeed)
        return false;
    Polar to = PolarTo(this, g_Puck);
    if (Abs(WholeUnits(g_Puck->x)) <= 500 || to.Whole() <= 600 || AngleApart(to.angle, facing) > 64)
        return false;
    targetX = puckX;
    targetY = puckY;
    anim.Set(&Sequences::GoaliePoke);
    flags |= kSkaterPokeCheck;
    return true;
}

// Bumps an opponent near the crease while his own team has the puck more than 2000 units away. The
// first slot that fits is taken, not the nearest player.
void Skater::GoalieStartCharge() {
    if (!team || !g_Puck || g_Puck->possessionTeam != team || PolarTo(this, g_Puck).Whole() <= 2000)
        return;
    Team* opp = team->opponent;
    for (int s = 0; opp && s < 6; ++s) {
        Skater* o = opp->slots[s];
        if (!o)
            continue;
        Polar to = PolarTo(this, o);
        int32_t side = AngleDiff(facing, to.angle);
        // The opponent must be within 500 units and on the side of the negative angles, between 1
        // and 255 units off the facing; the heading3 set below, 128 past him, suits that one side.
        if (to.Whole() > 500 || side < -255 || side > -1)
            continue;
        checkTarget = o;
        // GoalieCharge finds its opponent again by this slot number on each call.
        markedSlot = static_cast<int16_t>(s);
        heading3 = Wrap(to.angle + 128);
        anim.Set(&Sequences::GoalieCharge);
        heading = heading2 = to.angle;
        targetSpeed = topSpeed / 2;
        substate = kSubstateGoalieCharge;
        // The shooting flag stands for the charge here: it is one of the busy bits in GoaliePlay,
        // so normal movement stays off until GoalieChargeFrame clears it.
        flags = (flags & ~(kSkaterCheckingRun | kSkaterPokeCheck)) | kSkaterShooting;
        return;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Saves

bool Skater::GoalieSave(int saveSide) {
    if (!g_Puck || !match)
        return false;
    const MatchProfile& p = Profile();
    int side;   // 0: facing + 256, 1: facing - 256
    int height; // 0 high, 1 middle, 2 low
    int reach;
    int32_t dive;
    Polar to = PolarTo(this, g_Puck);
    // The puck must be close and moving against his facing; a shot going the same way as he looks
    // is not played.
    if (PuckInFlight() && to.Whole() < 1800 && AngleApart(g_Puck->heading, facing) > 256) {
        // Where the puck's path of the next 15 ticks crosses the goalie's lateral line (quarter units).
        int32_t lx, ly;
        // Half the length of the line, so he considers crossings up to 800 units to either side.
        AngleToVector(&lx, &ly, facing + 256, ToFixed(800));
        int32_t ax, ay;
        g_Puck->PredictPosition(&ax, &ay, 15);
        SegmentRecord r{g_Puck->x / 16384, g_Puck->y / 16384, ax / 16384,       ay / 16384, (x + lx) / 16384,
                        (y + ly) / 16384,  (x - lx) / 16384,  (y - ly) / 16384, 0,          0};
        if (SegmentIntersect(&r) != 1)
            return false;
        int32_t cx = r.x * 16384, cy = r.y * 16384; // quarter units to 16.16
        Polar cross = PolarTo(x, y, cx, cy);
        bool left = AngleDiff(facing, cross.angle) >= 0;
        side = left ? 0 : 1;
        if ((saveSide > 0 && !left) || (saveSide < 0 && left))
            return false;
        dive = Wrap(facing + (left ? 256 : -256));
        // Under 200 units the body covers it, from 200 it takes a middle reach and from 400 the
        // longest one.
        reach = cross.Whole() >= 400 ? 2 : cross.Whole() >= 200 ? 1 : 0;
        int32_t puckSpeed = WholeUnits(g_Puck->speed);
        // Ticks until arrival, held to at least 1 so that a slow or very near puck neither divides
        // by zero nor gives a flight of no length.
        int32_t t = std::max<int32_t>(1, puckSpeed > 0 ? to.Whole() / puckSpeed : 1);
        // Height on arrival under gravity, in 64 bits as the product outgrows 32. From the ice
        // with a vertical speed of 20 and 10 ticks to fly, it gives about 155, a middle save.
        int64_t z =
            (static_cast<int64_t>(g_Puck->verticalSpeed) - static_cast<int64_t>(t) * 29189) * t + g_Puck->z;
        int32_t arrive = static_cast<int32_t>(z >> 16);
        if (arrive >= 550)
            return false;
        height = arrive >= 280 ? 0 : arrive >= 150 ? 1 : 2;
        int bonus = g_Puck->speed >= p.goalieSaveSpeed3   ? 16
                    : g_Puck->speed >= p.goalieSaveSpeed2 ? 12
                    : g_Puck->speed > p.goalieSaveSpeed1  ? 8
                                                          : 0;
        // Chance out of 128 of picking the wrong height. Ratings of 2 and 60 with a bonus of 8
        // give 50 + 10 + 8 = 68. A puck at the body that is not low gets -1 and is read correctly.
        int32_t miss;
        if (reach >= 1)
            miss = Rating(76 + 3 * side + height) * 25 + (100 - Rating(74)) / 4 + bonus;
        else if (height == 2)
            miss = Rating(82) * 25 + bonus;
        else
            miss = -1;
        // A wrong guess turns middle into high, high into low and low into high, so the dive still
        // happens but its reach may miss the puck.
        if (miss >= 0 && static_cast<int32_t>(Rand() & 127) < miss)
            height = height == 1 ? 0 : (height == 0 ? 2 : 0);
    } else if (Skater* c = g_Puck->carrier; c && c->team != team && (c->flags & kSkaterShooting) &&
                                            to.Whole() <= 400 && Abs(WholeUnits(c->x)) <= 300) {
        // An opponent shooting from right in front leaves no flight to compute. The side comes
        // from where he will be in 8 ticks, and the save is a low one of middle reach.
        int32_t cx, cy;
        c->PredictPosition(&cx, &cy, 8);
        bool left = AngleDiff(facing, PolarTo(x, y, cx, cy).angle) >= 0;
        if ((saveSide > 0 && !left) || (saveSide < 0 && left))
            return false;
        side = left ? 0 : 1;
        dive = Wrap(facing + (left ? 256 : -256));
        reach = 1;
        height = 2;
    } else {
        return false;
    }
    int index = GoalieSaves::Index(side, height, reach, Handed());
    // A puck last touched more than 6000 units up the rink uses its own row of saves; otherwise
    // the row follows from goalieReach.
    bool far = Abs(WholeUnits(y - match->lastTouchY)) > 6000;
    int row = far ? GoalieSaves::kFarRow : goalieReach / 18;
    const MotionSequence* seq = GoalieSaves::SaveFor(row, index).sequence;
    // For these two saves a low rating often gives a plain fall instead: a rating of 75 loses to
    // 74 of the 150 possible rolls.
    if ((index == 1 || index == 9) && Rating(67) < static_cast<int32_t>(Rand() % 150))
        seq = &Sequences::GoalieLowFall;
    anim.Set(seq);
    // Speed and heading are set outright, because building them up by thrust would come too late
    // for the shot.
    speed = targetSpeed = GoalieSaves::DiveSpeed(reach);
    heading = heading2 = dive;
    flags = DiveFlags(flags);
    diveIndex = static_cast<int16_t>(index);
    // While this timer runs GoaliePlay does not ask for another save.
    holdTimer = 819;
    return true;
}

// A dive without reading the puck: height is drawn from high and middle, reach from the two longer
// ones. Here 0 and negative values of saveSide both go to facing - 256.
void Skater::GoalieDive(int saveSide) {
    bool b1 = (Rand() & 1) != 0, b2 = (Rand() & 1) != 0;
    bool left = saveSide > 0;
    int height = b1 ? 1 : 0;
    int reach = b2 ? 2 : 1;
    int index = GoalieSaves::Index(left ? 0 : 1, height, reach, Handed());
    anim.Set(GoalieSaves::SaveFor(goalieReach / 18, index).sequence);
    heading = heading2 = Wrap(facing + (left ? 256 : -256));
    speed = targetSpeed = GoalieSaves::DiveSpeed(reach);
    flags = DiveFlags(flags);
    holdTimer = 1024;
    diveIndex = static_cast<int16_t>(index);
}

// Runs during the dive and tests whether the reach meets the puck's path. Contact ends in a
// rebound or a catch; with no contact the test is simply made again on the next call.
int Skater::GoalieDiveSave(Skater* s) {
    s->speed = std::max(0, s->speed - Profile().goalieDiveSlow);
    if (s->CarriesPuck() || !g_Puck || s->diveIndex < 0 || g_Puck->state != kPuckFree)
        return 1;
    const GoalieSaves::Reach& reach = GoalieSaves::ReachOf(s->diveIndex);
    // A goalie of the other hand plays the mirrored saves: the reach goes to the side he dived to.
    bool left = (reach.length >= 0) != s->Handed();
    int32_t ex, ey;
    AngleToVector(&ex, &ey, s->facing + (left ? 256 : -256), ToFixed(Abs(reach.length)));
    int32_t ax, ay;
    g_Puck->PredictPosition(&ax, &ay, 3 * FrameTicks);
    SegmentRecord r{WholeUnits(s->x),
                    WholeUnits(s->y),
                    WholeUnits(s->x + ex),
                    WholeUnits(s->y + ey),
                    WholeUnits(g_Puck->x),
                    WholeUnits(g_Puck->y),
                    WholeUnits(ax),
                    WholeUnits(ay),
                    0,
                    0};
    // The goalie's reach ends at his own net's frame: a puck on its far side meets the frame, not him.
    if (SegmentIntersect(&r) != 1 || InsideNetFrame(r.x, r.y))
        return 1;
    int32_t z = WholeUnits(g_Puck->z);
    // A save close to the body stops whatever it meets; only a long stretch has to meet the puck's height.
    bool longReach = Abs(reach.length) >= 600;
    // The window is lopsided: with a reach height of 100 the puck may be anywhere from 44 to 410.
    if (longReach && (z > reach.height + 310 || z < reach.height - 56))
        return 1;
    bool lowFall = s->anim.Playing(&Sequences::GoalieLowFall);
    bool lowSave = reach.height < 150 || lowFall;
    // A rising puck goes over a low save. A goalie whose rating 82 is 0 is the exception and still
    // stops seven in eight.
    if (lowSave && g_Puck->verticalSpeed > 0 && !(s->Rating(82) == 0 && (Rand() & 7) != 0))
        return 1;
    int32_t puckSpeed = WholeUnits(g_Puck->speed);
    if (PuckInFlight()) // a puck already stopped once is not saved twice
        RecordSave(s, ShooterAgainst(s), std::min(255, puckSpeed + 80), s->diveIndex);
    // Has to come after the save is recorded, since it wipes the flight that the test above relies
    // on, and before the catch below, which would otherwise record the same shot again.
    ClearFlight();
    if (s->match)
        s->match->CallDelayedOffside(OwnEnd(s) > 0);
    g_Puck->x = ToFixed(r.x);
    g_Puck->y = ToFixed(r.y);
    int16_t savedIndex = s->diveIndex;
    s->diveIndex = -1; // one save per dive
    const GoalieSaves::Save& save = GoalieSaves::SaveFor(s->goalieReach / 18, savedIndex);
    // Chance out of 128 to hold the puck. A rebound value of 40, a rating of 80 and a puck speed
    // of 60 give 40 + 40 - 30 = 50. At 0 or below, as in a low fall, the puck comes loose for
    // certain.
    int32_t value = lowFall ? 0 : save.rebound + s->Rating(70) / 2 - puckSpeed / 2;
    if (static_cast<int32_t>(Rand() & 127) >= value) {
        // The rebound keeps an eighth of the speed, or 8 for a puck at 10 or slower, plus a random
        // 0 to 7: a shot at 80 leaves at 10 to 17.
        int32_t off = g_Puck->speed > ToFixed(10) ? g_Puck->speed / 8 : ToFixed(8);
        g_Puck->speed = g_Puck->targetSpeed = off + ToFixed(static_cast<int32_t>(Rand() & 7));
        // The deflection is turned out to the side of the reach. Taken as it stands, the mirrored save of a
        // goalie of the other hand would kick the puck back behind him, across the mouth of his own net.
        g_Puck->SetHeading(s->facing + (left ? save.deflection : -save.deflection));
        g_Puck->StepForward();
        // A rebound off a goalie beside his post may point into the side of the net: the frame turns it on
        // its next move, from the save's point outside, rather than the step carrying it inside.
        if (InsideNetFrame(WholeUnits(g_Puck->x), WholeUnits(g_Puck->y))) {
            g_Puck->x = ToFixed(r.x);
            g_Puck->y = ToFixed(r.y);
        }
        g_Puck->Tumble();
        // A negative rebound value marks a save that kicks the puck up, and in 7 of 32 cases also
        // adds speed. Other saves push a low airborne puck down to the ice.
        if (save.rebound < 0) {
            g_Puck->verticalSpeed = ToFixed(12);
            if ((Rand() & 31) > 24)
                g_Puck->speed += Profile().goalieReboundAdd;
        } else if (g_Puck->z > 0 && z < 150) {
            g_Puck->verticalSpeed = ToFixed(-5);
        }
        s->recovery = 675;
        return 1;
    }
    s->GoalieCatchPuck();
    return 1;
}

// Answers whether he takes a puck he touches; the caller has to carry out the catch. While diving
// or going to the bench he does not take it, but a fast shot that hits him in a dive still counts
// as a save.
bool Skater::GoalieTryCatch() {
    if (!g_Puck || !match)
        return false;
    const MatchProfile& p = Profile();
    match->CallDelayedOffside(OwnEnd(this) > 0);
    if (flags & (kSkaterDiveSave | kSkaterToBench)) {
        if ((flags & kSkaterDiveSave) && g_Puck->speed > p.goalieReboundEventSpeed && PuckInFlight()) {
            RecordSave(this, ShooterAgainst(this), std::min(255, WholeUnits(g_Puck->speed) + 80), 0);
            ClearFlight();
        }
        return false;
    }
    Polar to = PolarTo(this, g_Puck);
    if (AngleApart(to.angle, facing) > 256 && g_Puck->speed >= p.goalieCatchSpeed)
        return false;
    // Out of 256: 200 for a slow puck, 100 for a faster one, and half of that when someone is
    // carrying it.
    int32_t chance = g_Puck->speed < p.goalieCatchHalfSpeed ? 200 : 100;
    if (g_Puck->carrier)
        chance /= 2;
    return static_cast<int32_t>(Rand() & 255) < chance;
}

void Skater::GoalieCatchPuck() {
    if (!g_Puck || !team)
        return;
    // A caught pass is not a save, hence the extra test of the shot counter. After GoalieDiveSave
    // the flight is already cleared and nothing is recorded here.
    if (PuckInFlight() && g_Puck->shotCountdown > 0)
        RecordSave(this, ShooterAgainst(this), std::min(255, WholeUnits(g_Puck->speed) + 80), 2);
    ClearFlight();
    g_Puck->speed = g_Puck->targetSpeed = 0;
    g_Puck->verticalSpeed = 0;
    g_Puck->SetCarrier(this, team);
    // The rest applies to a goalie who really has the puck, so it is checked again after
    // SetCarrier.
    if (!CarriesPuck())
        return;
    dekeHeading = 0;
    handler = nullptr;
    // GoaliePlay looks for an outlet pass when this has run down to 0, so he holds the puck for a
    // moment first.
    shotPassDelay = 2048;
    if (!controller)
        team->GiveControlToSlot(slot);
    if (match)
        match->frozenCount = kFrozenOnCatch;
}

// ---------------------------------------------------------------------------------------------------------
// With the puck

void Skater::GoalieStartCover() {
    flags |= kSkaterGoalieCover;
    if (match)
        match->frozenCount = kFrozenOnCover;
    // From the stance the sequence plays from its start; from other poses he joins at frame 4,
    // further into the motion.
    anim.SetAt(&Sequences::GoalieCover, anim.Playing(&Sequences::GoalieStance) ? 0 : 4);
}

// Returns true when a pass was made. False also covers the case where he chose to cover the puck,
// so GoaliePlay continues with its freeze check.
bool Skater::GoalieOutletPass() {
    if (!team || !match)
        return false;
    const GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
    if (setup && setup->LineChangeRule() != 0 && match->playState == kPlayInPlay &&
        team->MeanFatigue(0, 6) > ChangeThreshold) {
        GoalieStartCover();
        return false;
    }
    if (Abs(WholeUnits(y)) > 8400)
        return false;
    // Drawing again on 3 gives the three strips equal chances, which a remainder of four values
    // would not.
    uint32_t k = Rand() & 3;
    while (k == 3)
        k = Rand() & 3;
    // Splits the width into three strips of about 3269 units: -4904 to -1634, -1635 to 1635 and
    // 1634 to 4904.
    int32_t left = static_cast<int32_t>(k) * 326933 / 100 - 4904;
    int32_t right = static_cast<int32_t>(k) * 326933 / 100 - 163467 / 100;
    auto inStrip = [&](const Skater* p) {
        int32_t px = WholeUnits(p->x);
        int32_t along = AlongAttack(this, p->y);
        return px >= left && px <= right && along >= -8600 && along <= -2800;
    };
    Team* opp = team->opponent;
    int opponents = 0;
    for (Skater* o : opp->slots)
        if (o && !o->IsGoalie() && inStrip(o))
            ++opponents;
    // Two opposing skaters in the chosen strip rule out the pass for this call; a later call may
    // draw another strip.
    if (opponents >= 2)
        return false;
    for (int s = 0; s < 5; ++s) {
        Skater* m = team->slots[s];
        if (!m || m == this || (m->flags & (kSkaterFalling | kSkaterInjured)) || !inStrip(m))
            continue;
        int32_t x1 = std::min(WholeUnits(m->x), WholeUnits(x)),
                x2 = std::max(WholeUnits(m->x), WholeUnits(x));
        int32_t y1 = std::min(WholeUnits(m->y), WholeUnits(y)),
                y2 = std::max(WholeUnits(m->y), WholeUnits(y));
        // The lane is the box around both players, widened by 400 on all sides. A teammate
        // straight up the rink gives a box just 800 wide, which is stretched to 2000 so that
        // defenders beside the line count too.
        x1 -= 400;
        x2 += 400;
        if (x2 - x1 <= 800) {
            x1 -= 600;
            x2 += 600;
        }
        y1 -= 400;
        y2 += 400;
        bool open = true;
        for (Skater* o : opp->slots) {
            if (!o || o->IsGoalie())
                continue;
            int32_t ox = WholeUnits(o->x), oy = WholeUnits(o->y);
            if (ox >= x1 && ox <= x2 && oy >= y1 && oy <= y2)
                open = false;
        }
        // The first teammate in slot order with an empty lane gets the puck; nobody compares the
        // lanes.
        if (open)
            return PassTo(m, kPassByLane);
    }
    return false;
}

void Skater::GoalieFreezeCheck() {
    if (!team || !match || match->playState != kPlayInPlay || Abs(WholeUnits(y)) >= 8500)
        return;
    int near = 0;
    // Counts the opposing skaters within 700 units, leaving out their goalie.
    for (Skater* o : team->opponent->slots)
        if (o && !o->IsGoalie() && PairDistance(this, o) < 700)
            ++near;
    int limit = Abs(WholeUnits(y)) > 8600 ? 2 : 1;
    // More opponents than the limit make him cover at once. Exactly at the limit he does so in one
    // of eleven calls, so under steady pressure it comes after a varying delay.
    if (near > limit || (near == limit && Rand() % 11 == 0))
        GoalieStartCover();
}

// ---------------------------------------------------------------------------------------------------------
// Handlers

int Skater::GoaliePlay(Skater* s) {
    if (s->CarriesPuck()) {
        if (s->shotPassDelay == 0 && s->GoalieOutletPass())
            return 1;
        s->GoalieFreezeCheck();
        // With the puck he drifts to the middle just in front of the goal line, facing out, while
        // CheckPuckFrozen watches the hold.
        s->targetX = 0;
        s->targetY = ToFixed(OwnEnd(s) * 8340);
        s->heading3 = OutOfNet(s);
        if (s->match)
            s->match->CheckPuckFrozen(s);
    } else if (s->holdTimer > 0 || !s->GoalieSave(0)) {
        s->GoalieChoosePosition();
    }
    // States that steer him themselves. The test stands after the code above because a save, poke,
    // post hug, charge or cover may have begun in this very call, and GoalieMove would replace its
    // sequence and heading.
    constexpr uint32_t kBusy =
        kSkaterPokeCheck | kSkaterGoalieCover | kSkaterCheckingRun | kSkaterShooting | kSkaterDiveSave;
    if (!(s->flags & kBusy))
        s->GoalieMove(true);
    return 1;
}

int Skater::GoalieCharge(Skater* s) {
    Skater* o = SlotPlayer(Opponents(s), s->markedSlot);
    // A charge starts within 500 units but is kept up to 800, so an opponent backing off a little
    // does not end it.
    if (o && PolarTo(s, o).Whole() <= 800) {
        int32_t a = PolarTo(s, o).angle;
        s->heading = s->heading2 = a;
        s->heading3 = Wrap(a + 128);
        s->targetSpeed = s->topSpeed / 2;
    } else {
        Stop(s);
    }
    return 1;
}

void Skater::GoalieChargeFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    // While frames remain this just advances them; the state is released on the last one. The
    // other frame handlers below work the same way.
    if (anim->StepUnlessLast())
        return;
    s->flags &= ~(kSkaterFalling | kSkaterShooting | kSkaterCheckingRun | kSkaterPokeCheck);
    s->substate = 0;
    s->markedSlot = kNoSlot;
    anim->Set(&Sequences::GoalieStance);
}

int Skater::GoalieHoldPost(Skater* s) {
    // Called without animation, as the stance choice would replace the post sequence.
    s->GoalieMove(false);
    s->heading3 = PolarTo(0, ToFixed(OwnEnd(s) * 8600), s->x, s->y).angle;
    // The post is let go once the puck is back in front of the net, on the other side or held.
    if (g_Puck) {
        // The same measure as puckOut, but from the puck's present y. Using the same -300 mark as
        // GoalieSetStance means the post is let go where it would no longer be taken.
        int32_t c = OwnEnd(s) < 0 ? 8400 + WholeUnits(g_Puck->y) : 8400 - WholeUnits(g_Puck->y);
        bool otherSide = (g_Puck->x < 0) != (s->x < 0);
        if (c >= -300 || otherSide || g_Puck->carrier == s || PuckInFlight()) {
            s->flags &= ~kSkaterCheckingRun;
            s->anim.Set(&Sequences::GoalieStance);
        }
    }
    return 1;
}

int Skater::GoaliePokeCheck(Skater* s) {
    s->GoalieMove(false);
    if (g_Puck)
        FaceAt(s, g_Puck->x, g_Puck->y);
    s->PokeCheckHit(true);
    return 1;
}

int Skater::GoalieCover(Skater* s) {
    s->speed = std::max(0, s->speed - Profile().goalieCoverSlow);
    s->targetSpeed = 0;
    Match* m = s->match;
    if (s->CarriesPuck() && !s->anim.Playing(&Sequences::GoalieCovered)) {
        // When the cover is complete the count jumps to 4916. That is above the 4711 tested here,
        // so the jump is not repeated unless the count is set back.
        if (s->anim.Playing(&Sequences::GoalieCover) && s->anim.AtLastFrame() && m && m->frozenCount < 4711)
            m->frozenCount = 4916;
    }
    if (m && s->CarriesPuck())
        m->CheckPuckFrozen(s);
    // Tested after CheckPuckFrozen, so a freeze declared there shows in the same call.
    if (m && m->playState == kPlayFrozen)
        s->anim.Set(&Sequences::GoalieCovered);
    return 1;
}

void Skater::GoalieCoverFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    // Down on the puck until the whistle; without it the goalie gets up.
    if (s->CarriesPuck() && s->match && s->match->playState == kPlayInPlay)
        return;
    s->flags &= ~kSkaterGoalieCover;
    anim->Set(&Sequences::GoalieStance);
}

// Plays out what GoalieReadDumpIn started; the after-goal flag marks that errand here. It ends as
// soon as anyone has the puck or a human controls the goalie.
int Skater::GoaliePlayLoosePuck(Skater* s) {
    if (!g_Puck || g_Puck->carrier || HumanControlled(s)) {
        s->flags &= ~kSkaterAfterGoal;
        return 1;
    }
    // A puck too fast to catch up with is awaited: he goes behind the goal line at 8600, to y
    // 10000 and 1400 to his side. Once it slows he skates to it.
    if (g_Puck->speed > Profile().goaliePlayLooseSpeed) {
        s->targetX = ToFixed(s->x < 0 ? -1400 : 1400);
        s->targetY = ToFixed(OwnEnd(s) * 10000);
    } else {
        s->targetX = g_Puck->x;
        s->targetY = g_Puck->y;
    }
    s->GoalieMove(true);
    // These two lines must follow GoalieMove, which sets the heading and target speed they read or
    // replace. He looks where he skates and goes at half speed.
    s->heading3 = s->heading;
    s->targetSpeed = s->topSpeed / 2;
    return 1;
}

void Skater::GoalieReadDumpIn() {
    if (!g_Puck || !team || !match)
        return;
    int32_t end = OwnEnd(this);
    int32_t endAngle = end < 0 ? 768 : 256;
    // A dump-in runs wide, more than 2304 off the middle, and within 45 units, about 16 degrees,
    // of straight towards his end.
    if (Abs(WholeUnits(g_Puck->x)) <= 2304 || AngleApart(g_Puck->heading, endAngle) > 45)
        return;
    for (Skater* o : team->opponent->slots) {
        if (!o || o->IsGoalie())
            continue;
        // Multiplying by the end makes his own side positive, so one range fits both ends. A
        // single opposing skater in that range keeps him at home.
        int32_t oy = WholeUnits(o->y) * end;
        if (oy >= 2800 && oy <= 10000 && Abs(WholeUnits(o->x)) <= kRinkHalfWidth)
            return;
    }
    const GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
    bool fromFar = WholeUnits(match->lastTouchY) * end <= 0;
    bool ourTouch = match->lastTouchTeam == team;
    Skater* deepest =
        g_OnIceSlots ? (end < 0 ? g_OnIceSlots->BackSkater() : g_OnIceSlots->FrontSkater()) : nullptr;
    // Playing the puck could spoil an icing call for his team. He leaves it when the last touch
    // came from the far half or centre, was not theirs, the rule is on and no opponent is known to
    // be deepest at his end.
    bool icingMayCome = fromFar && setup && setup->IcingRule() != 0 && !ourTouch && team->Manpower() <= 0 &&
                        (!deepest || deepest->team == team);
    if (icingMayCome)
        return;
    flags |= kSkaterAfterGoal;
}

int Skater::GoalieStoppage(Skater* s) {
    Match* m = s->match;
    bool plusEnd = OwnEnd(s) > 0;
    // The four diagonals pointing out of his net, chosen by the side of the goal he stands on.
    s->heading3 = plusEnd ? (s->x < 0 ? 640 : 896) : (s->x < 0 ? 384 : 128);
    switch (s->substate) {
    case kSubstateGoalieIcing: {
        bool pending = m && (m->zoneFlags & kZoneIcing);
        if (!pending) {
            // game2d's goalie who holds the puck (frame K) plays the sequence out, and its end returns him to
            // the stance; just before or at the hold he hurries past it; earlier he leaves it at once.
            const int k = Profile().goalieIcingFrame;
            const int frame = s->anim.Playing(&Sequences::GoalieIcing) ? s->anim.frameIndex : -1;
            if (Profile().goalieHurriesPastHold && frame >= k - 1) {
                if (frame <= k) {
                    s->anim.SetAt(&Sequences::GoalieIcing, k + 1);
                    s->anim.framesPerTick = 64;
                }
                Stop(s);
                return 1;
            }
            s->flags &= ~kSkaterPlayIcedPuck;
            s->substate = 0;
            s->anim.Set(&Sequences::GoalieStance);
            return 1;
        }
        s->anim.Set(&Sequences::GoalieIcing);
        ControllerReading r;
        // While he holds for the icing a human can still turn him with the pad; with no direction
        // pressed he keeps the diagonal.
        if (s->controller && s->ReadController(&r)) {
            int32_t d = PadDirectionAngle(PadToRinkDirection(r));
            if (d >= 0)
                s->heading3 = d;
        }
        Stop(s);
        return 1;
    }
    case kSubstateGoalieAfterGoal: {
        // Goes to the side away from the puck, 500 off the middle and a little out of the net,
        // before showing the dejected sequence.
        int32_t side = g_Puck && g_Puck->x > 0 ? -1 : 1;
        s->targetX = ToFixed(side * 500);
        s->targetY = ToFixed(OwnEnd(s) * 7900);
        if (s->AtTarget()) {
            Stop(s);
            s->anim.Set(&Sequences::GoalieDejected);
        } else {
            s->GoalieMove(true);
        }
        return 1;
    }
    case kSubstateGoalieCrease:
        // While waiting he picks a new spot on the other side of the middle, 200 to 500 units out,
        // in one of 16 calls. Setting recovery to 4096 spaces these moves, as it must be back at 0
        // first.
        if (s->recovery == 0 && (Rand() & 15) == 0) {
            int32_t across = 200 + static_cast<int32_t>(Rand() % 301);
            s->targetX = ToFixed(s->x > 0 ? -across : across);
            s->targetY = ToFixed(OwnEnd(s) * 8000);
            s->recovery = 4096;
        }
        if (s->AtTarget()) {
            s->anim.Set(&Sequences::GoalieStance);
            s->GoalieStartCharge();
            s->ApplyFriction(3 * FrameTicks);
            Stop(s);
        } else {
            s->GoalieMove(true);
        }
        return 1;
    default:
        s->flags &= ~kSkaterPlayIcedPuck;
        return 1;
    }
}

void Skater::GoalieStoppageFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->Playing(&Sequences::GoalieIcing)) {
        int k = Profile().goalieIcingFrame;
        // Set before stepping, so that frame k passes at rate 3 instead of 40 and is held over
        // thirteen times as long as its neighbours.
        anim->framesPerTick = anim->frameIndex == k ? 3 : 40;
    }
    if (anim->StepUnlessLast())
        return;
    if (s->substate == kSubstateGoalieIcing) {
        s->substate = 0;
        s->flags &= ~kSkaterPlayIcedPuck;
        anim->Set(&Sequences::GoalieStance);
    } else if (s->substate == kSubstateGoalieAfterGoal) {
        // After the dejected sequence he stays in the stoppage handling and goes on to wander the
        // crease, whereas an icing returns him to normal play.
        s->substate = kSubstateGoalieCrease;
        anim->Set(&Sequences::GoalieStance);
    }
}

void Skater::GoalieDiveFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    s->flags &= ~(kSkaterFalling | kSkaterDiveSave);
    // Leaves at least one state bit set. A goalie who was on his way to the bench still has that
    // flag here and simply goes on with it.
    if (s->flags == 0)
        s->flags = kSkaterNormal;
    s->diveIndex = 0;
    anim->Set(&Sequences::GoalieStance);
}

void Skater::GoaliePassFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    // The pass motion is over once its last frame is reached, and the stance takes its place.
    s->flags &= ~kSkaterFollowThrough;
    anim->Set(&Sequences::GoalieStance);
}
