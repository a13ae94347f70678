// The test clock: tests stop real time and step it, so that timer callbacks run at exact moments.
//
// While the manual clock is on, timeGetTime, GetTickCount and QueryPerformanceCounter read it, and the
// timer thread runs callbacks only when advance() moves the clock past their deadlines. advance() runs
// every callback that comes due on the timer thread itself, in deadline order (ties: the timer scheduled
// first), with the clock standing at each callback's deadline while it runs, and returns when all of them
// have run. So a test sees the same calls on the same thread, in the same order, every time.
#pragma once

#include <cstddef>

#include "shim/types.h"

namespace shim::clock {

// Switches to the manual clock at start_ms. Pending timers keep the time they have left.
void use_manual(DWORD start_ms = 0);

// The leaping clock: the manual clock at start_ms, moved forward by the program's own waits instead of by
// the test. Sleep(n) advances it n milliseconds (Sleep(0) one), a GetMessage that finds nothing advances it a
// few, and every so many reads of a thread that only reads it advance it one, so a headless run takes only
// the processor time it needs while every timer, window timer and scripted input comes at its moment on the
// program's clock. Timer callbacks run only inside such an advance, while the program waits for them, so two
// runs with the same input are the same run. A callback stuck for a real-time limit (30 s of the process
// running, a stop not counted; it waits for a lock the waiting thread holds) is left to finish by itself,
// said once on standard error. The calendar (GetSystemTime, crt_time) reads 1998-03-01 20:00 UTC at start_ms
// and moves with the clock. SHIM_CLOCK=leap starts a program on it, at ten minutes. use_manual and use_real
// end it.
void use_leaping(DWORD start_ms = 0);
bool is_leaping();

// Back to real time; pending timers keep the time they have left.
void use_real();

bool is_manual();

// Moves the manual clock forward and runs what comes due, then returns. Not from a timer callback.
void advance(DWORD ms);

// The process stands still, as when stopped, while the manual clock moves on: nothing runs meanwhile, and
// what came due is found by the next advance or sound call, as by a program continued after a stop (or one
// that the machine kept from running that long).
void stand_still(DWORD ms);

// Timers alive (set and not killed; a one-shot counts until it has run).
size_t timer_count();

// Faults for tests: the calls named in the mask fail (TIMERR_NOCANDO, or 0 from timeSetEvent) until
// fail_calls(0). set_min_period changes the minimum period timeGetDevCaps reports (normally 1).
enum Call : unsigned {
    GetDevCaps = 1u << 0,
    BeginPeriod = 1u << 1,
    EndPeriod = 1u << 2,
    SetEvent = 1u << 3,
    KillEvent = 1u << 4,
};
void fail_calls(unsigned calls);
void set_min_period(UINT ms);
// The leaping clock's real-time limit for a stuck callback (normally 30000 ms).
void set_leap_wait_limit(DWORD ms);

} // namespace shim::clock
