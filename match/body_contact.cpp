// What happens when a player touches the puck or another player: loose-puck battles, the goalie and the
// puck, players pushed apart and exchanging momentum by their weights, and checking runs whose strength
// decides the fall, the loss of the puck, penalties, tempers, injuries and what the crowd hears. Pushes
// are stored and applied at the start of the next frame.
#include "match/skater.h"

#include "match/event_hooks.h"
#include "match/game_data.h"
#include "match/skater_anims.h"
#include "match/skater_basics.h"

using namespace SkaterBasics;

namespace {

// v x sin(angle), v and the result 16.16.
int32_t SinOf(int32_t angle, int32_t v) {
    // The product of two 16.16 values needs more than 32 bits, so it is formed in 64 and shifted
    // back.
    return static_cast<int32_t>((static_cast<int64_t>(v) * SineOf(angle)) >> 16);
}

// Adds the new push to the stored one as vectors, so several contacts in one frame combine instead
// of the last one winning.
void AddPush(Skater* s, int32_t angle, int32_t strength) {
    int32_t a, l;
    HeadingSum(&a, &l, s->pushAngle, s->pushStrength, angle, strength);
    s->pushAngle = static_cast<int16_t>(a & 1023);
    s->pushStrength = l;
}

// The side index of a hit: 0 from the front, 2 and 6 from either side, 4 from behind the victim's facing.
int SideIndex(int32_t w) {
    // The angle runs from the victim's facing to the direction of the blow, so a small one means
    // he was struck from behind. The results are even because HitSkater adds 1 to reach the hard
    // version of the same fall.
    int32_t m = Abs(w);
    if (m > 384)
        return 0;
    if (m > 128)
        return w < 0 ? 2 : 6;
    return 4;
}

bool StickCheckAnim(const Skater* s) {
    return s->anim.Playing(&Sequences::CrossCheckLeft) || s->anim.Playing(&Sequences::CrossCheckRight);
}

bool HookOrSlashAnim(const Skater* s) {
    return s->anim.Playing(&Sequences::HookReach) || s->anim.Playing(&Sequences::HookHold) ||
           s->anim.Playing(&Sequences::HookRelease) || s->anim.Playing(&Sequences::SprawlLeft) ||
           s->anim.Playing(&Sequences::SprawlRight);
}

// Strong hits would otherwise pass the top of the scale: strength 7 gives 7 * 16 + 148 = 260,
// reported as 255.
int Level(int v) {
    return std::clamp(v, 0, 255);
}

} // namespace

// Handles this player's side of his contacts: the puck is won, deflected or caught, and other
// players go to CollideWith. The other player deals with the same contact in his own call, which
// is why the pushes below come in shares.
int Skater::ResolveContacts() {
    if (!g_OnIceSlots || tableSlot == OnIceSlots::kNoSlot)
        return 1;
    for (int n = g_OnIceSlots->ContactCount(tableSlot) - 1; n >= 0; --n) {
        Actor* c = g_OnIceSlots->At(g_OnIceSlots->Contact(tableSlot, n));
        if (!c)
            continue;
        if (c->type == kActorPuck) {
            // Recovery keeps a player's hands off the puck but does not spare him collisions.
            if (recovery != 0 || c != g_Puck)
                continue;
            if (g_Puck->state == kPuckFree) {
                if (!IsGoalie()) {
                    if (WinsPuckBattle())
                        TakePuck();
                    else
                        g_Puck->Deflect(this);
                } else if (GoalieTryCatch()) {
                    GoalieCatchPuck();
                } else {
                    g_Puck->Deflect(this);
                }
            } else if (g_Puck->state == kPuckCarried && IsGoalie()) {
                Skater* carrier = g_Puck->carrier;
                if (!carrier)
                    continue;
                if (carrier->team == team) {
                    // A goalie takes the puck from a teammate only close to the goal line, beyond
                    // 8400.
                    if (carrier != this && Abs(WholeUnits(g_Puck->y)) > 8400)
                        GoalieCatchPuck();
                    continue;
                }
                // The poke starts from the plain state alone, so a goalie in the middle of another
                // action does not have it replaced.
                if (flags == kSkaterNormal) {
                    anim.Set(&Sequences::GoaliePoke);
                    flags |= kSkaterPokeCheck;
                }
                if (GoalieTryCatch()) {
                    GoalieCatchPuck();
                } else {
                    // Without this the carrier could touch the puck again at once; it is set
                    // before the carrier is cleared from the puck.
                    carrier->recovery = 1024;
                    g_Puck->SetCarrier(nullptr, nullptr);
                    g_Puck->Deflect(this);
                }
            }
            continue;
        }
        if (c->type == kActorSkater && c != this)
            CollideWith(static_cast<Skater*>(c));
    }
    contactCount = 0;
    return 1;
}

// Builds a chance out of 256 from rating74 and how squarely he faces the puck, then draws against
// it. Facing it with a rating of 46 or more reaches 256, and a puck on the ice is then won for
// certain.
bool Skater::WinsPuckBattle() {
    int32_t c = rating74;
    Polar to = PolarTo(this, g_Puck);
    int32_t a = AngleDiff(facing, to.angle);
    if (flags & (kSkaterFalling | kSkaterStickCheck | kSkaterFighting))
        c = 0;
    else if (Abs(a) < 300)
        c += 210;
    else if (flags & kSkaterOneTimer)
        c = 0;
    else if (Abs(a) < 440)
        c += 185;
    else
        c += 160;
    int level = 100;
    int32_t z = WholeUnits(g_Puck->z);
    if (g_Puck->z != 0) {
        // Height counts against him: 250 for a puck on the ice becomes 250 - 100 + 50 = 200 for
        // one 100 up, about 78 percent.
        c -= z;
        if (c >= 0) {
            c += 50;
        } else {
            c = 0;
            // Out of reach and fast, a high puck can knock down a player who is not already
            // falling or in a later state.
            if (z > 250 && g_Puck->speed > Profile().puckKnockSpeed && flags < kSkaterFalling) {
                int32_t h = AngleApart(g_Puck->heading, to.angle);
                // Folds the angles near 0 onto those near 512, so the puck's path counts whether
                // it is still coming at him or has just gone past. An h of 20 becomes 492 and
                // passes the test; 100 does not.
                if (h < 64)
                    h = 512 - h;
                if (h > 400) {
                    int32_t d = AngleDiff(facing, g_Puck->heading);
                    int side = Abs(d) > 384 ? 0 : Abs(d) > 128 ? (d > 0 ? 2 : 6) : 4;
                    recovery = 4096;
                    KnockDown(&Sequences::Falls[side]);
                    fallTimer = 2048;
                    spinRate = 0;
                    spinAngle = facing << 16;
                    level = 240;
                }
            }
        }
    }
    if (static_cast<int32_t>(Rand() & 255) < c)
        return true;
    ReportStickOnPuck(level);
    return false;
}

void Skater::TakePuck() {
    if (!g_Puck || !team)
        return;
    // Reported before SetCarrier, while the pass data on the puck still describe the pass.
    if (g_Puck->passFlag > 0 && g_Puck->passTarget == this)
        ReportPassReceived(side, 85);
    g_Puck->SetCarrier(this, team);
    if (!CarriesPuck())
        return; // a dead puck is nobody's
    shotPassDelay = 1024;
    passIncoming = 0;
    // Whatever he was doing was chosen without the puck, so his handler and any deke are dropped.
    handler = nullptr;
    dekeHeading = 0;
    if (!controller)
        team->GiveControlToSlot(slot);
}

// Goes from mild to severe: touching players are separated, one moving towards the other shares
// momentum, and one in a checking run who heads almost straight at him delivers a hit. Returns how
// far the heading is from the direction of the other player.
int Skater::CollideWith(Skater* b) {
    const Polar ab = PairPolar(this, b);
    const int32_t theta = ab.angle;
    const int32_t d = ab.Whole();
    PushApart(b, theta, d);
    const int32_t delta = AngleDiff(heading, theta);
    const int32_t m = Abs(delta);
    if (m >= 256)
        return m;
    const int32_t g = ShareMomentum(b, theta, delta, m);
    if (m >= 128)
        return m;
    // For a goalie the shooting flag stands for a charge and counts as a checking run.
    const bool checking = (flags & kSkaterCheckingRun) || (IsGoalie() && (flags & kSkaterShooting));
    if (!checking)
        return m;
    // The checker is slowed after ShareMomentum has used his full speed, so the strength of the
    // hit still comes from the speed he arrived with.
    burstSpeed = 0;
    speed = std::min(speed, currentTopSpeed / 2);
    if (b->flags >= kSkaterFalling)
        return m;
    // A goalie near his crease is not knocked down by a checker who is within 1400 of the middle;
    // the momentum has been shared already.
    const int32_t by = Abs(WholeUnits(b->y));
    if (b->IsGoalie() && by >= 7600 && by <= 8800 && Abs(WholeUnits(x)) <= 1400)
        return m;

    // Which side of the other player is struck: w the angle from his facing, s its side index.
    int32_t w = AngleDiff(b->facing, theta);
    // Mirrors the angle for a player of the other hand, so that one set of side indexes serves
    // both.
    if (b->Handed())
        w = -w;
    const int s = SideIndex(w);
    const int strength = HitStrength(b, theta, g, m, s);
    int32_t fallTime = 0;
    if (b->IsGoalie())
        CheckGoalie(strength, s, b, theta);
    else
        fallTime = HitSkater(b, strength, s, w, theta, d, delta);
    StumbleAfterCheck(b);
    b->fallTimer = static_cast<int16_t>(std::min<int32_t>(fallTime, 32767));
    // Outlasts the fall by 3072, and HitStrength makes another hit during that time one step
    // harder. A goalie has a fallTime of 0 here and gets just the 3072.
    b->recentlyHit = static_cast<int16_t>(std::min<int32_t>(fallTime + 3072, 32767));
    return m;
}

void Skater::PushApart(Skater* b, int32_t theta, int32_t d) {
    if (IsGoalie() || d >= 500)
        return;
    // Two skaters at 420 overlap by 80, and this one moves 20, the other doing the same in his own
    // call. Against a goalie, who is not moved, the skater gives way by 40. Early in a fight it is
    // 10, which keeps the pair close.
    int32_t apart = b->IsGoalie() ? (500 - d) / 2 : (500 - d) / 4;
    if ((flags & kSkaterFighting) && fightSubstate < kFightCircleStart)
        apart = (500 - d) / 8;
    int32_t dx, dy;
    AngleToVector(&dx, &dy, theta + 512, ToFixed(apart));
    x += dx;
    y += dy;
}

int32_t Skater::ShareMomentum(Skater* b, int32_t theta, int32_t delta, int32_t m) {
    // The momentum towards the other player, shared by the weights.
    const int32_t g = SinOf(delta + 256, speed / 4);
    // Weights 90 and 60 with a momentum of 10.0 give the other player 6.0 and this one 6.0 - 10.0
    // = -4.0, a push back. Without weights it is split in half.
    const int64_t weights = static_cast<int64_t>(weight) + b->weight;
    const int32_t h = weights > 0 ? static_cast<int32_t>(static_cast<int64_t>(g) * weight / weights) : g / 2;
    // Any such bump leaves him at most about 69 percent of his top speed.
    speed = std::min<int32_t>(speed, static_cast<int32_t>(static_cast<int64_t>(currentTopSpeed) * 176 / 256));
    // A nearly dead-centre contact is turned by 10 steps, so the pushes do not lie exactly along
    // the line between the players.
    const int32_t phi = m < 10 ? theta + 10 : theta;
    AddPush(this, phi, IsGoalie() ? (h - g) / 2 : h - g);
    AddPush(b, phi, h);
    return g;
}

int Skater::HitStrength(const Skater* b, int32_t theta, int32_t g, int32_t m, int sideIndex) {
    const MatchProfile& p = Profile();
    int strength = 0;
    // A check begun from behind that really lands on the back becomes kCheckHeadOn and starts one
    // step stronger. This changes substate, which the penalty call reads later.
    if (sideIndex == 4 && substate == kCheckFromBehind) {
        substate = kCheckHeadOn;
        strength = 1;
    }
    // Half of each player's speed along the line between them. Two skaters meeting head-on at 20.0
    // close at 20; one chasing another at 20.0 against 12.0 closes at 10 - 6 = 4.
    const int32_t closing = 2 * g + SinOf(AngleDiff(b->heading, theta + 512) + 256, b->speed / 2);
    if (closing > p.closingStep1)
        ++strength;
    if (closing > p.closingStep2)
        ++strength;
    if (b->recentlyHit > 0)
        ++strength;
    // A square hit earns one step, a second for certain below 16, and a second in 13 of 32 cases
    // from 16 to 29.
    if (m < 30) {
        ++strength;
        if (m < 16)
            ++strength;
        else if ((Rand() & 31) < 13)
            ++strength;
    }
    if (b->flags > 255)
        ++strength;
    if (weight > b->weight)
        ++strength;
    return strength;
}

int32_t Skater::HitSkater(Skater* b, int strength, int sideIndex, int32_t w, int32_t theta, int32_t d,
                          int32_t delta) {
    const MotionSequence* fall;
    bool stickHit = false;
    int32_t fallTime = 0;
    // A weak hit makes him stumble, and at exactly 1 the two may start to fight.
    if (strength <= 1) {
        fall = &Sequences::LightStumble;
        fallTime = 1024;
        if (strength == 1)
            TryStartFight(b);
    } else {
        const bool hard = strength > 3;
        if (StickCheckAnim(this)) {
            fall = &Sequences::StickFalls[(w > 0 ? 1 : 0) + (hard ? 2 : 0)];
            ReportStickHit(side, hard ? 250 : 150);
            stickHit = true;
        } else {
            fall = &Sequences::Falls[sideIndex + (hard ? 1 : 0)];
        }
        // Strength 2 keeps him down for 3481 and strength 4 for 6553.
        fallTime = strength * 1536 + 409;
        // Brings the checker's animation at least to its middle, so a quick contact does not land
        // while he is still winding up.
        if (anim.frameIndex < anim.frameCount / 2) {
            anim.frameIndex = static_cast<int16_t>(anim.frameCount / 2);
            anim.framesPerTick = 16;
        }
    }
    // Done before the knock-down, while the other player still holds the puck. The strength may
    // come back as 3; the fall and its time were already chosen from the old value.
    if (strength > 0)
        strength = CallAndReportHit(b, strength, theta, fallTime, stickHit);
    // Down goes the player.
    b->KnockDown(fall);
    if (strength <= 1) {
        b->spinRate = 0;
        return fallTime;
    }
    b->spinAngle = b->facing << 16;
    if (ThrowDown(b, strength, sideIndex))
        fallTime = 3399;
    // The sine carries the sign of delta, so an off-centre hit spins him one way or the other and
    // a central one hardly at all. The product is formed in 64 bits and then cut to the 32-bit
    // range.
    const int64_t spin = static_cast<int64_t>(WholeUnits(speed)) * d * SineOf(delta) / 64;
    b->spinRate = static_cast<int32_t>(std::clamp<int64_t>(spin, INT32_MIN, INT32_MAX));
    return fallTime;
}

int Skater::CallAndReportHit(Skater* b, int strength, int32_t theta, int32_t fallTime, bool stickHit) {
    // Remembered now, because the puck is taken from him below and the penalty call still needs to
    // know.
    const bool hadPuck = b->CarriesPuck();
    if (hadPuck) {
        g_Puck->SetCarrier(nullptr, nullptr);
        g_Puck->SetHeading(theta);
        g_Puck->speed = g_Puck->targetSpeed = (speed + b->speed) / 2;
        b->recovery = static_cast<int16_t>(std::min<int32_t>(fallTime, 32767));
        const int32_t bx = Abs(WholeUnits(b->x));
        const int32_t along = AlongAttack(b, b->y);
        // After the whistle the coming faceoff is already chosen: a penalty shot awarded then is never taken.
        if (b->team != team && b->slot != 5 && g_Puck->rushState == 1 && bx < 2500 && along > 4000 &&
            along <= 8300 && team && team->Goalie() && match && match->playState == kPlayInPlay) {
            // A breakaway stopped from behind: a penalty shot, and the hit counts as a hard one.
            g_Puck->possessionTeam = nullptr;
            const int shooters = side ^ 1;
            match->AwardPenaltyShot(shooters, b->slot);
            ReportPenaltyShot(shooters, b->rosterIndex);
            // With 3 the branch below only raises the temper, so no ordinary penalty is called on
            // top of the penalty shot.
            strength = 3;
        }
    }
    if (strength <= 3) {
        RaiseTemper(70, b);
    } else {
        if (substate <= kCheckSlowAngled && b->team != team && !IsGoalie() && match && entry) {
            const int32_t toPuck = g_Puck ? PolarTo(this, g_Puck).Whole() : 0;
            if (match->CallPenalty(entry, substate, hadPuck, toPuck) && team)
                team->AddPenalty(entry, substate);
        }
        RaiseTemper(80, b);
    }
    if (!stickHit) {
        // The team's hits count every hit on an opponent, not only the bumps.
        const bool check = substate == kCheckBody || strength > 2;
        if (substate == kCheckBody)
            ReportCheck(side, Level(strength * 8 + 180));
        else if (strength > 2)
            ReportBigHit(side, Level(strength * 16 + 148));
        else
            ReportBump(this, (strength * 16 - 46) & 0xFF);
        if (check && b->team != team)
            CountHit(side);
    }
    return strength;
}

bool Skater::ThrowDown(Skater* b, int strength, int sideIndex) {
    const MatchProfile& p = Profile();
    const bool thrown = strength > 3 || substate < kCheckStick;
    if (!thrown || b->speed <= p.throwSpeed)
        return false;
    const uint32_t r = Rand();
    // Hits from the side or behind lift him by 55 to 86, scaled by throwLiftK percent; those from
    // the front by 70 to 101, and only they can go on to injure.
    if (sideIndex != 0) {
        ReportPlayerThrown(x, y, 150);
        b->verticalSpeed = ToFixed((static_cast<int32_t>(r & 31) + 55) * p.throwLiftK / 100);
        return true;
    }
    ReportPlayerThrown(x, y, 220);
    b->verticalSpeed = ToFixed((static_cast<int32_t>(r & 31) + 70) * p.throwLiftK / 100);
    MaybeInjure(b, strength);
    return true;
}

void Skater::MaybeInjure(Skater* b, int strength) {
    const GameSetup* setup = g_GameData ? &g_GameData->setup : nullptr;
    Team* bt = b->team;
    // At most four injuries per team, and the victim must have no roster flag besides being on the
    // ice.
    if (!setup || setup->InjuriesRule() == 0 || !InPlay(this) || !b->entry ||
        b->entry->flags != kRosterOnIce || !bt || bt->injuredCount >= 4 || strength <= 3)
        return;
    const int32_t q = static_cast<int32_t>(Rand() % 100) - 10;
    // With a Rating(70) of 60 and no one hurt yet, 40 is compared with a draw from -10 to 89, so
    // he is injured in half the cases. Each earlier injury on his team takes off 4 points.
    if (100 - 4 * bt->injuredCount - b->Rating(70) <= q)
        return;
    const uint32_t k = Rand() & 31;
    // Out of 32 draws, 16 give kind 1, 5 give 2, 5 give 16, 4 give 32, and the last 2 pick a
    // multiple of 16 up to 96.
    const int kind = k < 16   ? 1
                     : k < 21 ? 2
                     : k < 26 ? 16
                     : k < 30 ? 32
                              : 16 * (1 + static_cast<int>(Rand() % 6));
    ++bt->injuredCount;
    b->entry->flags |= kRosterInjured;
    b->injuryKind = static_cast<int16_t>(kind);
    b->injuryRecorded = false;
    b->flags |= kSkaterInjured | kSkaterToBench;
    RaiseTemper(100, b);
}

void Skater::StumbleAfterCheck(const Skater* b) {
    // The checker may go down too.
    const int32_t balance = b->Rating(69) - static_cast<int32_t>(Rand() & 31);
    // Only a victim with the higher Rating(69) can bring the checker down. At 80 against 65 the
    // draw must be below 15 of 32, and half of those succeed, about 23 percent.
    if (balance > Rating(69) && (Rand() & 1) == 0 && flags < kSkaterFalling && !IsGoalie() &&
        !HookOrSlashAnim(this)) {
        const MotionSequence* stumble = (flags & kSkaterStickCheck) ? &Sequences::StumbleStick
                                        : substate == kCheckStick   ? &Sequences::StumbleCross
                                                                    : &Sequences::StumblePlain;
        KnockDown(stumble);
    }
}

void Skater::CheckGoalie(int strength, int sideIndex, Skater* goalie, int32_t angle) {
    // Blows from the front and from one of the sides leave the goalie standing, without a penalty.
    if (sideIndex == 0 || sideIndex == 2)
        return;
    const MotionSequence* fall = strength == 4 ? &Sequences::GoalieFalls[0] : &Sequences::GoalieFalls[1];
    bool hadPuck = goalie->CarriesPuck();
    if (hadPuck) {
        g_Puck->SetCarrier(nullptr, nullptr);
        g_Puck->SetHeading(angle);
        g_Puck->speed = g_Puck->targetSpeed = (speed + goalie->speed) / 2;
        goalie->recovery = 2048;
    }
    if (goalie->team != team && match && entry && match->CallPenalty(entry, substate, hadPuck, 2000) && team)
        team->AddPenalty(entry, kInfractionGoalie);
    RaiseTemper(80, goalie);
    ReportBigHit(goalie->side, Level(sideIndex * 16 + 148));
    if (goalie->team != team)
        CountHit(side);
    // Ends his hold on the puck and clears his goalie actions as the falling flag goes on, so none
    // of them carries on through the fall.
    goalie->holdTimer = 0;
    goalie->flags = (goalie->flags & ~kGoalieActionBits) | kSkaterFalling;
    goalie->anim.Set(fall);
    goalie->spinRate = 0;
}

void Skater::ApplyImpulse() {
    int32_t p = pushStrength;
    if (p == 0)
        return;
    // A push stronger than the rating plus 25 shakes the puck loose, so a rating74 of 60 holds up
    // to 85.0. The puck keeps the heading and speed he had before the push, which is why this
    // comes first.
    if (p > ToFixed(rating74 + 25) && CarriesPuck()) {
        g_Puck->SetCarrier(nullptr, nullptr);
        g_Puck->SetHeading(heading);
        g_Puck->speed = g_Puck->targetSpeed = speed;
        recovery = 675;
    }
    int32_t h, v;
    // The push changes the velocity and not the position; clearing it afterwards makes it act
    // once.
    HeadingSum(&h, &v, heading, speed, pushAngle, p);
    heading = h & 1023;
    speed = v;
    pushStrength = 0;
    pushAngle = 0;
}

void Skater::StartCheck(Skater* t) {
    checkTarget = t;
    int32_t c = PairPolar(t, this).angle;
    // Measures where the checker stands as seen by the target: 0 is straight in front of him, 512
    // straight behind.
    int32_t mag = AngleApart(t->facing, c);
    bool f = (Rand() & 31) > 18;
    int32_t kind;
    if (mag > 384) {
        // Each approach from behind makes a check from behind likelier. The first by a hitter adds
        // 4096 of 65536, about 6 percent, and the cap of 26623 stops it near 41 percent.
        fromBehind = static_cast<int16_t>(std::min<int32_t>(fromBehind + (IsHitter() ? 4096 : 2048), 26623));
        if (static_cast<int32_t>(Rand() & 0xFFFF) < fromBehind)
            kind = kCheckFromBehind;
        else if (IsHitter() || f)
            kind = kCheckBody;
        else
            kind = kCheckPlain;
    } else if (mag < 214 || mag > 298) {
        if (mag > 130 && speed < Profile().startCheckSlowSpeed)
            kind = kCheckSlowAngled;
        else if (Rand() & 16)
            kind = kCheckPlain;
        else
            kind = kCheckStick;
    } else {
        kind = (f || IsHitter()) ? kCheckShoulder : kCheckStick;
    }
    // The kind is kept in substate, where HitStrength, the penalty call and the stumble read it
    // when the hit lands.
    substate = kind;
    bool left = AngleDiff(heading, Wrap(c + 512)) >= 0;
    const MotionSequence* seq;
    switch (kind) {
    case kCheckShoulder:
        seq = left ? &Sequences::ShoulderLeft : &Sequences::ShoulderRight;
        break;
    case kCheckBody:
        seq = &Sequences::BodyCheck;
        break;
    case kCheckFromBehind:
        seq = &Sequences::FromBehind;
        break;
    case kCheckStick:
        seq = left ? &Sequences::CrossCheckLeft : &Sequences::CrossCheckRight;
        break;
    case kCheckSlowAngled:
        seq = left ? &Sequences::SlowLeft : &Sequences::SlowRight;
        break;
    default:
        seq = &Sequences::PlainCheck;
        break;
    }
    anim.Set(seq);
    targetSpeed = speed = currentTopSpeed;
    handler = CheckingRun;
    flags |= kSkaterCheckingRun;
    // Halves a moderate error in aim: 100 steps off turns him by 50. Errors up to 20 or from 170
    // on are left as they are.
    int32_t e = AngleDiff(heading, c + 512);
    if (Abs(e) > 20 && Abs(e) < 170)
        heading = Wrap(heading + e / 2);
    heading2 = heading3 = heading;
}

int Skater::CheckingRun(Skater* s) {
    const MotionSequence* seq = s->anim.sequence;
    bool checkAnim = seq == &Sequences::ShoulderLeft || seq == &Sequences::ShoulderRight ||
                     seq == &Sequences::BodyCheck || seq == &Sequences::FromBehind ||
                     seq == &Sequences::CrossCheckLeft || seq == &Sequences::CrossCheckRight ||
                     seq == &Sequences::PlainCheck || seq == &Sequences::SlowLeft ||
                     seq == &Sequences::SlowRight;
    // The run is tied to its animation: once another sequence plays, because he was knocked down
    // for instance, the flag and target are dropped here.
    if (!checkAnim) {
        s->flags &= ~kSkaterCheckingRun;
        s->substate = 0;
        s->checkTarget = nullptr;
        return 1;
    }
    Skater* t = s->checkTarget;
    if (!t) {
        s->DecayBurst();
        return 1;
    }
    s->Burst();
    int32_t b = PolarTo(s, t).angle;
    // A target more than about 30 degrees off has got away; the checker gives him up and runs on
    // straight instead of turning after him.
    if (AngleApart(b, s->heading) > 84) {
        s->checkTarget = nullptr;
        s->heading3 = s->heading2 = s->heading;
        return 1;
    }
    s->heading2 = s->heading3 = b;
    s->targetSpeed = s->currentTopSpeed + s->burstSpeed;
    return 1;
}

void Skater::CheckFrame(ActorAnim* anim) {
    auto* s = static_cast<Skater*>(anim->owner);
    // Nothing ends before the last frame. There the run is over, a quarter of the speed is lost,
    // and he goes back to the normal stride.
    if (anim->StepUnlessLast())
        return;
    s->flags &= ~kSkaterCheckingRun;
    s->speed -= s->speed / 4;
    s->burstSpeed = 0;
    s->burstCount = 0;
    s->substate = 0;
    s->checkTarget = nullptr;
    anim->Set(&Sequences::Stride);
}

void Skater::RaiseTemper(int amount, const Skater* other) {
    if (!entry)
        return;
    // From 0, an amount of 70 with Rating(79) of 40 adds 87. A milder opponent and a lead or
    // deficit of five goals each add another half of the amount, and the result is held to 127.
    int32_t t = entry->temper + amount * Rating(79) / 32;
    if (other && other->Rating(79) < 50 && Rating(79) > 50)
        t += amount / 2;
    if (g_HomeTeam && g_AwayTeam && Abs(g_HomeTeam->score - g_AwayTeam->score) >= 5)
        t += amount / 2;
    if (static_cast<uint32_t>(t) >= 128)
        t = 127;
    entry->temper = static_cast<int16_t>(t);
}

bool Skater::TryStartFight(Skater* o) {
    if (!match || !match->fightsAllowed || match->playState != kPlayInPlay)
        return false;
    if (!entry || !o->entry || entry->flags != kRosterOnIce || o->entry->flags != kRosterOnIce)
        return false;
    if (o->team == team || flags >= kSkaterFaceoff || o->flags >= kSkaterFaceoff)
        return false;
    // Both players must pass such a draw; a Rating(79) of 32 or more passes for certain.
    if (static_cast<int32_t>(Rand() & 31) >= Rating(79))
        return false;
    if (static_cast<int32_t>(Rand() & 31) >= o->Rating(79))
        return false;
    // The two tempers count together: a sum of 64 passes half the time, 128 or more for certain.
    if (static_cast<int32_t>(Rand() & 127) >= entry->temper + o->entry->temper)
        return false;
    if (Abs(WholeUnits(y)) >= 7500 || Abs(WholeUnits(x)) >= 4000)
        return false;
    // The penalties come first, and if the match refuses them the fight does not start.
    if (!match->PenalizeFighters(this, o))
        return false;
    match->StartFight(this, o);
    return true;
}
