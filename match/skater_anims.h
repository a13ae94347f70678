// The animation sequences of the skaters' and goalies' behaviours: which motion of the skater art each
// plays, which frames, how fast, and the callback that runs at each frame advance (the behaviours end many
// of their states from these callbacks). Built for the running profile's game by AnimTables::Init.
//
// The frame numbers the behaviours rely on are fixed here: the slap and forehand shots release at index 4,
// the backhand at 5 and a one-timer's swing at 6; a faceoff swipe plays frame 5 of its motion in the middle
// of the draw; the poke reaches its full length from index 3.
#pragma once

#include "match/motion_tables.h"

namespace Sequences {
// Skating.
extern MotionSequence Stand, Ready, Stride, Sprint, Glide;
extern MotionSequence CrossLeft, CrossRight, TightLeft, TightRight, StopLeft, StopRight;
extern MotionSequence BackStride, BackStop, TurnLeft, TurnRight;
// Shots and one-timers.
extern MotionSequence SlapWindup, SlapRelease, WristForehand, WristBackhand;
extern MotionSequence QuickWindup, OneTimerBackhand, Receive, SwingForehand, SwingBackhand;
// game2d's quick one-timers, one for each fifth of the half circle a pass can come from.
extern MotionSequence QuickOneTimers[5];
extern MotionSequence PassForehand, PassBackhand;
// Stick checks.
extern MotionSequence Poke, PokeRecover, HookReach, HookHold, HookRelease, Block, SprawlLeft, SprawlRight;
// Body checks, by check kind (kinds 0, 4 and 6 have a left and a right one).
extern MotionSequence ShoulderLeft, ShoulderRight, BodyCheck, FromBehind, CrossCheckLeft, CrossCheckRight,
    PlainCheck, SlowLeft, SlowRight;
// Falls: eight by the side index of the hit (+1 when hard), four after a stick hit, the checker's three
// stumbles, the light stumble and the hard stagger, the bench-side variants, lying down and getting up,
// the injured player's waiting and getting up.
extern MotionSequence Falls[8], StickFalls[4], StumbleStick, StumbleCross, StumblePlain, LightStumble,
    HardStagger, BenchFallLeft, BenchFallRight, Down, GetUp, InjuredDown, InjuredGetUp;
// game2d's lying down and getting up of a thrown player, who turns round as he gets up.
extern MotionSequence DownTurning, InjuredDownTurning, GetUpTurning, InjuredGetUpTurning;
// The frame of a turning get-up at which the player has turned round.
constexpr int kGetUpTurnFrame = 4;
// The fall a hard head-on check ends in (a player knocked into the boards by it is heard hitting them).
extern const MotionSequence* const HardCheckFall;
// Faceoffs, bench and celebrations.
extern MotionSequence SwipeForehand, SwipeBackhand, BenchLeave, BenchSit, BenchReturn, Climb;
extern MotionSequence Celebrations[4], Dejected;
// Fights.
extern MotionSequence FightSkate, GloveDrop, Squaring, Drifting, Punch, FightBlock, FightHit, Victory,
    FightFalls[3];
// Goalies.
extern MotionSequence GoalieStance, GoalieStride, GoalieShuffle, GoalieSideShuffle, PostLeft, PostRight,
    GoaliePoke, GoalieCharge, GoalieCover, GoalieCovered, GoaliePass, GoalieIcing, GoalieDejected,
    GoalieFalls[2], GoalieLowFall;
extern MotionSequence GoalieSaves[12];
} // namespace Sequences

namespace SkaterAnims {
// game3d's frame tables of every sequence above, from its skater art's motions (called by BuildGame3d).
void BuildGame3dSkaters();
// The number of frames game2d's sequences use of a sprite animation (0 for one none uses).
int Game2dFrameCount(int animation);
// Whether a sequence is one of a set.
bool IsOneOf(const MotionSequence* seq, const MotionSequence* set, int count);
} // namespace SkaterAnims
