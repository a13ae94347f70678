// game2d's motion sequences. Its actors are sprites: a frame code is the animation number of a sprite
// animation file (its index in the art table) in the high byte and the frame within it in the low byte.
// The sequences are shorter than the 3D game's, so the frames the behaviours test are game2d's own: the
// shots release at index 2 (the slap at 3), a one-timer meets the puck at 3, the goalie's icing wait turns
// slow at 2, and a thrown player turns round at frame 4 of his get-up.
#include "match/actor.h"
#include "match/match_profile.h"
#include "match/skater.h"
#include "match/skater_anims.h"

namespace {

// Sprite animation numbers (the art table's index of each animation file).
enum Anim : uint8_t {
    kAia = 0x05,
    kAwk = 0x06,
    kBac = 0x07,
    kBks = 0x08,
    kBls = 0x09,
    kBsw = 0x0B,
    kBtk = 0x0C,
    kCbh = 0x0E,
    kCob = 0x0F,
    kCrs = 0x11,
    kCsk = 0x12,
    kDbs = 0x14,
    kDfl = 0x15,
    kDgs = 0x16,
    kFac = 0x17,
    kFba = 0x18,
    kFly = 0x19,
    kFps1 = 0x1A,
    kFps2 = 0x1B,
    kFst = 0x1C,
    kFsw = 0x1D,
    kFts = 0x1E,
    kGbp = 0x1F,
    kGbs = 0x20,
    kGfs = 0x21,
    kGld = 0x22,
    kGmv = 0x23,
    kGpa = 0x24,
    kGpk = 0x25,
    kGry = 0x26,
    kGss = 0x27,
    kGst = 0x28,
    kGtl = 0x29,
    kGtr = 0x2A,
    kHfo = 0x2B,
    kHip1 = 0x2C,
    kHip2 = 0x2D,
    kHls = 0x2E,
    kHob = 0x2F,
    kHok = 0x30,
    kLsg = 0x34,
    kLss = 0x35,
    kOpp = 0x36,
    kPar = 0x37,
    kPas1 = 0x38,
    kPas2 = 0x39,
    kPfl1 = 0x3A,
    kPfl2 = 0x3B,
    kPfl3 = 0x3C,
    kPfl4 = 0x3D,
    kPok = 0x3E,
    kPpo = 0x3F,
    kPtp = 0x40,
    kPuk = 0x41,
    kRbs = 0x42,
    kRdp = 0x43,
    kRfs = 0x44,
    kRst = 0x46,
    kSbs1 = 0x47,
    kSbs2 = 0x48,
    kShd = 0x4B,
    kSkt0 = 0x4C,
    kSkt1 = 0x4D,
    kSkt2 = 0x4E,
    kSkt4 = 0x4F,
    kSkt5 = 0x50,
    kSkt9 = 0x51,
    kSla = 0x52,
    kSlb = 0x53,
    kSlp = 0x54,
    kSmp = 0x55,
    kSpl = 0x56,
    kSpn = 0x57,
    kSpr = 0x58,
    kStp1 = 0x59,
    kStp2 = 0x5A,
    kStu = 0x5B,
    kTgd = 0x5C,
    kUcp = 0x5E,
    kXch = 0x5F,
    kXov = 0x60,
};

struct Row {
    MotionSequence* seq;
    uint8_t anim;
    uint8_t first, last;
    uint16_t rate;
    MotionAdvance advance;
};

using A = ActorAnim;
using S = Skater;
using namespace Sequences;

// clang-format off
const Row kRows[] = {
    // Skating: one turn sequence to each side, no sharp turns (the Tight pair is never chosen).
    {&Stand, kSkt0, 0, 0, 0, A::Loop},             {&Ready, kSkt0, 0, 3, 96, A::Loop},
    {&Stride, kSkt4, 0, 15, 255, S::StrideRate},    {&Sprint, kSkt5, 0, 15, 255, S::StrideRate},
    {&Glide, kSkt1, 0, 7, 64, A::Loop},
    {&CrossLeft, kSkt2, 0, 7, 128, A::Loop},        {&CrossRight, kSkt9, 0, 7, 128, A::Loop},
    {&TightLeft, kSkt2, 0, 7, 128, A::Loop},        {&TightRight, kSkt9, 0, 7, 128, A::Loop},
    {&StopLeft, kStp1, 0, 7, 192, A::AdvanceOnly},  {&StopRight, kStp2, 0, 7, 192, A::AdvanceOnly},
    {&BackStride, kBac, 0, 7, 96, A::Loop},         {&BackStop, kBsw, 0, 7, 160, A::AdvanceOnly},
    {&TurnLeft, kSpn, 0, 7, 192, A::Advance},       {&TurnRight, kSpn, 0, 7, 192, A::Advance},
    // Shots and one-timers.
    {&SlapWindup, kSla, 0, 7, 192, A::AdvanceOnly},
    {&SlapRelease, kSlp, 4, 14, 209, S::ShotFrame},
    {&WristForehand, kSlp, 6, 14, 191, S::ShotFrame},
    {&WristBackhand, kBks, 0, 7, 191, S::ShotFrame},
    {&QuickWindup, kSlb, 0, 5, 192, A::AdvanceOnly},
    {&OneTimerBackhand, kBks, 0, 3, 160, A::AdvanceOnly},
    {&Receive, kDfl, 0, 7, 192, S::OneTimerSwing},
    {&SwingForehand, kSlp, 0, 8, 256, S::OneTimerSwing},
    {&SwingBackhand, kBks, 0, 7, 256, S::OneTimerSwing},
    {&PassForehand, kPas1, 0, 7, 256, S::PassFrame}, {&PassBackhand, kPas2, 0, 7, 256, S::PassFrame},
    // Stick checks: the two sweeping checks of the sprite game.
    {&Poke, kPok, 0, 7, 224, S::PokeFrame},          {&PokeRecover, kPpo, 0, 5, 224, S::PokeFrame},
    {&HookReach, kHok, 0, 3, 224, S::HookFrame},     {&HookHold, kHls, 0, 3, 128, A::Loop},
    {&HookRelease, kHob, 0, 3, 224, S::HookFrame},   {&Block, kBls, 0, 5, 160, S::StickCheckEnd},
    {&SprawlLeft, kSbs1, 0, 3, 85, S::StickCheckEnd}, {&SprawlRight, kSbs2, 0, 3, 85, S::StickCheckEnd},
    // Body checks.
    {&ShoulderLeft, kHip1, 0, 7, 224, S::CheckFrame}, {&ShoulderRight, kHip2, 0, 7, 224, S::CheckFrame},
    {&BodyCheck, kCbh, 0, 7, 224, S::CheckFrame},     {&FromBehind, kCob, 0, 7, 224, S::CheckFrame},
    {&CrossCheckLeft, kCrs, 0, 7, 224, S::CheckFrame}, {&CrossCheckRight, kCrs, 0, 7, 224, S::CheckFrame},
    {&PlainCheck, kCsk, 0, 7, 224, S::CheckFrame},
    {&SlowLeft, kHip1, 0, 5, 192, S::CheckFrame},     {&SlowRight, kHip2, 0, 5, 192, S::CheckFrame},
    // Falls end plainly: no frame is held and nobody is turned as he lands.
    {&Falls[0], kPfl1, 0, 9, 192, S::FallFrame},  {&Falls[1], kPfl2, 0, 9, 192, S::FallFrame},
    {&Falls[2], kPfl3, 0, 9, 192, S::FallFrame},  {&Falls[3], kPfl4, 0, 9, 192, S::FallFrame},
    {&Falls[4], kFba, 0, 9, 192, S::FallFrame},   {&Falls[5], kFly, 0, 9, 192, S::FallFrame},
    {&Falls[6], kFps1, 0, 9, 192, S::FallFrame},  {&Falls[7], kFps2, 0, 9, 192, S::FallFrame},
    {&StickFalls[0], kFst, 0, 9, 192, S::FallFrame}, {&StickFalls[1], kFts, 0, 9, 192, S::FallFrame},
    {&StickFalls[2], kFsw, 0, 9, 192, S::FallFrame}, {&StickFalls[3], kFst, 0, 9, 160, S::FallFrame},
    {&StumbleStick, kStu, 0, 7, 192, S::StaggerFrame}, {&StumbleCross, kStu, 0, 7, 192, S::StaggerFrame},
    {&StumblePlain, kStu, 0, 7, 192, S::StaggerFrame}, {&LightStumble, kStu, 0, 5, 192, S::StaggerFrame},
    {&HardStagger, kStu, 0, 7, 192, S::StaggerFrame},
    {&BenchFallLeft, kFly, 0, 9, 192, S::FallFrame}, {&BenchFallRight, kFba, 0, 9, 192, S::FallFrame},
    // Lying down (one frame each) and getting up: 13 frames, or 15 turning round at frame 4.
    {&Down, kPfl1, 9, 9, 64, S::DownFrame},                {&DownTurning, kPfl2, 9, 9, 64, S::DownFrame},
    {&InjuredDown, kLsg, 0, 0, 64, S::DownFrame},          {&InjuredDownTurning, kLss, 0, 0, 64, S::DownFrame},
    {&GetUp, kUcp, 0, 12, 192, S::GetUpFrame},             {&GetUpTurning, kUcp, 0, 14, 192, S::GetUpFrame},
    {&InjuredGetUp, kUcp, 0, 12, 128, S::GetUpFrame},      {&InjuredGetUpTurning, kUcp, 0, 14, 128, S::GetUpFrame},
    // Faceoffs, bench and celebrations.
    {&SwipeForehand, kFac, 0, 7, 192, S::SwipeFrame}, {&SwipeBackhand, kHfo, 0, 7, 192, S::SwipeFrame},
    {&BenchLeave, kXch, 0, 7, 128, S::BenchFrame},    {&BenchSit, kXch, 7, 7, 64, S::BenchFrame},
    {&BenchReturn, kXch, 0, 7, 128, A::AdvanceOnly},  {&Climb, kXov, 0, 11, 128, S::ClimbFrame},
    {&Celebrations[0], kPar, 0, 7, 128, S::CelebrationFrame}, {&Celebrations[1], kSmp, 0, 7, 128, S::CelebrationFrame},
    {&Celebrations[2], kSpl, 0, 7, 128, S::CelebrationFrame}, {&Celebrations[3], kSpr, 0, 7, 128, S::CelebrationFrame},
    {&Dejected, kShd, 0, 5, 64, A::AdvanceOnly},
    // Fights.
    {&FightSkate, kOpp, 0, 5, 128, A::Loop},        {&GloveDrop, kGld, 0, 2, 128, S::GloveDropFrame},
    {&Squaring, kOpp, 0, 3, 96, S::SquaringFrame},  {&Drifting, kOpp, 0, 3, 64, A::Loop},
    {&Punch, kPtp, 0, 7, 256, S::FightHitFrame},    {&FightBlock, kBtk, 0, 3, 192, S::FightHitFrame},
    {&FightHit, kAwk, 0, 3, 192, S::FightHitFrame}, {&Victory, kAia, 0, 7, 96, S::FightEndFrame},
    {&FightFalls[0], kPfl3, 0, 9, 192, S::FallFrame}, {&FightFalls[1], kPfl4, 0, 9, 192, S::FallFrame},
    {&FightFalls[2], kFba, 0, 9, 192, S::FallFrame},
    // Goalies.
    {&GoalieStance, kGst, 0, 3, 64, A::Loop},       {&GoalieStride, kGmv, 0, 7, 96, A::Loop},
    {&GoalieShuffle, kGss, 0, 5, 128, A::Loop},     {&GoalieSideShuffle, kGss, 0, 5, 128, A::Loop},
    {&PostLeft, kGtl, 0, 4, 128, A::AdvanceOnly},   {&PostRight, kGtr, 0, 4, 128, A::AdvanceOnly},
    {&GoaliePoke, kGpk, 0, 7, 224, S::PokeFrame},   {&GoalieCharge, kGry, 0, 7, 160, S::GoalieChargeFrame},
    {&GoalieCover, kGfs, 0, 7, 192, S::GoalieCoverFrame}, {&GoalieCovered, kGfs, 7, 7, 64, A::Loop},
    {&GoaliePass, kGpa, 0, 7, 256, S::GoaliePassFrame},
    {&GoalieIcing, kGbp, 0, 5, 128, S::GoalieStoppageFrame},
    {&GoalieDejected, kGbs, 0, 5, 64, S::GoalieStoppageFrame},
    {&GoalieFalls[0], kDbs, 0, 7, 192, S::FallFrame}, {&GoalieFalls[1], kDgs, 0, 7, 192, S::FallFrame},
    {&GoalieLowFall, kDgs, 0, 7, 224, S::GoalieDiveFrame},
    {&GoalieSaves[0], kGbs, 0, 5, 256, S::GoalieDiveFrame},  {&GoalieSaves[1], kGbp, 0, 5, 256, S::GoalieDiveFrame},
    {&GoalieSaves[2], kGst, 0, 3, 256, S::GoalieDiveFrame},  {&GoalieSaves[3], kGbs, 0, 5, 256, S::GoalieDiveFrame},
    {&GoalieSaves[4], kGtl, 0, 4, 224, S::GoalieDiveFrame},  {&GoalieSaves[5], kGtr, 0, 4, 224, S::GoalieDiveFrame},
    {&GoalieSaves[6], kDbs, 0, 7, 224, S::GoalieDiveFrame},  {&GoalieSaves[7], kDgs, 0, 7, 224, S::GoalieDiveFrame},
    {&GoalieSaves[8], kDbs, 0, 7, 224, S::GoalieDiveFrame},  {&GoalieSaves[9], kDgs, 0, 7, 224, S::GoalieDiveFrame},
    {&GoalieSaves[10], kGpk, 0, 7, 256, S::GoalieDiveFrame}, {&GoalieSaves[11], kGpk, 0, 7, 256, S::GoalieDiveFrame},
    // The puck (its frames are orientations: 0 flat, 1-8 tumbling), the referee and the nets.
    {&Sequences::PuckRest, kPuk, 0, 0, 0, A::Loop},
    {&Sequences::PuckTumble[0], kPuk, 1, 8, 256, A::Loop}, {&Sequences::PuckTumble[1], kPuk, 1, 8, 256, A::Loop},
    {&Sequences::PuckTumble[2], kPuk, 1, 8, 256, A::Loop},
    {&Sequences::PuckFaceoff, kPuk, 0, 5, 128, A::Advance},
    {&Sequences::PuckHeld, kPuk, 0, 0, 0, A::Loop},    {&Sequences::PuckHidden, kPuk, 0, 0, 0, A::Loop},
    {&Sequences::RefereeSkate, kRfs, 0, 7, 128, A::Loop}, {&Sequences::RefereeGlide, kRst, 0, 0, 0, A::Loop},
    {&Sequences::RefereeDrop, kRdp, 0, 7, 160, A::Advance}, {&Sequences::RefereeSkateAway, kRbs, 0, 7, 160, A::Loop},
};

// The five quick one-timers, from a pass on the far backhand side to one on the far forehand side.
const uint16_t kQuickFrames[5][5] = {
    {0x1505, 0x1507, 0x1507, 0x1506, 0x1505},
    {0x1505, 0x1506, 0x1506, 0x1505},
    {0x1504, 0x1504},
    {0x1503, 0x1502, 0x1502, 0x1503},
    {0x1503, 0x1501, 0x1501, 0x1502, 0x1503},
};
const uint16_t kQuickCounts[5] = {5, 4, 2, 4, 5};
const uint16_t kQuickRates[5] = {68, 68, 42, 68, 68};
// clang-format on

constexpr int kRowCount = sizeof(kRows) / sizeof(kRows[0]);
constexpr int kMaxFrames = 16;
uint16_t s_frames[kRowCount][kMaxFrames];

} // namespace

namespace SkaterAnims {

void BuildGame2d() {
    // Every sequence first gets game3d's frames, so that nothing is left without frames; then the sprite
    // game's own replace every one its actors play.
    BuildGame3d();
    for (int i = 0; i < kRowCount; ++i) {
        const Row& r = kRows[i];
        int count = 0;
        for (int f = r.first; f <= r.last && count < kMaxFrames; ++f)
            s_frames[i][count++] = static_cast<uint16_t>(r.anim << 8 | f);
        *r.seq = MotionSequence{s_frames[i], static_cast<uint16_t>(count), r.rate, r.advance, nullptr};
    }
    for (int i = 0; i < 5; ++i)
        Sequences::QuickOneTimers[i] =
            MotionSequence{kQuickFrames[i], kQuickCounts[i], kQuickRates[i], S::OneTimerSwing, nullptr};
}

int Game2dFrameCount(int animation) {
    int count = 0;
    for (const Row& r : kRows)
        if (r.anim == animation && r.last + 1 > count)
            count = r.last + 1;
    for (const auto& frames : kQuickFrames)
        for (uint16_t code : frames)
            if (code && (code >> 8) == animation && (code & 0xFF) + 1 > count)
                count = (code & 0xFF) + 1;
    return count;
}

} // namespace SkaterAnims
