// Where the skaters go: chasing and defending, defending the zone, intercepting, marking, the breakaway,
// tagging up for offside, the faceoff, the trips to and from the bench and the penalty box, the skate to
// the faceoff place, the wander of a stoppage, the opening skate, and the goal celebrations.
#include "match/skater.h"

#include "base/fixed_math.h"
#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/skater_anims.h"
#include "match/skater_basics.h"

using namespace SkaterBasics;

namespace {

// The breakaway's waypoints for a team attacking +y (the side bit flips the x signs).
constexpr int32_t kWaypoints[4][2] = {{500, 3000}, {-500, 4500}, {100, 6000}, {-300, 7200}};

// The drill path of each role in the attacking zone, for a team attacking +y: the entry's y and 1500
// nearer the blue line.
constexpr int32_t kDrill[10][2] = {{0, 3600}, {-2400, 3500}, {2400, 3500},  {-1800, 3300}, {1800, 3300},
                                   {0, 3400}, {0, 3600},     {-2200, 3500}, {2200, 3500},  {0, 3600}};

// Both boxes lie at positive x, across the ice from the benches, which SkateToBench puts at x =
// -4744. The side flag picks the y.
constexpr int32_t kPenaltyBoxX = 4704, kHomeBoxY = 1700, kAwayBoxY = -400;

// A point ahead of the puck or its carrier may lie past the boards, where a skater, whose body keeps
// his radius inside them, never gets: aiming there he would press the boards on the spot. He aims at
// the nearest point he can reach.
void ClampToReach(const Skater* s, int32_t& x, int32_t& y) {
    const int32_t maxX = ToFixed(kRinkHalfWidth - s->radius), maxY = ToFixed(kRinkHalfLength - s->radius);
    x = std::clamp(x, -maxX, maxX);
    y = std::clamp(y, -maxY, maxY);
}

// A human's switch buttons while the game moves its player: 22 to the best-placed team-mate, 24 to the
// goalie.
int HumanSwitch(const Skater* s) {
    // A result of 1 means nothing was asked for, and the script methods pass any other number on
    // as their own result. A puck carrier cannot be switched away from, and 22 wins when both
    // buttons are newly pressed.
    ControllerReading r;
    if (!s->controller || s->CarriesPuck() || !s->ReadController(&r))
        return 1;
    if (r.pressed & (1u << 8))
        return 22;
    if ((r.pressed & (1u << 11)) && s->MaySwitchToGoalie())
        return 24;
    return 1;
}

// Holding a controller is not enough: with the stick at rest the direction is 0, so the goal
// scenes go on moving a human's player by themselves until he steers.
bool PadMoved(const Skater* s) {
    ControllerReading r;
    return s->controller && s->ReadController(&r) && PadToRinkDirection(r) != 0;
}

// Null covers three cases alike: no puck, a loose puck, and a puck carried by a team-mate. Callers
// that must tell them apart look at the carrier themselves.
Skater* OpposingCarrier(const Skater* s) {
    return g_Puck && g_Puck->carrier && g_Puck->carrier->team != s->team ? g_Puck->carrier : nullptr;
}

void SkateAt(Skater* s, int32_t x, int32_t y) {
    s->targetX = x;
    s->targetY = y;
    Skater::SkateToTarget(s);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Pressure

int Skater::Pressure() {
    uint16_t now = Tick(this);
    // The result is reused on the tick it was worked out and on the next one. Casting the
    // difference to 16 bits carries it over the counter's wrap: stored 65534 and now 0 gives 2, so
    // the sum is done afresh. A stored 0xFFFF means there is no result yet.
    if (pressureTick != 0xFFFF && static_cast<uint16_t>(now - pressureTick) < 2)
        return pressure;
    int32_t sum = 0;
    if (Team* opp = Opponents(this)) {
        for (Skater* o : opp->slots) {
            if (!o)
                continue;
            Polar to = PairPolar(this, o);
            int32_t d = to.Whole();
            if (d >= 2000)
                continue;
            // Doubling a goalie's distance makes him count for less, and from far off he even
            // lowers the sum: 1600 ahead he counts as 3200, giving 85 - 100 = -15.
            int32_t weighted = o->IsGoalie() ? 2 * d : d;
            // Angles run 1024 to the full turn, so 127 is just under 45 degrees either side of the
            // heading and 472 leaves 40 units either side of straight behind. A skater 640 ahead
            // adds 85 - 20 = 65; the same distance behind adds 60 - 20 = 40. Opponents at the
            // sides add nothing.
            int32_t off = AngleApart(to.angle, heading);
            if (off <= 127)
                sum += 85 - weighted / 32;
            else if (off > 472 && d <= 1100)
                sum += 60 - weighted / 32;
        }
    }
    // Several opponents can push the sum past 100 and a distant goalie can push it below 0, so it
    // is clamped before it is stored in eight bits.
    pressure = static_cast<uint8_t>(std::clamp(sum, 0, 100));
    pressureTick = now;
    return pressure;
}

// ---------------------------------------------------------------------------------------------------------
// Defence

int Skater::Defend(Skater* s) {
    if (!g_Puck)
        return 1;
    Skater* c = g_Puck->carrier;
    if (c && c->team == s->team) {
        // Clearing the timer also ends a chase, because ContinueChase goes on only while it is
        // above zero.
        s->holdTimer = 0;
        return 1;
    }
    if (c) {
        Polar toCarrier = PairPolar(s, c);
        if (toCarrier.Whole() <= 800) {
            Polar toPuck = PairPolar(s, g_Puck);
            // The puck is played only when it is nearer than the man, within 600, and within 45
            // degrees of where he faces. Otherwise the body is tried next.
            if (toPuck.distance < toCarrier.distance && toPuck.Whole() <= 600 &&
                AngleApart(toPuck.angle, s->facing) <= 128) {
                // With equal ratings the roll must be 32 or more out of 0 to 63, an even chance.
                // Each point of rating74 over rating66 adds one value in 64 to the chance of
                // TryCheck; the rest go into the carrier with StartCheck.
                if (static_cast<int32_t>(Rand() & 63) + s->rating74 - s->rating66 - 31 > 0)
                    s->TryCheck();
                else
                    s->StartCheck(c);
                return 1;
            }
            if (AngleApart(toCarrier.angle, s->facing) <= 128) {
                // Angle 256 points to +y and 768 to -y, so this is the direction of his own net.
                // Facing within 45 degrees of it he tries a hook first, and StartCheck follows
                // only if the hook did not start.
                int32_t ownEnd = s->AttacksPlusY() ? 768 : 256;
                bool facingOwnEnd = AngleApart(s->facing, ownEnd) <= 128;
                if (!facingOwnEnd || !s->TryHook())
                    s->StartCheck(c);
                return 1;
            }
            // Close by but not in front of him, the carrier is chased where he stands. The lead
            // used farther out is dropped here, so the skater turns to face him and can check on a
            // later run.
            SkateAt(s, c->x, c->y);
            return 1;
        }
        int32_t ax, ay;
        c->PredictPosition(&ax, &ay, 16);
        ClampToReach(s, ax, ay);
        SkateAt(s, ax, ay);
        return 1;
    }
    int32_t ax, ay;
    g_Puck->PredictPosition(&ax, &ay, 16);
    ClampToReach(s, ax, ay);
    s->targetX = ax;
    s->targetY = ay;
    // Within 300 of the loose puck he holds his place rather than sprinting on. Farther away he
    // asks for a burst before the skating step is taken.
    if (PairDistance(s, g_Puck) <= 300) {
        HoldPosition(s);
    } else {
        s->burstRequest = 1;
        SkateToTarget(s);
    }
    return 1;
}

bool Skater::ContinueChase() {
    bool loose = g_Puck && !g_Puck->carrier;
    bool theirs = OpposingCarrier(this) != nullptr;
    // A timer above 10240 is not treated as a chase here, and EndChase leaves such a value
    // running. A puck gone to a team-mate, or no puck at all, ends the chase whatever time is
    // left.
    if (holdTimer > 0 && holdTimer <= 10240 && (loose || theirs)) {
        handler = Defend;
        return true;
    }
    EndChase();
    return false;
}

void Skater::EndChase() {
    // The hold timer still counts down the chase: left running, it would keep him on the chase's last aim,
    // where the carrier was heading and a team-mate chasing with him aims too, until it ran out. His play
    // picks his part afresh.
    if ((flags & kSkaterChase) && holdTimer <= 10240)
        holdTimer = 0;
    flags &= ~kSkaterChase;
}

int Skater::DefendZone(Skater* s) {
    if (!g_Puck)
        return 1;
    int32_t netY = ToFixed(s->OwnNetY());
    Polar toPuck = PolarTo(s, g_Puck);
    // Within 2200 of his own net the zone place no longer matters and he plays the puck or its
    // carrier directly. The distance is measured from the net to the puck, not from the skater.
    if (PolarTo(0, netY, g_Puck->x, g_Puck->y).Whole() <= 2200)
        return Defend(s);
    // A defender whose own side has the puck (he may have just taken it himself) checks nobody for it: he
    // falls back towards his net until his next script run gives him an attacker's part.
    const bool ours = g_Puck->carrier && g_Puck->carrier->team == s->team;
    if (!ours && toPuck.Whole() <= 700 && AngleApart(toPuck.angle, s->facing) <= 128) {
        s->TryCheck();
        return 1;
    }
    // The place is 5/16 of the way from the puck to the net, whose x is 0. With the puck at (1600,
    // 0) and a net at y = -6400 it is (1100, -2000). Dividing before multiplying keeps the
    // intermediate values small.
    s->targetX = g_Puck->x - g_Puck->x / 16 * 5;
    s->targetY = g_Puck->y + (netY - g_Puck->y) / 16 * 5;
    Skater* c = OpposingCarrier(s);
    bool shooting = c && (c->flags & kSkaterShooting);
    bool inOwnZone = AlongAttack(s, g_Puck->y) < -2800;
    if (s->NearTarget()) {
        HoldPosition(s);
        if (shooting) {
            // With the puck a quarter turn or more away from his facing he cannot block from where
            // he stands, so the only answer is TryIntercept, and that only in his own zone.
            if (AngleApart(toPuck.angle, s->facing) >= 256) {
                if (inOwnZone)
                    s->TryIntercept();
            } else if (toPuck.Whole() <= 1200 && (Rand() & 3) == 0) {
                s->TryCheck();
            } else {
                Stop(s);
                // He turns towards the puck and StickCheck takes over as the handler. The substate
                // must be set along with the flag and handler, since it marks this as a block
                // rather than an ordinary stick check.
                s->heading3 = toPuck.angle;
                s->anim.Set(&Sequences::Block);
                s->flags |= kSkaterStickCheck;
                s->substate = kSubstateBlock;
                s->handler = StickCheck;
            }
        } else if (!ours && s->holdTimer < 1024 && AngleApart(toPuck.angle, s->facing) <= 128 &&
                   (Rand() & 15) == 0 && toPuck.Whole() <= 1100) {
            if (!s->TryIntercept()) {
                s->TryCheck();
                s->shotTimer = 512;
            }
        }
        return 1;
    }
    if (shooting && inOwnZone && s->TryIntercept())
        return 1;
    SkateToTarget(s);
    int32_t away = AngleApart(s->heading, toPuck.angle);
    int32_t ownEnd = s->AttacksPlusY() ? 768 : 256;
    int32_t limit = s->AttacksPlusY() ? Profile().defendZoneSpeed : Profile().defendZoneSpeed - ToFixed(2);
    // Skating fast towards his own net with the puck behind him, he turns about by half a turn.
    // One already going backwards is left alone, or he would turn again on every run.
    if (!s->backwards && s->speed > limit && away > 256 && AngleApart(s->heading, ownEnd) <= 128)
        s->StartTurnaround(Wrap(s->heading + 512));
    Polar toTarget = PolarTo(s->x, s->y, s->targetX, s->targetY);
    // A target close by but more than a quarter turn off his heading would be overshot at full
    // speed, so he drops to a quarter of his top speed while he comes round.
    if (toTarget.Whole() <= 600 && AngleApart(toTarget.angle, s->heading) > 256)
        s->targetSpeed = std::min(s->targetSpeed, s->currentTopSpeed / 4);
    return 1;
}

bool Skater::TryIntercept() {
    Skater* c = OpposingCarrier(this);
    if (!c || !g_Puck)
        return false;
    // Distances along the attack are negative in his own half, so the carrier must be between the
    // blue line at -2800 and -6600, just short of the net area.
    int32_t along = AlongAttack(this, c->y);
    if (along > -2800 || along < -6600)
        return false;
    Polar toPuck = PolarTo(this, g_Puck);
    if (toPuck.Whole() < 500 || toPuck.Whole() > 2400)
        return false;
    int32_t netY = ToFixed(OwnNetY());
    int32_t line = PolarTo(0, netY, g_Puck->x, g_Puck->y).angle;
    // He must be crossing the line from net to puck at 45 to 135 degrees. Skating along that line,
    // either way, he would not lay himself across the shot.
    int32_t across = AngleApart(heading, line);
    if (across < 128 || across > 384)
        return false;
    // Seen from the net, he must also stand within 170 units, about 60 degrees, of the puck's
    // direction; otherwise he is too far to the side of the shot.
    if (AngleApart(PolarTo(0, netY, x, y).angle, line) > 170)
        return false;
    Stop(this);
    const bool quarterTurn = Profile().stickCheckQuarterTurn;
    // The sign tells which side of his heading the puck is on. It is reversed for the hand the
    // sequences are drawn for, and again when he skates backwards, because he then faces against
    // his heading.
    int32_t g = AngleDiff(heading, toPuck.angle);
    // The sprite game's two checks are drawn for the other hand.
    if (quarterTurn ? !Handed() : Handed())
        g = -g;
    if (backwards)
        g = -g;
    bool second = g < 0;
    anim.Set(second ? &Sequences::SprawlRight : &Sequences::SprawlLeft);
    flags |= kSkaterStickCheck;
    substate = kSubstateBlock;
    if (quarterTurn) {
        int32_t o = Handed() ? -256 : 256;
        // Either hand ends up turning a quarter turn to the puck's side. Handed, heading 0, puck
        // at 200: g stays positive, so facing - (-256) adds 256. Not handed, g turns negative and
        // facing + 256 gives the same.
        facing = heading3 = Wrap(second ? facing + o : facing - o);
        spinAngle = facing << 16;
    }
    return true;
}

int Skater::WaitForPlay(Skater* s) {
    HoldPosition(s);
    // He looks for someone to mark only once he has slowed below a quarter of his top speed.
    if (s->speed >= s->currentTopSpeed / 4)
        return 1;
    Team* opp = Opponents(s);
    for (int i = 0; opp && i < 6; ++i) {
        Skater* o = opp->slots[i];
        if (!o || o->IsGoalie())
            continue;
        Polar to = PairPolar(s, o);
        // In front of him an opponent counts up to 800 away, behind him only up to 500. The search
        // takes the first that fits in slot order, not the nearest.
        if (to.Whole() > 800 || (AngleApart(to.angle, s->facing) > 256 && to.Whole() > 500))
            continue;
        s->holdTimer = 5120;
        s->flags |= kSkaterMarking;
        s->markedSlot = static_cast<int16_t>(i);
        s->substate = kSubstateMarking;
        break;
    }
    return 1;
}

int Skater::MarkOpponent(Skater* s) {
    s->FollowMarkedOpponent();
    return 1;
}

void Skater::FollowMarkedOpponent() {
    Team* opp = Opponents(this);
    // If the marked slot has emptied, the first filled opposing slot takes its place for this run;
    // markedSlot itself is not changed.
    Skater* o = SlotPlayer(opp, markedSlot);
    for (int i = 0; !o && opp && i < 6; ++i)
        o = opp->slots[i];
    bool started = false;
    if (o) {
        targetX = o->x;
        targetY = o->y;
        started = LookForHit();
        if (started)
            substate = 0;
        else
            SkateToTarget(this);
    }
    // Marking ends on a started hit, a substate changed elsewhere, a timer under 1024 or no
    // opponent. From the 5120 set at the start that leaves 4096 to run down. A substate that
    // something else has set is kept, and AfterGoalAgainst watches for the marking value to
    // vanish.
    if (started || substate != kSubstateMarking || holdTimer < 1024 || !o) {
        flags &= ~kSkaterMarking;
        if (substate == kSubstateMarking)
            substate = 0;
        resumePoint = kNoScriptPosition;
    }
}

// ---------------------------------------------------------------------------------------------------------
// The rush

int Skater::Breakaway(Skater* s) {
    if (s->controller)
        return UserControl(s);
    if (!g_Puck)
        return 1;
    if (!s->CarriesPuck()) {
        // Losing the puck clears the route, so if he regains it the waypoint number differs from
        // substate 0 and a target is picked afresh.
        s->substate = 0;
        s->waypointSide = 0;
        s->holdTimer = 0;
        s->dekeCount = 0;
        SkateAt(s, g_Puck->x, g_Puck->y);
        return 1;
    }
    int32_t sign = s->AttacksPlusY() ? 1 : -1;
    int32_t along = AlongAttack(s, s->y);
    int w = 0;
    // A waypoint counts as passed 200 short of its y. At 4400 along the attack the first two are
    // passed (2800 and 4300) and the third is not (5800), so w is 2.
    while (w < 4 && along > kWaypoints[w][1] - 200)
        ++w;
    if (w >= 4) {
        int32_t d = PolarTo(s->x, s->y, 0, ToFixed(s->AttackedNetY())).Whole();
        int32_t r = static_cast<int32_t>(Rand() & 7);
        // Past the last waypoint he must shoot. The slap shot needs more than 3000 to 3700 to the
        // net, the limit drawn anew in steps of 100; nearer in he takes the ordinary shot.
        if (d > 3000 + 100 * r && d <= 12000)
            s->StartSlapShot();
        else
            s->StartShot();
        s->flags &= ~kSkaterBreakaway;
        s->holdTimer = 0;
        s->action = kActionSkate;
        return 1;
    }
    // The side may flip only on the way to the first waypoint, one run in four. A target already
    // set is kept, so a flip shows from the next waypoint on.
    if (w == 0 && (Rand() & 3) == 0)
        s->waypointSide ^= 1;
    // The target is set once per waypoint. Setting it on each run would redraw the small random
    // offset of 0 to 4 and make him weave.
    if (w + 1 != s->substate) {
        s->substate = w + 1; // the waypoint being skated to, from 1
        int32_t wx = kWaypoints[w][0] + static_cast<int32_t>(Rand() % 5);
        if (s->waypointSide)
            wx = -wx;
        s->targetX = ToFixed(sign * wx);
        s->targetY = ToFixed(sign * kWaypoints[w][1]);
    }
    if (Team* opp = Opponents(s)) {
        // With the goalie within 2000 a wish to shoot drops the breakaway early, before the last
        // waypoint is reached.
        if (Skater* g = opp->Goalie(); g && PolarTo(s, g).Whole() <= 2000 && s->WantsToShoot()) {
            s->flags &= ~kSkaterBreakaway;
            return 1;
        }
    }
    SkateToTarget(s);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Offside

bool Skater::CheckOffsidePosition() {
    if (!team || !g_Puck)
        return false;
    if (CarriesPuck()) {
        int32_t along = AlongAttack(this, y);
        // The carrier waits only in the last 500 before the blue line, and only while team-mates
        // are caught in the zone. Once he is over the line there is nothing left to wait for.
        if (along >= 2300 && along <= 2800 && team->FlagPlayersInZone(kSkaterTagUp)) {
            holdTimer = 6144;
            return true;
        }
        return false;
    }
    // With the puck already beyond either blue line, a skater without it has no offside to avoid
    // here.
    if (Abs(WholeUnits(g_Puck->y)) >= 2800)
        return false;
    if (AlongAttack(this, y) - AlongAttack(this, g_Puck->y) <= 1000)
        return false;
    int32_t ax, ay;
    // His own motion is looked at ahead of time, so he is pulled up while still approaching the
    // line, provided he is more than 1000 ahead of the puck.
    PredictPosition(&ax, &ay, AttacksPlusY() ? 28 : 20);
    if (AlongAttack(this, ay) <= 2800)
        return false;
    holdTimer = 2048;
    flags |= kSkaterTagUp;
    return true;
}

int Skater::TagUp(Skater* s) {
    int32_t attacked = s->AttacksPlusY() ? 256 : 768;
    if (s->CarriesPuck()) {
        // The carrier turns two thirds of the way towards the attacked end: heading 0 with the end
        // at 256 gives 170. At half cruising speed this gives team-mates time to get out.
        s->heading2 = Wrap(s->heading + AngleDiff(s->heading, attacked) * 2 / 3);
        s->heading3 = s->heading2;
        s->targetSpeed = s->currentCruiseSpeed / 2;
        if (s->holdTimer == 0 || Abs(WholeUnits(s->y)) < 1800) {
            s->flags &= ~kSkaterTagUp;
            s->ChoosePass(&Skater::ScoreForwardPass);
        }
        s->ChooseSkatingAnim();
        return 1;
    }
    // The wait ends when its time is up or the puck has gone over a blue line.
    if (s->holdTimer == 0 || (g_Puck && Abs(WholeUnits(g_Puck->y)) > 2800)) {
        s->flags &= ~kSkaterTagUp;
        return 1;
    }
    int32_t along = AlongAttack(s, s->y);
    // More than 400 inside the zone he follows his role's drill path, whose nearer ends lie at
    // 1800 to 2100 and so lead out over the line at 2800.
    if (along > 3200)
        return SkateDrill(s);
    // Back over the line, choosing a way by the skater's place and the puck.
    int32_t wx = WholeUnits(s->x);
    int32_t own = s->AttacksPlusY() ? 768 : 256;
    static constexpr int32_t kWays[4] = {0, 256, 512, 768};
    int32_t best = own, bestScore = -1000;
    for (int32_t way : kWays) {
        // Straight back starts with 3 and straight on with -3; the sideways ways start at 0. A
        // sideways way can still win: against the +x boards, already heading 512 with the puck on
        // that side, it scores 2 + 1 + 1 = 4. On a tie the way listed first is kept.
        int32_t score = way == own ? 3 : (way == attacked ? -3 : 0);
        if ((wx > 3404 && way == 512) || (wx < -3404 && way == 0))
            score += 2;
        if (AngleApart(way, s->heading) <= 128)
            ++score;
        if (g_Puck && ((way == 0 && g_Puck->x > s->x) || (way == 512 && g_Puck->x < s->x)))
            ++score;
        if (score > bestScore) {
            bestScore = score;
            best = way;
        }
    }
    // Still over the line, he slants 45 degrees towards the boards on his own side of the ice.
    // Attacking +y with x at or above 0, 768 + 128 = 896 points to -y and +x.
    if (along > 2800 && best == own)
        best = Wrap(best + (wx >= 0 ? (s->AttacksPlusY() ? 128 : -128) : (s->AttacksPlusY() ? -128 : 128)));
    int32_t dx, dy;
    AngleToVector(&dx, &dy, best, ToFixed(1000));
    s->targetX = s->x + dx;
    s->targetY = s->y + dy;
    SkateToTarget(s);
    s->targetSpeed = std::min(s->targetSpeed, s->topSpeed / 2);
    return 1;
}

int Skater::SkateDrill(Skater* s) {
    // A role past the end of the table falls back to entry 0.
    int role = s->role <= 9 ? s->role : 0;
    int32_t sign = s->AttacksPlusY() ? 1 : -1;
    // work2 holds which end of the path he is skating to and flips on arrival, so he goes back and
    // forth between the two until the script changes.
    int32_t dy = s->work2 ? -1500 : 0;
    s->targetX = ToFixed(sign * kDrill[role][0]);
    s->targetY = ToFixed(sign * (kDrill[role][1] + dy));
    if (s->AtTarget())
        s->work2 ^= 1;
    SkateToTarget(s);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Faceoffs

void Skater::HoldFaceoffPlace() {
    speed = targetSpeed = 0;
    heading2 = heading;
    // With his speed at zero he is moved directly, an eighth of the gap each run: 80 off becomes
    // 70. When both axes are within 10 he is left where he is.
    if (Abs(faceoffX - x) > ToFixed(10) || Abs(faceoffY - y) > ToFixed(10)) {
        x += (faceoffX - x) / 8;
        y += (faceoffY - y) / 8;
    }
    if (g_Puck)
        FaceAt(this, g_Puck->x, g_Puck->y);
}

int Skater::FaceoffTake(Skater* s) {
    // A player due for the bench is not held at the dot. The flag leaves word that a faceoff place
    // is waiting, and nothing else is done this run.
    if (s->flags & kSkaterToBench) {
        s->flags |= kSkaterToFaceoff;
        return 1;
    }
    s->HoldFaceoffPlace();
    if (s->team)
        s->team->ControlPlayer(s->slot);
    bool swiping = s->anim.Playing(&Sequences::SwipeForehand) || s->anim.Playing(&Sequences::SwipeBackhand);
    if (swiping)
        return 1;
    if (!s->anim.Playing(&Sequences::Ready)) {
        s->anim.Set(&Sequences::Ready);
        return 1;
    }
    // He must be in the ready stance and turned to within 10 of the wanted facing before a swipe
    // is accepted, so presses made earlier have no effect.
    if (AngleApart(s->facing, s->heading3) > 10)
        return 1;
    const MotionSequence* swipe = nullptr;
    ControllerReading r;
    if (s->controller && s->ReadController(&r)) {
        if (r.pressed & (1u << 6))
            swipe = &Sequences::SwipeForehand;
        else if (r.pressed & (1u << 9))
            swipe = &Sequences::SwipeBackhand;
    } else if (Match* m = s->match) {
        // Without a human the swipe waits for the last half second of the stoppage clock, and for
        // everyone to have stopped skating to their places.
        bool late = m->stoppageTimer && m->stoppageTimer->Value() < kClockSecond / 2 &&
                    !(m->playState & kPlaySkatingToPlaces);
        // The roll is made anew on every run in that half second. A rating74 of 90 gives 30
        // chances in 256 each time, so a better rating tends to swipe sooner.
        if (late && m->faceoffSpot != 5 && m->faceoffSpot != 6 &&
            static_cast<int32_t>(Rand() & 255) < s->rating74 / 3)
            swipe = (Rand() & 1) ? &Sequences::SwipeBackhand : &Sequences::SwipeForehand;
    }
    if (swipe) {
        s->anim.Set(swipe);
        ReportFaceoffSwipe();
    }
    return 1;
}

int Skater::FaceoffWait(Skater* s) {
    if (s->flags & kSkaterToBench) {
        s->flags |= kSkaterToFaceoff;
        return 1;
    }
    s->HoldFaceoffPlace();
    if (s->IsGoalie())
        s->anim.Set(&Sequences::GoalieStance);
    else
        s->anim.Set(&Sequences::Ready);
    if (s->faceoffTaker == 1)
        return 1;
    int result = HumanSwitch(s);
    // In a penalty shot the team-mate button brings up the goalie instead.
    if (result == 22 && !s->IsGoalie() && s->match && s->match->PenaltyShotAwarded())
        result = 24;
    return result;
}

void Skater::SwipeFrame(ActorAnim* anim) {
    ActorAnim::AdvanceOnly(anim);
}

// ---------------------------------------------------------------------------------------------------------
// The bench and the box

int Skater::SkateToBench(Skater* s) {
    // Each slot has its own place along the bench, so players do not meet at one gate: slot 2 goes
    // to 1900 on one side and to -900 on the other.
    int32_t by = s->side ? 1100 + 400 * s->slot : -200 - 350 * s->slot;
    s->targetX = ToFixed(-4744);
    s->targetY = ToFixed(by);
    bool injured = s->entry && (s->entry->flags & kRosterInjured);
    if (injured) {
        // An injured player gets three quarters of his top speed and no burst, and glides to the
        // bench without the normal skating step.
        s->currentTopSpeed = s->topSpeed - s->topSpeed / 4;
        s->currentCruiseSpeed = s->cruiseSpeed / 2;
        s->burstSpeed = 0;
        s->SteerToTarget();
        s->targetSpeed = std::min(s->targetSpeed, s->currentTopSpeed);
        s->heading3 = s->heading2;
        s->anim.Set(&Sequences::Glide);
    } else if (s->IsGoalie()) {
        s->GoalieMove(true);
        s->heading3 = s->heading2;
    } else {
        SkateToTarget(s);
    }
    Polar to = PolarTo(s->x, s->y, s->targetX, s->targetY);
    if (to.Whole() <= 1000)
        s->heading3 = s->Handed() ? 256 : 768;
    if (to.Whole() <= 300) {
        // A goalie leaves at once with 20. Other players are set on the bench line and play the
        // leaving sequence, and AtBench gives the 20 when it has finished.
        if (s->IsGoalie())
            return 20;
        s->x = ToFixed(Profile().benchLineX);
        s->speed = s->targetSpeed = 0;
        s->SetHeading(512);
        s->anim.Set(&Sequences::BenchLeave);
        s->flags |= kSkaterAtBench;
        s->MirrorAtBench(true);
        return 1;
    }
    int result = HumanSwitch(s);
    return result == 1 ? 1 : result;
}

int Skater::DumpBeforeChange(Skater* s) {
    int32_t lineY = s->AttacksPlusY() ? 4000 : -4000;
    // Attacking +y this holds for y between 500 and 7500, so he first carries the puck well past
    // the centre before dumping it.
    if (Abs(WholeUnits(s->y) - lineY) < 3500)
        return StartDump(s);
    // Farther back he looks for a pass on every eighth tick; between those he skates straight up
    // the ice, keeping his x.
    if ((Tick(s) & 7) == 0 && s->ChoosePass(&Skater::ScoreForwardPass))
        return 1;
    SkateAt(s, s->x, ToFixed(lineY));
    return 1;
}

int Skater::AtBench(Skater* s) {
    s->x = ToFixed(Profile().benchLineX);
    s->speed = s->targetSpeed = 0;
    if (s->anim.Playing(&Sequences::BenchLeave) && s->anim.finished)
        return 20;
    // All four directions are set together so that none of them turns him: towards the ice when he
    // comes back, away from it otherwise.
    s->heading = s->heading2 = s->facing = s->heading3 = s->anim.Playing(&Sequences::BenchReturn) ? 0 : 512;
    return HumanSwitch(s);
}

void Skater::BenchFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (!anim->Playing(&Sequences::BenchSit)) {
        ActorAnim::Advance(anim);
        return;
    }
    // A player who fell over the boards comes back once up again.
    ActorAnim::AdvanceOnly(anim);
    // Until the fall timer has run down to 409 he stays down. After that the bench and falling
    // flags give way to the one for climbing over the boards, with him facing the ice.
    if (s->fallTimer > 409)
        return;
    s->flags = (s->flags & ~(kSkaterAtBench | kSkaterFalling)) | kSkaterOverBoards;
    s->SetHeading(0);
    anim->Set(&Sequences::Stride);
}

int Skater::EnterFromBench(Skater* s) {
    s->ClearContacts();
    if (!s->anim.Playing(&Sequences::Climb))
        s->anim.Set(&Sequences::Climb);
    int frame = s->anim.frameIndex;
    int32_t sign = s->x < 0 ? -1 : 1;
    int32_t d = Profile().overBoardsDistance;
    // The sequence's frame sets his place outside the boards. From frame 7 on he is drawn in by 20
    // for each frame counted from zero: 140 at frame 7, 200 at frame 10.
    if (frame >= 7)
        d -= 20 * frame;
    s->x = ToFixed(sign * (kRinkHalfWidth + d));
    s->MirrorAtBench(sign < 0);
    s->speed = s->targetSpeed = 0;
    s->visible = frame >= 1 ? 1 : s->visible;
    if (!s->anim.AtLastFrame())
        return 1;
    s->flags &= ~kSkaterOverBoards;
    s->visible = 1;
    s->anim.Set(&Sequences::Stride);
    s->UpdateHandedness();
    // Down on the ice clear of the boards, which meet a player 400 short of them.
    s->x = ToFixed(sign * 4484);
    s->SetHeading(sign < 0 ? 0 : 512);
    return 1;
}

void Skater::ClimbFrame(ActorAnim* anim) {
    ActorAnim::AdvanceOnly(anim);
}

int Skater::ReturnToPlay(Skater* s) {
    const MatchProfile& p = Profile();
    if (s->entry && (s->entry->flags & (kRosterShortPenalty | kRosterLongPenalty))) {
        int32_t boxX = ToFixed(kPenaltyBoxX), boxY = ToFixed(s->side ? kAwayBoxY : kHomeBoxY);
        SkateAt(s, boxX, boxY);
        // The team is refilled on every run of the way to the box, not just on arrival. The result
        // 21 comes once he is within 300 of it.
        if (s->team)
            s->team->RefillSkaters();
        return PolarTo(s->x, s->y, boxX, boxY).Whole() <= 300 ? 21 : 1;
    }
    Polar to = PolarTo(s->x, s->y, s->faceoffX, s->faceoffY);
    if (to.Whole() <= 200) {
        s->speed = s->targetSpeed = 0;
        s->heading2 = s->heading;
        s->burstSpeed = 0;
        s->backwards = false;
        // This assigns the flags rather than adding one, so everything left from the trip is
        // dropped and only the faceoff flag remains.
        s->flags = kSkaterFaceoff;
        s->anim.Set(s->IsGoalie() ? &Sequences::GoalieStance : &Sequences::Ready);
        if (s->match && g_Puck)
            FaceAt(s, g_Puck->x, g_Puck->y);
        return 1;
    }
    s->targetX = s->faceoffX;
    s->targetY = s->faceoffY;
    if (s->IsGoalie()) {
        s->GoalieMove(true);
        s->heading3 = s->heading2;
        return HumanSwitch(s);
    }
    bool roundNet = s->SteerAroundNet();
    s->SteerToTarget();
    int32_t dy = WholeUnits(s->faceoffY - s->y);
    // Far from his place he skates along the rink first and closes in later, and from near the
    // side boards he comes straight inwards. Going round a net these overrides are skipped, as
    // they would steer him back into it.
    if (!roundNet) {
        if (dy > 3000)
            s->heading2 = 256;
        else if (dy < -3000)
            s->heading2 = 768;
        else if (Abs(WholeUnits(s->x)) > 4000 && Abs(WholeUnits(s->faceoffX - s->x)) > 1000)
            s->heading2 = s->x > 0 ? 512 : 0;
    }
    s->burstSpeed = p.returnBurst;
    s->targetSpeed = s->currentTopSpeed + p.returnBurst;
    if (to.Whole() <= 1200) {
        s->burstSpeed = p.returnBurstNear;
        s->targetSpeed = std::min(s->targetSpeed, s->currentTopSpeed / 2);
        // A player who turns slowly (a low rating 68) has a turning circle at a trot wider than the little
        // way left: with his place off to one side he would circle it until the faceoff's time ran out.
        // There he slows until the circle is half that way, and spirals in.
        if (AngleApart(s->heading, to.angle) > 128) {
            // In 1/256 units: thrust × distance / 2 = speed² stays within 32 bits.
            const uint32_t thrust = static_cast<uint32_t>(s->FrameThrust(1)) >> 8;
            const uint32_t way = static_cast<uint32_t>(to.distance) >> 8;
            // The turning circle's radius is speed² / thrust, set here to half the way. With
            // thrust 2 and way 400, 512 × 102400 / 2 has the root 5120, which is 20 whole units,
            // and 20² / 2 = 200. The shift by 8 returns it to fixed point.
            const int32_t fits = static_cast<int32_t>(IntSqrt(thrust * way / 2) << 8);
            s->targetSpeed = std::min(s->targetSpeed, fits);
        }
    }
    s->heading3 = s->heading2;
    s->backwards = false;
    s->ChooseSkatingAnim();
    return HumanSwitch(s);
}

// ---------------------------------------------------------------------------------------------------------
// Stoppages and period starts

void Skater::ResetForStoppage() {
    backwards = false;
    if (match && match->playState == kPlayPeriodEnd && !IsGoalie()) {
        uint32_t r = Rand();
        // Three values of 64 pass, so at a period's end about one call in twenty sends a skater to
        // the bench.
        if ((r & 63) > 60) {
            flags |= kSkaterToBench;
            if ((r & 0x1000) || currentTopSpeed != topSpeed / 2)
                UpdateSpeeds();
        }
    }
    if (IsGoalie())
        return;
    if (NearTarget())
        holdTimer = 0;
    // A running timer keeps the present target. Having arrived cleared it above, so a new choice
    // follows at once.
    if (holdTimer != 0)
        return;
    // A quarter of the time he lingers for up to 511 before choosing again.
    if ((Rand() & 3) == 0) {
        holdTimer = static_cast<int16_t>(Rand() & 511);
        return;
    }
    currentTopSpeed = topSpeed / 2;
    currentCruiseSpeed = cruiseSpeed / 2;
    burstSpeed = 0;
    holdTimer = 6144;
    int32_t py = g_Puck ? WholeUnits(g_Puck->y) : 0;
    // The wander centres on the end zone where the puck lies, at 4300 from the middle, or on the
    // middle of the rink when the puck is between the blue lines.
    int32_t b = py > 2800 ? 4300 : (py < -2800 ? -4300 : 0);
    int32_t wy = WholeUnits(y), wx = WholeUnits(x);
    int32_t nx = 0, ny = 0;
    for (int tries = 0; tries < 8; ++tries) {
        // The signs make the players circle counterclockwise about that centre: below it they go
        // to +x, right of it to +y. From (1000, -2000) with b = 0 both coordinates come out
        // positive.
        nx = (500 + static_cast<int32_t>(Rand() & 4095)) * (wy < b ? 1 : -1);
        ny = b + (500 + static_cast<int32_t>(Rand() & 4095)) * (wx < 0 ? -1 : 1);
        // A place less than 600 away on both axes is drawn again, up to eight times; then the last
        // one drawn is used, near or not.
        if (Abs(nx - wx) >= 600 || Abs(ny - wy) >= 600)
            break;
    }
    targetX = ToFixed(std::clamp(nx, -kRinkHalfWidth + 400, kRinkHalfWidth - 400));
    targetY = ToFixed(std::clamp(ny, -kRinkHalfLength + 400, kRinkHalfLength - 400));
}

int Skater::WarmupSkate(Skater* s) {
    if (s->NearTarget() && s->team) {
        // The warmup lap has eight places and starts over after the last. A player without a team
        // keeps his present target.
        s->work1 = (s->work1 + 1) % 8;
        WarmupPlace(s->work1, s->team->attackDirection == 0, &s->targetX, &s->targetY);
    }
    s->SteerToTarget();
    s->targetSpeed = std::min(s->targetSpeed, s->topSpeed / 2);
    s->heading3 = s->heading2;
    s->ChooseSkatingAnim();
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Goals

int Skater::CelebrateGoal(Skater* s) {
    // A human who moves the stick takes over from the scene at half speed. The substate is
    // untouched, so the scene resumes where it was when he lets go.
    if (PadMoved(s)) {
        UserSkate(s);
        s->targetSpeed = std::min(s->targetSpeed, s->topSpeed / 2);
        return 1;
    }
    Team* t = s->team;
    switch (s->substate) {
    case 10:
        if (t) {
            s->targetX = ToFixed(t->celebrationX);
            s->targetY = ToFixed(t->celebrationY);
        }
        SkateToTarget(s);
        // On average after 32 runs at the spot, he picks the next one, on the other side of the
        // ice but in the same half, 300 to 1800 across and 500 to 2000 along. His team-mates'
        // targets move with it.
        if (t && s->AtTarget() && (Rand() & 31) == 0) {
            int32_t across = (75 + 25 * static_cast<int32_t>(Rand() & 15)) * 4;
            int32_t along = (125 + 25 * static_cast<int32_t>(Rand() & 15)) * 4;
            t->celebrationX = s->x > 0 ? -across : across;
            t->celebrationY = t->celebrationY >= 0 ? along : -along;
            for (int i = 0; i < 5; ++i) {
                Skater* m = t->slots[i];
                if (!m || m == s || m->IsGoalie())
                    continue;
                int32_t dx, dy;
                CelebrationPlace(Tick(s) + i, 1, &dx, &dy);
                m->targetX = ToFixed(t->celebrationX + dx);
                m->targetY = ToFixed(t->celebrationY + dy);
            }
        }
        return 1;
    case 11:
        SkateToTarget(s);
        s->targetSpeed = std::min(s->targetSpeed, s->topSpeed / 2);
        if ((Rand() & 31) == 0)
            s->anim.Set((Rand() & 1) ? &Sequences::Glide : &Sequences::Stride);
        // Substate 16 has no case of its own, so it falls through to the idle behaviour below the
        // switch.
        if (s->AtTarget())
            s->substate = 16;
        return 1;
    case 12:
        SkateToTarget(s);
        if (s->AtTarget()) {
            s->anim.Set(&Sequences::Celebrations[Rand() & 3]);
            s->substate = 13;
        }
        return 1;
    case 13:
        // He stands still here until CelebrationFrame sees the sequence's last frame and moves him
        // on to 16.
        Stop(s);
        return 1;
    default:
        break;
    }
    // Face the team's centre, or move on to a new spot.
    if (s->AtTarget() && (Rand() & 63) == 0) {
        // The turns are about 109 degrees to either side, and 105 for the last two, since 724 is
        // the same as -300. The new spot is thus never straight ahead.
        static constexpr int32_t kTurns[4] = {310, -310, 724, -724};
        int32_t dx, dy;
        AngleToVector(&dx, &dy, s->heading + kTurns[Rand() & 3], ToFixed(1200));
        int32_t tx = s->x + dx, ty = s->y + dy;
        ClampToRink(tx, ty);
        s->targetX = tx;
        s->targetY = ty;
    }
    if (!s->AtTarget()) {
        SkateToTarget(s);
        s->targetSpeed = std::min(s->targetSpeed, s->topSpeed / 2);
        return 1;
    }
    Stop(s);
    if (t) {
        // The sums are 64 bits wide because five fixed-point positions near one end can exceed 32
        // bits.
        int64_t cx = 0, cy = 0;
        int n = 0;
        for (int i = 0; i < 5; ++i)
            if (t->slots[i]) {
                cx += t->slots[i]->x;
                cy += t->slots[i]->y;
                ++n;
            }
        if (n)
            FaceAt(s, static_cast<int32_t>(cx / n), static_cast<int32_t>(cy / n));
    }
    if (!SkaterAnims::IsOneOf(s->anim.sequence, Sequences::Celebrations, 4) && (Rand() & 31) == 0)
        s->anim.Set(&Sequences::Celebrations[Rand() & 3]);
    return 1;
}

void Skater::CelebrationFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    // Nothing else happens until the sequence reaches its last frame.
    if (anim->StepUnlessLast())
        return;
    if (s->substate == 13)
        s->substate = 16;
    anim->Set(&Sequences::Stand);
}

int Skater::AfterGoalAgainst(Skater* s) {
    if (PadMoved(s)) {
        UserSkate(s);
        s->targetSpeed = std::min(s->targetSpeed, s->topSpeed / 3);
        return 1;
    }
    int32_t cap = s->topSpeed / 3;
    switch (s->substate) {
    case 5:
        if ((Rand() & 31) == 0) {
            // The drift is small, at most 46 units each way, because the random 1500 is divided by
            // 32.
            s->targetX += ToFixed((static_cast<int32_t>(Rand() % 3001) - 1500) / 32);
            s->targetY += ToFixed((static_cast<int32_t>(Rand() % 3001) - 1500) / 32);
        }
        SkateToTarget(s);
        s->anim.Set(&Sequences::Glide);
        if (s->NearTarget())
            s->substate = 6;
        break;
    case 6:
        SkateToTarget(s);
        if ((Rand() & 63) == 0) {
            int32_t dx, dy;
            // The new spot is 1200 away, 135 degrees to the left or right, so he mostly turns back
            // on himself.
            AngleToVector(&dx, &dy, s->heading + ((Rand() & 1) ? 384 : -384), ToFixed(1200));
            int32_t tx = s->x + dx, ty = s->y + dy;
            ClampToRink(tx, ty);
            s->targetX = tx;
            s->targetY = ty;
        }
        if (s->AtTarget())
            s->substate = 7;
        break;
    case 7:
        Stop(s);
        // A hitter goes looking for an opponent at once. Others stay put and change their pose
        // about once in 64 runs.
        if (s->IsHitter())
            s->substate = 8;
        else if ((Rand() & 63) == 0)
            s->anim.Set((Rand() & 1) ? &Sequences::Stand : &Sequences::Dejected);
        break;
    case 8: {
        Team* opp = Opponents(s);
        // The search starts at a random slot and wraps round all five: from 3 it goes 3, 4, 0, 1,
        // 2. If none is filled he returns to 7.
        int first = static_cast<int>(Rand() % 5);
        for (int i = 0; opp && i < 5; ++i) {
            int slot = (first + i) % 5;
            if (opp->slots[slot]) {
                s->markedSlot = static_cast<int16_t>(slot);
                s->substate = kSubstateMarking;
                s->holdTimer = 5120;
                break;
            }
        }
        if (s->substate == 8)
            s->substate = 7;
        break;
    }
    case kSubstateMarking:
        s->FollowMarkedOpponent();
        if (s->substate != kSubstateMarking)
            s->substate = 7;
        break;
    default:
        // Any other substate the player arrives with starts the sequence at 5.
        s->substate = 5;
        break;
    }
    // The cap comes after the switch so that it also holds for speeds set while following an
    // opponent.
    s->targetSpeed = std::min(s->targetSpeed, cap);
    return 1;
}
