// How a skater moves: the locomotion that turns the behaviours' intentions (desired heading, target speed,
// facing target, target point) into motion with the player's thrust, braking and turning limits, the
// shared steering routines (to the target, around the nets and the goalies, dekes, backward skating,
// holding a position) and the choice of the skating animation.
#include "match/skater.h"

#include "match/skater_anims.h"
#include "match/skater_basics.h"

using namespace SkaterBasics;

namespace {

constexpr int32_t kReversalAngle = 470;

// The outline of a net as a skater meets it, in half units relative to a point 150 in front of the goal
// line (y = -8450 for the -y net), for the -y net: eleven segments with the angle of each (its direction
// reversed; the outward side is the angle + 256) and the push-out off it (16.16 half units). The +y net is
// the same with every y negated (and the angles mirrored).
struct OutlineSegment {
    int16_t x1, y1, x2, y2;
    int16_t angle;
    int32_t pushX, pushY;
};
const OutlineSegment kOutline[11] = {
    {402, 0, -402, 0, 0, Fx(0), Fx(4)},
    {-399, 2, -481, -162, 180, Fx(-3.58), Fx(1.79)},
    {-480, -158, -480, -272, 256, Fx(-4), Fx(0)},
    {-482, -268, -358, -392, 384, Fx(-2.83), Fx(-2.83)},
    {-361, -390, -155, -431, 480, Fx(-0.8), Fx(-3.92)},
    {-157, -430, 157, -430, 512, Fx(0), Fx(-4)},
    {155, -431, 361, -390, 544, Fx(0.8), Fx(-3.92)},
    {358, -392, 482, -268, 640, Fx(2.83), Fx(-2.83)},
    {480, -272, 480, -158, 768, Fx(4), Fx(0)},
    {481, -162, 399, 2, 844, Fx(3.58), Fx(1.79)},
    {402, 0, -402, 0, 0, Fx(0), Fx(4)},
};
constexpr int32_t kOutlineLine = 8450;
// The middle of the outline along, between the goal line and the back of the frame.
constexpr int32_t kOutlineMiddle = -215;
// How far in front of the mouth a goalie still bars a way round the net, half units: 500, as far as a
// skater's steering round a goalie reaches.
constexpr int32_t kGoalieCreaseDepth = 250;

// A point in the outline's frame of the net at one end (end -1 the -y net, +1 the +y net), half units.
struct OutlinePoint {
    int32_t x, y;
};
OutlinePoint ToOutline(int end, int32_t x16, int32_t y16) {
    int32_t wx = WholeUnits(x16), wy = WholeUnits(y16);
    int32_t rel = end < 0 ? wy + kOutlineLine : kOutlineLine - wy;
    return OutlinePoint{wx / 2, rel / 2};
}
// The world angle of an angle in the outline's frame.
int32_t WorldAngle(int end, int32_t angle) {
    return end < 0 ? angle & 1023 : (1024 - angle) & 1023;
}

bool Faces(const OutlineSegment& s, OutlinePoint p) {
    return SegmentFaces(s.x1, s.y1, s.x2, s.y2, p.x, p.y);
}

struct OutlineHit {
    int segment = -1;
    int32_t x = 0, y = 0; // the crossing point, half units
};

// The first segment, from the first one facing the start point on, that the path from a to b crosses
// from its outward side.
OutlineHit FirstOutlineHit(OutlinePoint a, OutlinePoint b) {
    int first = 0;
    while (first < 11 && !Faces(kOutline[first], a))
        ++first;
    OutlineHit hit;
    for (int s = first; s < 11; ++s) {
        const OutlineSegment& seg = kOutline[s];
        if (!Faces(seg, a))
            continue;
        SegmentRecord r{a.x, a.y, b.x, b.y, seg.x1, seg.y1, seg.x2, seg.y2, 0, 0};
        if (SegmentIntersect(&r) != 1)
            continue;
        hit.segment = s;
        hit.x = r.x;
        hit.y = r.y;
        return hit;
    }
    return hit;
}

bool Turning(const ActorAnim& anim) {
    return anim.Playing(&Sequences::CrossLeft) || anim.Playing(&Sequences::CrossRight) ||
           anim.Playing(&Sequences::TightLeft) || anim.Playing(&Sequences::TightRight);
}

// The sequence to one side: the first for a turn towards a positive angle with the handedness flag clear
// (or a negative one with it set).
const MotionSequence* BySide(const Skater* s, int32_t a, const MotionSequence* first,
                             const MotionSequence* second) {
    bool firstSide = s->Handed() ? a <= 0 : a >= 0;
    return firstSide ? first : second;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Locomotion

namespace {
// The vector sum counts lengths in half units, rounded: it drops a thrust below three eighths of a unit.
constexpr int32_t kLeastThrust = 24576;
} // namespace

int32_t Skater::FrameThrust(int ticks) const {
    // A thrust the sum drops (a low or zero rating 68 of a skater, 67 of a goalie, in a short frame) would
    // leave the player unable to start, turn or stop: he would never reach a faceoff's place. He gets the
    // least thrust that counts; every thrust that moves him stays as it is.
    return std::max(thrust * ticks, kLeastThrust);
}

void Skater::SkateLocomotion(Skater* s, int ticks) {
    const MatchProfile& p = Profile();
    s->prevHeading = static_cast<int16_t>(s->heading);
    if (s->heading != s->heading2 || s->speed != s->targetSpeed) {
        if (s->targetSpeed <= 0) {
            s->ApplyFriction(ticks);
        } else if (AngleApart(s->heading, s->heading2) >= kReversalAngle) {
            s->speed -= ticks * p.reversalBrake;
            if (s->speed >= 0) {
                if (AngleApart(s->facing, s->heading) <= 256)
                    s->facing = s->heading;
                s->MoveTicks(ticks);
                return;
            }
            s->heading = s->heading2;
            s->speed = 0;
            bool left = s->anim.Playing(&Sequences::StopLeft);
            if (left || s->anim.Playing(&Sequences::StopRight)) {
                s->anim.SetAt(&Sequences::Stride, left ? 8 : 0);
                int32_t side = (left != s->Handed()) ? 170 : -170;
                s->facing = Wrap(s->heading2 + side);
                s->MoveTicks(ticks);
                return;
            }
        } else {
            int32_t before = s->speed;
            int32_t h, v;
            HeadingSum(&h, &v, s->heading, s->speed, s->heading2, s->FrameThrust(ticks));
            s->heading = Wrap(h);
            // Thrust never carries a skater above its target speed: above it the skater only glides down
            // to it.
            if (v > s->targetSpeed)
                v = std::min(v, std::max(s->targetSpeed, before - p.actorFriction * ticks));
            s->speed = v;
        }
    }
    s->speed = std::min(s->speed, s->currentTopSpeed + s->burstSpeed);
    s->Turn(ticks);
    s->MoveTicks(ticks);
}

void Skater::FightLocomotion(Skater* s, int ticks) {
    s->prevHeading = static_cast<int16_t>(s->heading);
    if (s->targetSpeed <= 0) {
        s->ApplyFriction(4 * ticks);
    } else {
        int32_t h, v;
        HeadingSum(&h, &v, s->heading, s->speed, s->heading2, s->FrameThrust(ticks));
        s->heading = Wrap(h);
        s->speed = v;
    }
    s->speed = std::min(s->speed, s->currentTopSpeed);
    s->Turn(ticks);
    s->MoveTicks(ticks);
}

void Skater::Turn(int ticks) {
    int32_t d = AngleDiff(facing, heading3);
    if (d == 0)
        return;
    int32_t f = (ticks * d * 200) / 1024 - angularSpeed;
    f = std::clamp(f, -2 * ticks, 2 * ticks);
    angularSpeed = static_cast<int16_t>(std::clamp<int32_t>(angularSpeed + f, -22, 22));
    facing = Wrap(facing + angularSpeed);
}

// ---------------------------------------------------------------------------------------------------------
// Steering

int32_t Skater::SteerToTarget() {
    if (SteerAroundNet()) {
        targetSpeed = currentTopSpeed;
        return targetSpeed;
    }
    int32_t px, py;
    PredictPosition(&px, &py, 6);
    Polar to = PolarTo(px, py, targetX, targetY);
    int32_t angle = to.angle;
    if (to.Whole() > 2000) {
        int32_t d = AngleDiff(heading, angle);
        if (d > 256 || d < -256) {
            int32_t turn = d > 0 ? 256 : -256;
            // Against the boards with the target behind him (the bench lies behind the boards), the
            // quarter turn towards the boards only presses him into them, and the bounce sets him back
            // along them, for good: he turns the other way, into the ice.
            if (TurnsIntoBoards(turn))
                turn = -turn;
            angle = heading + turn;
        }
    }
    heading2 = Wrap(angle);
    targetSpeed = to.distance / 2;
    return targetSpeed;
}

bool Skater::TurnsIntoBoards(int32_t turn) const {
    if (!board.hit)
        return false;
    const int32_t intoIce = PolarTo(x, y, 0, 0).angle;
    return AngleApart(heading + turn, intoIce) > AngleApart(heading - turn, intoIce);
}

bool Skater::AtTarget() const {
    return Abs(x - targetX) < ToFixed(300) && Abs(y - targetY) < ToFixed(300);
}

bool Skater::AtScriptTarget() const {
    return Abs(x - scriptTargetX) < ToFixed(300) && Abs(y - scriptTargetY) < ToFixed(300);
}

bool Skater::NearTarget() const {
    return Abs(x - targetX) < ToFixed(600) && Abs(y - targetY) < ToFixed(600);
}

namespace {
// Whether a goalie stands just in front of the mouth of the net at one end, from outline x fromX on the
// way of wayX's sign.
bool GoalieInFrontOfMouth(const Skater* s, int end, int32_t fromX, int32_t wayX) {
    if (wayX == 0 || !s->team)
        return false;
    for (const Team* t : {static_cast<const Team*>(s->team), static_cast<const Team*>(s->team->opponent)}) {
        const Skater* g = t ? t->Goalie() : nullptr;
        if (!g || g == s || !g->IsGoalie())
            continue;
        const OutlinePoint at = ToOutline(end, g->x, g->y);
        if (at.y < 0 || at.y > kGoalieCreaseDepth || Abs(at.x) > kOutline[0].x1)
            continue;
        if (wayX > 0 ? at.x > fromX : at.x < fromX)
            return true;
    }
    return false;
}
} // namespace

bool Skater::SteerAroundNet() {
    int32_t wx = WholeUnits(x), wy = WholeUnits(y);
    if (Abs(wx) >= 1000 || Abs(wy) <= 8130 || Abs(wy) >= 9650)
        return false;
    int end = wy < 0 ? -1 : 1;
    OutlinePoint a = ToOutline(end, x, y);
    OutlinePoint b = ToOutline(end, targetX, targetY);
    OutlineHit hit = FirstOutlineHit(a, b);
    if (hit.segment < 0)
        return false;
    // Along the segment, one way or the other: round the end of the net that lies the shorter way round
    // to the target. The way round is told about the middle of the net, so that each step along it
    // shortens the same way: told by the straight line to the target instead, a side square across that
    // line would turn him back with every step, and he would walk to and fro on the spot.
    const OutlineSegment& seg = kOutline[hit.segment];
    const int32_t ax = a.x, ay = a.y - kOutlineMiddle, bx = b.x, by = b.y - kOutlineMiddle;
    const bool anticlockwise = ax * by - ay * bx >= 0;
    const int32_t anticlockwiseStep = (seg.x1 - seg.x2) * -ay + (seg.y1 - seg.y2) * ax;
    bool withSegment = (anticlockwiseStep >= 0) == anticlockwise;
    // In front of the mouth, a goalie standing on that way round bars it: the shorter way to a puck behind
    // the net passes him, his steering turns the skater off and the net's turns him back, and the two meet
    // at the mouth for good. The other way round is clear.
    if (a.y >= 0 && GoalieInFrontOfMouth(this, end, a.x, withSegment ? seg.x1 - seg.x2 : seg.x2 - seg.x1))
        withSegment = !withSegment;
    int32_t along = withSegment ? seg.angle : seg.angle + 512;
    heading2 = WorldAngle(end, Wrap(along));
    return true;
}

void Skater::CollideWithNet() {
    int32_t wx = WholeUnits(x), wy = WholeUnits(y);
    if (Abs(wx) >= 1100 || Abs(wy) <= 8329 || Abs(wy) >= 9530)
        return;
    int end = wy < 0 ? -1 : 1;
    OutlinePoint a = ToOutline(end, prevX, prevY);
    OutlinePoint b = ToOutline(end, x, y);
    if (a.x == b.x && a.y == b.y)
        return; // a skater that has not moved crosses nothing
    int32_t travel = Atan2Fixed(b.x - a.x, b.y - a.y);
    OutlineHit hit = FirstOutlineHit(a, b);
    if (hit.segment < 0)
        return;
    const OutlineSegment& seg = kOutline[hit.segment];
    // Back to the crossing point and off the frame.
    int32_t ox = ToFixed(hit.x * 2) + seg.pushX * 2;
    int32_t oyRel = ToFixed(hit.y * 2) + seg.pushY * 2;
    int32_t oy = end < 0 ? oyRel - ToFixed(kOutlineLine) : ToFixed(kOutlineLine) - oyRel;
    x = ox;
    y = oy;
    // It slides along the frame, the way it was going.
    int32_t along = AngleApart(seg.angle, travel) <= 256 ? seg.angle : seg.angle + 512;
    heading = WorldAngle(end, Wrap(along));
    speed = ToFixed(20);
    StepForward();
    speed = Profile().netSlideSpeed;
}

void Skater::SteerAroundGoalie(int32_t) {
    if (IsGoalie() || !team)
        return;
    int32_t wy = WholeUnits(y);
    bool inAttackedHalf = AttacksPlusY() ? wy > 0 : wy < 0;
    Team* owner = inAttackedHalf ? team->opponent : team;
    Skater* g = owner ? owner->Goalie() : nullptr;
    if (!g)
        return;
    Polar to = PolarTo(this, g);
    if (to.Whole() > 500 || AngleApart(heading2, to.angle) > 170)
        return;
    // The target's side of the goalie decides the way round, not the half of the turns the way points
    // into: with the target behind the goalie that half swings with every step across the line to the
    // target, and he stands pressing the goalie, turning to and fro. Nor may the target's side decide only
    // in a band along the rink: at the band's edge the two rules disagree and swing him just the same.
    const bool plusXHalf = targetX >= g->x;
    int32_t turn;
    if (plusXHalf)
        turn = (wy < -8600 || (wy > 0 && wy < 8600)) ? -206 : 206;
    else
        turn = (wy >= -8600 && (wy <= 0 || wy >= 8600)) ? -206 : 206;
    heading2 = Wrap(heading2 + turn);
}

void Skater::PickDeke() {
    Team* opp = Opponents(this);
    if (!opp)
        return;
    Skater* nearest = nullptr;
    Polar nearestTo{0, ToFixed(1800)};
    for (Skater* o : opp->slots) {
        if (!o)
            continue;
        Polar to = PairPolar(this, o);
        if (to.distance < nearestTo.distance && AngleApart(heading, to.angle) <= 128) {
            nearest = o;
            nearestTo = to;
        }
    }
    if (!nearest)
        return;
    int32_t turn;
    if (nearestTo.Whole() > 900) {
        int32_t back = Wrap(nearestTo.angle + 512); // from the opponent to the carrier
        if (AngleApart(nearest->heading, back) > 256)
            return;
        bool left = AngleDiff(nearest->heading, back) > 0;
        turn = left ? 256 : -256;
    } else {
        bool right = AngleDiff(heading, nearestTo.angle) < 0;
        turn = right ? 256 : -256;
    }
    // Pressed against the boards, a deke towards them only pins him there, slowed to a crawl, and he
    // dekes again and again: he keeps to his way instead, which leads off the boards.
    if (TurnsIntoBoards(turn))
        return;
    dekeHeading = static_cast<int16_t>(Wrap(heading + turn));
    dekeCount = static_cast<int16_t>(Rating(68) < 50 + static_cast<int>(Rand() & 31) ? 2 : 8);
}

void Skater::HoldBlueLine() {
    if (backwards || flags >= 128 || !team || !g_Puck)
        return;
    int32_t wy = WholeUnits(y);
    if (AttacksPlusY() ? (wy < -4800 || wy > 1500) : (wy < -1500 || wy > 4800))
        return;
    int32_t ownEnd = AttacksPlusY() ? 768 : 256;
    int32_t toPuck = PolarTo(x, y, g_Puck->x, g_Puck->y).angle;
    if (AngleApart(heading, ownEnd) > 127 || AngleApart(heading2, ownEnd) > 127 ||
        AngleApart(toPuck, ownEnd) > 127)
        return;
    StartTurnaround(heading2 + 512);
}

void Skater::StartTurnaround(int32_t toward) {
    backwards = true;
    int32_t d = AngleDiff(facing, toward);
    anim.Set(d < 0 ? &Sequences::TurnRight : &Sequences::TurnLeft);
    heading3 = Wrap(toward);
}

bool Skater::InTurnaround() const {
    return (anim.Playing(&Sequences::TurnLeft) || anim.Playing(&Sequences::TurnRight)) && !anim.finished;
}

uint16_t Skater::BackwardFacing() {
    int32_t ownEnd = AttacksPlusY() ? 768 : 256;
    int32_t f = Wrap(heading + 512);
    if (AttacksPlusY())
        f = std::clamp<int32_t>(f, 128, 384);
    else
        f = std::clamp<int32_t>(f, 640, 896);
    heading3 = f;
    return static_cast<uint16_t>(AngleApart(heading, ownEnd));
}

int Skater::HoldPosition(Skater* s) {
    if (s->CarriesPuck()) {
        FaceAt(s, 0, ToFixed(s->AttackedNetY()));
        return 1;
    }
    if (s->speed < s->currentTopSpeed / 4) {
        Stop(s);
        if (g_Puck)
            FaceAt(s, g_Puck->x, g_Puck->y);
        s->anim.Set(&Sequences::Ready);
    } else if (s->backwards) {
        if (!s->InTurnaround())
            s->anim.Set(&Sequences::BackStop);
        s->targetSpeed = 0;
    } else {
        s->heading2 = Wrap(s->heading + 512);
        s->anim.Set(
            BySide(s, AngleDiff(s->heading, s->heading2), &Sequences::StopLeft, &Sequences::StopRight));
    }
    return 1;
}

int Skater::SkateToTarget(Skater* s) {
    s->SteerToTarget();
    s->SteerAroundGoalie(s->targetSpeed);
    if (s->CarriesPuck()) {
        s->targetSpeed = std::min(s->targetSpeed, s->currentCruiseSpeed + s->burstSpeed);
        if (s->dekeCount > 0) {
            int32_t along = AlongAttack(s, s->y);
            if (along > 2800 && along < 3600) {
                int32_t dx, dy;
                AngleToVector(&dx, &dy, s->dekeHeading, ToFixed(1000));
                if (Abs(WholeUnits(s->y + dy)) < 2800)
                    s->dekeHeading = static_cast<int16_t>(s->heading2);
            }
            s->heading2 = Wrap(s->dekeHeading);
            --s->dekeCount;
        } else {
            s->PickDeke();
        }
        if (s->backwards) {
            if (s->InTurnaround())
                s->heading3 = s->heading2;
            else
                s->backwards = false;
        }
        if (!s->backwards) {
            s->heading3 = s->heading2;
            if (Abs(WholeUnits(s->targetY) - WholeUnits(s->y)) > 3000)
                s->burstRequest = 1;
        }
    } else {
        s->targetSpeed = std::min(s->targetSpeed, s->currentTopSpeed + s->burstSpeed);
        if (!s->backwards || s->InTurnaround()) {
            s->heading3 = s->heading2;
        } else {
            bool ahead = g_Puck && AlongAttack(s, s->y) - AlongAttack(s, g_Puck->y) > 1200;
            if (s->BackwardFacing() > 226 || Abs(WholeUnits(s->y)) > 8100 || ahead)
                s->backwards = false;
        }
    }
    if (s->burstRequest)
        s->Burst();
    else
        s->DecayBurst();
    s->ChooseSkatingAnim();
    return 1;
}

void Skater::DecayBurst() {
    int32_t step = Profile().burstDecay;
    if (burstCount >= 20 || burstSpeed <= step)
        burstSpeed = 0;
    else
        burstSpeed -= step;
    burstCount = 0;
}

// ---------------------------------------------------------------------------------------------------------
// The skating animation

void Skater::PoseStep(int32_t* pose, int32_t* poseSpeed, int32_t target, int32_t targetSpeed, int32_t rate) {
    int64_t c = rate / 256;
    int64_t p = *pose, d = *poseSpeed;
    int64_t e = 3 * (target - p) - 2 * d - targetSpeed;
    int64_t b = targetSpeed + 2 * (p - target) + d;
    p += c * ((d + c * ((e + (b / 256) * c) / 256)) / 256);
    d = d + c * ((c * (3 * b / 256) + 2 * e) / 256);
    *pose = static_cast<int32_t>(std::clamp<int64_t>(p, INT32_MIN, INT32_MAX));
    *poseSpeed = static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
}

void Skater::FrameFromPose(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    int64_t p = std::abs(4 * static_cast<int64_t>(s->pose));
    int frame = p < kFixedOne ? 2 : static_cast<int>(std::min<int64_t>(p >> 16, 1000)) - 1;
    anim->frameIndex = static_cast<int16_t>(std::clamp(frame, 0, std::max(0, anim->frameCount - 1)));
}

void Skater::StrideRate(ActorAnim* anim) {
    ActorAnim::Loop(anim);
    if (!anim->owner || anim->owner->type != kActorSkater)
        return;
    auto* s = static_cast<Skater*>(anim->owner);
    int rate = s->targetSpeed - s->speed > Profile().strideRateLimit ? 96 : 56;
    anim->framesPerTick = rate / 2;
}

void Skater::ChooseSkatingAnim() {
    if (IsGoalie()) {
        GoalieStanceAnim();
        return;
    }
    const MatchProfile& p = Profile();
    if (backwards) {
        if (p.leanPose)
            PoseStep(&pose, &poseSpeed, pose, 0, 9830);
        if (InTurnaround())
            return;
        if (targetSpeed > 0 && targetSpeed >= speed) {
            bool reversal = AngleApart(heading, heading2) >= kReversalAngle;
            if (p.backStrideFromStill && speed <= 0)
                reversal = false;
            anim.Set(reversal ? &Sequences::BackStop : &Sequences::BackStride);
        } else {
            anim.Set(speed < p.backwardStandSpeed ? &Sequences::Stand : &Sequences::BackStop);
        }
        return;
    }
    int32_t a = AngleDiff(heading, heading2);
    if (Abs(a) >= kReversalAngle) {
        if (anim.Playing(&Sequences::StopLeft) || anim.Playing(&Sequences::StopRight))
            return;
        if (speed > p.hardTurnSpeed && AngleApart(facing, heading2) > 256)
            anim.Set(BySide(this, a, &Sequences::StopLeft, &Sequences::StopRight));
        else
            anim.Set(&Sequences::Stride);
        return;
    }
    if (targetSpeed <= 0) {
        if (p.leanPose)
            PoseStep(&pose, &poseSpeed, pose, 0, 9830);
        anim.Set(&Sequences::Stand);
        return;
    }
    if (currentTopSpeed == topSpeed / 2) {
        anim.Set(&Sequences::Glide);
        return;
    }
    if (Abs(a) < 42 || (Abs(a) < 170 && !Turning(anim))) {
        anim.Set(burstSpeed > 0 ? &Sequences::Sprint : &Sequences::Stride);
        return;
    }
    bool tight =
        p.sharpTurnSequences &&
        (Abs(a) >= 247 ||
         ((anim.Playing(&Sequences::TightLeft) || anim.Playing(&Sequences::TightRight)) && Abs(a) >= 64));
    if (tight)
        anim.Set(BySide(this, a, &Sequences::TightLeft, &Sequences::TightRight));
    else
        anim.Set(BySide(this, a, &Sequences::CrossLeft, &Sequences::CrossRight));
}
