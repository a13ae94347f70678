#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "shim/cpu.h"
#include "shim/crt.h"
#include "shim/machine/clock.h"
#include "shim/mmsystem.h"
#include "shim/wintime.h"

namespace {

// What the callbacks saw: (user word, clock at the call). Written on the timer thread; read after advance()
// returns, which orders it after every callback it ran.
struct Log {
    std::vector<std::pair<DWORD_PTR, DWORD>> calls;
    std::thread::id thread;
};
Log g_log;

void CALLBACK record(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
    g_log.calls.emplace_back(user, timeGetTime());
    g_log.thread = std::this_thread::get_id();
}

class TimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        shim::clock::fail_calls(0);
        shim::clock::set_min_period(1);
        shim::clock::use_manual(1000);
        g_log = Log{};
    }
    void TearDown() override {
        shim::clock::fail_calls(0);
        shim::clock::use_real();
    }
};

TEST_F(TimeTest, ManualClockDrivesEveryTickSource) {
    EXPECT_EQ(timeGetTime(), 1000u);
    EXPECT_EQ(GetTickCount(), 1000u);
    LARGE_INTEGER f{}, c{};
    ASSERT_TRUE(QueryPerformanceFrequency(&f));
    ASSERT_TRUE(QueryPerformanceCounter(&c));
    EXPECT_EQ(c.QuadPart, 1000 * f.QuadPart / 1000);
    shim::clock::advance(250);
    EXPECT_EQ(timeGetTime(), 1250u);
    EXPECT_EQ(GetTickCount(), 1250u);
    ASSERT_TRUE(QueryPerformanceCounter(&c));
    EXPECT_EQ(c.QuadPart, 1250 * f.QuadPart / 1000);
}

TEST_F(TimeTest, PeriodicTimersRunInDeadlineOrderWithoutDrift) {
    UINT slow = timeSetEvent(16, 1, record, 16, TIME_PERIODIC);
    UINT fast = timeSetEvent(7, 1, record, 7, TIME_PERIODIC);
    ASSERT_NE(slow, 0u);
    ASSERT_NE(fast, 0u);
    ASSERT_NE(slow, fast);
    // Uneven steps: deadlines stay on multiples of the period from the start.
    for (DWORD step : {5u, 20u, 1u, 11u, 11u})
        shim::clock::advance(step);
    std::vector<std::pair<DWORD_PTR, DWORD>> expected = {
        {7, 1007}, {7, 1014}, {16, 1016}, {7, 1021}, {7, 1028}, {16, 1032}, {7, 1035}, {7, 1042}, {16, 1048}};
    EXPECT_EQ(g_log.calls, expected);
    EXPECT_NE(g_log.thread, std::this_thread::get_id());
    EXPECT_EQ(timeGetTime(), 1048u);
    EXPECT_EQ(timeKillEvent(slow), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(fast), TIMERR_NOERROR);
    shim::clock::advance(100);
    EXPECT_EQ(g_log.calls.size(), expected.size());
    EXPECT_EQ(shim::clock::timer_count(), 0u);
}

// Time that passes while the program cannot run: kept from running (a busy machine), its periodic timers
// catch up on what they missed, as the program's time did pass for it; stopped and continued (Ctrl+Z and
// fg), they run once for the whole stop and go on from there, so the game's ticks and its sound come back
// without a burst.
TEST_F(TimeTest, TimersCatchUpAfterAHoldButNotAfterAStop) {
    struct Case {
        const char* what;
        bool continued;
        std::vector<std::pair<DWORD_PTR, DWORD>> expected;
    };
    const Case cases[] = {
        {"held back",
         false,
         {{16, 1100}, {16, 1100}, {16, 1100}, {16, 1100}, {16, 1100}, {16, 1100}, {16, 1112}}},
        {"stopped", true, {{16, 1100}, {16, 1116}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shim::clock::use_manual(1000);
        g_log = Log{};
        UINT tick = timeSetEvent(16, 1, record, 16, TIME_PERIODIC);
        ASSERT_NE(tick, 0u);
        shim::clock::stand_still(100);
        if (c.continued) {
            ASSERT_EQ(kill(getpid(), SIGCONT), 0);
        }
        shim::clock::advance(16);
        EXPECT_EQ(g_log.calls, c.expected);
        EXPECT_EQ(timeKillEvent(tick), TIMERR_NOERROR);
    }
}

TEST_F(TimeTest, OneShotRunsOnceAndIsGone) {
    UINT id = timeSetEvent(10, 1, record, 1, TIME_ONESHOT);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(shim::clock::timer_count(), 1u);
    shim::clock::advance(9);
    EXPECT_TRUE(g_log.calls.empty());
    shim::clock::advance(100);
    ASSERT_EQ(g_log.calls.size(), 1u);
    EXPECT_EQ(g_log.calls[0].second, 1010u);
    EXPECT_EQ(shim::clock::timer_count(), 0u);
    EXPECT_EQ(timeKillEvent(id), MMSYSERR_INVALPARAM);
}

// A callback that kills its own timer returns at once (the timer thread never waits for itself).
std::atomic<UINT> g_self_id{0};
std::atomic<int> g_self_calls{0};
std::atomic<MMRESULT> g_self_result{~0u};
void CALLBACK kill_self(UINT id, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    ++g_self_calls;
    EXPECT_EQ(id, g_self_id.load());
    g_self_result = timeKillEvent(id);
}

TEST_F(TimeTest, CallbackCanKillItsOwnTimer) {
    g_self_calls = 0;
    UINT id = timeSetEvent(5, 1, kill_self, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    g_self_id = id;
    shim::clock::advance(50);
    EXPECT_EQ(g_self_calls.load(), 1);
    EXPECT_EQ(g_self_result.load(), TIMERR_NOERROR);
    EXPECT_EQ(shim::clock::timer_count(), 0u);
}

// A callback that stays inside until the test lets it go.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::atomic<bool> finished{false};
};
Gate* g_gate = nullptr;
void CALLBACK hold(UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
    std::unique_lock<std::mutex> held(g_gate->lock);
    g_gate->entered = true;
    g_gate->changed.notify_all();
    g_gate->changed.wait(held, [] { return g_gate->released; });
    held.unlock();
    std::this_thread::yield();
    g_gate->finished = true;
}

TEST_F(TimeTest, KillWaitsForARunningCallback) {
    Gate gate;
    g_gate = &gate;
    UINT id = timeSetEvent(16, 1, hold, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    std::thread stepper([] { shim::clock::advance(16); });
    {
        std::unique_lock<std::mutex> held(gate.lock);
        gate.changed.wait(held, [&] { return gate.entered; });
    }
    std::atomic<bool> kill_started{false};
    bool finished_when_kill_returned = false;
    MMRESULT result = ~0u;
    std::thread killer([&] {
        kill_started = true;
        result = timeKillEvent(id);
        finished_when_kill_returned = gate.finished.load();
    });
    while (!kill_started)
        std::this_thread::yield();
    // Give the kill every chance to return early if it would; its correctness does not depend on this.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard<std::mutex> held(gate.lock);
        gate.released = true;
        gate.changed.notify_all();
    }
    killer.join();
    stepper.join();
    EXPECT_EQ(result, TIMERR_NOERROR);
    EXPECT_TRUE(finished_when_kill_returned);
    EXPECT_EQ(shim::clock::timer_count(), 0u);
    g_gate = nullptr;
}

TEST_F(TimeTest, ZeroSleepGivesTheProcessorAway) {
    // A wait loop of Sleep(0) must block the thread rather than spin: the calls are voluntary switches away
    // from the processor (a yield is none). A sleep whose moment has passed before the thread could block
    // returns at once, so a few calls may switch nothing.
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    constexpr int kCalls = 50;
    for (int i = 0; i < kCalls; ++i)
        Sleep(0);
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    EXPECT_GE(after.ru_nvcsw - before.ru_nvcsw, kCalls / 2);
}

// A program's waits move the leaping clock: its timers run on the timer thread at their deadlines, as the
// test's advance() would run them, and no real time passes. A callback's own wait moves nothing.
TEST_F(TimeTest, LeapingClockIsMovedByTheProgramsWaits) {
    shim::clock::use_leaping(1000);
    EXPECT_TRUE(shim::clock::is_leaping());
    static std::atomic<DWORD> slept_in_callback;
    slept_in_callback = 0;
    UINT tick = timeSetEvent(16, 1, record, 16, TIME_PERIODIC);
    UINT sleeper = timeSetEvent(
        40, 1,
        [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
            const DWORD before = timeGetTime();
            Sleep(500);
            slept_in_callback = timeGetTime() - before + 1;
        },
        0, TIME_ONESHOT);
    Sleep(50);
    EXPECT_EQ(timeGetTime(), 1050u);
    EXPECT_EQ(slept_in_callback.load(), 1u) << "the callback's sleep took no time";
    for (int i = 0; i < 5; ++i)
        Sleep(0);
    EXPECT_EQ(timeGetTime(), 1055u) << "a zero sleep moves the clock a millisecond";
    EXPECT_EQ(timeKillEvent(tick), TIMERR_NOERROR);
    EXPECT_EQ(timeKillEvent(sleeper), MMSYSERR_INVALPARAM) << "the one-shot ran and is gone";
    ASSERT_GE(g_log.calls.size(), 3u);
    EXPECT_EQ(g_log.calls[0], (std::pair<DWORD_PTR, DWORD>{16, 1016}));
    EXPECT_EQ(g_log.calls[1], (std::pair<DWORD_PTR, DWORD>{16, 1032}));
    EXPECT_EQ(g_log.calls[2], (std::pair<DWORD_PTR, DWORD>{16, 1048}));

    // A wait that only reads the clock moves it too, and a timer due on the way has run before the read that
    // passes its deadline returns: the program never runs beside its callbacks.
    static std::atomic<bool> fired;
    fired = false;
    const DWORD polled_from = timeGetTime();
    ASSERT_NE(timeSetEvent(
                  30, 1, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { fired = true; }, 0, TIME_ONESHOT),
              0u);
    DWORD read = polled_from;
    while (read - polled_from < 30) {
        EXPECT_FALSE(fired.load()) << "at " << read - polled_from << " ms";
        read = timeGetTime();
    }
    EXPECT_TRUE(fired.load());
    EXPECT_EQ(read - polled_from, 30u);

    shim::clock::use_manual(0);
    EXPECT_FALSE(shim::clock::is_leaping()) << "the test's manual clock is moved by the test alone";
}

// The leaping clock is the same machine in every run: a fixed date moving with the clock, and a processor
// whose time-stamp counter runs at 300 MHz of it.
TEST_F(TimeTest, LeapingClockKeepsAFixedCalendarAndProcessor) {
    shim::clock::use_leaping(5000);
    struct Moment {
        DWORD after_ms;
        WORD hour, minute, second, ms;
    };
    const Moment moments[] = {{0, 20, 0, 0, 0},
                              {999, 20, 0, 0, 999},
                              {61500, 20, 1, 1, 500},
                              {4 * 3600 * 1000 + 61500, 0, 1, 1, 500}};
    DWORD slept = 0;
    for (const Moment& m : moments) {
        if (m.after_ms > slept)
            Sleep(m.after_ms - slept);
        slept = m.after_ms;
        SYSTEMTIME t{};
        GetSystemTime(&t);
        const bool next_day = m.after_ms >= 4 * 3600 * 1000;
        EXPECT_EQ(t.wYear, 1998);
        EXPECT_EQ(t.wMonth, 3);
        EXPECT_EQ(t.wDay, next_day ? 2 : 1);
        EXPECT_EQ(t.wDayOfWeek, next_day ? 1 : 0) << "1998-03-01 is a Sunday";
        EXPECT_EQ((std::vector<WORD>{t.wHour, t.wMinute, t.wSecond, t.wMilliseconds}),
                  (std::vector<WORD>{m.hour, m.minute, m.second, m.ms}))
            << m.after_ms << " ms on";
        time_t stored = 0;
        EXPECT_EQ(crt_time(&stored), time_t{888782400} + m.after_ms / 1000);
        EXPECT_EQ(stored, time_t{888782400} + m.after_ms / 1000);
    }
    const uint64_t before = shim::cpu::read_time_stamp_counter();
    Sleep(7);
    EXPECT_EQ(shim::cpu::read_time_stamp_counter() - before, 7u * 300000u);

    shim::clock::use_manual(0);
    EXPECT_GE(crt_time(nullptr), time_t{1577836800})
        << "off the leaping clock the date is real (2020 or later)";
}

// A callback that waits for a lock the waiting program holds cannot finish inside the program's wait: after
// the real-time limit the program goes on, is told so once, and the callback finishes when the lock is free.
TEST_F(TimeTest, LeapingClockGoesOnPastAStuckCallback) {
    shim::clock::use_leaping(0);
    shim::clock::set_leap_wait_limit(50);
    static std::mutex held_by_program;
    static std::atomic<int> callbacks;
    callbacks = 0;
    std::unique_lock<std::mutex> program(held_by_program);
    UINT id = timeSetEvent(
        10, 1,
        [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
            std::lock_guard<std::mutex> wait(held_by_program);
            ++callbacks;
        },
        0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    testing::internal::CaptureStderr();
    Sleep(15);
    Sleep(1);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(callbacks.load(), 0);
    EXPECT_NE(said.find("a timer callback held the leaping clock for 50 ms"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "said once: " << said;
    program.unlock();
    // The stuck advance ends at 15 ms or joins this one, as the timer thread comes to it first or second.
    Sleep(10);
    EXPECT_EQ(callbacks.load(), 2) << "the stuck call, then the one at 20 ms";
    EXPECT_GE(timeGetTime(), 20u);
    EXPECT_LE(timeGetTime(), 25u);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    shim::clock::set_leap_wait_limit(30000);
}

// A stop of the whole process (SIGSTOP, Ctrl+Z) that outlasts the real-time limit while a callback runs does
// not make the callback stuck: the waiter waits for it, as a program that was never stopped would, so the run
// stays the same. A callback held as long without a stop is still given up on. The helper process holds the
// callback (and stops this process) for 300 ms of real time: the limit is real time, so only real time
// passes it.
TEST_F(TimeTest, LeapingClockWaitsOnForACallbackAfterAStop) {
    struct Case {
        const char* what;
        bool stopped;
        int callbacksWhenTheWaitEnds;
        bool toldStuck;
    };
    const Case cases[] = {
        {"held without a stop", false, 0, true},
        {"stopped", true, 1, false},
    };
    static int s_started = -1, s_released = -1;
    static std::atomic<int> callbacks;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shim::clock::use_leaping(0);
        shim::clock::set_leap_wait_limit(200);
        callbacks = 0;
        int started[2], released[2];
        ASSERT_EQ(pipe(started), 0);
        ASSERT_EQ(pipe(released), 0);
        const pid_t program = getpid();
        const pid_t helper = fork();
        ASSERT_GE(helper, 0);
        if (helper == 0) {
            // Only calls that are safe in the child of a threaded process.
            char byte = 0;
            if (read(started[0], &byte, 1) == 1) {
                if (c.stopped)
                    kill(program, SIGSTOP);
                const timespec stand{0, 300000000};
                nanosleep(&stand, nullptr);
                if (c.stopped)
                    kill(program, SIGCONT);
                // The callback's own work after the stop: far inside the limit, but longer than the waiter
                // takes to look at its wait.
                const timespec work{0, 20000000};
                nanosleep(&work, nullptr);
            }
            (void)!write(released[1], &byte, 1);
            _exit(0);
        }
        close(started[0]);
        close(released[1]);
        s_started = started[1];
        s_released = released[0];
        UINT id = timeSetEvent(
            10, 1,
            [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) {
                const char byte = 1;
                (void)!write(s_started, &byte, 1);
                pollfd until{s_released, POLLIN, 0};
                poll(&until, 1, 10000);
                ++callbacks;
            },
            0, TIME_ONESHOT);
        ASSERT_NE(id, 0u);
        testing::internal::CaptureStderr();
        Sleep(15);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(callbacks.load(), c.callbacksWhenTheWaitEnds);
        EXPECT_EQ(said.find("a timer callback held the leaping clock") != std::string::npos, c.toldStuck)
            << said;
        ASSERT_EQ(waitpid(helper, nullptr, 0), helper);
        // A callback left behind finishes by itself; the next wait ends once it has.
        while (callbacks.load() == 0)
            Sleep(1);
        EXPECT_EQ(callbacks.load(), 1);
        close(started[1]);
        close(released[0]);
    }
    shim::clock::set_leap_wait_limit(30000);
}

TEST_F(TimeTest, RealClockRunsAPeriodicTimer) {
    shim::clock::use_real();
    static std::atomic<int> calls;
    calls = 0;
    UINT id = timeSetEvent(
        1, 1, [](UINT, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR) { ++calls; }, 0, TIME_PERIODIC);
    ASSERT_NE(id, 0u);
    // Bounded only so that a broken timer thread fails instead of hanging; a loaded machine just takes
    // longer.
    for (int i = 0; i < 60000 && calls.load() < 5; ++i)
        Sleep(1);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    int after_kill = calls.load();
    EXPECT_GE(after_kill, 5);
    Sleep(5);
    EXPECT_EQ(calls.load(), after_kill);
}

TEST_F(TimeTest, DeviceCapsPeriodsAndRefusals) {
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_GE(caps.wPeriodMax, 16u);
    EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), TIMERR_NOCANDO);
    EXPECT_EQ(timeGetDevCaps(&caps, 3), TIMERR_NOCANDO);

    EXPECT_EQ(timeEndPeriod(3), TIMERR_NOCANDO); // never begun
    EXPECT_EQ(timeBeginPeriod(3), TIMERR_NOERROR);
    EXPECT_EQ(timeBeginPeriod(3), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(3), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(3), TIMERR_NOERROR);
    EXPECT_EQ(timeEndPeriod(3), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(0), TIMERR_NOCANDO);

    EXPECT_EQ(timeSetEvent(0, 1, record, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeSetEvent(16, 1, nullptr, 0, TIME_PERIODIC), 0u);
    EXPECT_EQ(timeKillEvent(0), MMSYSERR_INVALPARAM);

    shim::clock::set_min_period(2);
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
    EXPECT_EQ(caps.wPeriodMin, 2u);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOCANDO);
    shim::clock::set_min_period(1);

    shim::clock::fail_calls(shim::clock::GetDevCaps | shim::clock::BeginPeriod | shim::clock::EndPeriod |
                            shim::clock::SetEvent);
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOCANDO);
    EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOCANDO);
    EXPECT_EQ(timeEndPeriod(1), TIMERR_NOCANDO);
    EXPECT_EQ(timeSetEvent(16, 1, record, 0, TIME_PERIODIC), 0u);
    shim::clock::fail_calls(0);

    UINT id = timeSetEvent(16, 1, record, 0, TIME_PERIODIC);
    shim::clock::fail_calls(shim::clock::KillEvent);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOCANDO);
    shim::clock::fail_calls(0);
    EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
}

TEST(SystemTime, ReportsAPlausibleUtcDate) {
    SYSTEMTIME t{};
    GetSystemTime(&t);
    EXPECT_GE(t.wYear, 2020);
    EXPECT_GE(t.wMonth, 1);
    EXPECT_LE(t.wMonth, 12);
    EXPECT_LE(t.wDayOfWeek, 6);
    EXPECT_LE(t.wMilliseconds, 999);
}

} // namespace
