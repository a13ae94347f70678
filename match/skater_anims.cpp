/*
 * Turns two constant tables into the motion sequences that skaters and goalies play. Each table
 * row names a motion, a frame range, a rate and a callback. BuildGame3dSkaters looks the motion up
 * by name, writes one packed word per frame into static storage, and fills the sequence the row
 * points at. The sequences are shared globals that get their contents only from that call, so it
 * has to run before an actor plays one of them. Since several rows hold the same frames, a
 * sequence is identified by its address, which is what IsOneOf tests.
 */
#include "match/skater_anims.h"

#include <algorithm>
#include <cstring>

#include "match/actor.h"
#include "match/skater.h"

namespace Sequences {
// These objects exist from startup but stay unfilled until BuildGame3dSkaters assigns them. A
// sequence added here also needs a row in one of the two tables, or it never gets frames.
MotionSequence Stand, Ready, Stride, Sprint, Glide;
MotionSequence CrossLeft, CrossRight, TightLeft, TightRight, StopLeft, StopRight;
MotionSequence BackStride, BackStop, TurnLeft, TurnRight;
// SlapRelease starts at frame 9 of its motion, while SwingForehand plays frames 0 to 12 of the
// same one, so a change to that motion's art affects both.
MotionSequence SlapWindup, SlapRelease, WristForehand, WristBackhand;
MotionSequence QuickWindup, OneTimerBackhand, Receive, SwingForehand, SwingBackhand;
// All five carry the same frames, rate and callback as Receive. They are separate objects, so only
// the address tells which one is playing.
MotionSequence QuickOneTimers[5];
// PassBackhand plays the same frames as WristBackhand and SwipeBackhand. The callback makes the
// difference: PassFrame here, ShotFrame and SwipeFrame there.
MotionSequence PassForehand, PassBackhand;
MotionSequence Poke, PokeRecover, HookReach, HookHold, HookRelease, Block, SprawlLeft, SprawlRight;
MotionSequence ShoulderLeft, ShoulderRight, BodyCheck, FromBehind, CrossCheckLeft, CrossCheckRight,
    PlainCheck, SlowLeft, SlowRight;
// StickFalls[3] repeats the motion of StickFalls[2] at rate 160 instead of 192, so it lasts
// longer. The two bench falls reuse the motions of Falls[2] and Falls[6]. Down is the single frame
// 13 of the Falls[0] motion, the pose that fall ends on.
MotionSequence Falls[8], StickFalls[4], StumbleStick, StumbleCross, StumblePlain, LightStumble, HardStagger,
    BenchFallLeft, BenchFallRight, Down, GetUp, InjuredDown, InjuredGetUp;
// Each has the same frames, rate and callback as its namesake without the Turning suffix, and
// differs from it only by address.
MotionSequence DownTurning, InjuredDownTurning, GetUpTurning, InjuredGetUpTurning;
// Takes only the address of an array element, so it is valid before the tables are built. It
// follows whatever row fills Falls[1], and IsOneOf counts it as a member of Falls.
const MotionSequence* const HardCheckFall = &Falls[1];
// BenchSit holds frame 0 of the motion that BenchReturn plays in full, so the return starts from
// the seated pose.
MotionSequence SwipeForehand, SwipeBackhand, BenchLeave, BenchSit, BenchReturn, Climb;
MotionSequence Celebrations[4], Dejected;
// One motion is cut into consecutive parts: frames 0-2 for GloveDrop, 3-5 for Squaring and
// Drifting, 6-8 for FightBlock and 9-11 for FightHit. FightFalls repeat the motions of Falls[4],
// Falls[5] and Falls[7] but lie outside that array, so a test against Falls does not match them.
MotionSequence FightSkate, GloveDrop, Squaring, Drifting, Punch, FightBlock, FightHit, Victory, FightFalls[3];
// GoalieCovered is the last frame of GoalieCover, looped, so the goalie stays in the pose in which
// the cover ended.
MotionSequence GoalieStance, GoalieStride, GoalieShuffle, GoalieSideShuffle, PostLeft, PostRight, GoaliePoke,
    GoalieCharge, GoalieCover, GoalieCovered, GoaliePass, GoalieIcing, GoalieDejected, GoalieFalls[2],
    GoalieLowFall;
// The index is the save number that GoalieSaveTables uses, so the order must not change. Entries 7
// and 9 have equal frames, rate and callback but remain different saves.
MotionSequence GoalieSaves[12];
} // namespace Sequences

namespace {

// Room for each sequence's frame words. The longest rows, the injured-down ones with frames 0 to
// 19, need 20; a row longer than 32 would be cut off without notice.
constexpr int kMaxFrames = 32;

// One sequence of the table: the motion it plays, the frames first..last, a rate (frames per tick x 512)
// and the callback of each frame advance.
struct Row {
    // The sequence this row fills; the build overwrites it whole.
    MotionSequence* seq;
    const char* motion;
    // Both ends are included: 9 to 25 is 17 frames, and 13 to 13 is a single held frame.
    int first, last;
    // For example, 256 is half a frame per tick, so the 17 frames of SlapRelease last about 34
    // ticks.
    uint16_t rate;
    MotionAdvance advance;
};

using A = ActorAnim;
using S = Skater;

// clang-format off
const Row kRows[] = {
    // Skating.
    {&Sequences::Stand, "misc01", 0, 0, 0, A::Loop},
    {&Sequences::Ready, "misc02", 0, 7, 96, A::Loop},
    {&Sequences::Stride, "skat01", 0, 11, 96, S::StrideRate},
    {&Sequences::Sprint, "skat03", 0, 11, 128, S::StrideRate},
    {&Sequences::Glide, "skat04", 0, 9, 64, A::Loop},
    {&Sequences::CrossLeft, "skat05", 0, 9, 128, A::Loop},
    {&Sequences::CrossRight, "skat08", 0, 9, 128, A::Loop},
    {&Sequences::TightLeft, "skat09", 0, 9, 128, S::FrameFromPose},
    {&Sequences::TightRight, "skat10", 0, 9, 128, S::FrameFromPose},
    {&Sequences::StopLeft, "skat11", 0, 11, 192, A::AdvanceOnly},
    {&Sequences::StopRight, "skat12", 0, 11, 192, A::AdvanceOnly},
    {&Sequences::BackStride, "skat13", 0, 9, 96, A::Loop},
    {&Sequences::BackStop, "skat14", 0, 9, 160, A::AdvanceOnly},
    {&Sequences::TurnLeft, "skat15", 0, 9, 192, A::Advance},
    {&Sequences::TurnRight, "skat16", 0, 9, 192, A::Advance},
    // Shots and one-timers.
    {&Sequences::SlapWindup, "shot01", 0, 15, 192, A::AdvanceOnly},
    {&Sequences::SlapRelease, "shot02", 9, 25, 256, S::ShotFrame},
    {&Sequences::WristForehand, "shot04", 0, 13, 256, S::ShotFrame},
    {&Sequences::WristBackhand, "shot06", 0, 9, 256, S::ShotFrame},
    {&Sequences::QuickWindup, "shot08", 0, 9, 192, A::AdvanceOnly},
    {&Sequences::OneTimerBackhand, "shot11", 0, 9, 160, A::AdvanceOnly},
    {&Sequences::Receive, "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Sequences::QuickOneTimers[0], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Sequences::QuickOneTimers[1], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Sequences::QuickOneTimers[2], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Sequences::QuickOneTimers[3], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Sequences::QuickOneTimers[4], "shot12", 0, 15, 192, S::OneTimerSwing},
    {&Sequences::SwingForehand, "shot02", 0, 12, 256, S::OneTimerSwing},
    {&Sequences::SwingBackhand, "shot11", 0, 9, 256, S::OneTimerSwing},
    {&Sequences::PassForehand, "misc19", 0, 9, 256, S::PassFrame},
    {&Sequences::PassBackhand, "shot06", 0, 9, 256, S::PassFrame},
    // Stick checks.
    {&Sequences::Poke, "misc05", 0, 9, 224, S::PokeFrame},
    {&Sequences::PokeRecover, "misc06", 0, 7, 224, S::PokeFrame},
    {&Sequences::HookReach, "misc09", 0, 5, 224, S::HookFrame},
    {&Sequences::HookHold, "misc10", 0, 7, 128, A::Loop},
    {&Sequences::HookRelease, "misc12", 0, 5, 224, S::HookFrame},
    {&Sequences::Block, "misc15", 0, 9, 160, S::StickCheckEnd},
    {&Sequences::SprawlLeft, "misc17", 0, 9, 160, S::StickCheckEnd},
    {&Sequences::SprawlRight, "misc18", 0, 9, 160, S::StickCheckEnd},
    // Body checks.
    {&Sequences::ShoulderLeft, "chek01", 0, 12, 224, S::CheckFrame},
    {&Sequences::ShoulderRight, "chek02", 0, 9, 224, S::CheckFrame},
    {&Sequences::BodyCheck, "chek03", 0, 9, 224, S::CheckFrame},
    {&Sequences::FromBehind, "chek13", 0, 9, 224, S::CheckFrame},
    {&Sequences::CrossCheckLeft, "chek04", 0, 9, 224, S::CheckFrame},
    {&Sequences::CrossCheckRight, "chek05", 0, 9, 224, S::CheckFrame},
    {&Sequences::PlainCheck, "chek06", 0, 9, 224, S::CheckFrame},
    {&Sequences::SlowLeft, "chek07", 0, 9, 192, S::CheckFrame},
    {&Sequences::SlowRight, "chek08", 0, 9, 192, S::CheckFrame},
    // Falls.
    {&Sequences::Falls[0], "chkd01", 0, 13, 192, S::FallFrame},
    {&Sequences::Falls[1], "chkd02", 0, 13, 192, S::FallFrame},
    {&Sequences::Falls[2], "chkd03", 0, 13, 192, S::FallFrame},
    {&Sequences::Falls[3], "chkd04", 0, 13, 192, S::FallFrame},
    {&Sequences::Falls[4], "chkd05", 0, 13, 192, S::FallFrame},
    {&Sequences::Falls[5], "chkd06", 0, 13, 192, S::FallFrame},
    {&Sequences::Falls[6], "chkd07", 0, 13, 192, S::FallFrame},
    {&Sequences::Falls[7], "chkd08", 0, 13, 192, S::FallFrame},
    {&Sequences::StickFalls[0], "chkd11", 0, 13, 192, S::FallFrame},
    {&Sequences::StickFalls[1], "chkd12", 0, 13, 192, S::FallFrame},
    {&Sequences::StickFalls[2], "chkd13", 0, 13, 192, S::FallFrame},
    {&Sequences::StickFalls[3], "chkd13", 0, 13, 160, S::FallFrame},
    {&Sequences::StumbleStick, "skat19", 0, 9, 192, S::StaggerFrame},
    {&Sequences::StumbleCross, "skat20", 0, 9, 192, S::StaggerFrame},
    {&Sequences::StumblePlain, "skat25", 0, 9, 192, S::StaggerFrame},
    {&Sequences::LightStumble, "skat26", 0, 9, 192, S::StaggerFrame},
    {&Sequences::HardStagger, "skat25", 0, 9, 192, S::StaggerFrame},
    {&Sequences::BenchFallLeft, "chkd03", 0, 13, 192, S::FallFrame},
    {&Sequences::BenchFallRight, "chkd07", 0, 13, 192, S::FallFrame},
    {&Sequences::Down, "chkd01", 13, 13, 64, S::DownFrame},
    {&Sequences::GetUp, "skat33", 0, 11, 192, S::GetUpFrame},
    {&Sequences::InjuredDown, "injr04", 0, 19, 64, S::DownFrame},
    {&Sequences::InjuredGetUp, "injr08", 0, 15, 128, S::GetUpFrame},
    // game2d's turning variants; game3d turns a thrown player as he lands and never plays them.
    {&Sequences::DownTurning, "chkd01", 13, 13, 64, S::DownFrame},
    {&Sequences::InjuredDownTurning, "injr04", 0, 19, 64, S::DownFrame},
    {&Sequences::GetUpTurning, "skat33", 0, 11, 192, S::GetUpFrame},
    {&Sequences::InjuredGetUpTurning, "injr08", 0, 15, 128, S::GetUpFrame},
    // Faceoffs, bench and celebrations.
    {&Sequences::SwipeForehand, "shot04", 0, 9, 192, S::SwipeFrame},
    {&Sequences::SwipeBackhand, "shot06", 0, 9, 192, S::SwipeFrame},
    {&Sequences::BenchLeave, "skat29", 0, 9, 128, S::BenchFrame},
    {&Sequences::BenchSit, "skat30", 0, 0, 64, S::BenchFrame},
    {&Sequences::BenchReturn, "skat30", 0, 9, 128, A::AdvanceOnly},
    {&Sequences::Climb, "skat31", 0, 11, 128, S::ClimbFrame},
    {&Sequences::Celebrations[0], "celb01", 0, 9, 128, S::CelebrationFrame},
    {&Sequences::Celebrations[1], "celb02", 0, 9, 128, S::CelebrationFrame},
    {&Sequences::Celebrations[2], "celb07", 0, 9, 128, S::CelebrationFrame},
    {&Sequences::Celebrations[3], "celb15", 0, 14, 128, S::CelebrationFrame},
    {&Sequences::Dejected, "misc12", 0, 5, 64, A::AdvanceOnly},
    // Fights.
    {&Sequences::FightSkate, "fite01", 0, 5, 128, A::Loop},
    {&Sequences::GloveDrop, "fite02", 0, 2, 128, S::GloveDropFrame},
    {&Sequences::Squaring, "fite02", 3, 5, 96, S::SquaringFrame},
    {&Sequences::Drifting, "fite02", 3, 5, 64, A::Loop},
    {&Sequences::Punch, "fite01", 6, 14, 256, S::FightHitFrame},
    {&Sequences::FightBlock, "fite02", 6, 8, 192, S::FightHitFrame},
    {&Sequences::FightHit, "fite02", 9, 11, 192, S::FightHitFrame},
    {&Sequences::Victory, "celb07", 0, 9, 96, S::FightEndFrame},
    {&Sequences::FightFalls[0], "chkd05", 0, 13, 192, S::FallFrame},
    {&Sequences::FightFalls[1], "chkd06", 0, 13, 192, S::FallFrame},
    {&Sequences::FightFalls[2], "chkd08", 0, 13, 192, S::FallFrame},
};
// clang-format on

// The goalie's sequences play the goalie model's own motions: a skater's motion number names another motion
// (or none) in the goalie's art. Each keeps the length its callbacks time the goalie by; the motions are
// chosen by what they show: the stance and its moves, a pad out (the posts, the pad saves), the glove, the
// blocker, the butterfly, a dive to either side.
// clang-format off
const Row kGoalieRows[] = {
    {&Sequences::GoalieStance, "goal05", 0, 7, 64, A::Loop},
    {&Sequences::GoalieStride, "goal11", 0, 11, 96, A::Loop},
    {&Sequences::GoalieShuffle, "goal17", 0, 9, 128, A::Loop},
    {&Sequences::GoalieSideShuffle, "goal23", 0, 9, 128, A::Loop},
    {&Sequences::PostLeft, "goal15", 0, 4, 128, A::AdvanceOnly},
    {&Sequences::PostRight, "goal21", 0, 4, 128, A::AdvanceOnly},
    {&Sequences::GoaliePoke, "goal20", 0, 9, 224, S::PokeFrame},
    {&Sequences::GoalieCharge, "goal29", 0, 9, 160, S::GoalieChargeFrame},
    {&Sequences::GoalieCover, "goal36", 0, 9, 192, S::GoalieCoverFrame},
    {&Sequences::GoalieCovered, "goal36", 9, 9, 64, A::Loop},
    {&Sequences::GoaliePass, "goal41", 0, 9, 256, S::GoaliePassFrame},
    {&Sequences::GoalieIcing, "goal53", 0, 9, 128, S::GoalieStoppageFrame},
    {&Sequences::GoalieDejected, "goal29", 0, 5, 64, S::GoalieStoppageFrame},
    {&Sequences::GoalieFalls[0], "goal16", 0, 13, 192, S::FallFrame},
    {&Sequences::GoalieFalls[1], "goal22", 0, 13, 192, S::FallFrame},
    {&Sequences::GoalieLowFall, "goal12", 0, 13, 224, S::GoalieDiveFrame},
    // Saves (GoalieSaveTables names them by number).
    {&Sequences::GoalieSaves[0], "goal13", 0, 5, 256, S::GoalieDiveFrame},   // glove, high
    {&Sequences::GoalieSaves[1], "goal02", 0, 7, 256, S::GoalieDiveFrame},   // blocker, high
    {&Sequences::GoalieSaves[2], "goal42", 0, 7, 256, S::GoalieDiveFrame},   // chest
    {&Sequences::GoalieSaves[3], "goal18", 0, 9, 256, S::GoalieDiveFrame},   // butterfly
    {&Sequences::GoalieSaves[4], "goal15", 0, 9, 224, S::GoalieDiveFrame},   // pad, left
    {&Sequences::GoalieSaves[5], "goal09", 0, 9, 224, S::GoalieDiveFrame},   // pad, right
    {&Sequences::GoalieSaves[6], "goal52", 0, 13, 224, S::GoalieDiveFrame},  // stacked pads, left
    {&Sequences::GoalieSaves[7], "goal22", 0, 13, 224, S::GoalieDiveFrame},  // stacked pads, right
    {&Sequences::GoalieSaves[8], "goal16", 0, 13, 224, S::GoalieDiveFrame},  // full dive, left
    {&Sequences::GoalieSaves[9], "goal22", 0, 13, 224, S::GoalieDiveFrame},  // full dive, right
    {&Sequences::GoalieSaves[10], "goal40", 0, 9, 256, S::GoalieDiveFrame},  // stick, left
    {&Sequences::GoalieSaves[11], "goal10", 0, 7, 256, S::GoalieDiveFrame},  // stick, right
};
// clang-format on

constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);
constexpr int kGoalieRowCount = sizeof(kGoalieRows) / sizeof(kGoalieRows[0]);
// The sequences point into these arrays instead of owning their frames, so the storage has to last
// as long as the program. The first index is the row's position in its table.
uint16_t s_frameStore[kRowCount][kMaxFrames];
uint16_t s_goalieFrameStore[kGoalieRowCount][kMaxFrames];

} // namespace

namespace SkaterAnims {

// Fills the skater rows first, then the goalie rows, under different rules for motions that are
// absent or too short. Calling it again rewrites the same storage and sequences in place.
void BuildGame3dSkaters() {
    for (int i = 0; i < kRowCount; ++i) {
        const Row& r = kRows[i];
        // A negative result means the name was not found; the row then falls through to the
        // one-frame fallback below.
        int motion = AnimTables::Find(AnimTables::kSkaterMotions, r.motion, AnimTables::kSkaterRows);
        int count = 0;
        if (motion >= 0) {
            int last = r.last;
            // Shortens the row to the frames the motion really has. With a 12-frame motion, a row
            // of 0 to 13 ends at 11 and yields 12 words instead of 14.
            if (last >= AnimTables::MotionFrameCount(motion))
                last = AnimTables::MotionFrameCount(motion) - 1;
            // Each word holds the motion number in the high byte and the frame in the low byte:
            // motion 5, frame 9 gives 0x0509. Both must stay below 256 to fit.
            for (int f = r.first; f <= last && count < kMaxFrames; ++f)
                s_frameStore[i][count++] = static_cast<uint16_t>((motion << 8) | f);
        }
        // No sequence may be left without frames. This catches an unknown motion and also a range
        // that begins past the shortened end: Down asks for frame 13, so a 13-frame motion would
        // leave it empty. The word 0 shows frame 0 of motion 0.
        if (count == 0)
            s_frameStore[i][count++] = 0;
        *r.seq = MotionSequence{s_frameStore[i], static_cast<uint16_t>(count), r.rate, r.advance, nullptr};
    }
    for (int i = 0; i < kGoalieRowCount; ++i) {
        const Row& r = kGoalieRows[i];
        // An unknown name falls back to motion 0 but keeps the row's full range, unlike a skater
        // row, which shrinks to one frame.
        const int motion =
            std::max(0, AnimTables::Find(AnimTables::kGoalieMotions, r.motion, AnimTables::kGoalieRows));
        // The range is not shortened to the motion's own frame count, because the callbacks rely
        // on the row's length for their timing. A row of 0 to 13 gives 14 words whatever the art
        // holds.
        int count = 0;
        for (int f = r.first; f <= r.last && count < kMaxFrames; ++f)
            s_goalieFrameStore[i][count++] = static_cast<uint16_t>((motion << 8) | f);
        *r.seq =
            MotionSequence{s_goalieFrameStore[i], static_cast<uint16_t>(count), r.rate, r.advance, nullptr};
    }
}

// Tests whether seq is the address of one of the count elements starting at set. Null gives false,
// and so does a count of 0. Contents are not compared, so a copy of a sequence, or another one
// with equal frames, does not match.
bool IsOneOf(const MotionSequence* seq, const MotionSequence* set, int count) {
    return seq && seq >= set && seq < set + count;
}

} // namespace SkaterAnims
