// The skaters' behaviours, locomotion and contacts, in the least form that keeps a match running: players
// skate to their targets, take a loose puck, carry it, pass it, shoot and dump it through the puck's own
// interface, fight for it, go to their faceoff places and to the bench, and goalies play the angle, save
// some shots and hold the puck for a whistle. The full skating, shooting, passing, goalie, body-contact,
// human-control and fight behaviours replace these bodies one by one; their names and results stay.
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/play_script.h"
#include "match/puck.h"
#include "match/rink.h"
#include "match/skater.h"
#include "match/team.h"
#include "match/scene_interface.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Comes off the speed for each tick of hard braking while a skater reverses, about 2.83 units in
// 16.16.
constexpr int32_t kReversalBrake = 185685; // 16.16 per tick
// Out of 1024 steps to the circle, so about 165 degrees: the wished heading must lie nearly
// straight behind before SkateLocomotion brakes instead of curving.
constexpr int32_t kReversalAngle = 470;
constexpr int32_t kBenchDoorX = 4500;
constexpr int32_t kHomeBenchY = -1000, kAwayBenchY = 2000;
constexpr int32_t kPenaltyBoxX = 4704, kHomeBoxY = 1700, kAwayBoxY = -400;
constexpr int32_t kNetY = 8600;
constexpr int32_t kCreaseY = 8200;
constexpr int16_t kShotWindUp = 340;    // countdown units (34 per tick): ten ticks
constexpr int16_t kFollowThrough = 680; // twenty ticks
constexpr int16_t kGoalieHold = 1400;   // about 0.7 s before the goalie looks for an outlet

// A zero n returns 0 without drawing, so such a call leaves the later sequence of g_GameRandom as
// it was.
uint32_t Random(uint32_t n) {
    return n ? g_GameRandom.Next() % n : 0;
}

int32_t Abs(int32_t v) {
    return v < 0 ? -v : v;
}

// The sign that turns a difference along y into progress up the ice. With attackDirection 1 a move
// from y 3000 to 1000 gives (1000 - 3000) * -1 = 2000 ahead. A skater without a team counts as
// attacking towards positive y.
int32_t Dir(const Skater* s) {
    return s->team && s->team->attackDirection == 1 ? -1 : 1;
}

// Takes a 16.16 point but returns whole units, so callers compare it with plain numbers such as
// 500.
int32_t DistanceTo(const Skater* s, int32_t px, int32_t py) {
    int32_t a, d;
    VecToAngleDist(&a, &d, s->x, s->y, px, py);
    return WholeUnits(d);
}

int32_t BenchY(const Skater* s) {
    return s->side ? kAwayBenchY : kHomeBenchY;
}

// Steers to a point at full speed or at the given cap.
void SkateTo(Skater* s, int32_t tx, int32_t ty, int32_t cap = 0) {
    // The target has to be stored first, because SteerToTarget reads it from the skater.
    // SteerToTarget also overwrites heading3 and targetSpeed, so a call to FacePoint or Stop that
    // is meant to last must come after SkateTo.
    s->targetX = tx;
    s->targetY = ty;
    s->SteerToTarget();
    // Applied after steering, which sets targetSpeed afresh; the cap can lower that speed but not
    // raise it, and 0 means no cap.
    if (cap > 0)
        s->targetSpeed = std::min(s->targetSpeed, cap);
}

// Asks for a stop rather than making one: a zero targetSpeed sends SkateLocomotion into its
// friction branch, and the skater glides until that has used up his speed. heading3 is left alone,
// so he can still turn to face something meanwhile.
void Stop(Skater* s) {
    s->targetSpeed = 0;
    s->heading2 = s->heading;
}

// Sets the wished facing, which Turn then approaches over the following ticks; the direction of
// travel is not touched.
void FacePoint(Skater* s, int32_t px, int32_t py) {
    VecAngle(&s->heading3, s->x, s->y, px, py);
}

// Includes the null test, so code that runs after a true result may use g_Puck directly.
bool PuckLoose() {
    return g_Puck && !g_Puck->carrier && g_Puck->state != kPuckDead;
}

// Where the loose puck will be a few ticks from now, inside the rink.
void PuckAhead(int ticks, int32_t* px, int32_t* py) {
    // The caller must have checked g_Puck. A prediction along a straight path can end beyond the
    // boards, hence the clamp.
    g_Puck->PredictPosition(px, py, ticks);
    ClampToRink(*px, *py);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Locomotion

void Skater::Turn(int ticks) {
    // Three directions are kept apart: heading is where the skater travels, heading2 where he
    // wants to travel, and heading3 where his body should face. Turn moves facing towards heading3
    // alone.
    int32_t d = AngleDiff(facing, heading3);
    if (d == 0) {
        angularSpeed = 0;
        return;
    }
    // The wanted turning speed grows with the angle left, and the change towards it is limited to
    // 2 per tick. With 100 steps to go, one tick and no spin yet, 100 * 200 / 1024 gives 19, cut
    // to 2, so the turn builds up as 2, 4, 6 and tops out at 22.
    int32_t f = (ticks * d * 200) / 1024 - angularSpeed;
    f = std::clamp(f, -2 * ticks, 2 * ticks);
    angularSpeed = static_cast<int16_t>(std::clamp<int32_t>(angularSpeed + f, -22, 22));
    // Keeps the last step from overshooting: with 5 steps left and a spin of 22 the spin becomes
    // 5, and facing lands exactly on heading3.
    if (Abs(angularSpeed) > Abs(d))
        angularSpeed = static_cast<int16_t>(d);
    facing = (facing + angularSpeed) & 1023;
}

// Picks one of four ways to change the velocity: coast when no speed is wanted, brake hard for a
// near reversal, slow down when too fast, or push towards the wished heading. Turning the body and
// moving follow, except while braking for a reversal, which moves and returns early.
void Skater::SkateLocomotion(Skater* s, int ticks) {
    if (s->heading != s->heading2 || s->speed != s->targetSpeed) {
        if (s->targetSpeed <= 0) {
            s->ApplyFriction(ticks);
        } else if (Abs(AngleDiff(s->heading, s->heading2)) >= kReversalAngle) {
            // A skater at 20.0 units with one tick per call stays above zero for seven calls and
            // drops below on the eighth, where his heading flips to the wished one and he starts
            // again from rest.
            s->speed -= ticks * kReversalBrake;
            if (s->speed >= 0) {
                // While braking, a skater who faces roughly the way he travels is locked to that
                // direction; one going backwards, more than a quarter circle off, keeps his
                // facing.
                if (Abs(AngleDiff(s->facing, s->heading)) <= 256)
                    s->facing = s->heading;
                s->MoveTicks(ticks);
                return;
            }
            s->heading = s->heading2;
            s->speed = 0;
        } else if (s->speed > s->targetSpeed) {
            s->ApplyFriction(ticks);
            s->heading = s->heading2;
        } else {
            int32_t h, v;
            // Adds this call's thrust along heading2 to the present velocity as vectors, so a fast
            // skater curves gradually while a slow one turns almost at once. The speed is then
            // held to targetSpeed, which is at least the present speed in this branch.
            HeadingSum(&h, &v, s->heading, s->speed, s->heading2, s->thrust * ticks);
            s->heading = h & 1023;
            s->speed = std::min(v, std::max(s->targetSpeed, s->speed));
        }
    }
    // Top speed can fall below the speed already reached, so the limit is applied again whichever
    // branch ran above.
    s->speed = std::min(s->speed, s->currentTopSpeed + s->burstSpeed);
    s->Turn(ticks);
    s->MoveTicks(ticks);
}

void Skater::GoalieLocomotion(Skater* s, int ticks) {
    SkateLocomotion(s, ticks);
}

namespace {

// The nets' frames as the skaters see them (whole units, either end): |x| below the half width, the goal
// line to the back of the net along y.
constexpr int32_t kNetHalfWidth = 620;
constexpr int32_t kNetFront = 8580, kNetBack = 9420;

// Taking y without its sign lets one test serve both ends of the rink.
bool InsideNet(int32_t wx, int32_t wy) {
    int32_t ay = std::abs(wy);
    return std::abs(wx) < kNetHalfWidth && ay > kNetFront && ay < kNetBack;
}

// A point beside the net to skate by when the straight way to the target runs through it.
bool NetWaypoint(const Skater* s, int32_t tx, int32_t ty, int32_t* wx, int32_t* wy) {
    int32_t sx = WholeUnits(s->x), sy = WholeUnits(s->y);
    int32_t ex = WholeUnits(tx), ey = WholeUnits(ty);
    // When both ends of the way are nearer the middle than 7080, the straight line between them
    // cannot reach a net, and the sampling is skipped.
    if (std::abs(sy) < kNetFront - 1500 && std::abs(ey) < kNetFront - 1500)
        return false;
    bool blocked = false;
    // Tests sixteen evenly spaced points, the last being the target itself. From (200, 9600) to
    // (0, 8000) the second point is at y 9400 and x 175, inside the frame, so the way counts as
    // blocked.
    for (int i = 1; i <= 16 && !blocked; ++i)
        blocked = InsideNet(sx + (ex - sx) * i / 16, sy + (ey - sy) * i / 16);
    if (!blocked)
        return false;
    // The point lying deeper decides which net is meant, since the other may be across the centre
    // line.
    int32_t end = (std::abs(sy) > std::abs(ey) ? sy : ey) >= 0 ? 1 : -1;
    int32_t side = sx >= 0 ? 1 : -1;
    // The corner to round lies on the skater's own side, 1000 out from the middle, so he does not
    // cross the net to reach it. It is 350 before the frame for a target in front and 350 behind
    // it otherwise: going from (200, 9600) to (0, 8000) gives the waypoint (1000, 8230).
    bool targetInFront = std::abs(ey) < kNetFront + 200;
    *wx = ToFixed(side * 1000);
    *wy = ToFixed(end * (targetInFront ? kNetFront - 350 : kNetBack + 350));
    return true;
}

} // namespace

// Steers from where the skater will be in six ticks rather than from where he is, so that his
// momentum is already counted when the direction and the remaining distance are measured.
int32_t Skater::SteerToTarget() {
    int32_t px, py;
    PredictPosition(&px, &py, 6);
    int32_t angle, distance;
    int32_t wx, wy;
    if (!IsGoalie() && NetWaypoint(this, targetX, targetY, &wx, &wy)) {
        VecToAngleDist(&angle, &distance, px, py, wx, wy);
        // The speed below is half the distance, so a short distance would make him stop at the
        // corner. The floor of 600 still asks for 300.0, and he skates through the waypoint.
        distance = std::max(distance, ToFixed(600));
    } else {
        VecToAngleDist(&angle, &distance, px, py, targetX, targetY);
    }
    // For a far target the wished heading stays within a quarter circle of the present one. That
    // is below kReversalAngle, so he sweeps round in an arc; for a near target he may brake and
    // reverse.
    if (WholeUnits(distance) > 2000) {
        int32_t d = AngleDiff(heading, angle);
        if (d > 256)
            angle = heading + 256;
        else if (d < -256)
            angle = heading - 256;
    }
    // Adding or taking 256 can leave the circle: 900 + 256 = 1156 wraps to 132.
    heading2 = angle & 1023;
    heading3 = heading2;
    // Half the distance as speed makes him ease off near the target, for example 20.0 with 40
    // units to go, while far away the top speed plus burst decides.
    targetSpeed = std::min(distance / 2, currentTopSpeed + burstSpeed);
    return targetSpeed;
}

// A square of 300 to either side rather than a circle, with the edge itself outside.
bool Skater::AtTarget() const {
    return Abs(x - targetX) < ToFixed(300) && Abs(y - targetY) < ToFixed(300);
}

bool Skater::AtScriptTarget() const {
    return Abs(x - scriptTargetX) < ToFixed(300) && Abs(y - scriptTargetY) < ToFixed(300);
}

bool Skater::NearTarget() const {
    return Abs(x - targetX) < ToFixed(600) && Abs(y - targetY) < ToFixed(600);
}

// Works on the targetX and targetY already set by the caller or the script. A puck carrier is
// limited to cruising speed plus burst, so the others can outskate him.
int Skater::SkateToTarget(Skater* s) {
    s->SteerToTarget();
    if (s->CarriesPuck())
        s->targetSpeed = std::min(s->targetSpeed, s->currentCruiseSpeed + s->burstSpeed);
    return 1;
}

int Skater::HoldPosition(Skater* s) {
    if (s->CarriesPuck()) {
        FacePoint(s, 0, ToFixed(s->team ? s->team->TargetNetY() : kNetY));
        Stop(s);
        return 1;
    }
    Stop(s);
    if (g_Puck)
        FacePoint(s, g_Puck->x, g_Puck->y);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Pressure, contacts and the puck

int Skater::Pressure() const {
    // Pressure runs from 0 to 100 by the distance of the nearest opposing skater: 600 units give
    // 100 - 20 = 80, and 3000 or more give 0. It also needs the slot table, without which it
    // reports 0.
    if (!team || !team->opponent || !g_OnIceSlots)
        return 0;
    // The result is worked out once per match tick and reused by later calls in that tick. Without
    // a match there is no tick to compare, and it is computed anew.
    if (match && pressureTick == match->tickCounter)
        return pressure;
    int32_t nearest = 3000;
    for (Skater* o : team->opponent->slots)
        if (o && !o->IsGoalie())
            nearest = std::min(nearest, g_OnIceSlots->Distance(tableSlot, o->tableSlot));
    // The method is const for its callers but stores the cached value, hence the cast.
    auto* self = const_cast<Skater*>(this);
    self->pressure = static_cast<uint8_t>(std::clamp(100 - nearest / 30, 0, 100));
    if (match)
        self->pressureTick = match->tickCounter;
    return pressure;
}

// Moves the skater directly by the push that ResolveContacts stored, leaving his speed alone, then
// clears it so that one contact shoves him once.
void Skater::ApplyImpulse() {
    if (pushStrength == 0)
        return;
    int32_t dx, dy;
    AngleToVector(&dx, &dy, pushAngle, pushStrength);
    x += dx;
    y += dy;
    pushStrength = 0;
}

bool Skater::TakePuck() {
    if (!g_Puck || !team || g_Puck->state == kPuckDead)
        return false;
    // Read before the carrier changes, so the report does not depend on what SetCarrier does with
    // the pass target.
    bool wasPassTarget = g_Puck->passTarget == this;
    g_Puck->SetCarrier(this, team);
    // WantsToShoot refuses while this is not zero, which keeps a new carrier from shooting the
    // moment he gets the puck.
    shotPassDelay = 1024;
    passIncoming = 0;
    if (wasPassTarget)
        ReportPassReceived(side, 80);
    if (IsGoalie()) {
        // GoaliePlay reads both values: it waits for the timer to run out, and substate 0 tells it
        // that an outlet pass may still be tried.
        actionTimer = kGoalieHold;
        substate = 0;
    }
    return true;
}

void Skater::ResolveContacts() {
    if (!g_OnIceSlots || tableSlot == OnIceSlots::kNoSlot)
        return;
    // Players in these states may still be pushed about, but can neither pick up a loose puck nor
    // win one from a carrier.
    constexpr uint32_t kNoPuck = kSkaterFalling | kSkaterInjured | kSkaterOverBoards | kSkaterAtBench |
                                 kSkaterToBench | kSkaterCelebrating | kSkaterAfterGoal;
    int n = g_OnIceSlots->ContactCount(tableSlot);
    for (int i = 0; i < n; ++i) {
        Actor* other = g_OnIceSlots->At(g_OnIceSlots->Contact(tableSlot, i));
        if (!other)
            continue;
        if (other == g_Puck) {
            if (!PuckLoose() || recovery != 0 || (flags & kNoPuck) || !match ||
                match->playState != kPlayInPlay)
                continue;
            if (IsGoalie()) {
                // Shots at the goalie are saved or not in its own behaviour.
                if (g_Puck->shotCountdown == 0)
                    TakePuck();
                continue;
            }
            // A fast puck moving away from the player is out of its reach.
            const OnIceSlots::Pair& toPuck = g_OnIceSlots->PairOf(tableSlot, g_Puck->slot);
            if (g_Puck->speed > ToFixed(30) && std::abs(AngleDiff(toPuck.angle, g_Puck->heading)) < 256)
                continue;
            // A hard shot is more often deflected than taken.
            if (g_Puck->shotCountdown > 2048 && Random(2) == 0) {
                // Even odds: the other half of these shots goes on to be taken below.
                g_Puck->Deflect(this);
                continue;
            }
            TakePuck();
            continue;
        }
        if (other->type != kActorSkater)
            continue;
        auto* o = static_cast<Skater*>(other);
        // Push apart.
        const OnIceSlots::Pair& pair = g_OnIceSlots->PairOf(tableSlot, o->tableSlot);
        // A quarter of the overlap, at most 20, pushes this skater straight away from the other:
        // at distance 460 the push is 10, at 300 it is cut from 50 to 20. A later contact in the
        // loop replaces an earlier push.
        int32_t overlap = ToFixed(500) - pair.distance;
        if (overlap > 0 && !(flags & (kSkaterFaceoff | kSkaterAtBench))) {
            pushAngle = static_cast<int16_t>((pair.angle + 512) & 1023);
            pushStrength = std::min(overlap / 4, ToFixed(20));
        }
        // A puck battle: a defender against the opposing carrier.
        if (o->team != team && o->CarriesPuck() && !IsGoalie() && recovery == 0 && !(flags & kNoPuck) &&
            match && match->playState == kPlayInPlay) {
            // The chance in percent to strip the carrier. A rating of 80 against 60 while
            // defending gives 12 + 5 + 8 = 25; the clamp keeps it between 2 and 40 however uneven
            // the ratings.
            int chance = 12 + (Rating(74) - o->Rating(74)) / 4 + (action == kActionDefend ? 8 : 0);
            if (static_cast<int>(Random(100)) < std::clamp(chance, 2, 40)) {
                // Winning the puck needs a recovery of 0, so the beaten carrier cannot snatch it
                // straight back on the next contact.
                o->recovery = 700;
                TakePuck();
                ReportStickOnPuck(1);
            }
        }
    }
}

void Skater::PassLeadPoint(int32_t* outX, int32_t* outY) const {
    PredictPosition(outX, outY, 20);
    ClampToRink(*outX, *outY);
}

// Besides aiming, this takes the puck off its carrier, and does so before measuring, so that the
// angle starts from the position it is released at. Both the receiver and g_Puck must exist. The
// distance returned is 16.16.
int32_t AimPassAt(Skater* receiver) {
    int32_t lx, ly;
    receiver->PassLeadPoint(&lx, &ly);
    g_Puck->SetCarrier(nullptr, nullptr);
    int32_t angle, distance;
    VecToAngleDist(&angle, &distance, g_Puck->x, g_Puck->y, lx, ly);
    g_Puck->SetHeading(angle);
    return distance;
}

// Completes what AimPassAt began, so it must come second. From here neither team possesses the
// puck, and the receiver is marked as expecting it until TakePuck clears passIncoming.
void SendPass(Skater* receiver, int32_t speed) {
    g_Puck->speed = g_Puck->targetSpeed = speed;
    g_Puck->SetPassTarget(receiver);
    g_Puck->passFlag = 4096;
    g_Puck->possessionTeam = nullptr;
    receiver->passIncoming = 32767;
}

// Does not check that this skater has the puck; ChoosePass and ScriptedPass do so first.
bool Skater::PassTo(Skater* receiver, int level) {
    if (!receiver || !g_Puck || receiver == this)
        return false;
    int32_t distance = AimPassAt(receiver);
    // Passes travel at 40 or faster, and at 60 or slower when the receiver's lead point is under
    // 2500 away: a passSpeed of 75 becomes 60 at distance 2000 but stays 75 at 3000.
    int32_t speed = std::max(passSpeed, ToFixed(40));
    if (WholeUnits(distance) < 2500)
        speed = std::min(speed, ToFixed(60));
    g_Puck->verticalSpeed = 0;
    g_Puck->z = 0;
    SendPass(receiver, speed);
    // Contacts ignore the puck until this runs out, which stops the passer from picking up his own
    // pass as it leaves him.
    recovery = 300;
    shotPassDelay = 0;
    ReportPass(this, level);
    return true;
}

Skater* Skater::ChoosePass(bool forward) {
    if (!CarriesPuck() || !team)
        return nullptr;
    int dir = Dir(this);
    Skater* best = nullptr;
    int bestScore = 0;
    for (Skater* mate : team->slots) {
        // Mates whose flags hold anything beyond normal or rush are busy, down or leaving the ice,
        // and are passed over.
        if (!mate || mate == this || mate->IsGoalie() || (mate->flags & ~(kSkaterNormal | kSkaterRush)) != 0)
            continue;
        int32_t d = g_OnIceSlots ? g_OnIceSlots->Distance(tableSlot, mate->tableSlot) : 0;
        if (d < 1200 || d > 7000)
            continue;
        int32_t ahead = (WholeUnits(mate->y) - WholeUnits(y)) * dir;
        if (forward && ahead < 0)
            continue;
        // The lane's openness: the nearest opponent to the receiver and to the middle of the lane.
        int32_t mx = (x / 2 + mate->x / 2), my = (y / 2 + mate->y / 2);
        int32_t open = 3000;
        for (Skater* o : team->opponent->slots) {
            if (!o || o->IsGoalie())
                continue;
            open = std::min(open, DistanceTo(o, mate->x, mate->y));
            // Doubling makes the middle of the lane stricter or looser than the receiver's own
            // space: an opponent rules out the pass from 700 or nearer to the receiver, or from
            // 350 or nearer to the midpoint.
            open = std::min(open, DistanceTo(o, mx, my) * 2);
        }
        // Open ice counts fully, progress by a quarter, and distance against the mate by an
        // eighth: open 1500, 800 ahead and 2400 away score 1500 + 200 - 300 = 1400. Since
        // bestScore starts at 0, a mate needs a positive score too.
        int score = open + (ahead > 0 ? ahead / 4 : 0) - d / 8;
        if (open > 700 && score > bestScore) {
            bestScore = score;
            best = mate;
        }
    }
    if (best && PassTo(best, forward ? 100 : 80))
        return best;
    return nullptr;
}

// A script may name the role that the carrier himself fills; that yields null, so he is not told
// to pass to himself.
Skater* Skater::ScriptReceiver(int which) const {
    if (!team)
        return nullptr;
    uint8_t role = which == 0 ? PassReceivers.first : PassReceivers.second;
    Skater* r = team->FindByRole(role);
    return r == this ? nullptr : r;
}

bool Skater::WantsToShoot() const {
    if (!CarriesPuck() || !team || shotPassDelay != 0 || IsGoalie())
        return false;
    int32_t netY = team->TargetNetY();
    // The distance left to the goal line in the attacking direction; it is negative once he is
    // behind the net, and the range test then rejects it.
    int32_t dy = (netY - WholeUnits(y)) * Dir(this);
    int32_t ax = Abs(WholeUnits(x));
    if (dy < 600 || dy > 4200 || ax > 2600)
        return false;
    // Closer in, more often.
    return static_cast<int32_t>(Random(4200)) > dy;
}

bool Skater::CheckOffsidePosition() const {
    return false;
}

// The chase lasts while the puck is loose and actionTimer still runs; when either ends, the flag
// goes and the caller must choose another behaviour.
bool Skater::ContinueChase() {
    if (!PuckLoose() || actionTimer == 0) {
        flags &= ~kSkaterChase;
        return false;
    }
    handler = ChaseLoosePuck;
    return true;
}

void Skater::ReleaseShot(int32_t tx, int32_t ty, bool dump) {
    if (!g_Puck || !CarriesPuck())
        return;
    g_Puck->SetCarrier(nullptr, nullptr);
    // The field acceleration serves here as the speed of the shot, with a floor of 60; a dump has
    // a fixed 70. Above 110 the same field makes the shot count as a slap shot further down.
    int32_t speed = dump ? ToFixed(70) : std::max(acceleration, ToFixed(60));
    int32_t loft = dump ? ToFixed(150) : ToFixed(Random(2) ? 0 : 300);
    g_Puck->Launch(tx, ty, loft, speed, dump ? 40 : shooting, facing, 0);
    if (dump) {
        ReportDumpIn(this, 120);
        // Must follow Launch. With a zero countdown a dumped puck is not treated as a shot, so a
        // goalie touching it simply takes it in ResolveContacts instead of making a save attempt.
        g_Puck->shotCountdown = 0;
    } else if (acceleration > ToFixed(110)) {
        ReportSlapShot(this, 200);
    } else {
        ReportWristShot(this, 160);
    }
    recovery = 500;
    shotPassDelay = 0;
}

// Raises passIncoming to at least 1 and leaves a larger value, such as the one SendPass stores,
// untouched.
void Skater::AwaitPass() {
    // Skating to meet the puck is the receiver's behaviour while it is the pass target (ChooseAction).
    passIncoming = std::max<int32_t>(passIncoming, 1);
}

void Skater::GoalieReadDumpIn() {
    // The goalie plays the puck's angle wherever it is; a dump-in needs nothing more of it yet.
}

void Skater::ResetForStoppage() {
    holdTimer = 0;
    resumePoint = kNoScriptPosition;
    scriptBranch = kNoScriptPosition;
    // Making his own place the target means AtTarget holds at once, and he does not skate off to a
    // spot left over from the last play.
    targetX = x;
    targetY = y;
}

// ---------------------------------------------------------------------------------------------------------
// Handlers chosen by flags

int Skater::AtBench(Skater*) {
    return kResultLeftIce;
}

int Skater::EnterFromBench(Skater* s) {
    s->visible = 1;
    int32_t entryX = ToFixed(s->x > 0 ? 4200 : -4200);
    SkateTo(s, entryX, s->y);
    // Once he is clear of the boards the flag goes and his home place replaces the entry point.
    // The replacement comes after SkateTo, so the steering of this call still leads him inwards.
    if (Abs(WholeUnits(s->x)) < 4500) {
        s->flags &= ~kSkaterOverBoards;
        s->targetX = s->homeX;
        s->targetY = s->homeY;
    }
    return 1;
}

int Skater::LieInjured(Skater* s) {
    Stop(s);
    if (s->fallTimer == 0)
        s->flags &= ~kSkaterInjured;
    return 1;
}

int Skater::Fall(Skater* s) {
    Stop(s);
    if (s->fallTimer == 0)
        s->flags &= ~kSkaterFalling;
    return 1;
}

int Skater::ReturnToPlay(Skater* s) {
    // A penalised player heads for the box instead, and the team fills the gap it leaves.
    if (s->entry && (s->entry->flags & (kRosterShortPenalty | kRosterLongPenalty))) {
        int32_t boxX = ToFixed(kPenaltyBoxX), boxY = ToFixed(s->side ? kAwayBoxY : kHomeBoxY);
        SkateTo(s, boxX, boxY);
        // Called on each step of the way to the box, not just on arrival, so the team need not
        // wait for him to get there.
        if (s->team)
            s->team->RefillSkaters();
        return DistanceTo(s, boxX, boxY) < 500 ? kResultAtBench : 1;
    }
    SkateTo(s, s->faceoffX, s->faceoffY);
    // Much tighter than AtTarget, since players have to line up at their faceoff places.
    if (Abs(s->x - s->faceoffX) < ToFixed(120) && Abs(s->y - s->faceoffY) < ToFixed(120)) {
        // Sets the speed to zero outright, because Stop would let him glide off his mark.
        // Assigning flags as a whole also drops whatever behaviour he was in.
        s->speed = s->targetSpeed = 0;
        s->flags = kSkaterFaceoff;
        if (s->match)
            FacePoint(s, s->match->faceoffX, s->match->faceoffY);
        // Overrides the facing just set: a goalie looks up the ice, 768 being towards negative y
        // and 256 towards positive y.
        if (s->IsGoalie() || !s->match)
            s->heading3 = s->team && s->team->attackDirection == 1 ? 768 : 256;
    }
    return 1;
}

void Skater::HoldBlueLine() {
    // A skater already going backwards is left alone, so the turn-around is started once and not
    // begun again on later calls.
    if (backwards || flags >= 128 || !team || !g_Puck)
        return;
    bool dir0 = team->attackDirection == 0;
    int32_t wy = WholeUnits(y);
    if (dir0 ? (wy < -4800 || wy > 1500) : (wy < -1500 || wy > 4800))
        return;
    int32_t ownEnd = dir0 ? 768 : 256;
    int32_t toPuck;
    VecAngle(&toPuck, x, y, g_Puck->x, g_Puck->y);
    auto near = [&](int32_t a) { return std::abs(AngleDiff(a & 1023, ownEnd)) <= 127; };
    if (!near(heading) || !near(heading2) || !near(toPuck))
        return;
    backwards = true;
    // The turn-around goes to the side the new facing lies on.
    int32_t faceTo = (heading2 + 512) & 1023;
    int32_t turn = AngleDiff(facing, faceTo);
    heading3 = faceTo;
    angularSpeed = static_cast<int16_t>(turn < 0 ? -1 : 1);
}

int Skater::ShootHandler(Skater* s) {
    if (!s->CarriesPuck()) {
        s->flags &= ~kSkaterShooting;
        return 1;
    }
    // Whoever sets kSkaterShooting also sets substate to 0; the first call here then starts the
    // wind-up, and later calls see 1 and let the timer run down.
    if (!(s->substate == 1)) {
        s->substate = 1;
        s->actionTimer = kShotWindUp;
    }
    int32_t netY = ToFixed(s->team ? s->team->TargetNetY() : kNetY);
    FacePoint(s, 0, netY);
    s->targetSpeed = std::min(s->targetSpeed, s->currentCruiseSpeed);
    if (s->actionTimer == 0) {
        // Gives -350 to 349, a random spot around the middle of the goal.
        int32_t aimX = ToFixed(static_cast<int32_t>(Random(700)) - 350);
        s->ReleaseShot(aimX, netY, false);
        s->flags = (s->flags & ~kSkaterShooting) | kSkaterFollowThrough;
        s->substate = 0;
        s->actionTimer = kFollowThrough;
    }
    return 1;
}

int Skater::FaceoffTake(Skater* s) {
    return FaceoffWait(s);
}

int Skater::FaceoffWait(Skater* s) {
    Stop(s);
    if (s->match && s->match->playState == kPlayInPlay)
        s->flags &= ~kSkaterFaceoff;
    return 1;
}

int Skater::CheckingRun(Skater* s) {
    if (s->checkTarget)
        SkateTo(s, s->checkTarget->x, s->checkTarget->y);
    if (s->actionTimer == 0 || !s->checkTarget)
        s->flags &= ~kSkaterCheckingRun;
    return 1;
}

int Skater::WarmupSkate(Skater* s) {
    if (s->NearTarget() && s->team) {
        // Moves on through eight warm-up places in a loop, and picks the next while still up to
        // 600 away, so he keeps flowing from one to the other.
        s->work1 = (s->work1 + 1) % 8;
        WarmupPlace(s->work1, s->team->attackDirection == 0, &s->targetX, &s->targetY);
    }
    SkateTo(s, s->targetX, s->targetY, s->topSpeed / 2);
    return 1;
}

int Skater::AfterGoalAgainst(Skater* s) {
    SkateTo(s, s->targetX, s->targetY, s->currentCruiseSpeed);
    if (s->AtTarget())
        Stop(s);
    return 1;
}

int Skater::CelebrateGoal(Skater* s) {
    SkateTo(s, s->targetX, s->targetY);
    if (s->AtTarget())
        Stop(s);
    return 1;
}

int Skater::Breakaway(Skater* s) {
    if (!s->CarriesPuck() || !s->team) {
        s->flags &= ~kSkaterBreakaway;
        return 1;
    }
    int32_t netY = s->team->TargetNetY();
    // Aims at a point 1500 in front of the net. For a net at 8600 that is y 7100, but from beyond
    // 5600 the shooting flag takes over, with substate 0 so that ShootHandler begins a fresh
    // wind-up.
    SkateTo(s, 0, ToFixed(netY - 1500 * Dir(s)), s->currentCruiseSpeed + s->burstSpeed);
    if (Abs(netY - WholeUnits(s->y)) < 3000) {
        s->flags = (s->flags & ~(kSkaterBreakaway | kSkaterRush)) | kSkaterShooting;
        s->substate = 0;
    }
    return 1;
}

int Skater::FollowThrough(Skater* s) {
    if (s->actionTimer == 0)
        s->flags &= ~kSkaterFollowThrough;
    return 1;
}

int Skater::StickCheck(Skater* s) {
    s->flags &= ~kSkaterStickCheck;
    return 1;
}

int Skater::PokeCheck(Skater* s) {
    s->flags &= ~kSkaterPokeCheck;
    return 1;
}

int Skater::OneTimer(Skater* s) {
    s->flags &= ~kSkaterOneTimer;
    return 1;
}

int Skater::FightBehaviour(Skater* s) {
    Stop(s);
    if (!s->match || s->match->playState != kPlayFight)
        s->flags &= ~kSkaterFighting;
    return 1;
}

int Skater::SkateToBench(Skater* s) {
    int32_t doorX = ToFixed(kBenchDoorX), doorY = ToFixed(BenchY(s));
    SkateTo(s, doorX, doorY);
    if (DistanceTo(s, doorX, doorY) < 500) {
        s->flags |= kSkaterAtBench;
        return kResultLeftIce;
    }
    return 1;
}

int Skater::MarkOpponent(Skater* s) {
    s->flags &= ~kSkaterMarking;
    return SkateToTarget(s);
}

int Skater::SkateDrill(Skater* s) {
    return SkateToTarget(s);
}

int Skater::TagUp(Skater* s) {
    // The target lies 200 nearer the centre than the line tested below, so he skates clear over it
    // instead of slowing down on top of it.
    int32_t line = 2600 * Dir(s);
    SkateTo(s, s->x, ToFixed(line));
    if (!IsPastLine(WholeUnits(s->y), 2800, Dir(s) < 0))
        s->flags &= ~(kSkaterTagUp | kSkaterOffsideMark);
    return 1;
}

int Skater::DumpBeforeChange(Skater* s) {
    if (s->CarriesPuck() && s->team)
        s->ReleaseShot(ToFixed(Random(2) ? 3500 : -3500), ToFixed(9300 * Dir(s)), true);
    return SkateToBench(s);
}

// ---------------------------------------------------------------------------------------------------------
// Handlers chosen by the play scripts

int Skater::Defend(Skater* s) {
    if (!g_Puck)
        return 1;
    int32_t px, py;
    // A carrier is met where he will be in eight ticks; a loose puck is met ten ticks ahead and
    // kept inside the rink.
    if (g_Puck->carrier)
        g_Puck->carrier->PredictPosition(&px, &py, 8);
    else
        PuckAhead(10, &px, &py);
    SkateTo(s, px, py);
    return 1;
}

int Skater::ChaseLoosePuck(Skater* s) {
    if (!g_Puck)
        return 1;
    int32_t px, py;
    PuckAhead(12, &px, &py);
    SkateTo(s, px, py);
    return 1;
}

int Skater::DefendZone(Skater* s) {
    if (!g_Puck || !s->team)
        return 1;
    // Between the puck and the own net, a third of the way out.
    int32_t netY = ToFixed(s->team->OwnNetY());
    // The point lies on the line from the centre of his own net to the puck. With the net at -8600
    // and the puck at (3000, 400) it is (1000, -5600).
    int32_t tx = g_Puck->x / 3, ty = netY + (g_Puck->y - netY) / 3;
    SkateTo(s, tx, ty);
    FacePoint(s, g_Puck->x, g_Puck->y);
    if (s->AtTarget())
        Stop(s);
    return 1;
}

int Skater::WaitForPlay(Skater* s) {
    if (s->AtTarget())
        return HoldPosition(s);
    return SkateToTarget(s);
}

int Skater::StartShotOrDump(Skater* s) {
    if (!s->CarriesPuck() || !s->team)
        return SkateToTarget(s);
    int32_t dy = (s->team->TargetNetY() - WholeUnits(s->y)) * Dir(s);
    // Nearer than 6000 to the goal line the carrier winds up at once; from further out he dumps
    // the puck in, or keeps skating if StartDump finds it too early.
    if (dy < 6000) {
        s->flags |= kSkaterShooting;
        s->substate = 0;
        return ShootHandler(s);
    }
    return StartDump(s);
}

int Skater::StartDump(Skater* s) {
    if (!s->CarriesPuck())
        return SkateToTarget(s);
    int32_t dy = (s->team->TargetNetY() - WholeUnits(s->y)) * Dir(s);
    // Dumped in from behind the red line (the offside and icing rules decide the rest).
    if (dy > 8800)
        return SkateToTarget(s);
    s->ReleaseShot(ToFixed(Random(2) ? 3800 : -3800), ToFixed(9300 * Dir(s)), true);
    return 1;
}

int Skater::StartClear(Skater* s) {
    if (!s->CarriesPuck())
        return SkateToTarget(s);
    s->ReleaseShot(ToFixed(Random(2) ? 4000 : -4000), ToFixed(500 * Dir(s)), true);
    return 1;
}

int Skater::ScriptedPass(Skater* s) {
    if (!s->CarriesPuck())
        return SkateToTarget(s);
    // Mode 0 names no receiver, and mode 2 lets the second stand in when the first is not found.
    // If no scripted pass comes off, a forward pass to any open mate is tried, and failing that he
    // carries on with the puck.
    if (PassReceivers.mode != 0) {
        Skater* r = s->ScriptReceiver(0);
        if (!r && PassReceivers.mode == 2)
            r = s->ScriptReceiver(1);
        if (r && s->PassTo(r, 90))
            return 1;
    }
    s->FaceTeammate();
    if (!s->ChoosePass(true))
        SkateToTarget(s);
    return 1;
}

int Skater::UserControl(Skater* s) {
    return SkateToTarget(s);
}

int Skater::GoalieUserControl(Skater* s) {
    return GoaliePlay(s);
}

// ---------------------------------------------------------------------------------------------------------
// Goalies

int Skater::GoaliePlay(Skater* s) {
    if (!s->team || !g_Puck)
        return 1;
    int32_t ownNet = s->team->OwnNetY();
    int32_t out = ownNet > 0 ? -1 : 1; // towards the ice
    if ((s->flags & kSkaterToBench) && !s->CarriesPuck())
        return SkateToBench(s);
    if (s->CarriesPuck()) {
        Stop(s);
        // When the hold time is over, two times in three an outlet pass is tried. If it fails or
        // is not tried, substate 1 records that he keeps the puck, and later calls do not try
        // again.
        if (s->actionTimer == 0) {
            // An open defenceman gets the puck; otherwise the goalie holds it for a whistle.
            if (s->substate == 0 && Random(3) != 0) {
                if (!s->ChoosePass(false))
                    s->substate = 1;
            } else {
                s->substate = 1;
            }
        }
        // Asked again because the pass above may have sent the puck away; while he still has it,
        // the match checks on every call whether to stop play.
        if (s->CarriesPuck() && s->match)
            s->match->CheckPuckFrozen(s);
        return 1;
    }
    // Play the angle: on the line from the net's centre to the puck, at most 600 out.
    int32_t netX = 0, netY = ToFixed(ownNet);
    int32_t angle, distance;
    VecToAngleDist(&angle, &distance, netX, netY, g_Puck->x, g_Puck->y);
    // He comes out a quarter of the puck's distance: 300 for a puck 1200 away, and the full 600
    // from 2400 on.
    int32_t reach = std::min<int32_t>(WholeUnits(distance) / 4, 600);
    int32_t dx, dy;
    AngleToVector(&dx, &dy, angle, ToFixed(reach));
    int32_t tx = std::clamp(dx, ToFixed(-500), ToFixed(500));
    // He stands at least 250 in front of the goal line. The part along y counts when it points to
    // the ice, so a puck behind the net does not draw him into the goal. With the net at -8600 and
    // the puck far straight ahead he stands at -7750.
    int32_t ty = netY + ToFixed(out * 250) + (out > 0 ? std::max(dy, 0) : std::min(dy, 0));
    SkateTo(s, tx, ty, s->currentCruiseSpeed);
    if (s->AtTarget())
        Stop(s);
    FacePoint(s, g_Puck->x, g_Puck->y);

    // A shot or a loose puck at the goalie: one save attempt per shot.
    if (g_Puck->shotCountdown == 0)
        s->work1 = 0;
    if (PuckLoose() && g_Puck->shotCountdown > 0 && s->work1 == 0 && g_OnIceSlots &&
        g_OnIceSlots->Distance(s->tableSlot, g_Puck->slot) < 450 && WholeUnits(g_Puck->z) < 500) {
        // Set before the draw, so a failed attempt is not repeated on the next tick while the same
        // shot is still on its way; it is cleared when shotCountdown reaches 0.
        s->work1 = 1;
        // In percent: a Rating(63) of 90 gives 55 + 30 = 85. On a miss nothing happens and the
        // puck keeps going.
        int chance = 55 + s->Rating(63) / 3;
        Skater* shooter = g_Puck->lastCarrier;
        if (static_cast<int>(Random(100)) < chance) {
            // Half of the stopped shots slower than 70 are held; faster ones and the other half
            // rebound.
            if (g_Puck->speed < ToFixed(70) && Random(2) == 0) {
                g_Puck->shotCountdown = 0;
                s->TakePuck();
                RecordSave(s, shooter, 150, 0);
            } else {
                g_Puck->Deflect(s);
                RecordSave(s, shooter, 180, 1);
            }
        }
    }
    return 1;
}

int Skater::GoalieDiveSave(Skater* s) {
    s->flags &= ~kSkaterDiveSave;
    return 1;
}

int Skater::GoalieCharge(Skater* s) {
    s->flags &= ~kSkaterShooting;
    return 1;
}

// Drops its flag and plays the angle within the same call, so the goalie does not stand idle for a
// tick.
int Skater::GoalieHoldPost(Skater* s) {
    s->flags &= ~kSkaterCheckingRun;
    return GoaliePlay(s);
}

int Skater::GoalieCover(Skater* s) {
    s->flags &= ~kSkaterGoalieCover;
    return GoaliePlay(s);
}

int Skater::GoaliePlayLoosePuck(Skater* s) {
    s->flags &= ~kSkaterAfterGoal;
    return GoaliePlay(s);
}

int Skater::GoalieStoppage(Skater* s) {
    // Plays the iced puck, or stands in the crease after a goal against.
    if (s->substate == 27 && PuckLoose() && s->match && s->match->playState == kPlayInPlay) {
        SkateTo(s, g_Puck->x, g_Puck->y, s->currentCruiseSpeed);
        return 1;
    }
    if (s->team)
        SkateTo(s, 0, ToFixed(s->team->OwnNetY() + (s->team->OwnNetY() > 0 ? -400 : 400)),
                s->currentCruiseSpeed);
    if (s->AtTarget())
        Stop(s);
    if (s->match && s->match->playState == kPlayInPlay && s->substate != 27)
        s->flags &= ~kSkaterPlayIcedPuck;
    // Resetting substate matters because GoaliePlay tries an outlet pass only from substate 0.
    if (s->substate == 27 && (!PuckLoose() || (s->match && s->match->playState != kPlayInPlay))) {
        s->flags &= ~kSkaterPlayIcedPuck;
        s->substate = 0;
    }
    return 1;
}

int Skater::GoaliePokeCheck(Skater* s) {
    s->flags &= ~kSkaterPokeCheck;
    return GoaliePlay(s);
}

// The crease the goalies return to.
static_assert(kCreaseY < kNetY);
