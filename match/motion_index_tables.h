// The motion index tables of the referee's and the goalies' sequences: animation words (the motion's row
// in its family's motion table x 256 + the frame), built once at start-up from the motion tables' names.
#pragma once

#include <cstdint>

namespace MotionIndex {

// The referee: the faceoff drop (reff04 frame 0, reff01 frames 1-13 with frames 6 and 11 held twice,
// reff04 frame 0), the standing word (reff04 frame 0), skating (reff02 frames 0-12) and the signal (reff04
// frames 0-12).
constexpr int kRefereeDropWords = 17;
constexpr int kRefereeSequenceWords = 13;
extern uint16_t RefereeDrop[kRefereeDropWords];
extern uint16_t RefereeStand;
extern uint16_t RefereeSkate[kRefereeSequenceWords];
extern uint16_t RefereeSignal[kRefereeSequenceWords];

// A goalie table: the words of one motion's frames in playing order. Two motions have a second table:
// "goal18b" (frames 15-23 at the positions they have in "goal18", the positions before them holding frame
// 15) and "goal23b" (frames 9-24).
struct Table {
    const char* name;
    const uint16_t* words;
    int count;
};
// The table of that name, or null.
const Table* GoalieTable(const char* name);
int GoalieTableCount();
const Table& GoalieTableAt(int i);

} // namespace MotionIndex

// Fill the tables (once at start-up; calling again rebuilds the same words).
void BuildRefereeAnimTables();
void BuildGoalieAnimTables();
