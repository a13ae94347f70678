// A human plays one player of a team at a time through a controller. The pad's direction is turned into
// a rink direction relative to the camera, so that up on the pad points away from the viewer whatever the
// camera's heading; the buttons pass, shoot, check and switch players.
#include "match/skater.h"

#include "match/event_hooks.h"
#include "match/skater_anims.h"
#include "match/skater_basics.h"

using namespace SkaterBasics;

// Eighth of a turn the camera is nearest to, 0-7. SetPadOctant writes it and PadToRinkDirection
// reads it, so every pad shares one camera.
uint8_t PadOctant = 0;

namespace {

// Indexed by the held bits (right 1, up 2, left 4, down 8), giving eighths of a turn from +x, or
// -1 for nothing held or a contradictory set. Up and left are 6, entry 3, angle 384.
constexpr int8_t kPadDirectionAngle[16] = {-1, 0, 2, 1, 4, -1, 3, -1, 6, 7, -1, -1, 5, -1, -1, -1};
// Turns a nibble an eighth clockwise: right (1) becomes right and down (9). Opposite pairs alone
// give 0, no direction.
constexpr uint8_t kPadRotate45[16] = {0, 9, 3, 1, 6, 0, 2, 3, 12, 8, 0, 9, 4, 12, 6, 0};

// A quarter turn clockwise: up (2) becomes right (1), and right wraps round to down (8).
uint8_t RotateRight(uint8_t n) {
    return static_cast<uint8_t>(((n >> 1) | ((n & 1) << 3)) & 15);
}
uint8_t RotateLeft(uint8_t n) {
    return static_cast<uint8_t>(((n << 1) | (n >> 3)) & 15);
}

// Buttons 0-5 of the controller are its inputs 6-11.
struct Buttons {
    ControllerReading r;
    // Stays false when the controller cannot be read; Pressed and Held then report nothing, so the
    // skater is treated as having an idle pad.
    bool valid = false;
    bool Pressed(int button) const { return valid && (r.pressed & (1u << (6 + button))) != 0; }
    bool Held(int button) const { return valid && (r.held & (1u << (6 + button))) != 0; }
    bool FewButtons() const { return r.actions < 4; }
    bool FullSet() const { return r.actions >= 8; }
};

Buttons Read(const Skater* s) {
    Buttons b;
    b.valid = s->ReadController(&b.r);
    return b;
}

// The rink direction the pad points to, -1 for none.
int32_t PadDirection(const Buttons& b) {
    return b.valid ? PadDirectionAngle(PadToRinkDirection(b.r)) : -1;
}

// Direction and speed from the pad: a skater with no direction lets the speed run down.
void SteerByPad(Skater* s, int32_t d, int32_t speed) {
    if (d >= 0) {
        s->heading2 = d;
        s->targetSpeed = speed;
    } else {
        s->targetSpeed = 0;
        s->heading2 = s->heading;
    }
}

// The burst while button 3 is held, else its decay (which also drops the lock-on).
void BurstOrDecay(Skater* s, bool held) {
    if (held && !s->backwards) {
        s->Burst();
        return;
    }
    s->DecayBurst();
    s->checkTarget = nullptr;
    s->lockOnPuck = false;
}

// A check target takes precedence over the puck.
const Actor* LockOn(const Skater* s) {
    if (s->checkTarget)
        return s->checkTarget;
    return s->lockOnPuck ? g_Puck : nullptr;
}

} // namespace

void SetPadOctant(int32_t heading) {
    // Adding 4096, half an octant, rounds to the nearest one; the mask wraps the top of the range,
    // so 61440 gives 8 and then 0.
    PadOctant = static_cast<uint8_t>(((heading + 4096) >> 13) & 7);
}

uint8_t PadToRinkDirection(const ControllerReading& reading) {
    auto held = [&](int input) { return (reading.held & (1u << input)) != 0; };
    uint8_t n = static_cast<uint8_t>((held(kInputRight) ? 1 : 0) | (held(kInputUp) ? 2 : 0) |
                                     (held(kInputLeft) ? 4 : 0) | (held(kInputDown) ? 8 : 0));
    // The even part of the octant is done in quarter turns and the odd eighth by table. Octant 3
    // with up held: 2 becomes 1, then 9, which is angle 896, or 256 less three eighths.
    int even = PadOctant & 6;
    if (even == 2)
        n = RotateRight(n);
    else if (even == 4)
        n = RotateRight(RotateRight(n));
    else if (even == 6)
        n = RotateLeft(n);
    if (PadOctant & 1)
        n = kPadRotate45[n];
    return n;
}

int32_t PadDirectionAngle(uint8_t nibble) {
    int8_t eighth = kPadDirectionAngle[nibble & 15];
    return eighth < 0 ? -1 : eighth * 128;
}

// One step of control without the puck. The result is 1 when the input was dealt with here; 22, 23
// and 24 ask the caller for a change of player. Earlier buttons win, since most branches return at
// once.
int Skater::UserControl(Skater* s) {
    if (s->CarriesPuck())
        return UserControlWithPuck(s);
    Buttons b = Read(s);
    // CarriesPuck was tested above, so a puck taken here does not bring in the with-puck controls
    // until the next call.
    s->TryTakeLoosePuck();
    if (b.Pressed(1) && (s->TryHook() || s->TryIntercept()))
        return 1;
    int32_t d = PadDirection(b);
    SteerByPad(s, d, s->currentTopSpeed + s->burstSpeed);
    if (s->backwards) {
        if (s->InTurnaround()) {
            if (d >= 0)
                s->heading3 = d;
        } else if (s->BackwardFacing() > 226) {
            s->backwards = false;
        }
    } else if (d >= 0) {
        s->heading3 = d;
        if (!s->checkTarget && PuckLoose())
            s->lockOnPuck = true;
        // Within 170 (about 60 degrees) of the pad's direction, the lock bends the skating
        // direction straight to the target while heading3 keeps the pad's: pad 256 and target at
        // 300 give heading2 300. Beyond 2000 units the lock is dropped.
        if (const Actor* lock = LockOn(s)) {
            Polar to = PolarTo(s, lock);
            if (to.Whole() > 2000) {
                s->checkTarget = nullptr;
                s->lockOnPuck = false;
            } else if (AngleApart(d, to.angle) <= 170) {
                s->heading2 = to.angle;
            }
        }
    }
    if (b.Pressed(2))
        return 22;
    if (b.Pressed(5) && s->MaySwitchToGoalie())
        return 24;
    if (b.Pressed(0)) {
        // Check has three meanings, tried in this order: ready himself for a pass on its way to
        // him, follow his own pass to its receiver (23), or hit an opponent.
        if (g_Puck && g_Puck->passTarget == s) {
            s->SetUpOneTimer(false);
            return 1;
        }
        Skater* receiver = g_Puck ? g_Puck->passTarget : nullptr;
        if (receiver && g_Puck->LastTouchedBy(s) && receiver->flags < 64) {
            receiver->SetUpOneTimer(false);
            return 23;
        }
        if (b.FewButtons())
            s->LookForHit();
        else
            s->TryCheck();
        return 1;
    }
    if (b.FewButtons() && !s->backwards)
        s->Burst();
    if (b.Pressed(4)) {
        // The turnaround faces him opposite to his travel: pad 256 gives 768. With the pad idle
        // his present heading is used.
        if (!s->backwards) {
            s->StartTurnaround(Wrap((d >= 0 ? d : s->heading) + 512));
            return 1;
        }
        if (!s->InTurnaround())
            s->backwards = false;
    }
    // Returning here skips BurstOrDecay, which would clear checkTarget for a skater going
    // backwards.
    if (b.Pressed(3)) {
        s->LookForHit();
        if (!s->backwards)
            s->Burst();
        return 1;
    }
    BurstOrDecay(s, b.Held(3));
    s->ChooseSkatingAnim();
    return 1;
}

// The carrier's step. Any lock is cleared first, and a shot is taken before the pad is read, so it
// leaves heading2 and targetSpeed untouched. Steering uses the cruise speed, not the top speed.
int Skater::UserControlWithPuck(Skater* s) {
    s->checkTarget = nullptr;
    s->lockOnPuck = false;
    Buttons b = Read(s);
    if (b.Pressed(1)) {
        s->StartShot();
        return 1;
    }
    int32_t d = PadDirection(b);
    SteerByPad(s, d, s->currentCruiseSpeed + s->burstSpeed);
    if (!s->backwards) {
        if (d >= 0)
            s->heading3 = d;
    } else if (s->BackwardFacing() > 226) {
        s->backwards = false;
    }
    // Eight or more actions leave room for separate flat and lifted passes; with fewer, button 2
    // passes by lane and button 4 does nothing.
    if (b.FullSet()) {
        if (b.Pressed(2))
            return s->Pass(kPassFlat);
        if (b.Pressed(4))
            return s->Pass(kPassLifted);
    } else if (b.Pressed(2)) {
        return s->Pass(kPassByLane);
    }
    if (b.Pressed(5)) {
        // A drop pass: left behind for whoever follows.
        g_Puck->SetPassTarget(nullptr);
        g_Puck->SetCarrier(nullptr, nullptr);
        // Half a turn from his heading: skating at 256, he sends the puck off at 768.
        g_Puck->SetHeading(s->heading + 512);
        g_Puck->speed = g_Puck->targetSpeed = Profile().dropPassSpeed;
        ReportPass(s, 80);
        s->recovery = 1350;
        return 1;
    }
    if (b.Pressed(0)) {
        if (b.FewButtons())
            StartShotOrDump(s);
        else
            s->StartSlapShot();
        return 1;
    }
    BurstOrDecay(s, b.Held(3));
    s->ChooseSkatingAnim();
    return 1;
}

// Skating with no passes, hooks or lock-on; button 2 returns 22 only if MaySwitchToGoalie allows
// it.
int Skater::UserSkate(Skater* s) {
    Buttons b = Read(s);
    int32_t d = PadDirection(b);
    SteerByPad(s, d, s->currentTopSpeed + s->burstSpeed);
    if (s->backwards) {
        // Backward skating lasts only while the pad points within 266, just over a quarter turn,
        // of his own end. Attacking +y, that end is 768; pad 640 is 128 away, so he faces 128.
        int32_t ownEnd = s->AttacksPlusY() ? 768 : 256;
        if (d >= 0 && AngleApart(d, ownEnd) <= 266)
            s->heading3 = Wrap(d + 512);
        else
            s->backwards = false;
    } else if (d >= 0) {
        s->heading3 = d;
    }
    if (b.Pressed(2) && s->MaySwitchToGoalie())
        return 22;
    if (b.Pressed(4) && !s->backwards) {
        s->StartTurnaround(Wrap((d >= 0 ? d : s->heading) + 512));
    } else if (b.Pressed(3)) {
        s->LookForHit();
        s->Burst();
    } else if (b.Held(3) && !s->backwards) {
        s->Burst();
    } else {
        s->DecayBurst();
    }
    s->ChooseSkatingAnim();
    return 1;
}

// The goalie's step, with the puck or without. An unreadable controller gives nibble 0, which
// later becomes direction -1 and stops him.
int Skater::GoalieUserControl(Skater* s) {
    Buttons b = Read(s);
    uint8_t f = b.valid ? PadToRinkDirection(b.r) : 0;
    bool holding = s->CarriesPuck();
    if (holding) {
        if (s->match)
            s->match->CheckPuckFrozen(s);
        if (b.Pressed(1)) {
            s->GoalieStartCover();
            return 1;
        }
        if (b.Pressed(2)) {
            if (s->speed == 0)
                s->heading2 = s->facing;
            s->Pass(kPassByLane);
            if (!s->CarriesPuck()) {
                s->targetSpeed = 0;
                s->speed /= 2;
            }
            return 1;
        }
    } else {
        if (b.Pressed(1) || b.Pressed(0)) {
            // Side 1 is facing + 256 and -1 is facing - 256, so the same rink direction changes
            // sign with the end he faces. Facing 768, +x is side 1; facing 256, it is -1. A
            // direction purely along the ice leaves 0, and nothing happens.
            int saveSide = 0;
            bool facingLow = s->facing >= 512;
            if (f & 1)
                saveSide = facingLow ? 1 : -1;
            else if (f & 4)
                saveSide = facingLow ? -1 : 1;
            // The dive is the fallback, made only when GoalieSave finds no save.
            if (saveSide != 0 && !s->GoalieSave(saveSide))
                s->GoalieDive(saveSide);
            return 1;
        }
        if (b.Pressed(2))
            return 22;
    }
    int32_t d = PadDirectionAngle(f);
    if (d < 0) {
        s->targetSpeed = 0;
        s->heading2 = s->heading;
    } else {
        s->heading2 = d;
    }
    if (holding) {
        if (d >= 0) {
            s->heading3 = d;
            s->targetSpeed = s->currentCruiseSpeed;
            int32_t along = Abs(WholeUnits(s->y));
            bool intoOwnEnd = s->AttacksPlusY() ? (d > 512) : (d > 0 && d < 512);
            // Beside the goal line and heading into his own end, he faces the mirrored direction
            // up the ice while still moving with the pad: 640 becomes 384.
            if (along > 7700 && along < 8600 && Abs(WholeUnits(s->x)) < 1000 && intoOwnEnd)
                s->heading3 = Wrap(1024 - d);
        }
    } else {
        if (d >= 0)
            s->targetSpeed = s->currentTopSpeed;
        // Which side of the 6000 line he is on decides whether he faces along the pad or keeps
        // facing the puck.
        if (IsPastLine(WholeUnits(s->y), -6000, !s->AttacksPlusY()))
            s->heading3 = d >= 0 ? d : s->heading3;
        else if (g_Puck)
            FaceAt(s, g_Puck->x, g_Puck->y);
    }
    s->GoalieStanceAnim();
    return 1;
}
