#include "match/motion_tables.h"

#include <cstring>

#include "match/actor.h"
#include "match/match_profile.h"
#include "match/skater_anims.h"

namespace AnimTables {

int Find(const MotionRow* table, const char* name, int rows) {
    if (!table || !name)
        return -1;
    for (int i = 0; i < rows; ++i)
        if (std::strcmp(table[i].lookupName, name) == 0)
            return i;
    return -1;
}

// Frame counts of the stand-in art's motions. Every frame number the simulation fixes fits: the shots
// release at frames 4-6, the faceoff draw scores against frame 5, "shot02" plays frames 9-25, "chek01"
// frames 4-12, "fite01" frames 0-14 and "celb15" has 15 frames.
struct FrameCount {
    const char* name;
    int count;
};
const FrameCount kFrameCounts[] = {
    {"celb15", 15}, {"chek01", 13}, {"fite01", 15}, {"fite02", 12}, {"shot01", 16}, {"shot02", 26},
    {"shot04", 14}, {"shot12", 16}, {"skat01", 12}, {"skat03", 12}, {"skat11", 12}, {"skat12", 12},
    {"skat31", 12}, {"skat33", 12}, {"misc01", 8},  {"misc02", 8},  {"injr04", 20}, {"injr08", 16},
    {"chkd01", 14}, {"chkd02", 14}, {"chkd03", 14}, {"chkd04", 14}, {"chkd05", 14}, {"chkd06", 14},
    {"chkd07", 14}, {"chkd08", 14}, {"chkd11", 14}, {"chkd12", 14}, {"chkd13", 14},
};
constexpr int kDefaultFrameCount = 10;

int MotionFrameCount(int motion) {
    if (motion < 0 || motion >= kSkaterRows)
        return 0;
    for (const FrameCount& f : kFrameCounts)
        if (std::strcmp(f.name, kSkaterMotions[motion].lookupName) == 0)
            return f.count;
    return kDefaultFrameCount;
}

} // namespace AnimTables

namespace {

// Frame tables, filled by Init. Motion indices of the non-skater families: the referee's art has three
// motions (skate, glide/stand, drop), the puck's codes are orientations, the net has one still frame.
constexpr int kMaxFrames = 32;
struct FrameTable {
    uint16_t codes[kMaxFrames];
};

FrameTable puckRest, puckTumble[3], puckFaceoff, puckHeld, puckHidden;
FrameTable refSkate, refGlide, refDrop, refAway;
FrameTable netStill;
FrameTable skaterStand, skaterStride, skaterStrideFast, celebration15;
FrameTable chek01Windup, chek01Hit, chek04Short, fite01Approach, fite01Punch, shot02Late;
FrameTable wholeMotion[AnimTables::kSkaterRows];

// Fills a table with frames first..last of a motion and returns the count.
uint16_t Fill(FrameTable& t, int motion, int first, int last) {
    int n = 0;
    for (int f = first; f <= last && n < kMaxFrames; ++f)
        t.codes[n++] = static_cast<uint16_t>((motion << 8) | f);
    return static_cast<uint16_t>(n);
}

int Motion(const char* name) {
    return AnimTables::Find(AnimTables::kSkaterMotions, name, AnimTables::kSkaterRows);
}

} // namespace

namespace Sequences {
// Rates: frames per tick x 512; 128 plays 15 frames a second at 60 ticks a second.
MotionSequence PuckRest{puckRest.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence PuckTumble[3] = {
    {puckTumble[0].codes, 8, 256, ActorAnim::Loop, nullptr},
    {puckTumble[1].codes, 8, 256, ActorAnim::Loop, nullptr},
    {puckTumble[2].codes, 8, 256, ActorAnim::Loop, nullptr},
};
MotionSequence PuckFaceoff{puckFaceoff.codes, 6, 128, ActorAnim::Advance, nullptr};
MotionSequence PuckHeld{puckHeld.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence PuckHidden{puckHidden.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence RefereeSkate{refSkate.codes, 12, 128, ActorAnim::Loop, nullptr};
MotionSequence RefereeGlide{refGlide.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence RefereeDrop{refDrop.codes, 10, 160, ActorAnim::Advance, nullptr};
MotionSequence RefereeSkateAway{refAway.codes, 12, 160, ActorAnim::Loop, nullptr};
MotionSequence NetStill{netStill.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence SkaterStand{skaterStand.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence SkaterStride{skaterStride.codes, 12, 128, ActorAnim::StrideLoop, nullptr};
MotionSequence SkaterStrideFast{skaterStrideFast.codes, 12, 192, ActorAnim::StrideLoop, nullptr};
MotionSequence Celebration15{celebration15.codes, 15, 128, ActorAnim::Advance, nullptr};
MotionSequence Chek01Windup{chek01Windup.codes, 4, 192, ActorAnim::Advance, nullptr};
MotionSequence Chek01Hit{chek01Hit.codes, 5, 192, ActorAnim::Advance, nullptr};
MotionSequence Chek04Short{chek04Short.codes, 2, 128, ActorAnim::Advance, nullptr};
MotionSequence Fite01Approach{fite01Approach.codes, 6, 128, ActorAnim::Loop, nullptr};
MotionSequence Fite01Punch{fite01Punch.codes, 9, 192, ActorAnim::Advance, nullptr};
MotionSequence Shot02Late{shot02Late.codes, 17, 192, ActorAnim::Advance, nullptr};

namespace {
MotionSequence wholeMotionSequences[AnimTables::kSkaterRows];
}

const MotionSequence* WholeMotion(int motion) {
    if (motion < 0 || motion >= AnimTables::kSkaterRows)
        return nullptr;
    return &wholeMotionSequences[motion];
}
} // namespace Sequences

namespace AnimTables {

void Init() {
    Profile().buildSequences();
}

} // namespace AnimTables

namespace SkaterAnims {

void BuildGame3d() {
    using namespace AnimTables;
    using namespace Sequences;
    // The puck's frame codes are orientation codes: 0 flat, 1-8 the tumble phases.
    Fill(puckRest, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        Fill(puckTumble[i], 1 + i, 0, 7);
    Fill(puckFaceoff, 4, 0, 5);
    Fill(puckHeld, 5, 0, 0);
    Fill(puckHidden, 6, 0, 0);
    Fill(refSkate, 0, 0, 11);
    Fill(refGlide, 1, 0, 0);
    Fill(refDrop, 2, 0, 9);
    Fill(refAway, 0, 0, 11);
    Fill(netStill, 0, 0, 0);
    int skat01 = Motion("skat01");
    int skat03 = Motion("skat03");
    int misc01 = Motion("misc01");
    SkaterStand.count = Fill(skaterStand, misc01, 0, 0);
    SkaterStride.count = Fill(skaterStride, skat01, 0, MotionFrameCount(skat01) - 1);
    SkaterStrideFast.count = Fill(skaterStrideFast, skat03, 0, MotionFrameCount(skat03) - 1);
    Chek01Windup.count = Fill(chek01Windup, Motion("chek01"), 4, 7);
    Chek01Hit.count = Fill(chek01Hit, Motion("chek01"), 8, 12);
    Chek04Short.count = Fill(chek04Short, Motion("chek04"), 5, 6);
    Fite01Approach.count = Fill(fite01Approach, Motion("fite01"), 0, 5);
    Fite01Punch.count = Fill(fite01Punch, Motion("fite01"), 6, 14);
    Shot02Late.count = Fill(shot02Late, Motion("shot02"), 9, 25);
    for (int m = 0; m < kSkaterRows; ++m) {
        uint16_t n = Fill(wholeMotion[m], m, 0, MotionFrameCount(m) - 1);
        Sequences::wholeMotionSequences[m] =
            MotionSequence{wholeMotion[m].codes, n, 128, ActorAnim::Advance, nullptr};
    }
    InitCelebration();
    BuildGame3dSkaters();
}

} // namespace SkaterAnims

namespace AnimTables {

void InitCelebration() {
    int celb15 = Motion("celb15");
    Sequences::Celebration15.count = Fill(celebration15, celb15, 0, MotionFrameCount(celb15) - 1);
}

} // namespace AnimTables
