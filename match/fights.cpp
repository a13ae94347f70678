// What the players do in a fight: the two fighters skate to the fight spot, drop their gloves, square up
// and trade punches until one runs out of energy and goes down; the others gather and circle the fight,
// and may pair off into a fight of their own.
#include "match/skater.h"

#include "match/event_hooks.h"
#include "match/scene_interface.h"
#include "match/skater_anims.h"
#include "match/skater_basics.h"

using namespace SkaterBasics;

namespace {

// Whole units from the meeting point to a fighter's place. The two are sent in opposite
// directions, so a squared-up pair aims to stand 220 apart.
constexpr int32_t kSquareDistance = 110;
// A fighter squared up faces this far to the side of his opponent; only the approach differs by game.
constexpr int32_t kSquareFacingOffset = 90;

// Null means that the skater has no valid fight, and the callers then leave him as he is.
const FightRecord* RecordOf(const Skater* s) {
    if (!s->match || s->fightIndex < 0 || s->fightIndex >= kMaxFights)
        return nullptr;
    return &s->match->fights[s->fightIndex];
}

// The fight facing of a fighter: the away fighter faces the record's facing turned half round.
int32_t FighterFacing(const Skater* s, const FightRecord& f) {
    // A full turn is 1024 units, so flipping the 512 bit is half a turn either way: 100 becomes
    // 612, and 612 becomes 100.
    return f.home == s ? f.facing : Wrap(f.facing ^ 512);
}

// These are the two states in which a fighter can be acted against; while he punches or reels from
// a hit, his opponent has to wait.
bool Exchanging(const Skater* s) {
    return s->fightSubstate == kFightExchanging || s->fightSubstate == kFightBlocking;
}

void Halt(Skater* s) {
    s->speed = s->targetSpeed = 0;
    s->heading2 = s->heading;
}

// Sets heading3 alone and leaves facing as it is, unlike FightFaceOpponent, which sets both at
// once.
void FaceOpponent(Skater* s, int32_t offset = kSquareFacingOffset) {
    if (s->fightOpponent)
        s->heading3 = Wrap(PolarTo(s, s->fightOpponent).angle - offset);
}

} // namespace

void Skater::SetFightOffset(int32_t distance, int32_t angle) {
    // Fight 0 is the fallback for a skater whose index names no fight, so onlookers get their
    // places around the main one.
    const FightRecord* f = match ? &match->fights[0] : nullptr;
    if (fightIndex >= 0 && fightIndex < kMaxFights && match)
        f = &match->fights[fightIndex];
    if (!f)
        return;
    int32_t dx, dy;
    AngleToVector(&dx, &dy, angle, ToFixed(distance));
    targetX = f->meetX + dx;
    targetY = f->meetY + dy;
}

void Skater::FightApproach() {
    // Set afresh on each call of the approach, so a fighter starts punching with full energy.
    // Ratings of 70 and 60 give 70 * 60 + 60 * 30 = 6000.
    energy = static_cast<int16_t>(Rating(78) * 60 + Rating(65) * 30);
    if (!match || !fightOpponent)
        return;
    match->FightSpot(fightIndex);
    const FightRecord* f = RecordOf(this);
    if (!f)
        return;
    SetFightOffset(Profile().fightApproachDistance, FighterFacing(this, *f));
    SteerToTarget();
    SteerAroundGoalie(targetSpeed);
    locomotion = FightLocomotion;
    anim.Set(&Sequences::FightSkate);
    FaceOpponent(this, Profile().fightApproachFacingOffset);
    Polar to = PolarTo(this, fightOpponent);
    // Squaring up waits until the fighter is near enough and turned to within 16 units, under 6
    // degrees, of the heading asked for by FaceOpponent above.
    if (to.Whole() <= Profile().fightSquareDistance && fightOpponent->flags < 512 &&
        AngleApart(facing, heading3) <= 16) {
        // The first to arrive finds the other still on his way and reports the start; the second
        // finds him squaring already, so the start is reported once.
        bool first = fightOpponent->fightSubstate == kFightToSpot;
        fightSubstate = kFightSquaring;
        anim.Set(&Sequences::GloveDrop);
        if (scene)
            scene->flags &= ~kSceneFlagMirrored;
        if (first)
            ReportFightStart();
    }
    targetSpeed = std::min(targetSpeed, topSpeed / 2);
}

void Skater::FightFaceOpponent() {
    SteerToTarget();
    // Closes an eighth of the remaining gap per call by moving the position directly, without
    // using speed: 80 units off moves 10. Within 10 units on both axes he is left where he is.
    if (Abs(WholeUnits(targetX - x)) > 10 || Abs(WholeUnits(targetY - y)) > 10) {
        x += (targetX - x) / 8;
        y += (targetY - y) / 8;
    }
    if (fightOpponent) {
        facing = Wrap(PolarTo(this, fightOpponent).angle - kSquareFacingOffset);
        heading3 = facing;
    }
}

void Skater::FightExchange() {
    const FightRecord* f = RecordOf(this);
    Skater* o = fightOpponent;
    if (!f || !o)
        return;
    SetFightOffset(kSquareDistance, FighterFacing(this, *f));
    FaceOpponent(this);
    Halt(this);
    // The loser's substate is the signal for the winner to celebrate, which is why it is tested
    // before the check on Exchanging.
    if (o->fightSubstate == kFightDown) {
        anim.Set(&Sequences::Victory);
        if (Profile().fightWinnerLeaves)
            flags &= ~kSkaterFighting;
        return;
    }
    if (!Exchanging(o))
        return;
    int32_t choice;
    ControllerReading r;
    if (controller && ReadController(&r)) {
        // Bit 8 punches and bit 9 blocks; with both pressed, the punch wins.
        choice = (r.pressed & (1u << 8))   ? kFightPunching
                 : (r.pressed & (1u << 9)) ? kFightBlocking
                                           : kFightExchanging;
    } else {
        // With equal ratings the random part alone decides: 0-24 punches, 25-74 blocks and 75-255
        // waits. A rating 20 points above the opponent's shifts this to 45 chances in 256 of
        // punching.
        int32_t g = o->Rating(78) + static_cast<int32_t>(Rand() & 255) - Rating(78);
        choice = g > 74 ? kFightExchanging : g > 24 ? kFightBlocking : kFightPunching;
    }
    if (choice == kFightExchanging)
        return;
    fightSubstate = choice;
    if (choice == kFightBlocking) {
        anim.Set(&Sequences::FightBlock);
        ReportPunchBlocked();
        return;
    }
    anim.Set(&Sequences::Punch);
    ReportPunch();
    // The punch takes no energy itself; it fells an opponent whose energy has already been drained
    // below zero, even if he is blocking. Otherwise a block keeps him from being hit.
    if (o->energy < 0) {
        o->FightKnockedDown();
    } else if (o->fightSubstate == kFightExchanging) {
        o->fightSubstate = kFightHit;
        o->anim.Set(&Sequences::FightHit);
        // The lower bound of 1 keeps the remainder defined if the sequence has no frames. The
        // random start makes hits last for differing times.
        o->anim.frameIndex = static_cast<int16_t>(Rand() % std::max<int>(1, Sequences::FightHit.count));
        ReportPunchLanded();
    }
}

// Swaps the fighting flag for the falling one and clears the handler, so the fall takes over from
// the fight. The substate stays at kFightDown for the winner to see in FightExchange.
void Skater::FightKnockedDown() {
    holdTimer = 0;
    action = kActionSkate;
    uint32_t which = Rand() % 3;
    anim.Set(&Sequences::FightFalls[which]);
    UpdateHandedness();
    handler = nullptr;
    flags = (flags & ~kSkaterFighting) | kSkaterFalling;
    fightSubstate = kFightDown;
    fallTimer = 4096;
    const MatchProfile& p = Profile();
    // Half a turn from his facing, so he slides away backwards.
    heading = Wrap(facing + 512);
    heading2 = heading;
    speed = p.fightDownSpeed;
    targetSpeed = 0;
    verticalSpeed = p.fightDownLift;
    spinRate = 0;
    spinAngle = facing << 16;
    ReportFightOver();
    if (match)
        match->EndFight();
}

// Uses the match unchecked, relying on FightBehaviour having returned early without one.
void Skater::FightCircle() {
    const FightRecord& f = match->fights[0];
    Polar fromMeet = PolarTo(f.meetX, f.meetY, x, y);
    // Inside 700 units he is sent 400 to 575 out, along the line from the meeting point through
    // himself. Standing exactly on that point gives no direction, so the fight's facing is used
    // instead.
    if (fromMeet.Whole() < 700) {
        int32_t angle = fromMeet.distance > 0 ? fromMeet.angle : f.facing;
        SetFightOffset(400 + static_cast<int32_t>(Rand() % 176), angle);
    }
    SteerToTarget();
    targetSpeed = std::min(targetSpeed, topSpeed / 2);
    heading3 = heading2;
    if (!AtTarget()) {
        anim.Set(&Sequences::Glide);
        return;
    }
    Halt(this);
    heading3 = PolarTo(x, y, f.meetX, f.meetY).angle;
    holdTimer = static_cast<int16_t>((Rand() & 7) * 1638);
    // Three times in four he becomes ready to pair off, otherwise he rests.
    if ((Rand() & 3) != 0) {
        fightSubstate = kFightReadyToPair;
        anim.Set(&Sequences::Ready);
    } else {
        fightSubstate = kFightResting;
        anim.Set(&Sequences::Stand);
    }
}

// Takes the first match in slot order, not the nearest: an opposing skater, not a goalie, who is
// also ready to pair and within 1200 units.
void Skater::SeekFightPartner() {
    Team* opp = Opponents(this);
    if (!opp || !match)
        return;
    for (Skater* o : opp->slots) {
        if (!o || o->IsGoalie() || !(o->flags & kSkaterFighting) || o->fightSubstate != kFightReadyToPair)
            continue;
        if (PolarTo(this, o).Whole() > 1200)
            continue;
        match->StartFight(this, o);
        return;
    }
}

// Runs one step of the fight for a skater, chosen by his substate. Some changes of substate are
// made here and others by the animation callbacks below, which move a fighter on when his gloves
// are off or a hit has played out.
int Skater::FightBehaviour(Skater* s) {
    s->recovery = 512;
    Match* m = s->match;
    if (!m)
        return 1;
    // Hands the team's control to its fighter in fight 0; a side fight leaves control where it is.
    // The comparison relies on the fighter substates being numbered below kFightCircleStart.
    if (s->fightSubstate < kFightCircleStart && s->fightIndex == 0 && s->team)
        s->team->ControlPlayer(s->slot);
    switch (s->fightSubstate) {
    case kFightToSpot:
        s->FightApproach();
        break;
    case kFightSquaring: {
        const FightRecord* f = RecordOf(s);
        if (!f)
            break;
        s->SetFightOffset(kSquareDistance, FighterFacing(s, *f));
        s->FightFaceOpponent();
        if (s->anim.Playing(&Sequences::GloveDrop))
            break;
        // A side fight drifts at a quarter of its target speed, while the main one stands still
        // and marks the scene as fighting.
        if (s->fightIndex > 0) {
            s->anim.Set(&Sequences::Drifting);
            s->targetSpeed /= 4;
            m->FightDrift(s->fightIndex);
        } else {
            Halt(s);
            s->anim.Set(&Sequences::Squaring);
            if (s->scene)
                s->scene->flags |= kSceneFlagFighting;
        }
        break;
    }
    case kFightExchanging:
        s->FightExchange();
        break;
    case kFightPunching:
    case kFightBlocking:
        FaceOpponent(s);
        Halt(s);
        if (Skater* o = s->fightOpponent) {
            // While this fighter punches or blocks, the opponent loses the average of four ratings
            // times FrameTicks per call. The floor of -32768 keeps the 16-bit value from wrapping
            // round to a large positive energy.
            int drain = (s->Rating(78) + s->Rating(65) + s->Rating(64) + s->Rating(69)) / 4;
            o->energy = static_cast<int16_t>(std::max<int32_t>(o->energy - drain * FrameTicks, -32768));
        }
        break;
    case kFightCircleStart: {
        const FightRecord& f = m->fights[0];
        int32_t out = PolarTo(f.meetX, f.meetY, s->x, s->y).angle;
        s->SetFightOffset(400 + static_cast<int32_t>(Rand() % 176), out);
        s->fightIndex = 0;
        // He heads for his place at once, but starts circling only when the main fight's home
        // fighter is trading punches.
        if (f.home && Exchanging(f.home))
            s->fightSubstate = kFightCircling;
        s->SteerToTarget();
        s->targetSpeed = std::min(s->targetSpeed, s->topSpeed / 2);
        s->heading3 = s->heading2;
        break;
    }
    case kFightCircling:
        s->FightCircle();
        break;
    case kFightResting:
        if (!s->AtTarget()) {
            s->fightSubstate = kFightCircling;
        } else if (s->holdTimer == 0) {
            // When the rest is over, it is an even chance between a new place 400 to 775 units out
            // and another 2048 on the timer.
            if (Rand() & 1) {
                const FightRecord& f = m->fights[0];
                int32_t out = PolarTo(f.meetX, f.meetY, s->x, s->y).angle;
                s->SetFightOffset(400 + static_cast<int32_t>(Rand() % 376), out);
                s->fightSubstate = kFightCircling;
            } else {
                s->holdTimer = 2048;
            }
        }
        break;
    case kFightReadyToPair:
        if (s->holdTimer == 0) {
            // An even chance again: rest for a while, or look for a partner now and, if none is
            // found, wait 2457 before the next try.
            if (Rand() & 1) {
                s->fightSubstate = kFightResting;
                s->holdTimer = static_cast<int16_t>((Rand() & 7) * 1433);
            } else {
                s->holdTimer = 2457;
                s->SeekFightPartner();
            }
        }
        break;
    // Nothing here ends the hit; FightHitFrame does so when the animation reaches its last frame.
    case kFightHit:
    case kFightRecovering:
        FaceOpponent(s);
        Halt(s);
        break;
    default:
        Halt(s);
        s->anim.Set(&Sequences::Squaring);
        s->fightSubstate = kFightSquaring;
        break;
    }
    return 1;
}

// The animation drives the change: the fighter may trade punches only once the last glove-drop
// frame has been reached.
void Skater::GloveDropFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    s->fightSubstate = kFightExchanging;
    anim->Set(&Sequences::Squaring);
}

void Skater::SquaringFrame(ActorAnim* anim) {
    if (anim->StepUnlessLast())
        return;
    // Squared up: now and then a step back.
    if ((Rand() & 3) == 0 && anim->frameIndex > 0)
        --anim->frameIndex;
}

void Skater::FightHitFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    // A fighter knocked down while the hit was still playing must stay down, so his substate is
    // not put back.
    if (s->fightSubstate != kFightDown)
        s->fightSubstate = kFightExchanging;
    anim->Set(&Sequences::Squaring);
}

// Until the last frame is reached he still counts as fighting. Then the flag, the substate and the
// scene's fight mark are cleared together, and he goes back to his stride.
void Skater::FightEndFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    s->flags &= ~kSkaterFighting;
    s->fightSubstate = 0;
    s->UpdateHandedness();
    if (s->scene)
        s->scene->flags &= ~kSceneFlagFighting;
    if (s->match && s->match->Camera())
        s->match->Camera()->SetSituation(kCameraPenalised);
    anim->Set(&Sequences::Stride);
}
