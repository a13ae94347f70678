// The sound scripts' bookkeeping: the record pool, the per-voice table and the sequence wheel on which script
// timers run. A script timer carries its identifier, (group << 8 | key) << 16, in its second data word.
//
// A script is a run of 16-bit words (the opcode in the top four bits) that plays a bank sample on a voice,
// shapes it, waits and loops. The game itself starts none; the bank loader's stop calls and the sound
// tick's advance of the sequence wheel meet whatever runs.
#pragma once

#include <cstdint>
#include <mutex>

#include "base/timer_wheel.h"

// Advanced on the timer thread by the sound tick; the main thread changes it only with SequenceLock held,
// and the tick only tries the lock (a tick that finds it held catches up later).
extern TimerWheel g_SequenceWheel;
std::mutex& SequenceLock();

void SoundSequencesInit();
void SoundSequencesFree();

// Stops the first script timer on `wheel` whose identifier ANDed with `mask` equals `key`: 1, or 0 when there
// is none. The caller holds SequenceLock.
int StopSequence(TimerWheel& wheel, uint32_t mask, uint32_t key);
// Stops every script of a group.
void StopSequenceGroup(int32_t group);
// Stops the scripts of `count` groups from `first` on, group by group, as StopSequenceGroup on each would.
void StopSequenceGroups(int32_t first, int32_t count);

// The deepest nesting of loops a script may use, and the words one run may execute before it must wait:
// a script that breaks either ends instead of overrunning its loop counts or holding up the tick.
constexpr int kScriptLoopDepth = 6;
constexpr int kScriptStepsPerRun = 4096;

// Starts `count` words of script (which stay the caller's until the script ends) as a timer of the sequence
// wheel, due at its next tick. `owner`, when given, is set to 1 now and cleared when the script ends. Null
// when the record pool or the timer pool is exhausted (or the scripts are not set up).
TimerNode* StartSoundScript(const uint16_t* words, uint32_t count, uint16_t group, uint16_t key,
                            uint16_t volumeScale, int32_t* owner);
// The callback of a script timer: runs words until a wait (its ticks) or the end (-1).
int RunSoundScript(TimerNode* timer);
