#include "match/skater_anims.h"

#include <cstring>

#include "match/actor.h"
#include "match/skater.h"

namespace Seq {
MotionSequence Stand, Ready, Stride, Sprint, Glide;
MotionSequence CrossLeft, CrossRight, TightLeft, TightRight, StopLeft, StopRight;
MotionSequence BackStride, BackStop, TurnLeft, TurnRight;
MotionSequence SlapWindup, SlapRelease, WristForehand, WristBackhand;
MotionSequence QuickWindup, OneTimerBackhand, Receive, SwingForehand, SwingBackhand;
MotionSequence QuickOneTimers[5];
MotionSequence PassForehand, PassBackhand;
MotionSequence Poke, PokeRecover, HookReach, HookHold, HookRelease, Block, SprawlLeft, SprawlRight;
MotionSequence ShoulderLeft, ShoulderRight, BodyCheck, FromBehind, CrossCheckLeft, CrossCheckRight, PlainCheck,
    SlowLeft, SlowRight;
MotionSequence Falls[8], StickFalls[4], StumbleStick, StumbleCross, StumblePlain, LightStumble, HardStagger,
    BenchFallLeft, BenchFallRight, Down, GetUp, InjuredDown, InjuredGetUp;
MotionSequence DownTurning, InjuredDownTurning, GetUpTurning, InjuredGetUpTurning;
const MotionSequence* const HardCheckFall = &Falls[1];
MotionSequence SwipeForehand, SwipeBackhand, BenchLeave, BenchSit, BenchReturn, Climb;
MotionSequence Celebrations[4], Dejected;
MotionSequence FightSkate, GloveDrop, Squaring, Drifting, Punch, FightBlock, FightHit, Victory, FightFalls[3];
MotionSequence GoalieStance, GoalieStride, GoalieShuffle, GoalieSideShuffle, PostLeft, PostRight, GoaliePoke,
    GoalieCharge, GoalieCover, GoalieCovered, GoaliePass, GoalieIcing, GoalieDejected, GoalieFalls[2],
    GoalieLowFall;
MotionSequence GoalieSaves[12];
} // namespace Seq

namespace {

constexpr int kMaxFrames = 32;

// One sequence of the table: the motion it plays, the frames first..last, a rate (frames per tick x 512)
// and the callback of each frame advance.
struct Row {
    MotionSequence* seq;
    const char* motion;
    int first, last;
    uint16_t rate;
    MotionAdvance advance;
};

using A = ActorAnim;
using S = Skater;

// clang-format off
const Row kRows[] = {
    // Skating.
    {&Seq::Stand, "misc01", 0, 0, 0, A::Loop},
    {&Seq::Ready, "misc02", 0, 7, 96, A::Loop},
    {&Seq::Stride, "skat01", 0, 11, 96, S::StrideRate},
    {&Seq::Sprint, "skat03", 0, 11, 128, S::StrideRate},
    {&Seq::Glide, "skat04", 0, 9, 64, A::Loop},
    {&Seq::CrossLeft, "skat05", 0, 9, 128, A::Loop},
    {&Seq::CrossRight, "skat08", 0, 9, 128, A::Loop},
    {&Seq::TightLeft, "skat09", 0, 9, 128, S::FrameFromPose},
    {&Seq::TightRight, "skat10", 0, 9, 128, S::FrameFromPose},
    {&Seq::StopLeft, "skat11", 0, 11, 192, A::AdvanceOnly},
    {&Seq::StopRight, "skat12", 0, 11, 192, A::AdvanceOnly},
    {&Seq::BackStride, "skat13", 0, 9, 96, A::Loop},
    {&Seq::BackStop, "skat14", 0, 9, 160, A::AdvanceOnly},
    {&Seq::TurnLeft, "skat15", 0, 9, 192, A::Advance},
    {&Seq::TurnRight, "skat16", 0, 9, 192, A::Advance},
    // Shots and one-timers.
    {&Seq::SlapWindup, "shot01", 0, 15, 192, A::AdvanceOnly},
    {&Seq::SlapRelease, "shot02", 9, 25, 256, S::ShotFrame},
    {&Seq::WristForehand, "shot04", 0, 13, 256, S::ShotFrame},
    {&Seq::WristBackhand, "shot06", 0, 9, 256, S::ShotFrame},
    {&Seq::QuickWindup, "shot08", 0, 9, 192, A::AdvanceOnly},
    {&Seq::OneTimerBackhand, "shot11", 0, 9, 160, A::AdvanceOnly},
    {&Seq::Receive, "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Seq::QuickOneTimers[0], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Seq::QuickOneTimers[1], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Seq::QuickOneTimers[2], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Seq::QuickOneTimers[3], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Seq::QuickOneTimers[4], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Seq::SwingForehand, "shot02", 0, 12, 256, S::OneTimerSwing},
    {&Seq::SwingBackhand, "shot11", 0, 9, 256, S::OneTimerSwing},
    {&Seq::PassForehand, "misc19", 0, 9, 256, S::PassFrame},
    {&Seq::PassBackhand, "shot06", 0, 9, 256, S::PassFrame},
    // Stick checks.
    {&Seq::Poke, "misc05", 0, 9, 224, S::PokeFrame},
    {&Seq::PokeRecover, "misc06", 0, 7, 224, S::PokeFrame},
    {&Seq::HookReach, "misc09", 0, 5, 224, S::HookFrame},
    {&Seq::HookHold, "misc10", 0, 7, 128, A::Loop},
    {&Seq::HookRelease, "misc12", 0, 5, 224, S::HookFrame},
    {&Seq::Block, "misc15", 0, 9, 160, S::StickCheckEnd},
    {&Seq::SprawlLeft, "misc17", 0, 9, 160, S::StickCheckEnd},
    {&Seq::SprawlRight, "misc18", 0, 9, 160, S::StickCheckEnd},
    // Body checks.
    {&Seq::ShoulderLeft, "chek01", 0, 12, 224, S::CheckFrame},
    {&Seq::ShoulderRight, "chek02", 0, 9, 224, S::CheckFrame},
    {&Seq::BodyCheck, "chek03", 0, 9, 224, S::CheckFrame},
    {&Seq::FromBehind, "chek13", 0, 9, 224, S::CheckFrame},
    {&Seq::CrossCheckLeft, "chek04", 0, 9, 224, S::CheckFrame},
    {&Seq::CrossCheckRight, "chek05", 0, 9, 224, S::CheckFrame},
    {&Seq::PlainCheck, "chek06", 0, 9, 224, S::CheckFrame},
    {&Seq::SlowLeft, "chek07", 0, 9, 192, S::CheckFrame},
    {&Seq::SlowRight, "chek08", 0, 9, 192, S::CheckFrame},
    // Falls.
    {&Seq::Falls[0], "chkd01", 0, 13, 192, S::FallFrame},
    {&Seq::Falls[1], "chkd02", 0, 13, 192, S::FallFrame},
    {&Seq::Falls[2], "chkd03", 0, 13, 192, S::FallFrame},
    {&Seq::Falls[3], "chkd04", 0, 13, 192, S::FallFrame},
    {&Seq::Falls[4], "chkd05", 0, 13, 192, S::FallFrame},
    {&Seq::Falls[5], "chkd06", 0, 13, 192, S::FallFrame},
    {&Seq::Falls[6], "chkd07", 0, 13, 192, S::FallFrame},
    {&Seq::Falls[7], "chkd08", 0, 13, 192, S::FallFrame},
    {&Seq::StickFalls[0], "chkd11", 0, 13, 192, S::FallFrame},
    {&Seq::StickFalls[1], "chkd12", 0, 13, 192, S::FallFrame},
    {&Seq::StickFalls[2], "chkd13", 0, 13, 192, S::FallFrame},
    {&Seq::StickFalls[3], "chkd13", 0, 13, 160, S::FallFrame},
    {&Seq::StumbleStick, "skat19", 0, 9, 192, S::StaggerFrame},
    {&Seq::StumbleCross, "skat20", 0, 9, 192, S::StaggerFrame},
    {&Seq::StumblePlain, "skat25", 0, 9, 192, S::StaggerFrame},
    {&Seq::LightStumble, "skat26", 0, 9, 192, S::StaggerFrame},
    {&Seq::HardStagger, "skat31", 0, 9, 192, S::StaggerFrame},
    {&Seq::BenchFallLeft, "chkd03", 0, 13, 192, S::FallFrame},
    {&Seq::BenchFallRight, "chkd07", 0, 13, 192, S::FallFrame},
    {&Seq::Down, "chkd01", 13, 13, 64, S::DownFrame},
    {&Seq::GetUp, "skat33", 0, 11, 192, S::GetUpFrame},
    {&Seq::InjuredDown, "injr04", 0, 19, 64, S::DownFrame},
    {&Seq::InjuredGetUp, "injr08", 0, 15, 128, S::GetUpFrame},
    // game2d's turning variants; game3d turns a thrown player as he lands and never plays them.
    {&Seq::DownTurning, "chkd01", 13, 13, 64, S::DownFrame},
    {&Seq::InjuredDownTurning, "injr04", 0, 19, 64, S::DownFrame},
    {&Seq::GetUpTurning, "skat33", 0, 11, 192, S::GetUpFrame},
    {&Seq::InjuredGetUpTurning, "injr08", 0, 15, 128, S::GetUpFrame},
    // Faceoffs, bench and celebrations.
    {&Seq::SwipeForehand, "shot04", 0, 9, 192, S::SwipeFrame},
    {&Seq::SwipeBackhand, "shot06", 0, 9, 192, S::SwipeFrame},
    {&Seq::BenchLeave, "skat29", 0, 9, 128, S::BenchFrame},
    {&Seq::BenchSit, "skat30", 0, 0, 64, S::BenchFrame},
    {&Seq::BenchReturn, "skat30", 0, 9, 128, A::AdvanceOnly},
    {&Seq::Climb, "skat31", 0, 11, 128, S::ClimbFrame},
    {&Seq::Celebrations[0], "celb01", 0, 9, 128, S::CelebrationFrame},
    {&Seq::Celebrations[1], "celb02", 0, 9, 128, S::CelebrationFrame},
    {&Seq::Celebrations[2], "celb07", 0, 9, 128, S::CelebrationFrame},
    {&Seq::Celebrations[3], "celb15", 0, 14, 128, S::CelebrationFrame},
    {&Seq::Dejected, "misc12", 0, 5, 64, A::AdvanceOnly},
    // Fights.
    {&Seq::FightSkate, "fite01", 0, 5, 128, A::Loop},
    {&Seq::GloveDrop, "fite02", 0, 2, 128, S::GloveDropFrame},
    {&Seq::Squaring, "fite02", 3, 5, 96, S::SquaringFrame},
    {&Seq::Drifting, "fite02", 3, 5, 64, A::Loop},
    {&Seq::Punch, "fite01", 6, 14, 256, S::FightHitFrame},
    {&Seq::FightBlock, "fite02", 6, 8, 192, S::FightHitFrame},
    {&Seq::FightHit, "fite02", 9, 11, 192, S::FightHitFrame},
    {&Seq::Victory, "celb07", 0, 9, 96, S::FightEndFrame},
    {&Seq::FightFalls[0], "chkd05", 0, 13, 192, S::FallFrame},
    {&Seq::FightFalls[1], "chkd06", 0, 13, 192, S::FallFrame},
    {&Seq::FightFalls[2], "chkd08", 0, 13, 192, S::FallFrame},
    // Goalies.
    {&Seq::GoalieStance, "misc01", 0, 7, 64, A::Loop},
    {&Seq::GoalieStride, "skat01", 0, 11, 96, A::Loop},
    {&Seq::GoalieShuffle, "skat04", 0, 9, 128, A::Loop},
    {&Seq::GoalieSideShuffle, "skat05", 0, 9, 128, A::Loop},
    {&Seq::PostLeft, "misc17", 0, 4, 128, A::AdvanceOnly},
    {&Seq::PostRight, "misc18", 0, 4, 128, A::AdvanceOnly},
    {&Seq::GoaliePoke, "misc05", 0, 9, 224, S::PokeFrame},
    {&Seq::GoalieCharge, "chek06", 0, 9, 160, S::GoalieChargeFrame},
    {&Seq::GoalieCover, "misc15", 0, 9, 192, S::GoalieCoverFrame},
    {&Seq::GoalieCovered, "misc15", 9, 9, 64, A::Loop},
    {&Seq::GoaliePass, "misc19", 0, 9, 256, S::GoaliePassFrame},
    {&Seq::GoalieIcing, "skat30", 0, 9, 128, S::GoalieStoppageFrame},
    {&Seq::GoalieDejected, "misc12", 0, 5, 64, S::GoalieStoppageFrame},
    {&Seq::GoalieFalls[0], "chkd01", 0, 13, 192, S::FallFrame},
    {&Seq::GoalieFalls[1], "chkd05", 0, 13, 192, S::FallFrame},
    {&Seq::GoalieLowFall, "chkd11", 0, 13, 224, S::GoalieDiveFrame},
    // Goalie saves (GoalieSaveTables names them by number).
    {&Seq::GoalieSaves[0], "misc09", 0, 5, 256, S::GoalieDiveFrame},   // glove, high
    {&Seq::GoalieSaves[1], "misc10", 0, 7, 256, S::GoalieDiveFrame},   // blocker, high
    {&Seq::GoalieSaves[2], "misc14", 0, 7, 256, S::GoalieDiveFrame},   // chest
    {&Seq::GoalieSaves[3], "misc15", 0, 9, 256, S::GoalieDiveFrame},   // butterfly
    {&Seq::GoalieSaves[4], "misc17", 0, 9, 224, S::GoalieDiveFrame},   // pad, left
    {&Seq::GoalieSaves[5], "misc18", 0, 9, 224, S::GoalieDiveFrame},   // pad, right
    {&Seq::GoalieSaves[6], "chkd03", 0, 13, 224, S::GoalieDiveFrame},  // stacked pads, left
    {&Seq::GoalieSaves[7], "chkd07", 0, 13, 224, S::GoalieDiveFrame},  // stacked pads, right
    {&Seq::GoalieSaves[8], "chkd04", 0, 13, 224, S::GoalieDiveFrame},  // full dive, left
    {&Seq::GoalieSaves[9], "chkd08", 0, 13, 224, S::GoalieDiveFrame},  // full dive, right
    {&Seq::GoalieSaves[10], "misc05", 0, 9, 256, S::GoalieDiveFrame},  // stick, left
    {&Seq::GoalieSaves[11], "misc06", 0, 7, 256, S::GoalieDiveFrame},  // stick, right
};
// clang-format on

constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);
uint16_t s_frameStore[kRowCount][kMaxFrames];

} // namespace

namespace SkaterAnims {

void BuildGame3dSkaters() {
    for (int i = 0; i < kRowCount; ++i) {
        const Row& r = kRows[i];
        int motion = AnimTables::Find(AnimTables::kSkaterMotions, r.motion, AnimTables::kSkaterRows);
        int count = 0;
        if (motion >= 0) {
            int last = r.last;
            if (last >= AnimTables::MotionFrameCount(motion))
                last = AnimTables::MotionFrameCount(motion) - 1;
            for (int f = r.first; f <= last && count < kMaxFrames; ++f)
                s_frameStore[i][count++] = static_cast<uint16_t>((motion << 8) | f);
        }
        if (count == 0)
            s_frameStore[i][count++] = 0;
        *r.seq = MotionSequence{s_frameStore[i], static_cast<uint16_t>(count), r.rate, r.advance, nullptr};
    }
}

bool IsOneOf(const MotionSequence* seq, const MotionSequence* set, int count) {
    return seq && seq >= set && seq < set + count;
}

} // namespace SkaterAnims
