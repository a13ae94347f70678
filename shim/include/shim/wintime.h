// Clocks and waiting: the tick counts, the performance counter, the system date and Sleep.
//
// Every clock here reads the manual test clock while it is on (shim/machine/clock.h), except GetSystemTime,
// which is the calendar date: real, but on the leaping clock a fixed date moved on with it.
#pragma once

#include "shim/types.h"

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 = Sunday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;

// Milliseconds since an arbitrary start; wraps after 49.7 days like the original.
DWORD GetTickCount();

// 10 MHz on this platform; never fails.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// The current date and time in UTC.
void GetSystemTime(LPSYSTEMTIME time);

// Sleep(0) gives the rest of the time slice away: the thread sleeps for the shortest time the system
// allows (some tens of microseconds), so that a loop of it waiting on the clock leaves the core free. Waits
// take real time also while the manual clock is on (manual time moves only by shim::clock::advance); on the
// leaping clock a wait is the clock moving instead.
void Sleep(DWORD milliseconds);
