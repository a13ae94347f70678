// Moving the puck between team-mates and at the net: choosing and making passes, leading the receiver,
// receiving, the AI's aimed shot and the human's shot at a part of the net.
#include "match/skater.h"

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/play_script.h"
#include "match/skater_anims.h"
#include "match/skater_basics.h"

using namespace SkaterBasics;

// Where PassLeadPoint last put a lead point, in 16.16; both are 0 after a search that found none.
int32_t g_LastLeadPointX = 0, g_LastLeadPointY = 0;

namespace {

constexpr int32_t kPassCountdown = 4096;
constexpr int32_t kSlapPassFlag = 2048;

// The speed of a pass over a distance (whole units) from the passer's pass speed (16.16).
int32_t PassSpeedOver(const Skater* s, int32_t d) {
    // With a pass speed of 60 this gives 55 over 1000 units, 60 over 3000, and 60 + 5 * 20 - 85 =
    // 75 over 5120. The floor of 1 keeps the result above zero when the pass speed is very low.
    int32_t p = WholeUnits(s->passSpeed);
    int32_t v;
    if (d < 1500)
        v = p - 5;
    else if (d > 4608)
        v = p + 5 * (d / 256) - 85;
    else
        v = p;
    return ToFixed(std::max(v, 1));
}

// An opponent nearer to the puck than a distance lies within a cone of an angle from the puck.
bool OpponentInLane(const Skater* s, int32_t angle, int32_t distance, int32_t cone) {
    Team* opp = Opponents(s);
    if (!opp || !g_Puck)
        return false;
    for (Skater* o : opp->slots) {
        if (!o)
            continue;
        Polar to = PolarTo(g_Puck, o);
        if (to.distance < distance && AngleApart(to.angle, angle) <= cone)
            return true;
    }
    return false;
}

// Where the puck lands (its y, 16.16) after a pass along an angle over a distance.
int32_t LandingY(int32_t angle, int32_t distance) {
    return g_Puck->y + static_cast<int32_t>((static_cast<int64_t>(WholeUnits(distance)) * SineOf(angle)));
}

bool AttackedEndward(const Skater* s, int32_t angle) {
    return s->AttacksPlusY() ? angle < 512 : angle > 512;
}

// The pass leaves the passer's stick.
void SendPass(Skater* passer, Skater* receiver, int32_t angle, int32_t speed, bool animate, int level,
              int16_t lockout) {
    ReleasePass(receiver, angle, speed);
    if (animate)
        passer->StartPassAnim();
    ReportPass(passer, level);
    passer->recovery = lockout;
}

} // namespace

// Needs a puck and a receiver, as neither is checked. It resets the vertical speed and passFlag,
// so a lifted pass or a slap pass has to set its own value afterwards.
void ReleasePass(Skater* receiver, int32_t angle, int32_t speed) {
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->SetHeading(angle);
    g_Puck->speed = g_Puck->targetSpeed = speed;
    g_Puck->verticalSpeed = 0;
    g_Puck->SetPassTarget(receiver);
    g_Puck->passFlag = kPassCountdown;
    // Larger than any distance AwaitPass compares it with, so the first reading always counts as
    // the puck coming nearer.
    receiver->passIncoming = 32767;
}

void Skater::StartPassAnim() {
    if (IsGoalie()) {
        anim.Set(&Sequences::GoaliePass);
    } else {
        // Handed() decides which side is the backhand: a c of 100 gives a backhand when it is
        // false and a forehand when it is true. Within 64 either way, both use the forehand.
        int32_t c = AngleDiff(heading2, facing);
        bool backhand = Handed() ? (c > -512 && c < -64) : (c > 64 && c < 512);
        anim.Set(backhand ? &Sequences::PassBackhand : &Sequences::PassForehand);
    }
    flags |= kSkaterFollowThrough;
}

int Skater::Pass(int kind) {
    if (!CarriesPuck() || !team)
        return 1;
    Skater* best = nullptr;
    int32_t bestScore = 0;
    for (Skater* m : team->slots) {
        if (!m || m == this || (m->flags & (kSkaterFalling | kSkaterInjured)))
            continue;
        if (m->IsGoalie())
            continue; // a goalie scores 0
        Polar to = PairPolar(this, m);
        int32_t diff = AngleApart(to.angle, heading2);
        if (to.Whole() >= 9000 || diff >= 150)
            continue;
        // The best place is 3500 away straight along heading2, worth 275. A man 500 away and 60
        // off scores 275 - 60 - 93 = 122. A score must beat the starting 0, so one 8900 away and
        // 149 off (-42) is never chosen.
        int32_t score = 275 - diff - Abs(to.Whole() - 3500) / 32;
        if (score > bestScore) {
            bestScore = score;
            best = m;
        }
    }
    // PassTo returns false before it touches the puck, so the blind pass below still starts from a
    // carried puck.
    if (best && PassTo(best, kind))
        return 1;
    // Blind along the desired heading.
    g_Puck->SetPassTarget(nullptr);
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->SetHeading(heading2);
    g_Puck->speed = g_Puck->targetSpeed = passSpeed;
    g_Puck->verticalSpeed = 0;
    if (kind != kPassFromFall)
        StartPassAnim();
    ReportPass(this, 120);
    recovery = 675;
    return 1;
}

bool Skater::PassTo(Skater* receiver, int kind) {
    if (!receiver || receiver == this || !g_Puck || !CarriesPuck())
        return false;
    Polar to = PolarTo(this, receiver);
    int32_t speed = PassSpeedOver(this, to.Whole());
    if (kind == kPassByLane) {
        kind = kPassFlat;
        Team* opp = Opponents(this);
        if (to.Whole() > 800 && opp) {
            for (Skater* o : opp->slots) {
                if (!o)
                    continue;
                Polar oo = PolarTo(this, o);
                // An opponent within 1500 blocks about 30 degrees to each side of the line, one
                // farther off about 15.
                int32_t cone = oo.Whole() <= 1500 ? 85 : 42;
                if (oo.distance < to.distance && AngleApart(oo.angle, to.angle) <= cone)
                    kind = kPassLifted;
            }
        }
    }
    bool lifted = kind != kPassFlat;
    // Halved before the lead point is sought, so the receiver is led for the slower puck. Other
    // kinds that aren't flat, such as a pass from a fall, are lifted but keep their speed.
    if (kind == kPassLifted)
        speed /= 2;
    int32_t a, l;
    if (!PassLeadPoint(receiver, speed, &a, &l) || WholeUnits(l) < 100)
        return false;
    SendPass(this, receiver, a, speed, kind != kPassFromFall, 140, 512);
    if (lifted) {
        int32_t h = std::min(WholeUnits(l), 4000);
        int32_t m = WholeUnits(l) > 4000 ? 200 : (h <= 2000 ? 80 : 130);
        // o is the ticks needed for half the distance, and the vertical speed solves v * o -
        // gravity * o * o / 2 = m, which puts the puck m high after o ticks. For 2000 units at
        // speed 40, o = 1000 / 40 = 25 and m = 80. Beyond 4000 units, o is still worked out for
        // 4000.
        int32_t o = std::max(1, (h / 2) / std::max(1, WholeUnits(speed)));
        g_Puck->verticalSpeed = o * (kPuckGravity / 2) + ToFixed(m) / o;
    }
    return true;
}

// The scorer rates each lead point found; 0 means refused, and the earlier slot wins a tie. The
// winner's angle and speed are kept aside, since every trial overwrites the last-lead globals and
// the tried man's heading3.
bool Skater::ChoosePass(PassScorer scorer) {
    if (!CarriesPuck() || !team || !match)
        return false;
    int32_t low, high;
    match->OnsideRange(&low, &high, team);
    Skater* best = nullptr;
    int32_t bestScore = 0, bestA = 0, bestSpeed = 0;
    for (Skater* m : team->slots) {
        if (!m || m == this || m->IsGoalie() || m->flags >= 128)
            continue;
        Polar to = PolarTo(this, m);
        if (to.Whole() > 9500)
            continue;
        int32_t speed = PassSpeedOver(this, to.Whole());
        int32_t a, l;
        if (!PassLeadPoint(m, speed, &a, &l) || WholeUnits(l) <= 100)
            continue;
        int32_t score = (this->*scorer)(a, l, low, high);
        if (score > bestScore) {
            bestScore = score;
            best = m;
            bestA = a;
            bestSpeed = speed;
        }
    }
    if (!best)
        return false;
    SendPass(this, best, bestA, bestSpeed, true, 120, 675);
    return true;
}

// The script's receivers are tried in order and the first who fits gets the puck; the second is
// tried in mode 2 alone. A slap pass goes half as fast again and uses a cone of 0, which makes
// PassLaneOpen skip the opponents.
bool Skater::ScriptedPass() {
    if (!CarriesPuck() || !team || !match || PassReceivers.mode == 0)
        return false;
    int32_t low, high;
    match->OnsideRange(&low, &high, team);
    bool slap = shotKind == kShotSlapPass && (flags & kSkaterShooting);
    uint8_t roles[2] = {PassReceivers.first, PassReceivers.second};
    int count = PassReceivers.mode == 2 ? 2 : 1;
    for (int i = 0; i < count; ++i) {
        Skater* r = team->FindByRole(roles[i]);
        if (!r || r == this || r->flags >= 64)
            continue;
        Polar to = PolarTo(this, r);
        if (to.Whole() > 8000)
            continue;
        int32_t speed = PassSpeedOver(this, to.Whole());
        if (slap)
            speed += speed / 2;
        int32_t a, l;
        if (!PassLeadPoint(r, speed, &a, &l) || WholeUnits(l) <= 500)
            continue;
        if (!PassLaneOpen(a, l, low, high, slap ? 0 : 32))
            continue;
        // A slap pass leaves with the slap shot's own motion.
        SendPass(this, r, a, speed, !slap, 160, 675);
        if (slap) {
            // Must follow SendPass, which sets the flag to 4096 through ReleasePass.
            g_Puck->passFlag = kSlapPassFlag;
            r->SetUpOneTimer(true);
        }
        return true;
    }
    return false;
}

bool Skater::PassLaneOpen(int32_t angle, int32_t distance, int32_t low, int32_t high, int32_t cone) {
    if (WholeUnits(distance) >= 6000)
        return false;
    if (cone > 0 && OpponentInLane(this, angle, distance, cone))
        return false;
    int32_t landing = LandingY(angle, distance);
    return landing >= low && landing <= high;
}

int32_t Skater::ScorePassLane(int32_t angle, int32_t distance, int32_t low, int32_t high) {
    int32_t l = WholeUnits(distance);
    if (l >= 5000 || OpponentInLane(this, angle, distance, 64))
        return 0;
    // Straight ahead, towards the attacked end and 2000 away is best: 512 + 60 + 125 = 697. At
    // 4000 away and 100 off the heading it is 412 + 60 + 63 = 535.
    int32_t score = 512 - AngleApart(heading, angle);
    if (AttackedEndward(this, angle))
        score += 60;
    score += 125 - Abs(l - 2000) / 32;
    int32_t landing = LandingY(angle, distance);
    if (landing < low || landing > high)
        return 0;
    return score;
}

int32_t Skater::ScoreForwardPass(int32_t angle, int32_t distance, int32_t low, int32_t high) {
    int32_t l = WholeUnits(distance);
    if (l >= 5000 || !AttackedEndward(this, angle))
        return 0;
    if (OpponentInLane(this, angle, distance, 256))
        return 0;
    int32_t landing = LandingY(angle, distance);
    if (landing < low || landing > high)
        return 0;
    // The gain along the rink in whole units: 3000 at an angle of 128 gives about 2121, so a steep
    // pass can beat a longer one that runs across.
    return Abs(static_cast<int32_t>(static_cast<int64_t>(l) * SineOf(angle) >> 16));
}

// Moves puck and receiver forward two ticks at a time, for at most 60 steps, until the puck's
// travel is within 300 of the receiver's spot. With 1000 to cover, a still receiver and a speed of
// 50, that is 7 steps of 100 if the slow-down is left out. The receiver's heading3 changes even
// when no point is found.
bool Skater::PassLeadPoint(Skater* receiver, int32_t speed, int32_t* angle, int32_t* distance) {
    *angle = 0;
    *distance = 0;
    if (!g_Puck)
        return false;
    int32_t along = receiver->ReceiveHeading();
    receiver->heading3 = along;
    int32_t lx, ly;
    AngleToVector(&lx, &ly, along, ToFixed(400));
    int32_t px = receiver->x + lx, py = receiver->y + ly;
    int32_t vx, vy;
    AngleToVector(&vx, &vy, receiver->heading, 2 * receiver->speed);
    int64_t travel = 0;
    const int32_t slowDown = Profile().leadPointFriction;
    for (int i = 0; i < 60; ++i) {
        int64_t step = 2 * static_cast<int64_t>(speed) - static_cast<int64_t>(i) * slowDown;
        if (step <= 0)
            break;
        travel += step;
        px += vx;
        py += vy;
        Polar to = PolarTo(g_Puck->x, g_Puck->y, px, py);
        if (travel >= static_cast<int64_t>(to.distance) - ToFixed(300)) {
            // Clamping can move the point, so the angle and distance are taken again from where it
            // ends up.
            ClampToRink(px, py);
            to = PolarTo(g_Puck->x, g_Puck->y, px, py);
            *angle = to.angle;
            *distance = to.distance;
            g_LastLeadPointX = px;
            g_LastLeadPointY = py;
            return true;
        }
    }
    g_LastLeadPointX = g_LastLeadPointY = 0;
    return false;
}

int32_t Skater::ReceiveHeading() const {
    if (speed > Profile().receiveHeadingSpeed || !g_Puck)
        return heading;
    int32_t dx = WholeUnits(g_Puck->x - x), dy = WholeUnits(g_Puck->y - y);
    bool plus = AttacksPlusY();
    // With the puck beside him he turns either to it or to the attacked end, depending on Handed()
    // and the puck's side. Attacking +y with the puck towards -x, that is 512 (the puck) if
    // Handed() and 256 (up the rink) if not.
    if (Abs(dy) < 2000 && Abs(dx) >= Abs(dy)) {
        if (dx < 0)
            return plus ? (Handed() ? 512 : 256) : (Handed() ? 768 : 512);
        return plus ? (Handed() ? 256 : 0) : (Handed() ? 0 : 768);
    }
    return dx > 0 ? 0 : 512;
}

int Skater::AwaitPass(Skater* s) {
    if (!g_Puck)
        return 1;
    s->heading2 = s->heading;
    s->targetSpeed = s->speed;
    s->Turn(2);
    Polar to = PolarTo(s, g_Puck);
    if (to.Whole() <= 1800) {
        if (to.Whole() > 600) {
            int32_t ax, ay;
            g_Puck->PredictPosition(&ax, &ay, 10);
            s->targetX = ax;
            s->targetY = ay;
            FaceAt(s, ax, ay);
            // passIncoming holds the last distance noted. Readings of 900 and then 850 keep him
            // waiting; 870 after that means the puck is moving away, and the pass is given up.
            if (to.Whole() > s->passIncoming) {
                g_Puck->SetPassTarget(nullptr);
                return 1;
            }
            s->passIncoming = to.Whole();
        } else {
            s->TryTakeLoosePuck();
        }
    }
    // From here on he may be set up for a one-timer: only without a controller, on even ticks,
    // with the pass still meant for him and the puck within 2200.
    if (s->CarriesPuck() || g_Puck->passTarget != s || to.Whole() > 2200 || s->controller || (Tick(s) & 1))
        return 1;
    int32_t netY = s->AttackedNetY();
    int32_t zoneY = netY > 0 ? 6600 : -6600;
    if (PolarTo(s->x, s->y, 0, ToFixed(zoneY)).Whole() > 2400 || Abs(WholeUnits(s->y)) >= 8400)
        return 1;
    Polar net = PolarTo(s->x, s->y, 0, ToFixed(netY));
    if (Team* opp = Opponents(s)) {
        for (Skater* o : opp->slots) {
            if (!o)
                continue;
            Polar oo = PolarTo(s, o);
            if (oo.distance < net.distance && AngleApart(oo.angle, net.angle) <= 16)
                return 1;
        }
    }
    s->SetUpOneTimer(false);
    return 1;
}

int Skater::FollowThrough(Skater* s) {
    // The follow-through lasts as long as the pass motion does.
    bool passing = s->anim.Playing(&Sequences::PassForehand) || s->anim.Playing(&Sequences::PassBackhand) ||
                   s->anim.Playing(&Sequences::GoaliePass);
    if (!passing) {
        s->flags &= ~kSkaterFollowThrough;
        return 1;
    }
    ControllerReading r;
    bool human = s->controller && s->ReadController(&r);
    // The button counts only while the puck still has a pass target and this skater was the last
    // to touch it.
    if (human && !s->IsGoalie() && (r.pressed & (1u << 6)) && g_Puck && g_Puck->passTarget &&
        g_Puck->LastTouchedBy(s)) {
        g_Puck->passTarget->SetUpOneTimer(false);
        return 23;
    }
    if (s->IsGoalie()) {
        if (human) {
            const GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
            if (setup && setup->PullGoalieOnDelayedPenalty(s->side))
                return 22;
        } else {
            Stop(s);
        }
    }
    s->DecayBurst();
    return 1;
}

// Ends the follow-through when the sequence runs out; FollowThrough clears the same flag if
// another sequence has replaced the pass motion before then.
void Skater::PassFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    if (anim->StepUnlessLast())
        return;
    s->flags &= ~kSkaterFollowThrough;
    anim->Set(&Sequences::Stride);
}

// ---------------------------------------------------------------------------------------------------------
// Shots at the net

void Skater::Shoot(int32_t power) {
    if (!CarriesPuck() || !g_Puck)
        return;
    int32_t netY = AttackedNetY();
    int32_t b = AttacksPlusY() ? -400 : 400;
    int32_t aimX = 0;
    if (Skater* g = team && team->opponent ? team->opponent->Goalie() : nullptr) {
        int32_t a1 = PolarTo(g_Puck->x, g_Puck->y, ToFixed(b), ToFixed(netY)).angle;
        int32_t a2 = PolarTo(g_Puck->x, g_Puck->y, ToFixed(-b), ToFixed(netY)).angle;
        int32_t ga = PairPolar(g_Puck, g).angle;
        // r1 and r2 are the goalie's angular gaps to the two sides of the net; b changes sign with
        // the end attacked, so both stay positive while he is between them. The wider gap gets the
        // shot, 400 from the middle. If he is outside one side, the shot goes 200 towards the
        // other.
        int32_t r1 = AngleDiff(ga, a1), r2 = AngleDiff(a2, ga);
        if (r1 < 0)
            aimX = -b / 2;
        else if (r2 < 0)
            aimX = b / 2;
        else
            aimX = r2 >= r1 ? -b : b;
    }
    int32_t loft = Abs(WholeUnits(y)) > 6600 ? 300 : 120;
    g_Puck->Launch(ToFixed(aimX), ToFixed(netY), ToFixed(loft), ToFixed(power) + acceleration, shooting + 10,
                   facing, aimOffset);
    g_Puck->SetCarrier(nullptr, nullptr);
    recovery = 337;
}

// Opposite bits cancel out. Pad 3 aims at x 390 and loft 400, pad 0 at the middle with loft 200,
// and 8 alone brings the loft to 0. Bits 1 and 4 move the aim along the rink's x, whichever net is
// attacked.
void Skater::ShootAtTarget(uint8_t pad, int32_t power) {
    if (!CarriesPuck() || !g_Puck)
        return;
    int32_t across = 0, loft = 200;
    if (pad & 1)
        across += 390;
    if (pad & 4)
        across -= 390;
    if (pad & 2)
        loft += 200;
    if (pad & 8)
        loft -= 200;
    int32_t launchSpeed = ToFixed(power) + acceleration;
    if (shotKind == kShotWristBackhand)
        launchSpeed -= launchSpeed / 4;
    g_Puck->Launch(ToFixed(across), ToFixed(AttackedNetY()), ToFixed(loft), launchSpeed, shooting, facing,
                   aimOffset);
    g_Puck->SetCarrier(nullptr, nullptr);
    recovery = 337;
}
