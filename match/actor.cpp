/*
 * Moves the objects on the ice, steps their animations and stops them at the boards. An actor
 * joins a match's list through Register and leaves it in its destructor. Bind, Set and SetAt
 * choose a sequence; Step then turns elapsed ticks into frames, each taken by the sequence's own
 * advance callback. Positions are fixed point, but CollideBoards works in whole units and fills in
 * the contact record before it calls the virtual BounceOffBoards.
 */
#include "match/actor.h"

#include <cmath>
#include <cstdlib>

#include "base/fixed_math.h"
#include "match/event_hooks.h"
#include "match/match.h"
#include "match/match_profile.h"
#include "match/rink.h"
#include "match/scene_interface.h"
#include "match/skater.h"

namespace {

// Half the fall per tick squared: MoveTicks subtracts this times ticks squared from the height and
// about twice it per tick from the speed, so one step of 2 ticks lands where two steps of 1 do.
constexpr int32_t kGravity = 72972;
constexpr int32_t kAirborneFall = 145945;
constexpr int32_t kCornerX = 2604;
constexpr int32_t kCornerY = 7700;
constexpr int32_t kCornerRadius = 2300;

// Index 0 lies on the side boards and 256 steps make a quarter turn, the same unit as headings
// (1024 to a turn). The radii are the corner's 2300 less an actor radius: 400 gives 1900, 80 gives
// 2220.
CornerArcs BuildCornerArcs() {
    CornerArcs arcs{};
    const double pi = 3.14159265358979323846;
    for (int i = 0; i < 256; ++i) {
        double a = i / 256.0 * pi / 2.0;
        arcs.small[i][0] = static_cast<int16_t>(std::lround(1900.0 * std::cos(a)) + kCornerX);
        arcs.small[i][1] = static_cast<int16_t>(std::lround(1900.0 * std::sin(a)) + kCornerY);
        arcs.large[i][0] = static_cast<int16_t>(std::lround(2220.0 * std::cos(a)) + kCornerX);
        arcs.large[i][1] = static_cast<int16_t>(std::lround(2220.0 * std::sin(a)) + kCornerY);
    }
    return arcs;
}

} // namespace

const CornerArcs& GetCornerArcs() {
    static const CornerArcs arcs = BuildCornerArcs();
    return arcs;
}

// ---------------------------------------------------------------------------------------------------------
// Animation

void ActorAnim::Start(const MotionSequence* seq, int frame) {
    // A null sequence clears the animation. The frame is stored unchecked, so callers clamp it;
    // lastSwitchTick and followCountdown keep their values.
    sequence = seq;
    frames = seq ? seq->frames : nullptr;
    frameCount = seq ? seq->count : 0;
    framesPerTick = seq ? seq->rate / 2 : 0;
    advance = seq ? seq->advance : nullptr;
    followUp = seq ? seq->next : nullptr;
    frameIndex = static_cast<int16_t>(frame);
    fraction = 0;
    finished = false;
}

void ActorAnim::Bind(const MotionSequence* seq) {
    Start(seq, 0);
    stepCallback = [](Actor* a) { a->anim.Step(); };
}

void ActorAnim::Set(const MotionSequence* seq) {
    // Asking again for the running sequence must not restart it, so callers may repeat the
    // request.
    if (seq == sequence)
        return;
    bool stride = sequence && seq && IsStride(sequence->advance) && IsStride(seq->advance);
    if (stride) {
        uint16_t now = g_Match ? g_Match->tickCounter : 0;
        // The 16-bit difference survives a wrap of the counter: from 65533 to 3 is 6 ticks. A
        // refused switch is not remembered; the caller has to ask again.
        if (static_cast<uint16_t>(now - lastSwitchTick) < 10)
            return;
        lastSwitchTick = now;
        int oldCount = frameCount ? frameCount : 1;
        // Keeps the place within the stride: frame 4 of 10 becomes 20 * 5 / 10 - 1 = 9 of 20.
        // Going to a shorter sequence can give -1, hence the clamp.
        int frame = seq->count * (frameIndex + 1) / oldCount - 1;
        Start(seq, frame < 0 ? 0 : frame);
        return;
    }
    Start(seq, 0);
}

void ActorAnim::SetAt(const MotionSequence* seq, int frame) {
    int last = seq && seq->count ? seq->count - 1 : 0;
    Start(seq, frame < 0 ? 0 : (frame > last ? last : frame));
}

bool ActorAnim::IsStride(MotionAdvance a) {
    return a == StrideLoop || a == Skater::StrideRate;
}

void ActorAnim::Step() {
    // At rate 128, 15 ticks add 64 * 15 = 960: three frames, with 192 left over. The sum has to
    // fit in 16 bits.
    fraction = static_cast<int16_t>(fraction + framesPerTick * FrameTicks);
    // A fraction of many frames runs the advance once per frame; a sequence without an advance just wraps.
    while (fraction >= 256) {
        // Subtracted before the callback, since a callback that starts another sequence zeroes the
        // fraction and so ends this loop.
        fraction = static_cast<int16_t>(fraction - 256);
        if (advance)
            advance(this);
    }
}

uint16_t ActorAnim::Frame() const {
    if (!frames || frameCount == 0)
        return 0;
    int i = frameIndex < 0 ? 0 : (frameIndex >= frameCount ? frameCount - 1 : frameIndex);
    return frames[i];
}

void ActorAnim::Loop(ActorAnim* anim) {
    if (++anim->frameIndex >= anim->frameCount)
        anim->frameIndex = 0;
}

// Does the same as Loop but must stay a separate function: IsStride recognises strides by its
// address.
void ActorAnim::StrideLoop(ActorAnim* anim) {
    Loop(anim);
}

// The last frame is held, and finished is set one call after it is reached: with 3 frames, on the
// third call.
void ActorAnim::Advance(ActorAnim* anim) {
    if (anim->frameIndex + 1 < anim->frameCount)
        ++anim->frameIndex;
    else
        anim->finished = true;
}

void ActorAnim::AdvanceOrSwitch(ActorAnim* anim) {
    if (anim->frameIndex + 1 < anim->frameCount) {
        ++anim->frameIndex;
    } else if (anim->followUp) {
        // Start replaces followUp with the new sequence's own, so chains of sequences run on.
        const MotionSequence* next = anim->followUp;
        anim->Start(next, 0);
    } else {
        anim->finished = true;
    }
}

void ActorAnim::AdvanceCountdown(ActorAnim* anim) {
    if (anim->StepUnlessLast())
        return;
    // Counts whole passes: a countdown of 3 plays the sequence three times, then the follow-up.
    // Without a follow-up it loops on.
    if (--anim->followCountdown <= 0 && anim->followUp)
        anim->Start(anim->followUp, 0);
    else
        anim->frameIndex = 0;
}

void ActorAnim::AdvanceOnly(ActorAnim* anim) {
    if (anim->frameIndex + 1 < anim->frameCount)
        ++anim->frameIndex;
}

// ---------------------------------------------------------------------------------------------------------
// Actor

Actor::Actor(uint8_t t) : type(t) {
    anim.owner = this;
    GetCornerArcs();
}

Actor::~Actor() {
    if (!match)
        return;
    // Walks the links rather than the nodes, so the head needs no special case. Only one node is
    // removed, so an actor should be registered once.
    for (ActorNode** link = &match->actorList; *link; link = &(*link)->next) {
        if ((*link)->actor == this) {
            ActorNode* node = *link;
            *link = node->next;
            delete node;
            break;
        }
    }
    if (match->focusActor == this)
        match->focusActor = nullptr;
}

void Actor::Register(Match* m) {
    match = m;
    if (m)
        m->actorList = new ActorNode{this, m->actorList};
}

void Actor::RunUpdate() {
    if (scene && update)
        update(this);
}

void Actor::FocusCamera() {
    if (g_Match)
        g_Match->FocusView(scene);
}

void Actor::SetPosition(int32_t nx, int32_t ny, int32_t nz) {
    // The previous position moves too, so a placement does not look like motion.
    x = prevX = nx;
    y = prevY = ny;
    z = prevZ = nz;
}

void Actor::SetHeading(int32_t angle) {
    heading = facing = heading2 = heading3 = angle & 1023;
}

void Actor::WriteScenePose(int32_t h, uint16_t frame) {
    scene->x = static_cast<int16_t>(WholeUnits(x));
    scene->y = static_cast<int16_t>(WholeUnits(y));
    scene->z = static_cast<int16_t>(WholeUnits(z));
    scene->heading = static_cast<int16_t>(h & 1023);
    scene->anim = frame;
}

void Actor::SavePosition() {
    prevX = x;
    prevY = y;
    prevZ = z;
}

void Actor::ApplyFriction(int ticks) {
    if (z != 0)
        return;
    speed -= Profile().actorFriction * ticks;
    if (speed < 0)
        speed = 0;
}

void Actor::StepForward() {
    int32_t dx, dy;
    AngleToVector(&dx, &dy, heading, speed);
    x += dx;
    y += dy;
}

void Actor::MoveTicks(int ticks) {
    int32_t dx, dy;
    // Multiplied in 64 bits, as fixed-point speed times ticks can pass 32 bits before the cast.
    AngleToVector(&dx, &dy, heading, static_cast<int32_t>(static_cast<int64_t>(speed) * ticks));
    x += dx;
    y += dy;
    if (verticalSpeed != 0) {
        z += (verticalSpeed - kGravity * ticks) * ticks;
        if (z < 0) {
            z = 0;
            verticalSpeed = 0;
            ReportPlayerLands(x, y, 200);
        }
    }
    // Also starts the fall of an actor placed in the air with no vertical speed; its height first
    // changes on the next call. After a landing z is 0, so no fall builds up on the ice.
    if (z != 0)
        verticalSpeed -= kAirborneFall * ticks;
}

void Actor::PredictPosition(int32_t* outX, int32_t* outY, int ticks) const {
    int32_t dx, dy;
    AngleToVector(&dx, &dy, heading, static_cast<int32_t>(static_cast<int64_t>(speed) * ticks));
    *outX = x + dx;
    *outY = y + dy;
}

void Actor::CollideBoards(int32_t r) {
    int32_t bx = WholeUnits(x);
    int32_t by = WholeUnits(y);
    int32_t bz = WholeUnits(z);
    board.x = bx;
    board.y = by;
    // Only hit is cleared on each call; overGlass stays set and sends later calls into the branch
    // below.
    board.hit = false;

    // Over the glass: out of play once it drops below the glass or leaves the arena's box.
    if (board.overGlass) {
        if (bz >= 300 && std::abs(bx) < 6405 && std::abs(by) < 11501)
            return;
        if (g_Match)
            g_Match->PuckOutOfPlay();
        return;
    }

    // Limits for the actor's centre: with a half width of 4904, radius 400 stops at 4504.
    int32_t sideLimit = kRinkHalfWidth - r;
    int32_t endLimit = kRinkHalfLength - r;
    int32_t ay = std::abs(by);
    int32_t ax = std::abs(bx);

    if (ay < kCornerY) {
        if (bx > sideLimit) {
            int32_t glass = ay < 5700 ? 800 : 1200;
            if (bz >= glass) {
                board.overGlass = true;
                return;
            }
            board.hit = true;
            board.boardsAngle = 256;
            board.contactX = sideLimit;
            board.contactY = by;
        } else if (bx < -sideLimit) {
            // The low glass in front of the benches lets a high puck over; players always meet the boards.
            int32_t glass = ay <= 3947 ? 336 : (ay < 5700 ? 800 : 1200);
            // The exemption for skaters holds on this side only; elsewhere height alone decides.
            if (type != kActorSkater && bz >= glass) {
                board.overGlass = true;
                return;
            }
            board.hit = true;
            board.boardsAngle = 256;
            board.contactX = -sideLimit;
            board.contactY = by;
        }
    } else if (ax < kCornerX) {
        if (ay > endLimit) {
            if (bz >= 1200) {
                board.overGlass = true;
                return;
            }
            board.hit = true;
            board.boardsAngle = 0;
            board.contactX = bx;
            board.contactY = by > 0 ? endLimit : -endLimit;
        }
    } else {
        MeetCorner(bx, by, bz, r);
    }
    if (board.hit)
        BounceOffBoards();
}

// A corner stops only an actor heading into it. The puck (radius 80) is put back on its own arc, anything
// else on the arc 400 in from the boards.
void Actor::MeetCorner(int32_t bx, int32_t by, int32_t bz, int32_t r) {
    int32_t h = heading & 1023;
    board.cornerHeading = h;
    bool away;
    if (bx > 0 && by > 0)
        away = h >= 512 && h <= 768;
    else if (bx < 0 && by > 0)
        away = h >= 768 && h <= 1023;
    else if (bx < 0)
        away = h >= 0 && h <= 256;
    else
        away = h >= 256 && h <= 512;
    // Away means the quarter of directions pointing back from both boards: in the +x/+y corner 600
    // passes, while 128 goes on to the distance test.
    if (away)
        return;
    int32_t cx = bx > 0 ? kCornerX : -kCornerX;
    int32_t cy = by > 0 ? kCornerY : -kCornerY;
    int32_t dx = bx - cx, dy = by - cy;
    // The true distance: the arc table holds points of true circles.
    int32_t dist = FixedLength(dx, dy);
    // For a skater at (4400, 9200) the offset is (1796, 1500), about 2340 long, beyond 2300 - 400
    // = 1900: a hit.
    if (dist < kCornerRadius - r)
        return;
    if (bz >= 1200) {
        board.overGlass = true;
        return;
    }
    const int16_t(*arc)[2] = r == 80 ? GetCornerArcs().large : GetCornerArcs().small;
    int32_t a = Atan2Fixed(dx, dy);
    // The angle within the corner's quarter, mirrored so that 0 lies on the side boards.
    int32_t quarter;
    if (bx > 0 && by > 0)
        quarter = a;
    else if (bx < 0 && by > 0)
        quarter = 512 - a;
    else if (bx < 0)
        quarter = a - 512;
    else
        quarter = (1024 - a) & 1023;
    // An actor straight beyond the arc's centre along y gives 256, one past the table's end.
    quarter = quarter < 0 ? 0 : (quarter > 255 ? 255 : quarter);
    board.hit = true;
    board.contactX = bx > 0 ? arc[quarter][0] : -arc[quarter][0];
    board.contactY = by > 0 ? arc[quarter][1] : -arc[quarter][1];
    // The boards run at right angles to the radius: at angle 0 this gives 256, as on the side
    // boards.
    board.boardsAngle = (a + 256) & 1023;
}
