/*
 * Fills the static frame tables behind the actors' sequences and looks motions up by name. The
 * named sequences point to their frame tables from the start, while the codes are written later:
 * Init hands over to the profile's builder, and BuildGame3d fills the tables, sets the skater
 * counts and then runs InitCelebration and BuildGame3dSkaters. Find turns a name into a row,
 * MotionFrameCount gives a row's length and Fill packs row and frames into codes. A rebuild
 * overwrites this shared state in place, so pointers to sequences stay valid.
 */
#include "match/motion_tables.h"

#include <cstring>

#include "match/actor.h"
#include "match/match_profile.h"
#include "match/skater_anims.h"

namespace AnimTables {

// Scans from row 0 and needs rows to be no more than the table's length. A null table or name
// counts as not found.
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
// Keyed by name, so the order is free; a skater motion not listed gets kDefaultFrameCount. The
// entry for chek01 must be at least 13, since Chek01Hit runs to frame 12.
const FrameCount kFrameCounts[] = {
    {"celb15", 15}, {"chek01", 13}, {"fite01", 15}, {"fite02", 12}, {"shot01", 16}, {"shot02", 26},
    {"shot04", 14}, {"shot12", 16}, {"skat01", 12}, {"skat03", 12}, {"skat11", 12}, {"skat12", 12},
    {"skat31", 12}, {"skat33", 12}, {"misc01", 8},  {"misc02", 8},  {"injr04", 20}, {"injr08", 16},
    {"chkd01", 14}, {"chkd02", 14}, {"chkd03", 14}, {"chkd04", 14}, {"chkd05", 14}, {"chkd06", 14},
    {"chkd07", 14}, {"chkd08", 14}, {"chkd11", 14}, {"chkd12", 14}, {"chkd13", 14},
};
constexpr int kDefaultFrameCount = 10;

// The range test comes before the array access because callers pass on Find's result, which can be
// -1. It gives 0, and Fill over frames 0 to -1 then writes nothing. Row 3, celb15, gives 15, while
// chek02 isn't listed and gives 10.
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
// Must hold the longest motion: shot02 has 26 frames, and Fill drops what lies past 32.
struct FrameTable {
    uint16_t codes[kMaxFrames];
};

FrameTable s_puckRest, s_puckTumble[3], s_puckFaceoff, s_puckHeld, s_puckHidden;
FrameTable s_refSkate, s_refGlide, s_refDrop, s_refAway;
FrameTable s_netStill;
FrameTable s_skaterStand, s_skaterStride, s_skaterStrideFast, s_celebration15;
FrameTable s_chek01Windup, s_chek01Hit, s_chek04Short, s_fite01Approach, s_fite01Punch, s_shot02Late;
FrameTable s_wholeMotion[AnimTables::kSkaterRows];

// Fills a table with frames first..last of a motion and returns the count.
uint16_t Fill(FrameTable& t, int motion, int first, int last) {
    int n = 0;
    // Both ends are included. The row of chek01 is 4, so frames 4 to 7 become 0x0404 to 0x0407 and
    // the count is 4. A frame above 255 would spill into the motion's byte.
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
MotionSequence PuckRest{s_puckRest.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence PuckTumble[3] = {
    {s_puckTumble[0].codes, 8, 256, ActorAnim::Loop, nullptr},
    {s_puckTumble[1].codes, 8, 256, ActorAnim::Loop, nullptr},
    {s_puckTumble[2].codes, 8, 256, ActorAnim::Loop, nullptr},
};
MotionSequence PuckFaceoff{s_puckFaceoff.codes, 6, 128, ActorAnim::Advance, nullptr};
MotionSequence PuckHeld{s_puckHeld.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence PuckHidden{s_puckHidden.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence RefereeSkate{s_refSkate.codes, 12, 128, ActorAnim::Loop, nullptr};
MotionSequence RefereeGlide{s_refGlide.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence RefereeDrop{s_refDrop.codes, 10, 160, ActorAnim::Advance, nullptr};
MotionSequence RefereeSkateAway{s_refAway.codes, 12, 160, ActorAnim::Loop, nullptr};
MotionSequence NetStill{s_netStill.codes, 1, 0, ActorAnim::Loop, nullptr};
// From here on the counts are provisional: the build replaces them with the number of codes Fill
// wrote.
MotionSequence SkaterStand{s_skaterStand.codes, 1, 0, ActorAnim::Loop, nullptr};
MotionSequence SkaterStride{s_skaterStride.codes, 12, 128, ActorAnim::StrideLoop, nullptr};
MotionSequence SkaterStrideFast{s_skaterStrideFast.codes, 12, 192, ActorAnim::StrideLoop, nullptr};
MotionSequence Celebration15{s_celebration15.codes, 15, 128, ActorAnim::Advance, nullptr};
MotionSequence Chek01Windup{s_chek01Windup.codes, 4, 192, ActorAnim::Advance, nullptr};
MotionSequence Chek01Hit{s_chek01Hit.codes, 5, 192, ActorAnim::Advance, nullptr};
MotionSequence Chek04Short{s_chek04Short.codes, 2, 128, ActorAnim::Advance, nullptr};
MotionSequence Fite01Approach{s_fite01Approach.codes, 6, 128, ActorAnim::Loop, nullptr};
MotionSequence Fite01Punch{s_fite01Punch.codes, 9, 192, ActorAnim::Advance, nullptr};
MotionSequence Shot02Late{s_shot02Late.codes, 17, 192, ActorAnim::Advance, nullptr};

namespace {
MotionSequence s_wholeMotionSequences[AnimTables::kSkaterRows];
}

// Before the build an entry exists but has no frames and a count of 0.
const MotionSequence* WholeMotion(int motion) {
    if (motion < 0 || motion >= AnimTables::kSkaterRows)
        return nullptr;
    return &s_wholeMotionSequences[motion];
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
    Fill(s_puckRest, 0, 0, 0);
    // Each tumble has its own motion number: the first holds 0x0100 to 0x0107, the third 0x0300 to
    // 0x0307.
    for (int i = 0; i < 3; ++i)
        Fill(s_puckTumble[i], 1 + i, 0, 7);
    Fill(s_puckFaceoff, 4, 0, 5);
    Fill(s_puckHeld, 5, 0, 0);
    Fill(s_puckHidden, 6, 0, 0);
    Fill(s_refSkate, 0, 0, 11);
    Fill(s_refGlide, 1, 0, 0);
    Fill(s_refDrop, 2, 0, 9);
    Fill(s_refAway, 0, 0, 11);
    Fill(s_netStill, 0, 0, 0);
    int skat01 = Motion("skat01");
    int skat03 = Motion("skat03");
    int misc01 = Motion("misc01");
    SkaterStand.count = Fill(s_skaterStand, misc01, 0, 0);
    SkaterStride.count = Fill(s_skaterStride, skat01, 0, MotionFrameCount(skat01) - 1);
    SkaterStrideFast.count = Fill(s_skaterStrideFast, skat03, 0, MotionFrameCount(skat03) - 1);
    // The hit starts at frame 8, right after the wind-up's last frame, so playing one after the
    // other skips and repeats nothing.
    Chek01Windup.count = Fill(s_chek01Windup, Motion("chek01"), 4, 7);
    Chek01Hit.count = Fill(s_chek01Hit, Motion("chek01"), 8, 12);
    Chek04Short.count = Fill(s_chek04Short, Motion("chek04"), 5, 6);
    Fite01Approach.count = Fill(s_fite01Approach, Motion("fite01"), 0, 5);
    Fite01Punch.count = Fill(s_fite01Punch, Motion("fite01"), 6, 14);
    Shot02Late.count = Fill(s_shot02Late, Motion("shot02"), 9, 25);
    for (int m = 0; m < kSkaterRows; ++m) {
        uint16_t n = Fill(s_wholeMotion[m], m, 0, MotionFrameCount(m) - 1);
        // The whole entry is assigned, not just its count, since these sequences start out zeroed
        // with no frame pointer.
        Sequences::s_wholeMotionSequences[m] =
            MotionSequence{s_wholeMotion[m].codes, n, 128, ActorAnim::Advance, nullptr};
    }
    InitCelebration();
    BuildGame3dSkaters();
}

} // namespace SkaterAnims

namespace AnimTables {

// The row of celb15 is 3 and it has 15 frames, so the codes run from 0x0300 to 0x030E.
void InitCelebration() {
    int celb15 = Motion("celb15");
    Sequences::Celebration15.count = Fill(s_celebration15, celb15, 0, MotionFrameCount(celb15) - 1);
}

} // namespace AnimTables
