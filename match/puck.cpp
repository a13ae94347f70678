/*
 * Moves the puck through one of three callbacks (sliding and flying, trailing the carrier's stick,
 * staying with a holder) and settles its collisions with boards and nets. SetCarrier switches
 * between carried and free, and SelectCallback then picks the callback from the state and runs
 * down the pass and shot counters. Physics has to follow the move, because it tests the path from
 * the previous to the current position against each net, with insideNet choosing between outer and
 * inner frame. Positions and speeds are 16.16 fixed point, net geometry is in whole units, and a
 * full turn is 1024 angle units.
 */
#include "match/puck.h"

#include <algorithm>
#include <cstdlib>

#include "base/fixed_math.h"
#include "match/event_hooks.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/rink.h"
#include "match/scene_interface.h"
#include "match/team.h"

// The constructor leaves this unset; the destructor clears it only if it still points at the puck
// being destroyed, so deleting an old puck cannot drop a newer one.
Puck* g_Puck = nullptr;

namespace {

// Distance of each goal line from the rink's centre, in whole units. The GoalNet actors are placed
// at the same 8600, and the two have to agree or the puck rebounds off a net that is drawn
// elsewhere.
constexpr int32_t kNetLine = 8600;
constexpr int32_t kPushOut = 4; // whole units off a frame segment after a rebound
// How near a net's centre (along the rink, across it) the puck's path is tested against the frame.
constexpr int32_t kNetReachAlong = 900, kNetReachAcross = 700;
// The goal mouth's post ends, and how near one a puck crossing the mouth rebounds off the post.
constexpr int32_t kPostX = 451, kPostReach = 50;
// A puck put back on the frame moves one step at this speed (whole units per tick); one over the crossbar
// rises at kOverBarLift.
constexpr int32_t kFrameStepSpeed = 15, kOverBarLift = 10;
// Strength of the post-hit report, and how long a carrier who ran the puck into the frame waits to touch it.
constexpr int32_t kPostHitLevel = 200;
constexpr int32_t kKnockedLooseRecovery = 675;

// End points are whole units and their order matters: SegmentFaces is given them in this order to
// tell the two sides apart. Neighbouring segments overlap by a few units, so a path cannot slip
// through a joint.
struct NetSegment {
    int16_t x1, y1, x2, y2;
    int16_t angle;
};

// The net at -y, relative to its centre on the goal line; the +y net is the same with y negated.
// Outer frame: segment 0 is the goal mouth; the angle is the boards angle of a rebound.
const NetSegment kOuterFrame[10] = {
    {451, 0, -451, 0, 0},          {-449, 2, -551, -202, 180},    {-550, -198, -550, -372, 256},
    {-552, -368, -398, -522, 384}, {-401, -520, -145, -571, 480}, {-147, -570, 147, -570, 512},
    {145, -571, 401, -520, 544},   {398, -522, 552, -368, 640},   {550, -372, 550, -198, 768},
    {551, -202, 449, 2, 844},
};
// Inside the net: the angle is the direction the puck is turned along.
const NetSegment kInnerNet[5] = {
    {452, 1, -452, 1, 512},     {-452, 2, -452, -174, 768}, {-454, -171, 52, -322, 976},
    {-52, -322, 454, -171, 48}, {452, -174, 452, 2, 256},
};

// Coordinates relative to a net (end 0 at -y, end 1 at +y), in whole units, with the net body at y < 0.
int32_t RelY(int end, int32_t worldY) {
    // Mirrors the +y end so one table serves both nets: world y -8700 at end 0 and 8700 at end 1
    // both give -100, a point 100 behind the goal line. WorldY is the exact inverse.
    return end == 0 ? worldY + kNetLine : kNetLine - worldY;
}
int32_t WorldY(int end, int32_t relY) {
    return end == 0 ? relY - kNetLine : kNetLine - relY;
}
// Negating the angle mirrors it in y, so at end 1 a heading of 256 becomes 768. The mapping is its
// own inverse, which lets callers use it both into and out of the net's frame.
int32_t WorldAngle(int end, int32_t angle) {
    return end == 0 ? angle & 1023 : (1024 - angle) & 1023;
}

// Tests the path from (px, py) to (cx, cy) against one segment. The outputs are written only when
// it returns true.
bool Cross(const NetSegment& s, int32_t px, int32_t py, int32_t cx, int32_t cy, int32_t* ix, int32_t* iy) {
    SegmentRecord r{px, py, cx, cy, s.x1, s.y1, s.x2, s.y2, 0, 0};
    int result = SegmentIntersect(&r);
    if (result == 1) {
        *ix = r.x;
        *iy = r.y;
        return true;
    }
    // For this result the end of the path stands in for the crossing point.
    if (result == 2) {
        *ix = cx;
        *iy = cy;
        return true;
    }
    return false;
}

// The mask has to be one less than a power of two to give every value from 0 to mask; Random(7)
// yields 0 to 7.
int32_t Random(uint32_t mask) {
    return static_cast<int32_t>(g_GameRandom.Next() & mask);
}

} // namespace

bool InsideNetFrame(int32_t x, int32_t y) {
    for (int end = 0; end < 2; ++end) {
        const int32_t rel = RelY(end, y);
        // A point exactly on the goal line counts as outside. The box test also rejects the other
        // net cheaply, before the ten segments are tried.
        if (rel >= 0 || rel <= -kNetReachAlong || std::abs(x) >= kNetReachAcross)
            continue;
        // The outline is convex, so a point is inside only when no segment has it on its outer
        // side.
        bool inside = true;
        for (const NetSegment& s : kOuterFrame)
            inside = inside && !SegmentFaces(s.x1, s.y1, s.x2, s.y2, x, rel);
        if (inside)
            return true;
    }
    return false;
}

Puck::Puck(Match* m) : Actor(kActorPuck) {
    match = m;
    // Just off the centre, in raw 16.16.
    SetPosition(-4594, -100, 0);
    SetHeading(768);
    radius = 80;
    if (g_OnIceSlots)
        slot = g_OnIceSlots->Add(this);
    anim.Bind(&Sequences::PuckRest);
    movement = FreeMotion;
    if (m && m->Scene())
        scene = m->Scene()->AddSceneObject(kScenePuck);
    SetUpdate(CallUpdate);
}

Puck::~Puck() {
    if (scene && match && match->Scene())
        match->Scene()->RemoveSceneObject(scene);
    scene = nullptr;
    if (g_OnIceSlots)
        g_OnIceSlots->Remove(this);
    if (g_Puck == this)
        g_Puck = nullptr;
}

// A null player releases the puck, and that also turns a dead puck free. The taking path is
// refused while the puck is dead, though touchFlags has been cleared by then.
void Puck::SetCarrier(Skater* player, Team* team) {
    touchFlags = 0;
    if (player) {
        if (state == kPuckDead)
            return;
        // The old carrier has to be recorded before it is overwritten, since the last-touch
        // queries compare slot and side rather than a pointer.
        if (carrier) {
            lastTouchSlot = carrier->slot;
            lastTouchSide = static_cast<int8_t>(carrier->Side());
        }
        // Compared before possessionTeam is replaced. A turnover needs two known, different teams,
        // so picking up a puck nobody possesses reports nothing.
        if (possessionTeam && team != possessionTeam && team)
            ReportTurnover(team->side);
        carrier = player;
        lastCarrier = player;
        possessionTeam = holderTeam = team;
        state = kPuckCarried;
        shotCountdown = 0;
        rushState = 0;
        if (match)
            match->OnPuckTaken(player);
        passFlag = 0;
        passTarget = nullptr;
        movement = FollowCarrier;
        return;
    }
    if (carrier) {
        lastTouchSlot = carrier->slot;
        lastTouchSide = static_cast<int8_t>(carrier->Side());
        if (match)
            match->NoteLastTouch(carrier);
        if (rushState == 1)
            touchFlags |= 8;
        if (carrier->flags & kSkaterOneTimer)
            touchFlags |= 16;
        movement = FreeMotion;
    }
    // possessionTeam is deliberately left alone here: a pass or shot still belongs to the
    // releasing team until SelectCallback lets it lapse, and a turnover is judged against it.
    carrier = nullptr;
    holderTeam = nullptr;
    state = kPuckFree;
}

bool Puck::LastTouchedBy(const Skater* player) const {
    return player && player->slot == lastTouchSlot && player->Side() == lastTouchSide;
}

bool Puck::LastTouchedByTeam(const Team* team) const {
    return team && team->side == lastTouchSide;
}

// SelectCallback runs passFlag down only while a target is set, so dropping the target must zero
// it; a leftover count would keep possessionTeam from lapsing.
void Puck::SetPassTarget(Skater* player) {
    passTarget = player;
    if (!player)
        passFlag = 0;
}

// SetCarrier comes first so that a carrier losing the puck is still recorded as the last touch. It
// keeps possessionTeam, which is why that is cleared separately below, along with the net state
// that would otherwise hold the puck to the inner frame.
void Puck::PlaceAt(int32_t px, int32_t py, int spot) {
    SetCarrier(nullptr, nullptr);
    state = kPuckFree;
    SetPosition(px, py, 0);
    speed = targetSpeed = verticalSpeed = 0;
    shotCountdown = 0;
    inNet = 0;
    insideNet = -1;
    board.overGlass = false;
    possessionTeam = nullptr;
    passFlag = 0;
    passTarget = nullptr;
    rushState = 0;
    spinDirection = 0;
    movement = FreeMotion;
    anim.Bind(spot == 5 || spot == 6 ? &Sequences::PuckFaceoff : &Sequences::PuckRest);
}

// Sets direction, lift and speed but neither state nor carrier. The puck must also be released
// through SetCarrier: while it is carried, SelectCallback zeroes the shot countdown and
// FollowCarrier overwrites the speed.
void Puck::Launch(int32_t targetX, int32_t targetY, int32_t loft, int32_t launchSpeed, int accuracy,
                  int32_t facingAngle, int32_t offset) {
    const MatchProfile& p = Profile();
    // Lower accuracy widens the error: 90 or more gives 1, 50 gives (96 - 50) / 4 = 11. The error
    // drawn below then lies between 0 and spread + 3, so up to 14 angle units for 50.
    int spread = accuracy >= 90 ? 1 : (96 - accuracy) / 4;
    if (spread < 1)
        spread = 1;
    int32_t angle, distance;
    VecToAngleDist(&angle, &distance, x, y, targetX, targetY);
    heading = angle;

    if (loft <= ToFixed(100)) {
        verticalSpeed = ToFixed(2 + Random(7));
    } else {
        // A stopped or backwards launch still takes at least a tick to arrive.
        int32_t ticks = std::max<int32_t>(distance / std::max<int32_t>(launchSpeed, kFixedOne), 1);
        // Inverts the flight formula in FreeMotion: reaching height loft after t ticks needs loft
        // / t + t * gravity / 2. For 6000 units at 100 per tick, t is 60, and gravity alone asks
        // for about 26.7 units per tick. The sum is 64-bit because a slow, long launch makes t
        // large.
        int64_t vz = loft / ticks + static_cast<int64_t>(Random(15)) * p.launchLiftK +
                     static_cast<int64_t>(ticks) * kPuckGravity / 2 - p.launchLiftOffset;
        verticalSpeed = static_cast<int32_t>(std::clamp<int64_t>(vz, INT32_MIN / 2, INT32_MAX / 2));
    }
    // A lift at or over the limit is replaced, not clamped, by the base plus 0 to 7 units per
    // tick.
    if (verticalSpeed >= p.launchLiftLimit)
        verticalSpeed = p.launchLiftBase + ToFixed(Random(7));

    int32_t error = static_cast<int32_t>(g_GameRandom.Next() % static_cast<uint32_t>(spread + 4));
    // Beyond 8000 units, seven launches in eight get another 8 to 23 angle units of error. The
    // parity of the tick counter then decides to which side the error goes.
    if (WholeUnits(distance) > 8000 && (g_GameRandom.Next() & 7) != 0)
        error += 8 + Random(15);
    bool odd = match && (match->tickCounter & 1);
    heading = (heading + (odd ? error : -error)) & 1023;

    // The puck may leave at most a quarter turn either side of this centre. With centre 100 and
    // heading 400 the difference is 300, so the heading becomes 356.
    int32_t centre = (facingAngle - offset) & 1023;
    int32_t d = AngleDiff(centre, heading);
    if (d > 256)
        heading = (centre + 256) & 1023;
    else if (d < -256)
        heading = (centre - 256) & 1023;
    facing = heading;
    speed = launchSpeed;
    shotCountdown = kShotCountdown;
}

void Puck::Tumble() {
    // Folds the heading so that opposite directions share a clip: 0 means travel along y, 256
    // travel along x. Heading 768 gives 0 and the first clip, 512 gives 256 and the third.
    int32_t h = std::abs((heading & 511) - 256);
    int which = h < 42 ? 0 : (h < 170 ? 1 : 2);
    anim.Bind(&Sequences::PuckTumble[which]);
    spinDirection = static_cast<int8_t>(match ? (match->tickCounter & 1) : 0);
}

// Knocks the puck off a player without changing state or carrier. A goalie sends it where he
// faces; a skater sends it away from his own centre, give or take about 64 angle units.
void Puck::Deflect(Skater* player) {
    const MatchProfile& p = Profile();
    if (!player)
        return;
    if (player->IsGoalie()) {
        heading = player->facing & 1023;
    } else {
        int32_t a;
        VecAngle(&a, player->x, player->y, x, y);
        heading = (a + Random(127) - 63) & 1023;
    }
    player->recovery = 819;
    // A fast puck drops straight to the cap, a slower one loses half, and only the slower one has
    // its target speed halved too.
    if (speed > p.deflectHalveLimit) {
        speed = p.deflectCap;
    } else {
        speed /= 2;
        targetSpeed /= 2;
    }
    shotCountdown /= 2;
    if (player->flags & (kSkaterFalling | kSkaterStickCheck)) {
        Tumble();
        // The division happens in whole units before the conversion, so a draw of 20 with a
        // deflectLiftK of 50 lifts at exactly 10 units per tick.
        verticalSpeed = ToFixed((Random(15) + 12) * p.deflectLiftK / 100);
        if (WholeUnits(z) > 300) {
            speed += speed / 2;
            if (speed > p.deflectBoostLimit)
                verticalSpeed *= 5;
        }
    }
    passFlag = 0;
    passTarget = nullptr;
    if (match) {
        match->lastTouchY2 = y;
        match->lastTouchTeam2 = player->team;
    }
}

void Puck::SelectCallback() {
    switch (state) {
    case kPuckFree:
        movement = FreeMotion;
        // Possession outlives the release only while a pass or a shot is still counting down; once
        // both are zero the loose puck belongs to nobody.
        if (passFlag + shotCountdown == 0)
            possessionTeam = nullptr;
        break;
    case kPuckCarried:
        movement = FollowCarrier;
        shotCountdown = 0;
        break;
    case kPuckHeld:
        movement = StayWithHolder;
        if (Profile().puckAsCup)
            anim.Set(&Sequences::PuckHeld);
        passTarget = nullptr;
        shotCountdown = 0;
        break;
    default:
        movement = FreeMotion;
        // A dead puck more than 40 units past a goal line loses an eighth of its speed on each
        // call, except at the end of a period.
        if (match && match->playState != kPlayPeriodEnd && std::abs(y) > ToFixed(8640))
            speed -= speed / 8;
        break;
    }
    if (passTarget) {
        // The receiver's handler is renewed on each call while the pass is live. The call that
        // brings the count to zero still renews it, and the next one drops the target.
        if (passFlag > 0) {
            passFlag = static_cast<int16_t>(std::max(0, passFlag + FrameDecay));
            passTarget->handler = Skater::AwaitPass;
        } else {
            passTarget = nullptr;
            passFlag = 0;
        }
    }
    // FrameDecay is added, so it has to be negative to count down. The sum is clamped at zero as a
    // signed value before it goes back into the unsigned field, where a negative would wrap to a
    // huge countdown.
    if (shotCountdown > 0)
        shotCountdown = static_cast<uint16_t>(std::max(0, shotCountdown + FrameDecay));
    else
        shotCountdown = 0;
    if (gridZone == lastGridZone)
        ++sameZoneFrames;
    else
        sameZoneFrames = 0;
    lastGridZone = gridZone;
}

// The state survives a loose puck as long as possessionTeam does, so a pass within a rush does not
// end it. A detected 5 is accepted only from state 0; during any other state it leaves the current
// value standing.
void Puck::UpdateRushState() {
    if (match && match->PenaltyShotAwarded()) {
        rushState = 0;
        return;
    }
    if (carrier) {
        int c = carrier->DetectRush();
        if (rushState == 0)
            rushState = static_cast<uint8_t>(c);
        else if (c != 5)
            rushState = static_cast<uint8_t>(c);
    } else if (!possessionTeam) {
        rushState = 0;
    }
}

void Puck::UpdateScene() {
    if (!scene)
        return;
    // Both flags are dropped and derived again on each draw, so neither lingers after the sequence
    // changes.
    uint32_t flags = scene->flags & ~(kSceneFlagPuckHidden | kSceneFlagCup);
    int32_t h = heading;
    uint16_t frame = anim.Frame();
    if (Profile().puckAsCup && anim.sequence == &Sequences::PuckHeld && carrier) {
        // Held in a celebration the puck is drawn as the cup, posed with its carrier.
        flags |= kSceneFlagCup;
        frame = carrier->anim.Frame();
        h = carrier->facing;
    }
    if (anim.sequence == &Sequences::PuckHidden)
        flags |= kSceneFlagPuckHidden;
    scene->flags = flags | drawFlags;
    WriteScenePose(h, frame);
    if (match && match->Scene())
        match->Scene()->DrawSceneObject(scene, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Movement callbacks

void Puck::FollowCarrier(Actor* actor) {
    Puck* puck = static_cast<Puck*>(actor);
    Skater* c = puck->carrier;
    if (!c) {
        FreeMotion(actor);
        return;
    }
    int32_t tx, ty;
    int16_t sx, sy;
    SceneInterface* scene = puck->match ? puck->match->Scene() : nullptr;
    if (!c->IsGoalie() && scene && scene->GetStickPoint(&sx, &sy)) {
        tx = ToFixed(sx);
        ty = ToFixed(sy);
    } else {
        c->StickPoint(&tx, &ty);
    }
    int32_t dx, dy;
    if (c->flags & kSkaterShooting) {
        dx = tx - puck->x;
        dy = ty - puck->y;
    } else {
        dx = (tx - puck->x) / 4;
        dy = (ty - puck->y) / 4;
    }
    puck->x += dx;
    puck->y += dy;
    puck->z = std::max(0, puck->z - ToFixed(10));
    // With no movement there is no direction to take, so the old heading stands.
    if (dx || dy)
        puck->heading = Atan2Fixed(dx, dy);
    // Limits the speed to twice the carrier's, so closing a large gap to the stick does not leave
    // the puck with a huge speed on release. The product is 64-bit to avoid overflow.
    puck->speed = std::min<int64_t>(ApproxDistance(dx, dy), 2LL * c->speed);
    // The carried puck in the carrier team's own half (a frame hit there is no goal).
    if (!(c->flags & kSkaterHuman) && c->team) {
        // Set anew on each call and consumed by Physics, which clears it on both of its exits.
        bool ownHalf = c->team->attackDirection == 0 ? puck->y < 0 : puck->y > 0;
        if (ownHalf)
            puck->ownHalf = 1;
    }
}

void Puck::StayWithHolder(Actor* actor) {
    Puck* puck = static_cast<Puck*>(actor);
    if (puck->carrier) {
        puck->x = puck->carrier->x;
        puck->y = puck->carrier->y;
    }
    puck->speed = 0;
}

// Covers all ticks of the frame in one step, using the speed from before friction. At 20 units per
// tick and friction of 1, four ticks give 4 * (20 - 4 * 1 / 2) = 72 units. ApplyFriction must
// therefore come after the move.
void Puck::FreeMotion(Actor* actor) {
    Puck* puck = static_cast<Puck*>(actor);
    const MatchProfile& p = Profile();
    int n = FrameTicks;
    int64_t distance = static_cast<int64_t>(n) * (puck->speed - static_cast<int64_t>(n) * p.puckFriction / 2);
    // When friction outweighs the speed over the frame the result is negative, and the puck stays
    // put rather than sliding backwards.
    if (distance > 0) {
        int32_t dx, dy;
        AngleToVector(&dx, &dy, puck->heading, static_cast<int32_t>(std::min<int64_t>(distance, INT32_MAX)));
        puck->x += dx;
        puck->y += dy;
    }
    puck->ApplyFriction(n);
    if (puck->z > 0 || puck->verticalSpeed != 0) {
        int32_t before = WholeUnits(puck->z);
        puck->z += static_cast<int32_t>(static_cast<int64_t>(n) *
                                        (puck->verticalSpeed - static_cast<int64_t>(n) * kPuckGravity / 2));
        puck->verticalSpeed -= kPuckGravity * n;
        int32_t roof = p.netRoofLanding;
        int32_t after = WholeUnits(puck->z);
        // Falling through the roof height over a net: it lands on the roof.
        if (before >= roof && after < roof && puck->verticalSpeed < 0) {
            int32_t ax = std::abs(WholeUnits(puck->x));
            int32_t ay = std::abs(WholeUnits(puck->y));
            // The roof box reaches 575 units either side of the centre and 310 either side of 8885
            // along the rink.
            if (ax < 575 && std::abs(ay - (kNetLine + 285)) < 310) {
                // One unit above the roof, so the next fall crosses the height again and is caught
                // again. The minimum lift and slide below keep the puck from settling there, and
                // the early return skips the ice landing.
                puck->z = ToFixed(roof + 1);
                // 37120 / 65536 keeps about 57 percent: falling at 20 units per tick, it comes
                // back up at about 11.3.
                int32_t rebound = (-puck->verticalSpeed >> 16) * 37120;
                puck->verticalSpeed = std::max(rebound, ToFixed(4));
                puck->speed = std::max(puck->speed, ToFixed(3));
                return;
            }
        }
        if (puck->z < 0) {
            puck->z = 0;
            int32_t v = -puck->verticalSpeed;
            // A soft landing loses as much as a hard one: kept whole, a bounce between the stop speed and the
            // damping limit would come back at the same height for ever, ticking until someone took the puck.
            if (v > p.landingDampLimit)
                v = (v >> 16) * 37120;
            else
                v = static_cast<int32_t>((static_cast<int64_t>(v) * 37120) >> 16);
            // Below this speed the bounce ends. Zero height and zero vertical speed together
            // switch off the whole flight branch until something lifts the puck again.
            if (v < p.stopBounceSpeed) {
                puck->verticalSpeed = 0;
            } else {
                puck->Tumble();
                int level = 130;
                if (v > p.landingCap) {
                    v = p.landingCap;
                    level = 200;
                }
                puck->verticalSpeed = v;
                ReportPuckLands(puck->x, puck->y, level);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Boards and nets

void Puck::BounceOffBoards() {
    // Starts from the contact point and the mirrored heading, then bends the result by steepness.
    // All three cases depend on d, the turn from the old heading to the mirrored one, which is
    // twice the angle to the boards.
    const MatchProfile& p = Profile();
    int32_t old = heading & 1023;
    int32_t boards = board.boardsAngle;
    x = ToFixed(board.contactX);
    y = ToFixed(board.contactY);
    int32_t mirrored = (2 * boards - old) & 1023;
    heading = mirrored;

    // Only the speed component across the boards counts, so a puck sliding along them loses
    // nothing here.
    int32_t impact =
        std::abs(static_cast<int32_t>((static_cast<int64_t>(speed >> 16) * SineOf(old - boards)) >> 8));
    if (impact > 512)
        speed = std::max<int64_t>(0, speed - static_cast<int64_t>(impact) * 232);
    int level = std::min(impact / 128, 240);
    // Levels 33 to 95 are lifted to a random 96 to 127: an impact of 6400 gives 50 and is lifted,
    // while 2560 gives 20 and stays.
    if (level >= 33 && level <= 95)
        level = 96 + Random(31);

    int32_t d = AngleDiff(old, mirrored);
    int32_t ad = std::abs(d);
    bool free = state != kPuckCarried;
    auto report = [&] {
        int32_t h = WholeUnits(z);
        if (h >= 400)
            ReportPuckOffGlass(x, y, level);
        else if (h > 100)
            ReportPuckOffBoardsHigh(x, y, level);
        else
            ReportPuckOffBoards(x, y, level);
    };
    // Halving the turn cancels the rebound, and the puck runs along the boards. With boards at 0
    // and heading 32, mirrored is 992 and d is -64, so the new heading is 0.
    if (ad < 85) {
        heading = (mirrored - d / 2) & 1023;
        return;
    }
    // Leaves at half the angle it came in at: boards 0 and heading 64 give mirrored 960, d -128
    // and a new heading of 992, which is 32 off the boards.
    if (ad <= 256) {
        heading = (mirrored - d / 4) & 1023;
        if (free)
            report();
        return;
    }
    // The steep case keeps the full mirror heading set above. A carried puck stops here, without
    // report, tumble or loss of pass time.
    if (!free)
        return;
    report();
    if (speed > p.bounceTumbleSpeed) {
        speed /= 2;
        Tumble();
        if (verticalSpeed >= 0 && verticalSpeed < ToFixed(5))
            verticalSpeed -= Fx(13.1);
        else
            verticalSpeed = 3;
        speed = std::max(0, speed - p.bounceTumbleLoss);
        if (shotCountdown > 0) {
            shotCountdown /= 2;
            int32_t ax = std::abs(WholeUnits(x));
            bool upperHalf = y > 0;
            // A shot counts as wide only if the last recorded touch was between the goal lines and
            // in the half where the puck hit.
            bool touchInside = match && std::abs(WholeUnits(match->lastTouchY)) < kNetLine &&
                               (match->lastTouchY > 0) == upperHalf;
            if (ax < 2500 && touchInside) {
                // The half the home team defends: -y while it attacks +y.
                bool homeHalf = g_HomeTeam && (g_HomeTeam->attackDirection == 0 ? !upperHalf : upperHalf);
                ReportShotWide(homeHalf ? 1 : 0, ax / 64);
            }
        }
    }
    passFlag = static_cast<int16_t>(passFlag / 2);
}

// Needs prevX and prevY from before this frame's move. Above netTestHeight neither net is tested
// at all.
void Puck::Physics() {
    int32_t h = WholeUnits(z);
    if (h > Profile().netTestHeight) {
        ownHalf = 0;
        return;
    }
    int32_t px = WholeUnits(prevX), cx = WholeUnits(x);
    for (int end = 0; end < 2; ++end) {
        int32_t py = RelY(end, WholeUnits(prevY));
        int32_t cy = RelY(end, WholeUnits(y));
        if (insideNet == end) {
            CollideNetFrame();
            continue;
        }
        if (std::abs(cy) >= kNetReachAlong || std::abs(cx) >= kNetReachAcross)
            continue;
        int32_t ix, iy;
        // The sign test admits only a path that enters from the front; other paths near the net go
        // to the outer frame, which leaves the mouth segment out.
        if (Cross(kOuterFrame[0], px, py, cx, cy, &ix, &iy) && py >= 0 && cy < 0)
            CrossGoalMouth(end, ix, iy, h);
        else
            CollideOuterFrame(end, px, py, cx, cy);
    }
    ownHalf = 0;
}

// (ix, iy): where the puck's path crossed the mouth, in the net's frame.
void Puck::CrossGoalMouth(int end, int32_t ix, int32_t iy, int32_t h) {
    if (match)
        match->ClearZoneFlags();
    if (h >= Profile().passOverHeight) {
        // Over the crossbar: back on the crossing point, one step on, rising.
        x = ToFixed(ix);
        y = ToFixed(WorldY(end, iy));
        speed = ToFixed(kFrameStepSpeed);
        StepForward();
        verticalSpeed = ToFixed(kOverBarLift);
        return;
    }
    // The post zone starts 401 units from the centre: a crossing at 420 rebounds, one at 380 goes
    // in.
    if (std::abs(ix) > kPostX - kPostReach || ownHalf) {
        // Off the post (or a carried rebound from the own half): back out of the mouth.
        int32_t rel = WorldAngle(end, heading);
        // Reverses only the part of the motion along the rink. At end 0 a heading of 768 becomes
        // 256, straight back out.
        heading = WorldAngle(end, (-rel) & 1023);
        x = ToFixed(ix);
        y = ToFixed(WorldY(end, iy + kPushOut));
        speed /= 4;
        // The countdown tells a shot from a puck that merely slid or was carried there.
        if (shotCountdown > 0)
            ReportPostHit(lastCarrier, x, y, kPostHitLevel);
        return;
    }
    if (match)
        match->PuckInNet(y);
    if (verticalSpeed > 0)
        verticalSpeed = 0;
    inNet = kPuckInNet;
    // From now on Physics uses the inner segments for this end. In this class only PlaceAt takes
    // the puck out again, as the inner outline also closes the mouth.
    insideNet = static_cast<int8_t>(end);
    // The rest of this frame's path runs inside the net, from the mouth on.
    prevX = ToFixed(ix);
    // The inner mouth segment lies one unit in front of the goal line, so a path restarted on the
    // line does not strike it on the way in.
    prevY = ToFixed(WorldY(end, iy));
    CollideNetFrame();
}

// (px, py) to (cx, cy): the puck's path this frame, in the net's frame.
void Puck::CollideOuterFrame(int end, int32_t px, int32_t py, int32_t cx, int32_t cy) {
    const MatchProfile& p = Profile();
    // The frame, from the first segment facing where the puck came from: the first segment struck
    // from outside, else the last one crossed.
    int first = 1;
    // Skips the sides turned away from the starting point, so a path through the whole net is
    // matched with its near side first.
    while (first < 9 && !SegmentFaces(kOuterFrame[first].x1, kOuterFrame[first].y1, kOuterFrame[first].x2,
                                      kOuterFrame[first].y2, px, py))
        ++first;
    int hit = -1, hx = 0, hy = 0;
    bool fromOutside = false;
    int32_t move = Atan2Fixed(cx - px, cy - py); // in the net's frame
    for (int s = first; s < 10; ++s) {
        int32_t ix, iy;
        if (!Cross(kOuterFrame[s], px, py, cx, cy, &ix, &iy))
            continue;
        hit = s;
        hx = ix;
        hy = iy;
        // The sign tells which side was struck. The back has angle 512: a puck coming from behind
        // moves at 256 and gives +256, one from within moves at 768 and gives -256.
        if (AngleDiff(move, kOuterFrame[s].angle) > 0) {
            fromOutside = true;
            break;
        }
    }
    if (hit < 0)
        return;
    const NetSegment& seg = kOuterFrame[hit];
    // Must be measured before x and y are moved to the frame below.
    int32_t moved = ApproxDistance(x - prevX, y - prevY);
    int32_t previousSpeed = speed;
    speed = moved / std::max<int>(FrameTicks, 1);
    if (carrier && carrier->speed > p.carrierKnockSpeed) {
        carrier->recovery = kKnockedLooseRecovery;
        SetCarrier(nullptr, nullptr);
        speed = p.knockedLooseSpeed;
    }
    // A quarter turn from the segment's angle points out of the net; for the back, 512 + 256 = 768
    // is away from the goal line. The offset is in the net's frame, so its y part is negated for
    // end 1.
    int32_t out = seg.angle + 256;
    int32_t ox, oy;
    AngleToVector(&ox, &oy, out, ToFixed(kPushOut));
    x = ToFixed(hx) + ox;
    y = ToFixed(WorldY(end, hy)) + (end == 0 ? oy : -oy);
    if (fromOutside) {
        // Mirrors the motion in the segment: on the back, 2 * 512 - 256 = 768 sends the puck away
        // again. The fixed step speed serves only for StepForward; the lasting speed comes from
        // the speed before the hit.
        int32_t rel = (2 * seg.angle - move) & 1023;
        heading = WorldAngle(end, rel);
        speed = ToFixed(kFrameStepSpeed);
        StepForward();
        speed = previousSpeed > p.reboundCapLimit ? p.reboundCap : previousSpeed / 2;
    } else {
        heading = WorldAngle(end, move);
    }
    // The shot ends at the frame, so a later bounce is not reported as a shot gone wide.
    shotCountdown = 0;
}

void Puck::CollideNetFrame() {
    if (insideNet < 0)
        return;
    int end = insideNet;
    int32_t px = WholeUnits(prevX), cx = WholeUnits(x);
    int32_t py = RelY(end, WholeUnits(prevY)), cy = RelY(end, WholeUnits(y));
    // Stops at the first segment crossed. The puck is put on the netting, halves its speed and
    // turns along it, so it runs round the inside instead of bouncing.
    for (const NetSegment& seg : kInnerNet) {
        int32_t ix, iy;
        if (!Cross(seg, px, py, cx, cy, &ix, &iy))
            continue;
        // Touching the netting frees a carried puck, and the cap keeps the carrier's pace from
        // going into it.
        if (carrier) {
            SetCarrier(nullptr, nullptr);
            speed = std::min(speed, Profile().innerNetCarryCap);
        }
        x = ToFixed(ix);
        y = ToFixed(WorldY(end, iy));
        speed /= 2;
        heading = WorldAngle(end, seg.angle);
        break;
    }
}
