// The motion table (70 named motions of the skater art) and the animation sequences the actors play.
// A sequence is a static table: its frame codes (motion index << 8 | frame number), their count, a rate and
// the callback that runs at each frame advance.
#pragma once

#include <cstdint>

#include "match/motion_names.h"

struct ActorAnim;
using MotionAdvance = void (*)(ActorAnim*);

struct MotionSequence {
    const uint16_t* frames;
    uint16_t count;
    uint16_t rate; // frames per tick x 512 (the sequencer steps rate / 2 in 1/256 frame per tick)
    MotionAdvance advance;
    const MotionSequence* next; // the follow-up of AdvanceOrSwitch and the counting stock callback
};

namespace AnimTables {
// Index of the row whose lookup name equals the name, -1 when none.
int Find(const MotionRow* table, const char* name, int rows);
// Builds every named sequence's frame table (once, at start-up; safe to call again).
void Init();
void InitCelebration();
// Frame count of a skater motion (the art's frame count; authored here for the stand-in art).
int MotionFrameCount(int motion);
} // namespace AnimTables

// The sequences the match core's actors play. Frame tables are filled by AnimTables::Init.
namespace Sequences {
// Puck: resting, three tumbles, the faceoff drop, held (drawn as the cup), hidden.
extern MotionSequence PuckRest, PuckTumble[3], PuckFaceoff, PuckHeld, PuckHidden;
// Referee: skating, gliding, dropping the puck, skating away.
extern MotionSequence RefereeSkate, RefereeGlide, RefereeDrop, RefereeSkateAway;
// Nets.
extern MotionSequence NetStill;
// Skaters: standing, the two stride loops, the celebration with the cup.
extern MotionSequence SkaterStand, SkaterStride, SkaterStrideFast, Celebration15;
// Sequences that play a sub-range of a motion: the check's wind-up (frames 4-7) and hit (8-12) of "chek01",
// frames 5-6 of "chek04", the fight's approach (0-5) and punch (6-14) of "fite01", and "shot02" from 9 to 25.
extern MotionSequence Chek01Windup, Chek01Hit, Chek04Short, Fite01Approach, Fite01Punch, Shot02Late;
// Every skater motion played whole, once (indexed by the motion's row); null for a row out of range.
const MotionSequence* WholeMotion(int motion);
} // namespace Sequences
