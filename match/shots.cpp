// The behaviours that handle the puck with the stick or bring a player down: deciding to shoot, choosing
// the kind of shot, winding up and releasing it, preparing and hitting one-timers, poke checks, hooks and
// holds, the burst of speed, and the states of a player who falls or is injured. Many of them end through
// the frame callbacks of their animations.
#include "match/skater.h"

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/play_script.h"
#include "match/skater_anims.h"
#include "match/skater_basics.h"

using namespace SkaterBasics;

namespace {

// The abandon limit lies above the cap so that a released shot can finish. ShootHandler pulls the
// timer back to 1638 while the button is up, and one step of 34 per tick then stays below 1844 for
// up to six ticks (1638 + 204 = 1842). Move the two together.
constexpr int16_t kShotAbandon = 1844;
constexpr int16_t kShotTimerCap = 1638;
// Calls to Burst that add speed before it falls back to half the cap.
constexpr int32_t kBurstAfter = 20;

// The aim offset of a shot by the handedness flag.
int16_t AimOffsetOf(const Skater* s) {
    // Angles run 1024 to the circle, with 0 along plus x and 256 along plus y, so 128 is an eighth
    // of a turn, to one side or the other by the stick hand.
    return static_cast<int16_t>(s->Handed() ? 128 : -128);
}

int32_t AngleToAttackedNet(const Skater* s) {
    return PolarTo(s->x, s->y, 0, ToFixed(s->AttackedNetY())).angle;
}

// The facing target of a shot at an angle: game2d faces the angle itself.
int32_t ShotFacing(int32_t angle, int32_t offset) {
    // Wrapped because the sum can leave 0 to 1023: an angle of 1000 with an offset of 128 becomes
    // 104.
    return Wrap(Profile().shotFacesWithOffset ? angle + offset : angle);
}

// Common start of a shot. The timer must begin at zero because ReleaseShot turns it into power.
// The aim offset and heading3 are left to the caller, and the kind stored here picks the branch
// taken in ShootHandler and ReleaseShot.
void StartShotState(Skater* s, const MotionSequence* seq, int32_t kind) {
    s->anim.Set(seq);
    s->flags |= kSkaterShooting;
    s->shotTimer = 0;
    s->shotKind = kind;
}

bool ManpowerAgainst(const Skater* s) {
    return s->team && s->team->Manpower() < 0;
}

// The distance test of an AI shot: a slap shot from far out, a wrist shot from close in.
void ShootByDistance(Skater* s) {
    // The random part moves the slap shot threshold between 3000 and 3700, so players at the same
    // spot do not all choose alike. From 3400 away, r of 0 to 3 gives a slap shot and 4 to 7 goes
    // to StartShot, which also takes distances of 12000 and more.
    int32_t d = PolarTo(s->x, s->y, 0, ToFixed(s->AttackedNetY())).Whole();
    int32_t r = static_cast<int32_t>(Rand() & 7);
    if (d > 3000 + 100 * r && d < 12000)
        s->StartSlapShot();
    else
        s->StartShot();
    s->holdTimer = 0;
    s->action = kActionSkate;
}

// Returns false without touching the outputs when there is no reading, so callers must initialise
// them. Button n sits at bit 6 + n, both in held and in pressed.
bool HumanPadBits(const Skater* s, uint8_t* bits, bool* button0Held, bool* button1Pressed,
                  bool* button2Pressed) {
    ControllerReading r;
    if (!s->ReadController(&r))
        return false;
    *bits = PadToRinkDirection(r);
    *button0Held = (r.held & (1u << 6)) != 0;
    *button1Pressed = (r.pressed & (1u << 7)) != 0;
    *button2Pressed = (r.pressed & (1u << 8)) != 0;
    return true;
}

// Frees the puck as a pass or a shot leaves the stick.
void LetGo(Skater* s, int16_t lockout) {
    // The carrier is cleared first, then the lockout set: while recovery is not zero,
    // TryTakeLoosePuck and PokeCheckHit refuse the puck, so the player does not pick up at once
    // what he has just sent away.
    g_Puck->SetCarrier(nullptr, nullptr);
    s->recovery = lockout;
}

void GetUp(Skater* s) {
    // Read before the flags are cleared below, since the way to the bench depends on it.
    bool injured = (s->flags & kSkaterInjured) != 0;
    s->flags &= ~(kSkaterFalling | kSkaterInjured);
    s->spinRate = 0;
    if (injured)
        s->flags |= kSkaterToBench; // the injured player leaves the ice
    if (s->IsGoalie())
        s->anim.Set(&Sequences::GoalieStance);
    else
        s->anim.Set(&Sequences::Stride);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Deciding and starting shots

bool Skater::WantsToShoot() {
    // A true result means more than a wish: the shot has already been started by ShootByDistance.
    // False leaves the player's state as it was.
    if (shotPassDelay != 0 || !CarriesPuck() || !team || !match)
        return false;
    bool shoot = false;
    int32_t wy = WholeUnits(y);
    // With less than five seconds on a running clock he shoots from wherever he is, unless he is
    // level with or beyond a goal line at 8600.
    if (match->gameClock.GetState() == ClockTimer::kRunning && match->gameClock.Value() < 5 * kClockSecond &&
        Abs(wy) < 8600) {
        shoot = true;
    } else if (!g_GameData || g_GameData->setup.GoaliePulled(team->opponent->side) != kGoaliePulled) {
        // Against a goalie in the net he shoots from a box in front of it: 5600 to 8400 up the ice
        // and less than 1200 from the middle.
        int32_t along = AlongAttack(this, y);
        if (along < 5600 || along > 8400 || Abs(WholeUnits(x)) >= 1200)
            return false;
        // A goalie on the puck's side of the middle covers the shot, so the player waits until the
        // two are on different sides of x = 0.
        if (Skater* g = team->opponent->Goalie(); g && g_Puck && (g->x < 0) == (g_Puck->x < 0))
            return false;
        for (Skater* o : team->opponent->slots) {
            if (!o || o->IsGoalie() || !g_Puck)
                continue;
            // An opponent less than 200 to the side of the puck and farther up the ice than the
            // shooter stands in the lane.
            if (Abs(WholeUnits(o->x - g_Puck->x)) < 200 && AlongAttack(this, o->y) > along)
                return false;
        }
        shoot = true;
    } else {
        bool icing = g_GameData && g_GameData->setup.IcingRule() != 0;
        // With the opposing goalie pulled, a long shot is worth trying. Where icing is called it
        // has to come from beyond the centre line, here past 200; a short-handed team is exempt
        // from icing and may shoot from -2800, as may anyone when the rule is off.
        int32_t from = icing && !ManpowerAgainst(this) ? 200 : -2800;
        shoot = AlongAttack(this, y) > from;
    }
    if (!shoot)
        return false;
    ShootByDistance(this);
    return true;
}

void Skater::StartSlapShot() {
    StartShotState(this, &Sequences::SlapWindup, kShotSlap);
    aimOffset = AimOffsetOf(this);
    heading3 = ShotFacing(AngleToAttackedNet(this), aimOffset);
    action = kActionSkate;
}

int Skater::StartShotOrDump(Skater* s) {
    // The dump happens inside: ShootByDistance can reach StartShot, which asks FindDumpAngle for a
    // way round the boards. Without the puck nothing starts, yet the result is the same 1.
    if (s->CarriesPuck())
        ShootByDistance(s);
    return 1;
}

int Skater::StartDump(Skater* s) {
    if (!s->CarriesPuck())
        return SkateToTarget(s);
    // The dump borrows the slap shot's wind-up; kShotDump is what keeps it apart later, when
    // ReleaseShot picks the target.
    StartShotState(s, &Sequences::SlapWindup, kShotDump);
    s->aimOffset = AimOffsetOf(s);
    s->heading3 = ShotFacing(AngleToAttackedNet(s), s->aimOffset);
    s->action = kActionSkate;
    return 1;
}

int Skater::StartClear(Skater* s) {
    if (!s->CarriesPuck())
        return SkateToTarget(s);
    StartShotState(s, &Sequences::WristForehand, kShotClear);
    s->aimOffset = 0;
    // Straight up the ice to begin with; ShootHandler later replaces this with the angle to the
    // net, for as long as the kind goes through its slap shot part.
    s->heading3 = s->AttacksPlusY() ? 256 : 768;
    s->action = kActionSkate;
    return 1;
}

// Gives the angle for sending the puck round the boards out of the player's own end, or -1 when a
// normal shot is due. StartShot relies on the sign alone to tell the two apart, so real angles
// must stay at 0 or above.
int32_t Skater::FindDumpAngle() const {
    int32_t wx = WholeUnits(x);
    int32_t along = AlongAttack(this, y);
    int32_t f = heading3;
    bool plus = AttacksPlusY();
    if (along < -8600) {
        // Behind the own goal line: round the boards one way or the other by the facing.
        bool zero;
        // A result of 0 goes towards plus x, 512 towards minus x. Near the minus x boards,
        // attacking plus y, a facing target of 700 gives 0 and takes the puck behind the net; 300
        // gives 512, into the near boards. The other side mirrors this, and in the middle the half
        // he faces decides.
        if (wx < -2404)
            zero = plus ? (f > 640 || f < 128) : (f < 384 || f > 896);
        else if (wx < 2404)
            zero = f > 768 || f < 256;
        else
            zero = plus ? (f <= 384 || f >= 896) : (f <= 128 || f >= 640);
        return zero ? 0 : 512;
    }
    // From his own blue line at -2800 onwards there is no rim.
    if (along >= -2800)
        return -1;
    // Still in his own end but near the boards: half way between straight up the ice and the near
    // boards. Attacking plus y on the minus x side that is 384, between 256 and 512. The middle
    // strip falls through to -1.
    if (wx < -2404)
        return plus ? 384 : 640;
    if (wx >= 2404)
        return plus ? 128 : 896;
    return -1;
}

// Picks between a shot at the net and a rim, and between forehand and backhand. Both choices end
// up in the shot kind, which ReleaseShot reads when the puck leaves.
void Skater::StartShot() {
    int32_t rim = FindDumpAngle();
    bool isRim = rim >= 0;
    int32_t b = isRim ? rim : AngleToAttackedNet(this);
    int16_t offset = isRim ? 0 : static_cast<int16_t>(Handed() ? -170 : 170);
    // The difference is facing minus shot angle. With a shot angle of 256 and a facing of 100 it
    // is -156: a player with the handedness flag shoots backhand, turning to 256 - 170 = 86, and
    // one without it shoots forehand. Within 64 either way it is a forehand for both.
    int32_t c = AngleDiff(b, facing);
    bool backhand = Handed() ? (c > -512 && c < -64) : (c > 64 && c < 512);
    if (backhand) {
        StartShotState(this, &Sequences::WristBackhand, isRim ? kShotRimBackhand : kShotWristBackhand);
        aimOffset = offset;
        heading3 = Wrap(b + offset);
    } else {
        StartShotState(this, &Sequences::WristForehand, isRim ? kShotRimForehand : kShotWristForehand);
        aimOffset = 0;
        heading3 = Wrap(b);
    }
}

// Keeps an AI shooter from drifting back out of the attacking end while he winds up. It acts
// within 500 of the 3300 line, just inside the blue line, and when he is heading roughly for his
// own end.
void Skater::TurnForShot() {
    int32_t ownEnd = AttacksPlusY() ? 768 : 256;
    int32_t line = AttacksPlusY() ? 3300 : -3300;
    if (AngleApart(heading, ownEnd) > 225 || Abs(WholeUnits(y) - line) > 500)
        return;
    ApplyFriction(4 * FrameTicks);
    int32_t attacked = AttacksPlusY() ? 256 : 768;
    // A quarter of the remaining turn per call makes a curve instead of a snap: from 700 towards
    // 256 the difference is -444, so the heading becomes 589.
    heading = Wrap(heading + AngleDiff(heading, attacked) / 4);
}

// Looks for a mate near the far net to receive a slap pass, and leaves his slot in passTargetSlot
// for ReleaseShot. The first fit in slot order wins, not the nearest; with no fit the old slot
// number stays.
bool Skater::FindSlapPass(int sideBits) {
    if (!team)
        return false;
    // The mate must be on the other side of the middle from this reference. With no direction that
    // means across from the shooter. Pad bit 4 points to minus x, so the reference is plus 1000
    // and mates at negative x qualify; a direction without that bit looks at the other side.
    int32_t reference = sideBits == 0 ? WholeUnits(x) : ((sideBits & 4) ? 1000 : -1000);
    int32_t mine = AlongAttack(this, y);
    for (int s = 0; s < 5; ++s) {
        Skater* m = team->slots[s];
        if (!m || m == this)
            continue;
        int32_t along = AlongAttack(m, m->y);
        int32_t mx = WholeUnits(m->x);
        // He has to be 6800 to 8600 up the ice, more than 900 ahead of the shooter and within 1400
        // of the middle.
        if (along < 6800 || along > 8600 || along - mine <= 900 || Abs(mx) > 1400)
            continue;
        if ((mx < 0) == (reference < 0))
            continue;
        passTargetSlot = static_cast<int16_t>(s);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// The shot under way

int Skater::ShootHandler(Skater* s) {
    // Runs while a shot is under way: it turns the player, lets the timer grow and decides when
    // the release swing begins. The puck itself leaves from ShotFrame. If something else has
    // replaced the shot animation, the flag is dropped here so that the player is not left in the
    // shooting state.
    const ActorAnim& a = s->anim;
    if (!a.Playing(&Sequences::SlapWindup) && !a.Playing(&Sequences::SlapRelease) &&
        !a.Playing(&Sequences::WristForehand) && !a.Playing(&Sequences::WristBackhand)) {
        s->flags &= ~kSkaterShooting;
        return 1;
    }
    s->shotTimer = static_cast<int16_t>(s->shotTimer + 34 * FrameTicks);
    // Holding the wind-up too long loses the shot: he goes back to skating and keeps the puck if
    // he has it.
    if (s->shotTimer >= kShotAbandon) {
        s->anim.Set(&Sequences::Stride);
        s->flags &= ~kSkaterShooting;
        return 1;
    }
    s->Turn(2);
    uint8_t pad = 0;
    bool held0 = false, pressed1 = false, pressed2 = false;
    bool human = s->controller && HumanPadBits(s, &pad, &held0, &pressed1, &pressed2);
    int32_t kind = s->shotKind;
    // A range test, so it depends on the order of the shot kinds in their enum. These shots have
    // no separate release swing; their one animation runs to the release frame by itself.
    if (kind >= kShotWristForehand && kind <= kShotRimForehand) {
        // The animation runs at a quarter of its rate, or an eighth while he is turned more than
        // 192 from the target or is between the blue lines. A rate of 256 gives 128 * 30 / 60 =
        // 64, then 32. The slower swing leaves more time to turn before the release.
        int32_t rate = (s->anim.sequence ? s->anim.sequence->rate / 2 : 0) * 30 / 60;
        if (AngleApart(s->facing, s->heading3) > 192 || Abs(WholeUnits(s->y)) < 2800)
            rate /= 2;
        s->anim.framesPerTick = rate;
        // Button 1 turns a wrist shot already begun into a dump when the pad points at the near
        // boards, otherwise into a clear. The animation goes on; only the outcome in ReleaseShot
        // changes.
        if (human && (kind == kShotWristForehand || kind == kShotWristBackhand) && pressed1 &&
            Abs(WholeUnits(s->y)) < 4300) {
            int32_t wx = WholeUnits(s->x);
            bool nearBoards = (wx < 0 && (pad & 4)) || (wx > 0 && (pad & 1));
            s->shotKind = nearBoards ? kShotDump : kShotClear;
        }
        return 1;
    }
    // Worked out afresh on each call because the player keeps moving during the wind-up and the
    // angle to the net moves with him.
    s->heading3 = Wrap(AngleToAttackedNet(s) + s->aimOffset);
    bool releasing = s->anim.Playing(&Sequences::SlapRelease);
    if (human) {
        // Button 2 calls the shot off and passes instead. The flag has to go before Pass takes
        // over, and with no direction on the pad heading2 stays as it is.
        if (pressed2 && s->CarriesPuck()) {
            int32_t d = PadDirectionAngle(pad);
            if (d >= 0)
                s->heading2 = d;
            s->flags &= ~kSkaterShooting;
            return s->Pass(kPassFlat);
        }
        // Letting go of button 0 starts the release, so a longer hold gives a larger timer and a
        // harder shot, up to the cap.
        if (!held0) {
            s->shotTimer = std::min(s->shotTimer, kShotTimerCap);
            if (!releasing)
                s->anim.Set(&Sequences::SlapRelease);
        } else if (releasing && s->shotKind != kShotSlapPass && s->FindSlapPass(pad)) {
            // Reached when button 0 is down again during the release swing: the slap shot becomes
            // a pass if FindSlapPass has a mate to offer.
            s->shotKind = kShotSlapPass;
        }
        return 1;
    }
    if (releasing)
        return 1;
    if (kind == kShotSlap) {
        // An AI player winds up until the timer reaches 410, which is 13 calls of one tick (13 *
        // 34 = 442), and until he faces within 276 of his target.
        if (s->shotTimer < 410 || AngleApart(s->facing, s->heading3) > 276)
            return 1;
        bool blocked = false;
        int32_t toNet = AngleToAttackedNet(s);
        if (Team* opp = Opponents(s)) {
            for (Skater* o : opp->slots) {
                // Opponents without the stick-check flag are not counted as blocking, however
                // close they stand.
                if (!o || o->IsGoalie() || !(o->flags & kSkaterStickCheck))
                    continue;
                Polar to = PolarTo(s, o);
                // The cone is narrower from 2000 on because the same angle covers more ice farther
                // out. Beyond 3500 nobody blocks.
                int32_t cone = to.Whole() < 2000 ? 64 : 32;
                if (to.Whole() <= 3500 && AngleApart(to.angle, toNet) <= cone)
                    blocked = true;
            }
        }
        if (!blocked) {
            // A clear lane means shoot. When blocked, he tries a slap pass seven times out of
            // eight; failing that he holds the wind-up and may turn, and the lane is tested again
            // on the next call until the timer runs out.
            s->anim.Set(&Sequences::SlapRelease);
        } else if ((Rand() & 7) != 0 && s->FindSlapPass(0)) {
            s->shotKind = kShotSlapPass;
            s->anim.Set(&Sequences::SlapRelease);
        } else {
            s->TurnForShot();
        }
        return 1;
    }
    if (kind != kShotSlapPass) {
        // The chance of letting go grows with the timer: none up to 409, about half at 920 (511 of
        // 1024 rolls), certain above 1432.
        if (static_cast<int32_t>(Rand() & 1023) + 409 < s->shotTimer)
            s->anim.Set(&Sequences::SlapRelease);
        else
            s->TurnForShot();
    }
    return 1;
}

// Sends the puck off according to the shot kind. ShotFrame calls it at the release frame, by which
// time the puck may have been lost; then nothing happens although the swing plays on.
void Skater::ReleaseShot() {
    if (!CarriesPuck() || !g_Puck)
        return;
    const MatchProfile& p = Profile();
    // Power and the reported level both come from the hold time: a timer of 1638 gives a power of
    // 25 and a level of 151.
    int32_t power = shotTimer / 64;
    int level = shotTimer / 32 + 100;
    int32_t kind = shotKind;
    if (kind == kShotSlapPass) {
        Skater* mate = SlotPlayer(team, passTargetSlot);
        if (mate && mate != this) {
            // The receiver has to be in place before ScriptedPass runs. If there is no mate, or
            // the script does not take the pass, the shot goes on below as an ordinary slap shot.
            PassReceivers = PassReceiverRecord{mate->role, 255, 1};
            if (ScriptedPass()) {
                ReportSlapShot(this, level);
                return;
            }
        }
        kind = kShotSlap;
    }
    int32_t wx = WholeUnits(x), wy = WholeUnits(y);
    if (kind == kShotRimBackhand || kind == kShotRimForehand) {
        // Always towards the centre line, which for a rim from the player's own end is up the ice.
        int32_t o = wy > 0 ? -800 : 800;
        // Tells the two directions apart: above 256 the rim goes towards plus x, below it towards
        // minus x.
        int32_t v = Abs(heading3 - 512);
        int32_t px = WholeUnits(g_Puck->x), py = WholeUnits(g_Puck->y);
        int32_t tx, ty;
        // Three cases: not yet deep, aim at the near boards and up the ice; in a corner and facing
        // its boards, aim into them and a little up the ice; otherwise send the puck along the end
        // boards. From x 0, y -8900 with a heading of 0, the last gives the point 2000, -9800.
        if (Abs(wy) <= 8100) {
            tx = px + 700 * Sign(wx);
            ty = py + 2 * o;
        } else if (wx > 1000 && v > 256) {
            tx = px + 1600;
            ty = py + o;
        } else if (wx < -1000 && v < 256) {
            tx = px - 1600;
            ty = py + o;
        } else {
            tx = v > 256 ? wx + 2000 : wx - 2000;
            ty = wy > 0 ? 9800 : -9800;
        }
        // Comes to 300 up to 1800 in steps of 100.
        int32_t loft = 4 * 5 * (5 * static_cast<int32_t>(Rand() & 15) + 15);
        const int32_t beyondLine = Abs(wy) - 8600;
        // The two roundings differ in front of the goal line, where the distance is negative: -100
        // >> 7 is -1, while -100 / 128 is 0. The floor in the next step then sets the least value.
        const int32_t byDistance = p.rimSpeedRoundsDown ? beyondLine >> 7 : beyondLine / 128;
        int32_t speedWhole = std::max(p.rimSpeedFloor, byDistance) + p.rimSpeedBase;
        if (ManpowerAgainst(this))
            speedWhole += p.rimSpeedShortHanded;
        g_Puck->Launch(ToFixed(tx), ToFixed(ty), ToFixed(loft), ToFixed(speedWhole), Rating(73), facing,
                       aimOffset);
        LetGo(this, 337);
        return;
    }
    if (kind == kShotDump || kind == kShotClear) {
        int32_t ty = AttackedNetY();
        // A dump crosses to the far side of the rink and a clear, by the sign change below, stays
        // on the player's own side. From x 1000, y 0 the target x is -4904 for a dump and 4904 for
        // a clear.
        int32_t tx = wx >= 0 ? -4904 : 4904;
        if (Abs(wy) > 3800)
            tx /= 2;
        int32_t launchSpeed = acceleration;
        if (kind == kShotClear) {
            tx = -tx;
            // Close to the boards a clear is softer and aimed slightly inwards: three quarters of
            // the speed, and 4904 becomes 4904 - 613 = 4291.
            if (Abs(wx) > 3404) {
                launchSpeed -= launchSpeed / 4;
                tx -= tx / 8;
            }
        }
        int32_t loft = 400;
        // One in four goes higher, by up to 1023.
        if ((Rand() & 3) == 0)
            loft += static_cast<int32_t>(Rand() & 1023);
        g_Puck->Launch(ToFixed(tx), ToFixed(ty), ToFixed(loft), launchSpeed, Rating(73), facing, aimOffset);
        ReportDumpIn(this, 200);
        LetGo(this, 675);
        // Comes after LetGo, so the puck has no carrier when the chasers are picked.
        if (team)
            team->PickChasers();
        return;
    }
    if (kind == kShotSlap) {
        ReportSlapShot(this, level);
        int32_t along = AlongAttack(this, y);
        // A slow shooter just inside the attacking blue line whose entry has pointShotPower gets
        // four times the power: a timer of 1280 gives 20, then 80. The level reported above is not
        // affected.
        if (speed < p.slapLineSpeed && along >= 2800 && along <= 4300 && entry && entry->info.pointShotPower)
            power *= 4;
    } else if (kind == kShotWristForehand || kind == kShotWristBackhand) {
        // At the same timer a wrist shot has half the power of a slap shot.
        power /= 2;
        ReportWristShot(this, level);
    }
    ControllerReading r;
    if (controller && ReadController(&r))
        ShootAtTarget(PadToRinkDirection(r), power);
    else
        Shoot(power);
}

// Frame callback of the shot animations. Frames go up one at a time, so the release frame is met
// once in a run. A release frame from the profile that is not below the animation's frame count
// would never be reached, and the puck would stay on the stick.
void Skater::ShotFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    const MatchProfile& p = Profile();
    int release = anim->Playing(&Sequences::WristBackhand) ? p.releaseFrameBackhand
                  : anim->Playing(&Sequences::SlapRelease) ? p.releaseFrameSlap
                                                           : p.releaseFrameForehand;
    if (anim->frameIndex + 1 < anim->frameCount) {
        ++anim->frameIndex;
        if (anim->frameIndex == release)
            s->ReleaseShot();
        return;
    }
    s->flags &= ~kSkaterShooting;
    anim->Set(&Sequences::Glide);
}

// ---------------------------------------------------------------------------------------------------------
// One-timers

void Skater::SetUpOneTimer(bool scripted) {
    // Prepares a shot on a puck still on its way. It does nothing when he is more than 8000 from
    // the net or beyond a goal line, so kSkaterOneTimer shows whether the set-up took place.
    if (!g_Puck)
        return;
    int32_t toNet = PolarTo(x, y, 0, ToFixed(AttackedNetY())).Whole();
    if (toNet > 8000 || Abs(WholeUnits(y)) > 8600)
        return;
    flags |= kSkaterOneTimer;
    shotTimer = 0;
    Polar toPuck = PolarTo(this, g_Puck);
    int32_t puckSpeed = WholeUnits(g_Puck->speed);
    // Time until the puck arrives, at its present speed: 3000 away at 150 gives 20. A puck that is
    // not moving counts as never arriving, which also avoids a division by zero.
    int32_t arrives = puckSpeed > 0 ? toPuck.Whole() / puckSpeed : INT32_MAX;
    // With time to spare, or far from the net, he takes a full swing. A scripted play, or a puck
    // due within 18 close to the net, goes to the short version below, which shoots from the
    // reception.
    if (!scripted && (arrives > 18 || toNet > 1700)) {
        int32_t f = PolarTo(x, y, g_LastLeadPointX, g_LastLeadPointY).angle;
        int32_t wx = WholeUnits(x), px = WholeUnits(g_Puck->x);
        // Away from the middle and on the puck's side, he turns half way from the lead point
        // towards the puck: 100 and 200 give 150.
        if (Abs(wx) >= 500 && (wx < 0) == (px < 0))
            f = Wrap(f + AngleDiff(f, toPuck.angle) / 2);
        heading3 = f;
        // The sign of this angle and the stick hand together choose the side of the swing. With
        // the flag and a difference of 100, a is -28; without it, 356. Both come out as forehands,
        // with opposite aim offsets.
        int32_t a = AngleDiff(f, AngleToAttackedNet(this)) + (Handed() ? -128 : 256);
        bool slapSide = a <= 0 ? Handed() : !Handed();
        aimOffset = static_cast<int16_t>(a <= 0 ? 128 : -128);
        if (slapSide) {
            shotKind = kShotOneTimerForehand;
            anim.Set(arrives > 19 ? &Sequences::SlapWindup : &Sequences::QuickWindup);
        } else {
            shotKind = kShotOneTimerBackhand;
            anim.Set(&Sequences::OneTimerBackhand);
        }
        return;
    }
    heading3 = facing;
    // The offset is facing minus the heading he receives on, so taking it away from the facing in
    // OneTimer gives that heading back.
    aimOffset = static_cast<int16_t>(AngleDiff(ReceiveHeading(), facing));
    if (Profile().quickOneTimerByAngle) {
        // The sprite game has a swing for each fifth of the half circle the pass can come from.
        int32_t m = AngleDiff(facing, ReceiveHeading());
        if (!Handed())
            m = -m;
        int i = m < -341 ? 0 : m < -128 ? 1 : m < 128 ? 2 : m < 341 ? 3 : 4;
        anim.Set(&Sequences::QuickOneTimers[i]);
    } else {
        anim.SetAt(&Sequences::Receive, 8);
    }
    shotKind = kShotOneTimerReceive;
}

// Handler of a one-timer, in two stages: while winding up it waits for the moment to swing, then
// with the puck on the stick it shoots or fumbles. The shot kind records the stage, moving to
// kShotOneTimerSwing when the swing starts.
int Skater::OneTimer(Skater* s) {
    const ActorAnim& a = s->anim;
    bool oneTimerAnim = a.Playing(&Sequences::SlapWindup) || a.Playing(&Sequences::QuickWindup) ||
                        a.Playing(&Sequences::OneTimerBackhand) || a.Playing(&Sequences::Receive) ||
                        SkaterAnims::IsOneOf(a.sequence, Sequences::QuickOneTimers, 5) ||
                        a.Playing(&Sequences::SwingForehand) || a.Playing(&Sequences::SwingBackhand);
    if (!oneTimerAnim) {
        s->flags &= ~kSkaterOneTimer;
        return 1;
    }
    // Comes before the CarriesPuck test below so that a puck reached in this call can be shot in
    // the same call.
    s->TryTakeLoosePuck();
    s->Turn(2);
    if (s->shotTimer < kShotTimerCap)
        s->shotTimer = static_cast<int16_t>(s->shotTimer + 34 * FrameTicks);
    int32_t kind = s->shotKind;
    if (kind != kShotOneTimerReceive && kind != kShotOneTimerSwing) {
        int32_t f = 3;
        // For a puck fast enough, the time until it is 500 away, less 3. At 2000 away and a speed
        // of 150 that is 1500 / 150 - 3 = 7. A slower puck keeps the fixed 3.
        if (g_Puck && g_Puck->speed >= ToFixed(11)) {
            int32_t d = PolarTo(s, g_Puck).Whole();
            f = (d - 500) / WholeUnits(g_Puck->speed) - 3;
        }
        // The ticks the swing takes to meet the puck: two frames, more early in the wind-up.
        static constexpr int kSwingTable[8] = {6, 5, 4, 4, 3, 3, 2, 2};
        int frames = Profile().swingWindupTable && s->anim.Playing(&Sequences::SlapWindup)
                         ? kSwingTable[s->anim.frameIndex & 7]
                         : 2;
        // At least 1, because it is a divisor in the next test.
        int32_t rate = std::max<int32_t>(s->anim.framesPerTick, 1);
        // With two frames at a rate of 128 the swing needs 4, so 7 still waits and 3 swings. The
        // timer is a backstop: its last step takes it past the cap (49 * 34 = 1666), after which
        // he swings whether the puck comes or not.
        if (f < frames * 256 / rate || s->shotTimer > kShotTimerCap) {
            s->shotKind = kShotOneTimerSwing;
            s->anim.Set(kind == kShotOneTimerBackhand ? &Sequences::SwingBackhand
                                                      : &Sequences::SwingForehand);
        }
        return 1;
    }
    if (!s->CarriesPuck())
        return 1;
    int32_t toNet = AngleToAttackedNet(s);
    bool aimed = AngleApart(Wrap(s->facing - s->aimOffset), toNet) <= 307;
    // Even a well-aimed shot can fail. A rating of 40 succeeds on 101 of 128 rolls, and from 67 up
    // it does not fail here.
    if (aimed && static_cast<int32_t>(Rand() & 127) <= s->Rating(74) + 60) {
        int32_t o = Abs(s->anim.frameIndex - Profile().oneTimerContactFrame);
        int level;
        if (o > 1) {
            s->shotTimer = 409;
            // The level falls with the distance from the contact frame: three frames off gives
            // 120, against 190 for a hit within one frame.
            level = (15 - o) * 10;
        } else {
            s->shotTimer = 18;
            level = 190;
        }
        int32_t power = s->shotTimer / 32;
        ControllerReading r;
        if (s->controller && s->ReadController(&r))
            s->ShootAtTarget(PadToRinkDirection(r), power);
        else
            s->Shoot(power);
        ReportOneTimer(s, level);
        if (Profile().quickOneTimerByAngle) {
            // The short swing is over with the shot: on to its follow-through, and the stick stays off the
            // puck for a moment so that it does not take back what it just shot.
            ActorAnim& an = s->anim;
            if (kind == kShotOneTimerReceive && an.frameIndex < an.frameCount - 2) {
                an.frameIndex = static_cast<int16_t>(an.frameCount - 2);
                an.fraction = 16;
            }
            s->recovery = 2048;
        }
        return 1;
    }
    // The puck dies on the stick.
    g_Puck->SetCarrier(nullptr, nullptr);
    // Target speed follows the speed so that the puck is not left with its old pace to aim for,
    // and a small hop takes it off the ice.
    g_Puck->speed /= 8;
    g_Puck->targetSpeed = g_Puck->speed;
    g_Puck->verticalSpeed = ToFixed(11 + static_cast<int32_t>(Rand() & 7));
    return 1;
}

// Frame callback of the swing. The wait holds only while the puck is meant for this player and
// more than 600 away; once it has another target or none, the swing runs to its end and the
// one-timer is over.
void Skater::OneTimerSwing(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    // The swing waits at the frame before the contact for the puck to come.
    if (anim->frameIndex == Profile().oneTimerContactFrame - 1 && g_Puck && !s->CarriesPuck() &&
        g_Puck->passTarget == s && PolarTo(s, g_Puck).Whole() > 600)
        return;
    if (anim->StepUnlessLast())
        return;
    s->flags &= ~kSkaterOneTimer;
    anim->Set(&Sequences::Glide);
}

// ---------------------------------------------------------------------------------------------------------
// Stick checks

void Skater::TryCheck() {
    // The chance of a check from behind builds up over repeated calls. From zero, a hitter's first
    // try has 5120 in 32768, about 16 per cent; the cap of 26623 holds it near 81 per cent.
    int32_t grow = IsHitter() ? 5120 : 2048;
    fromBehind = static_cast<int16_t>(std::min<int32_t>(fromBehind + grow, 26623));
    if (static_cast<int32_t>(Rand() & 0x7FFF) < fromBehind) {
        if (Team* opp = Opponents(this)) {
            for (Skater* o : opp->slots) {
                if (!o)
                    continue;
                Polar to = PairPolar(this, o);
                // The check needs an opponent within 600 and 192 of the heading, the first in slot
                // order. If none fits, the try becomes a poke check.
                if (to.Whole() > 600 || AngleApart(to.angle, heading) > 192)
                    continue;
                substate = kCheckFromBehind;
                flags |= kSkaterCheckingRun;
                anim.Set(&Sequences::FromBehind);
                heading2 = heading3 = to.angle;
                checkTarget = o;
                targetSpeed = currentTopSpeed;
                return;
            }
        }
    }
    anim.Set(&Sequences::Poke);
    flags |= kSkaterPokeCheck;
    shotTimer = 0;
    burstSpeed = 0;
    targetSpeed = 0;
    heading2 = heading;
    handler = PokeCheck;
}

// Handler of the poke: steers the reach, decides when to pull the stick back and tests for
// contact. The timer is clamped to 32767 so that it cannot overflow its 16 bits.
int Skater::PokeCheck(Skater* s) {
    if (!s->anim.Playing(&Sequences::Poke) && !s->anim.Playing(&Sequences::PokeRecover)) {
        s->flags &= ~(kSkaterCheckingRun | kSkaterPokeCheck);
        return 1;
    }
    s->shotTimer = static_cast<int16_t>(std::min<int32_t>(s->shotTimer + 34 * FrameTicks, 32767));
    bool reaching = s->anim.Playing(&Sequences::Poke);
    ControllerReading r;
    if (s->controller && s->ReadController(&r)) {
        int32_t d = PadDirectionAngle(PadToRinkDirection(r));
        if (!s->backwards) {
            if (d >= 0)
                s->heading3 = d;
        } else if (g_Puck) {
            Polar to = PolarTo(s, g_Puck);
            s->heading3 = to.angle;
            // A player going backwards keeps facing the puck until the pad points more than 266
            // away from it: with the puck at 256, a pad angle of 600 is 344 off and turns him
            // forwards.
            if (d >= 0 && AngleApart(d, to.angle) > 266)
                s->backwards = false;
        }
        if (reaching && !(r.held & (1u << 6)))
            s->anim.Set(&Sequences::PokeRecover);
    } else if (g_Puck) {
        Polar to = PolarTo(s, g_Puck);
        // The AI pulls back after about 31 ticks of reaching, when the puck is more than 800 away,
        // or once he has it.
        if (reaching && (s->shotTimer > 1024 || to.Whole() > 800 || s->CarriesPuck()))
            s->anim.Set(&Sequences::PokeRecover);
        else
            s->heading3 = to.angle;
    }
    // Asks for the animation again because the steps above may just have switched to the recovery,
    // which must not win the puck.
    if (s->anim.Playing(&Sequences::Poke) && s->anim.frameIndex >= 1 && s->anim.frameIndex <= 6)
        s->PokeCheckHit(false);
    return 1;
}

void Skater::PokeCheckHit(bool byGoalie) {
    if (!g_Puck || recovery != 0 || CarriesPuck() || WholeUnits(g_Puck->z) > 100)
        return;
    int frame = anim.frameIndex;
    // The stick extends with the frames: 300 at frame 1, 500 at frame 2, then 600. The puck must
    // lie within 300 of that point along the facing, not of the player.
    int32_t reach = (frame >= 3 || byGoalie) ? 600 : frame * 200 + 100;
    int32_t bx, by;
    AngleToVector(&bx, &by, facing, ToFixed(reach));
    if (PolarTo(x + bx, y + by, g_Puck->x, g_Puck->y).Whole() > 300)
        return;
    int32_t g = static_cast<int32_t>(Rand() & 63) + rating74 - (byGoalie ? 24 : 0);
    if (Skater* carrier = g_Puck->carrier) {
        if (!carrier->IsGoalie()) {
            // The carrier usually wins. With both rated 70 the best poke is 63 + 70 = 133, and
            // even then he loses the puck only on a roll below 43 out of 256.
            if (static_cast<int32_t>(Rand() & 255) + carrier->rating74 + 20 >= g)
                return;
            RaiseTemper(40, carrier);
            carrier->recovery = 1024;
            g_Puck->SetCarrier(nullptr, nullptr);
            // In 9 of 32 wins the puck is knocked away and the poker locked out of it as well; in
            // the others control runs on to the end, where he takes it.
            if ((Rand() & 31) < 9) {
                g_Puck->SetHeading(facing);
                g_Puck->speed = g_Puck->targetSpeed = Profile().pokeKnockSpeed;
                recovery = 819;
                return;
            }
        } else {
            return;
        }
    } else if (g_Puck->state == kPuckFree && g_Puck->speed > Profile().pokeLooseSpeed && g < 100) {
        // A fast loose puck with a roll under 100 is not controlled: it loses half its speed, hops
        // and turns by up to a quarter circle. A better roll, or a slower puck, goes on to the
        // take below.
        g_Puck->speed /= 2;
        g_Puck->targetSpeed = g_Puck->speed;
        g_Puck->verticalSpeed = ToFixed((static_cast<int32_t>(Rand() & 31) + 30) * Profile().pokeLiftK / 100);
        g_Puck->heading = Wrap(g_Puck->heading + static_cast<int32_t>(Rand() & 511) - 255);
        recovery = 675;
        ReportPokeCheck();
        return;
    } else if (g_Puck->state != kPuckFree) {
        return;
    }
    if (byGoalie || IsGoalie()) {
        GoalieCatchPuck();
        return;
    }
    // Winning the puck ends the poke at once by dropping the handler. If no controller drives this
    // player, his team moves control to his slot.
    g_Puck->SetCarrier(this, team);
    shotPassDelay = 1024;
    handler = nullptr;
    if (!controller && team)
        team->GiveControlToSlot(slot);
}

void Skater::PokeFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    if (anim->Playing(&Sequences::Poke))
        return; // the reach is held until the poke ends
    s->flags &= ~(kSkaterCheckingRun | kSkaterPokeCheck);
    anim->Set(s->IsGoalie() ? &Sequences::GoalieStance : &Sequences::Stride);
}

bool Skater::TryHook() {
    Team* opp = Opponents(this);
    if (!opp)
        return false;
    Skater* best = nullptr;
    // One above 900 so that an opponent at exactly 900 still counts. The strict comparison below
    // then keeps the nearest, and the earlier slot on a tie.
    Polar bestTo{0, ToFixed(900) + 1};
    uint16_t now = Tick(this);
    for (Skater* o : opp->slots) {
        if (!o)
            continue;
        Polar to = PairPolar(this, o);
        if (to.distance >= bestTo.distance || AngleApart(to.angle, facing) > 64)
            continue;
        // Someone held within the last five ticks is left alone; 0 stands for not held. The 16-bit
        // subtraction survives the tick wrapping: now 2, held at 65534, gives 4.
        if (o->heldTick != 0 && static_cast<uint16_t>(now - o->heldTick) <= 5)
            continue;
        best = o;
        bestTo = to;
    }
    if (!best)
        return false;
    heading3 = bestTo.angle;
    checkTarget = best;
    anim.Set(&Sequences::HookReach);
    burstSpeed = 0;
    flags |= kSkaterStickCheck;
    targetSpeed = 0;
    shotTimer = 0;
    heading2 = heading;
    substate = kSubstateHook;
    return true;
}

// Handler shared by hooks and by stick blocks and sprawls, told apart by the substate. A hook
// pulls on the opponent during its hold animation; the others try to touch the puck.
int Skater::StickCheck(Skater* s) {
    const ActorAnim& a = s->anim;
    bool stickAnim = a.Playing(&Sequences::HookReach) || a.Playing(&Sequences::HookHold) ||
                     a.Playing(&Sequences::HookRelease) || a.Playing(&Sequences::Block) ||
                     a.Playing(&Sequences::SprawlLeft) || a.Playing(&Sequences::SprawlRight);
    if (!stickAnim) {
        // Its motion was cut short: the check is over.
        s->flags &= ~kSkaterStickCheck;
        s->substate = 0;
        return 1;
    }
    if (s->substate == kSubstateHook) {
        if (!s->anim.Playing(&Sequences::HookHold))
            return 1;
        bool keep = s->HoldOpponent();
        ControllerReading r;
        if (keep && s->controller && s->ReadController(&r)) {
            keep = (r.held & (1u << 7)) != 0;
            int32_t d = PadDirectionAngle(PadToRinkDirection(r));
            if (d >= 0) {
                s->heading2 = d;
                s->targetSpeed = s->topSpeed / 2;
            }
        } else if (keep) {
            // The AI may let go on any call: with a rating of 60 it keeps hold on 411 of 512
            // rolls.
            keep = s->rating66 + 350 >= static_cast<int32_t>(Rand() & 511);
        }
        if (!keep)
            s->anim.Set(&Sequences::HookRelease);
        return 1;
    }
    if (s->recovery != 0 || !g_Puck)
        return 1;
    bool sweep = s->anim.Playing(&Sequences::SprawlLeft) || s->anim.Playing(&Sequences::SprawlRight);
    Polar to = PolarTo(s, g_Puck);
    bool reaches;
    if (sweep) {
        // A sprawling player loses an eighth of his speed per call as he slides.
        s->speed -= s->speed / 8;
        reaches = to.Whole() <= 300;
    } else {
        int32_t off = AngleApart(to.angle, s->facing);
        // Within 200 the direction does not matter. From there to 400 the puck must be roughly in
        // front or roughly behind, not out to the side.
        reaches =
            WholeUnits(g_Puck->z) < 150 && to.Whole() <= 400 && (to.Whole() <= 200 || off < 117 || off > 395);
    }
    if (!reaches)
        return 1;
    if (Skater* c = g_Puck->carrier) {
        if (c->team == s->team)
            return 1;
        // The puck is freed with the carrier's heading and speed before Deflect is called, so that
        // it is a moving, free puck by then. The carrier is locked out for a while; a team-mate's
        // puck is not touched.
        g_Puck->SetCarrier(nullptr, nullptr);
        g_Puck->SetHeading(c->heading);
        g_Puck->speed = g_Puck->targetSpeed = c->speed;
        c->recovery = 1433;
    } else if (g_Puck->state != kPuckFree) {
        return 1;
    }
    g_Puck->Deflect(s);
    ReportStickOnPuck(sweep ? 200 : 188);
    return 1;
}

bool Skater::HoldOpponent() {
    Skater* o = checkTarget;
    // The slot check catches an opponent who no longer holds his place in his team, which the
    // pointer alone would not show.
    if (!o || !o->team || o->team->slots[o->slot] != o)
        return false;
    int32_t aim = Wrap(facing - 64);
    Polar to = PolarTo(this, o);
    if (to.Whole() > 900 || AngleApart(to.angle, aim) > 64)
        return false;
    int32_t hx, hy;
    AngleToVector(&hx, &hy, aim, ToFixed(450));
    // Drags the opponent a quarter of the way per call to a point 450 out, slightly to one side of
    // the facing: 400 off moves him by 100.
    o->x += (x + hx - o->x) / 4;
    o->y += (y + hy - o->y) / 4;
    int32_t u = Abs(Rating(65) + Rating(69) - 50) + 1;
    int32_t uo = Abs(o->Rating(65) + o->Rating(69) - 50) + 1;
    // The held man's speed is shared out by strength, in 64 bits because fixed-point speed times
    // strength could overflow 32. Equal players at 320 get 160, or 120 if he is trying to go
    // faster, and the last factor of 160 / 256 makes that 100 or 75, for both of them.
    int64_t v = static_cast<int64_t>(o->speed) * u / (u + uo);
    if (v < o->targetSpeed)
        v -= v / 4;
    int32_t held = static_cast<int32_t>(v / 256 * 160);
    speed = o->speed = held;
    RaiseTemper(2, o);
    // The order matters: one call in 64 gets as far as CallPenalty, and the team records the
    // penalty only if that accepts it.
    if ((Rand() & 63) == 0 && match && entry &&
        match->CallPenalty(entry, kInfractionHolding, o->CarriesPuck(), 0) && team)
        team->AddPenalty(entry, kInfractionHolding);
    // Tick 0 is stored as 1, since TryHook reads 0 as not held.
    o->heldTick = Tick(this) ? Tick(this) : 1;
    heading = o->heading;
    return true;
}

// A finished reach passes into the hold. Any other animation ending here finishes the hook and
// clears the target, so nothing keeps pointing at the opponent.
void Skater::HookFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    if (anim->Playing(&Sequences::HookReach)) {
        anim->Set(&Sequences::HookHold);
        return;
    }
    s->flags &= ~kSkaterStickCheck;
    s->substate = 0;
    s->checkTarget = nullptr;
    anim->Set(&Sequences::Stride);
}

void Skater::StickCheckEnd(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    if ((anim->Playing(&Sequences::SprawlLeft) || anim->Playing(&Sequences::SprawlRight)) &&
        !Profile().stickCheckQuarterTurn) {
        // The sprawl leaves him facing the other way, so half a circle is added as he goes back to
        // skating, except where the profile says otherwise.
        s->facing = s->heading3 = Wrap(s->facing + 512);
    }
    s->flags &= ~kSkaterStickCheck;
    s->substate = 0;
    anim->Set(&Sequences::Stride);
}

bool Skater::LookForHit() {
    Team* opp = Opponents(this);
    if (!opp)
        return false;
    for (Skater* o : opp->slots) {
        if (!o)
            continue;
        Polar to = PairPolar(this, o);
        if (to.Whole() > 1200)
            continue;
        // The first opponent in slot order who fits is hit, not the nearest. Close by, 192 to
        // either side will do; from 600 to 1200 it must be within 128.
        int32_t cone = to.Whole() <= 600 ? 192 : 128;
        if (AngleApart(to.angle, heading) > cone)
            continue;
        StartCheck(o);
        return true;
    }
    return false;
}

void Skater::Burst() {
    // Speed builds towards the cap for 20 calls, then drops to half of it. The count is not reset
    // here, so without a reset elsewhere further bursts stay at half.
    int32_t cap = CarriesPuck() ? burstCapPuck : burstCap;
    if (burstCount < kBurstAfter) {
        burstSpeed = std::min(burstSpeed + Profile().burstStep, std::max(cap, 0));
        ++burstCount;
    } else {
        burstSpeed = cap / 2;
    }
    burstRequest = 0;
}

// ---------------------------------------------------------------------------------------------------------
// Falls and injuries

void Skater::KnockDown(const MotionSequence* fall) {
    // Flags outside the keep mask go at once, so whatever action they stood for ends with the
    // knock.
    flags = (flags & kKeepWhenKnockedDown) | kSkaterFalling;
    holdTimer = 0;
    action = kActionSkate;
    anim.Set(fall);
}

int Skater::Fall(Skater* s) {
    s->heading2 = s->heading;
    s->targetSpeed = 0;
    // The angle is kept in 16.16 fixed point, and the mask wraps it at 1024 whole units, a full
    // circle. The facing comes from it on each call, so code that turns a falling player must set
    // spinAngle too.
    s->spinAngle = (s->spinAngle + s->spinRate) & 0x3FFFFFF;
    s->facing = s->heading3 = (s->spinAngle >> 16) & 1023;
    // Divided before multiplying so that the product stays in range; the spin loses about 5 per
    // cent per call.
    s->spinRate = s->spinRate / 256 * 244;
    bool twoFalls = s->anim.Playing(&Sequences::Falls[0]) || s->anim.Playing(&Sequences::Falls[1]);
    int32_t wy = Abs(WholeUnits(s->y));
    // A skater thrown down next to the bench gets a fall of its own. The test is limited to the
    // first three frames, so that a fall well under way does not change its motion.
    if (!s->IsGoalie() && !(s->flags & kSkaterInjured) && twoFalls && s->anim.frameIndex < 3 &&
        WholeUnits(s->x) < -4204 && wy >= 800 && wy <= 2600) {
        bool left = s->anim.Playing(&Sequences::Falls[0]);
        s->anim.Set(left ? &Sequences::BenchFallLeft : &Sequences::BenchFallRight);
        s->facing = s->heading3 = left ? 512 : 0;
        s->MirrorAtBench(true);
    }
    ControllerReading r;
    if (!s->controller || !s->ReadController(&r))
        return 1;
    auto pressed = [&](int button) { return (r.pressed & (1u << (6 + button))) != 0; };
    if (s->CarriesPuck()) {
        // A carrier who is staggering, not flat on the ice, can still get a pass away with button
        // 2 or 4.
        bool staggered = s->anim.Playing(&Sequences::LightStumble) ||
                         s->anim.Playing(&Sequences::HardStagger) ||
                         SkaterAnims::IsOneOf(s->anim.sequence, Sequences::GoalieFalls, 2);
        if (staggered && (pressed(2) || pressed(4))) {
            int32_t d = PadDirectionAngle(PadToRinkDirection(r));
            if (d >= 0)
                s->heading2 = d;
            return s->Pass(kPassFromFall);
        }
        return 1;
    }
    if (pressed(2))
        return 22;
    if (pressed(5)) {
        for (int i = 0; s->team && i < s->team->controllerCount; ++i)
            if (s->team->controllers[i].number == s->controller && (s->team->controllers[i].flags & 0x80))
                return 24;
    }
    return 1;
}

int Skater::LieInjured(Skater* s) {
    // Keeps the injured player down while play goes on: DownFrame lets him up at 1024 or less, and
    // the timer is put back to 1536 whenever it drops below that.
    if (InPlay(s) && s->fallTimer < 1536) {
        s->fallTimer = 1536;
        Team* t = s->team;
        bool stop = false;
        if (t && g_Puck) {
            // Play is stopped when it costs nobody a chance: his own team last had the puck and it
            // is loose with no pass under way, or the opponents have it between the centre line
            // and the blue line he attacks.
            if (g_Puck->possessionTeam == t && g_Puck->state == kPuckFree && !g_Puck->passTarget)
                stop = true;
            int32_t along = AlongAttack(s, g_Puck->y);
            if (g_Puck->possessionTeam == t->opponent && along >= 0 && along <= 2800)
                stop = true;
        }
        if (stop && s->match)
            s->match->StopForInjury(s);
    }
    return Fall(s);
}

void Skater::FallFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    // The thrown falls leave the player facing the other way, the fight's last one a quarter turn round.
    // game2d turns a thrown player round later, while he gets up, and has no quarter turn.
    bool thrown = anim->Playing(&Sequences::Falls[0]) || anim->Playing(&Sequences::Falls[1]);
    bool turnOnGetUp = false;
    if (Profile().getUpTurnsRound) {
        turnOnGetUp = thrown;
    } else if (thrown) {
        s->facing = s->heading3 = Wrap(s->facing + 512);
        // Fall derives the facing from spinAngle, so without this the next call would undo the
        // turn.
        s->spinAngle = s->facing << 16;
    } else if (anim->Playing(&Sequences::FightFalls[2])) {
        s->facing = s->heading3 = Wrap(s->facing + (s->Handed() ? -256 : 256));
        s->spinAngle = s->facing << 16;
    }
    // Injured players stay down, others do so while the fall timer runs, and the rest get up. A
    // goalie has no getting-up animation here and goes straight back to his stance.
    if (s->flags & kSkaterInjured)
        anim->Set(turnOnGetUp ? &Sequences::InjuredDownTurning : &Sequences::InjuredDown);
    else if (s->fallTimer > 0)
        anim->Set(turnOnGetUp ? &Sequences::DownTurning : &Sequences::Down);
    else if (s->IsGoalie())
        GetUp(s);
    else
        anim->Set(turnOnGetUp ? &Sequences::GetUpTurning : &Sequences::GetUp);
}

void Skater::DownFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    bool turning = anim->Playing(&Sequences::InjuredDownTurning) || anim->Playing(&Sequences::DownTurning);
    if (anim->Playing(&Sequences::InjuredDown) || anim->Playing(&Sequences::InjuredDownTurning)) {
        ActorAnim::AdvanceOnly(anim);
        // The injury is written down as he starts to rise, with a flag against recording it twice.
        if (s->fallTimer <= 1024) {
            if (!s->injuryRecorded) {
                s->injuryRecorded = true;
                RecordInjury(s->side, s->rosterIndex, s->injuryKind);
            }
            anim->Set(turning ? &Sequences::InjuredGetUpTurning : &Sequences::InjuredGetUp);
        }
        return;
    }
    if (s->fallTimer == 0) {
        if (s->IsGoalie())
            GetUp(s);
        else
            anim->Set(turning ? &Sequences::GetUpTurning : &Sequences::GetUp);
    }
}

void Skater::GetUpFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast()) {
        // Tested after a step, so the half turn is made once, as the animation arrives at the
        // frame where he comes round.
        if (anim->frameIndex == Sequences::kGetUpTurnFrame &&
            (anim->Playing(&Sequences::GetUpTurning) || anim->Playing(&Sequences::InjuredGetUpTurning))) {
            s->facing = s->heading3 = Wrap(s->facing + 512);
            s->spinAngle = s->facing << 16;
        }
        return;
    }
    GetUp(s);
}

void Skater::StaggerFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    // A light stumble becomes a hard stagger if he is still spinning by more than one unit per
    // call and the tick is odd, which acts as a coin toss. The hard stagger does not pass this
    // test again, so it ends in GetUp.
    if (anim->Playing(&Sequences::LightStumble) && s->spinRate > kFixedOne && (Tick(s) & 1)) {
        anim->Set(&Sequences::HardStagger);
        return;
    }
    GetUp(s);
}

bool Skater::TryTakeLoosePuck() {
    if (!PuckLoose() || recovery != 0 || WholeUnits(g_Puck->z) >= 200)
        return false;
    Polar to = PolarTo(this, g_Puck);
    if (to.Whole() > 700)
        return false;
    // During a one-timer he stands side-on, so the stick side, facing plus aim offset, has to
    // point at the puck: facing 200 with an offset of 128 looks along 328, give or take 128.
    int32_t look = (flags & kSkaterOneTimer) ? Wrap(facing + aimOffset) : facing;
    if (AngleApart(to.angle, look) > 128)
        return false;
    TakePuck();
    return true;
}
