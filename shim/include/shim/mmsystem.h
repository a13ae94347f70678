// The multimedia library's timers: the millisecond clock, the timer device and its periodic callbacks.
//
// Callbacks run on one timer thread of their own, one at a time, in the order they come due. A periodic
// timer's deadlines advance by its period from its first deadline, so a late callback does not shift the
// ones after it. timeKillEvent waits for the timer's callback when it is running on the timer thread,
// except when the timer thread itself kills it (from inside that callback or another one).
#pragma once

#include "shim/types.h"

using MMRESULT = UINT;

constexpr MMRESULT TIMERR_NOERROR = 0;
constexpr MMRESULT MMSYSERR_INVALPARAM = 11;
constexpr MMRESULT TIMERR_NOCANDO = 97;

// timeSetEvent's kinds of event.
constexpr UINT TIME_ONESHOT = 0x0000;
constexpr UINT TIME_PERIODIC = 0x0001;
constexpr UINT TIME_CALLBACK_FUNCTION = 0x0000;

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};
using LPTIMECAPS = TIMECAPS*;

// Called with the timer's id, 0, the caller's word given to timeSetEvent, 0, 0.
using LPTIMECALLBACK = void(CALLBACK*)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1,
                                       DWORD_PTR dw2);

// Milliseconds since an arbitrary start, the same clock as GetTickCount. The audio drivers read it too.
SHIM_PROGRAM_API DWORD timeGetTime();

// The device allows periods of 1 ms to 1,000,000 ms. TIMERR_NOCANDO for a null record or a wrong size.
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);

// The requested resolution is counted, not applied: the timer thread is always as precise as the host.
// timeEndPeriod of a period that was not begun returns TIMERR_NOCANDO.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);

// Returns the new timer's id (never 0), or 0 when the delay is outside the device's periods or there is no
// callback. The resolution is ignored.
MMRESULT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT event);

// MMSYSERR_INVALPARAM for an unknown id or a one-shot timer that has already run.
MMRESULT timeKillEvent(UINT id);
