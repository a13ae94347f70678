// The sound scripts' bookkeeping: the record pool, the per-voice table and the sequence wheel on which script
// timers run. A script timer carries its identifier, (group << 8 | key) << 16, in its second data word.
//
// No script is ever started by the game: what is here is what the bank loader's stop calls and the sound
// tick's advance of the sequence wheel meet.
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
