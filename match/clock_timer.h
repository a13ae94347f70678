// The one timer type of the simulation: the game clock, stoppage delays, penalty and zone clocks and the
// long-running time stamp, each stepped by the frame's tick count.
#pragma once

#include <cstdint>

// 16.16 seconds.
constexpr int32_t kClockSecond = 65536;
// The game clock runs at twice real time: 1/30 s per tick.
constexpr int32_t kGameClockStep = -2184;
constexpr int32_t kRealTimeStep = -1092;
constexpr int32_t kZoneTimeStep = 2184;
// A target of 0 given to the constructor is kept just under 0.1 s, so a clock never shows 0:00.0 running.
constexpr int32_t kClockZeroTarget = 6552;

class ClockTimer {
public:
    enum State : int32_t { kStopped = 0, kRunning = 1, kReached = 2 };

    ClockTimer() = default;
    ClockTimer(int32_t value, int32_t target, int32_t step);
    int Set(int32_t value, int32_t target, int32_t step);
    int32_t Step();
    bool Start();
    bool Stop();
    int32_t GetState() const { return state; }
    int32_t Value() const { return value; }

    int32_t value = 0;
    int32_t step = 0;
    int32_t target = 0;
    int32_t state = kStopped;
};
static_assert(sizeof(ClockTimer) == 16);

// Simulation ticks of the current frame (1-15) and the countdown decay of the frame (-34 per tick).
extern uint16_t FrameTicks;
extern int16_t FrameDecay;
