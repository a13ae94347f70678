#include "base/timers.h"

#include <atomic>
#include <mutex>

namespace Timers {
namespace {

// One timer's state, shared by the main thread and the timer thread.
struct Slot {
    std::atomic<UINT> id{0};
    std::atomic<Callback> callback{nullptr};
    std::atomic<bool> enabled{false};
    // Held by the trampoline for the whole tick. Clearing the switch alone would let a tick that had already
    // tested it go on running into whatever the caller tears down next; taking this lock after clearing the
    // switch waits that tick out.
    std::mutex ticking;
};

std::atomic<bool> s_initialised{false};
Slot s_game;
Slot s_match;
std::atomic<uint32_t> s_matchCalls{0};

// The slot whose callback this thread is inside, so that a callback may switch itself off.
thread_local const Slot* s_inside = nullptr;

void Tick(Slot& slot, bool count) {
    std::lock_guard<std::mutex> guard(slot.ticking);
    Callback callback = slot.callback.load();
    if (!callback || !slot.enabled.load())
        return;
    if (count)
        s_matchCalls.fetch_add(1);
    const Slot* outer = s_inside;
    s_inside = &slot;
    callback();
    s_inside = outer;
}

void Disable(Slot& slot) {
    slot.enabled.store(false);
    if (s_inside != &slot) {
        std::lock_guard<std::mutex> waitForTick(slot.ticking);
    }
}

int Start(Slot& slot, Callback callback, UINT period, LPTIMECALLBACK proc) {
    if (!s_initialised.load())
        return NotInitialised;
    if (UINT old = slot.id.load()) {
        if (timeKillEvent(old) == TIMERR_NOCANDO)
            return KillEventFailed;
        slot.id.store(0);
    }
    slot.callback.store(callback);
    UINT id = timeSetEvent(period, kResolutionMs, proc, 0, TIME_PERIODIC);
    slot.id.store(id);
    return id != 0 ? Done : SetEventFailed;
}

// Kills a timer and clears its slot; false when the kill failed (the slot is then left as it was).
bool Stop(Slot& slot) {
    UINT id = slot.id.load();
    if (id == 0)
        return true;
    if (timeKillEvent(id) == TIMERR_NOCANDO)
        return false;
    slot.enabled.store(false);
    slot.id.store(0);
    slot.callback.store(nullptr);
    return true;
}

} // namespace

int Init() {
    if (s_initialised.load())
        return AlreadyInitialised;
    // Marked only once the device has agreed, so that a failed check can be retried and Shutdown never
    // gives back a resolution that was not granted.
    TIMECAPS caps{};
    if (timeGetDevCaps(&caps, sizeof caps) == TIMERR_NOCANDO)
        return DevCapsFailed;
    if (caps.wPeriodMin > kResolutionMs)
        return PeriodTooCoarse;
    if (timeBeginPeriod(kResolutionMs) == TIMERR_NOCANDO)
        return BeginPeriodFailed;
    for (Slot* slot : {&s_game, &s_match}) {
        slot->id.store(0);
        slot->callback.store(nullptr);
        slot->enabled.store(false);
    }
    s_initialised.store(true);
    return Done;
}

int StartGameTimer(Callback callback) {
    return Start(s_game, callback, kGamePeriodMs, GameTimerProc);
}

int StartMatchTimer(Callback callback) {
    return Start(s_match, callback, kMatchPeriodMs, MatchTimerProc);
}

void EnableGameTick() {
    s_game.enabled.store(true);
}
void DisableGameTick() {
    Disable(s_game);
}
void EnableMatchTick() {
    s_match.enabled.store(true);
}
void DisableMatchTick() {
    Disable(s_match);
}

int Shutdown() {
    if (!s_initialised.load())
        return NotInitialised;
    if (!Stop(s_match) || !Stop(s_game))
        return KillEventFailed;
    if (timeEndPeriod(kResolutionMs) == TIMERR_NOCANDO)
        return EndPeriodFailed;
    s_initialised.store(false);
    return Done;
}

void CALLBACK GameTimerProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    Tick(s_game, false);
}

void CALLBACK MatchTimerProc(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    Tick(s_match, true);
}

uint32_t MatchCallCount() {
    return s_matchCalls.load();
}

} // namespace Timers
