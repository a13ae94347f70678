/*
 * Moves a value towards its target by step times FrameTicks while running; once reached, Start and
 * Stop refuse until Set rearms it.
 */
#include "match/clock_timer.h"

uint16_t FrameTicks = 1;
int16_t FrameDecay = -34;

ClockTimer::ClockTimer(int32_t v, int32_t t, int32_t s)
    : value(v), step(s), target(t == 0 ? kClockZeroTarget : t), state(kStopped) {}

// Unlike the constructor, keeps a target of 0 as given.
int ClockTimer::Set(int32_t v, int32_t t, int32_t s) {
    value = v;
    target = t;
    step = s;
    state = kStopped;
    return 1;
}

int32_t ClockTimer::Step() {
    if (state != kRunning)
        return state;
    // 64 bits keep the sum from overflowing before the comparison.
    int64_t next = static_cast<int64_t>(value) + static_cast<int64_t>(step) * FrameTicks;
    bool reached = step >= 0 ? next >= target : next <= target;
    if (reached) {
        // Drops any overshoot: from 0, five ticks of 2184 make 10920, stored as 10000.
        value = target;
        state = kReached;
    } else {
        value = static_cast<int32_t>(next);
    }
    return state;
}

bool ClockTimer::Start() {
    if (state == kReached)
        return false;
    state = kRunning;
    return true;
}

bool ClockTimer::Stop() {
    if (state == kReached)
        return false;
    state = kStopped;
    return true;
}
