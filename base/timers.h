// The two multimedia timers of the game: the 16 ms game timer, kept for the whole run, and the 7 ms match
// timer, restarted by each match. Each has an enable switch that gates its callback without stopping the
// timer; both callbacks run on the timer thread.
#pragma once

#include <cstdint>

#include "shim/mmsystem.h"

namespace Timers {

// What runs on a tick. Runs on the timer thread: it must not block for long.
using Callback = void (*)();

// Results of the operations.
enum Result : int {
    Done = 0,
    AlreadyInitialised = 1,
    NotInitialised = 2,
    DevCapsFailed = 3,
    PeriodTooCoarse = 4, // the device cannot do 1 ms
    BeginPeriodFailed = 5,
    EndPeriodFailed = 6,
    SetEventFailed = 7,
    KillEventFailed = 8,
};

constexpr UINT kGamePeriodMs = 16;
constexpr UINT kMatchPeriodMs = 7;
constexpr UINT kResolutionMs = 1;

// Checks the timer device and asks for 1 ms resolution: Done, AlreadyInitialised, DevCapsFailed,
// PeriodTooCoarse or BeginPeriodFailed. After a failure the service is not initialised, and Init may be
// tried again.
int Init();

// (Re)start a timer with its callback: Done, NotInitialised, SetEventFailed, or KillEventFailed when the
// timer it replaces could not be stopped (that one then keeps running). The enable switch is left as it was.
int StartGameTimer(Callback callback);
int StartMatchTimer(Callback callback);

// The switches. The Disable calls return only when no call of that callback is running any more, so what the
// callback uses may be torn down right after; called from inside the callback itself they do not wait.
void EnableGameTick();
void DisableGameTick();
void EnableMatchTick();
void DisableMatchTick();

// Stops both timers and gives back the 1 ms resolution: Done, NotInitialised, KillEventFailed or
// EndPeriodFailed.
int Shutdown();

// The procedures handed to timeSetEvent; their arguments are not used.
void CALLBACK GameTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);
void CALLBACK MatchTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

// How many times the match callback has been called since the start of the process.
uint32_t MatchCallCount();

} // namespace Timers
