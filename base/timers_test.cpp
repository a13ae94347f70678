/*
 * Checks the game and match timers against a shimmed multimedia clock that the tests advance by
 * hand and can tell to fail chosen calls. Each test follows the service's order of Init, Start,
 * Enable and Shutdown, and counts the callbacks that a given span of time produces. The last tests
 * use real threads to check that disabling waits for a running tick, but not when it is called
 * from within that tick. The fixture resets the shim around each test, because the clock and the
 * timer service are shared by the whole process.
 */
#include "base/timers.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "shim/machine/clock.h"

namespace {

// Atomic, because in normal use the callbacks run on the timer thread while another thread reads
// the counts.
std::atomic<int> s_gameTicks{0};
std::atomic<int> s_matchTicks{0};
void CountGame() {
    ++s_gameTicks;
}
void CountMatch() {
    ++s_matchTicks;
}

class TimersTest : public ::testing::Test {
protected:
    void SetUp() override {
        shim::clock::fail_calls(0);
        shim::clock::set_min_period(1);
        shim::clock::use_manual(0);
        s_gameTicks = 0;
        s_matchTicks = 0;
    }
    void TearDown() override {
        // Injected failures are cleared before Shutdown, so that a test which ended early still
        // has its timers killed and the service returned to its uninitialised state.
        shim::clock::fail_calls(0);
        shim::clock::set_min_period(1);
        Timers::Shutdown();
        EXPECT_EQ(shim::clock::timer_count(), 0u);
        shim::clock::use_real();
    }
};

TEST_F(TimersTest, BothTimersTickAtTheirPeriodsWhileEnabled) {
    ASSERT_EQ(Timers::Init(), Timers::Done);
    EXPECT_EQ(Timers::Init(), Timers::AlreadyInitialised);
    ASSERT_EQ(Timers::StartGameTimer(CountGame), Timers::Done);
    ASSERT_EQ(Timers::StartMatchTimer(CountMatch), Timers::Done);
    EXPECT_EQ(shim::clock::timer_count(), 2u);

    // Started disabled: the timers run but call nothing.
    shim::clock::advance(112);
    EXPECT_EQ(s_gameTicks.load(), 0);
    EXPECT_EQ(s_matchTicks.load(), 0);

    // The call count runs from the start of the process and Init does not reset it, so only the
    // difference is compared.
    uint32_t counted = Timers::MatchCallCount();
    Timers::EnableGameTick();
    Timers::EnableMatchTick();
    shim::clock::advance(112);
    // 112 is a common multiple of both periods: 112 / 16 = 7 game ticks and 112 / 7 = 16 match
    // ticks.
    EXPECT_EQ(s_gameTicks.load(), 7);
    EXPECT_EQ(s_matchTicks.load(), 16);
    EXPECT_EQ(Timers::MatchCallCount() - counted, 16u);

    // Disabling silences without stopping; enabling resumes the same timer.
    Timers::DisableGameTick();
    shim::clock::advance(32);
    EXPECT_EQ(s_gameTicks.load(), 7);
    Timers::EnableGameTick();
    shim::clock::advance(32);
    // Two more ticks in 32 ms. Those that passed while disabled are not made up.
    EXPECT_EQ(s_gameTicks.load(), 9);
    EXPECT_EQ(shim::clock::timer_count(), 2u);

    EXPECT_EQ(Timers::Shutdown(), Timers::Done);
    EXPECT_EQ(shim::clock::timer_count(), 0u);
    EXPECT_EQ(Timers::Shutdown(), Timers::NotInitialised);
}

TEST_F(TimersTest, RestartReplacesTheTimerAndKeepsItsSwitch) {
    ASSERT_EQ(Timers::Init(), Timers::Done);
    ASSERT_EQ(Timers::StartMatchTimer(CountMatch), Timers::Done);
    ASSERT_EQ(Timers::StartMatchTimer(CountGame), Timers::Done);
    // Start kills the old event before setting the new one, so the slot never owns two timers.
    EXPECT_EQ(shim::clock::timer_count(), 1u);
    shim::clock::advance(14);
    EXPECT_EQ(s_gameTicks.load() + s_matchTicks.load(), 0); // still disabled
    Timers::EnableMatchTick();
    ASSERT_EQ(Timers::StartMatchTimer(CountMatch), Timers::Done);
    shim::clock::advance(14);
    EXPECT_EQ(s_matchTicks.load(), 2); // enabled across the restart
    EXPECT_EQ(s_gameTicks.load(), 0);
}

TEST_F(TimersTest, NothingStartsBeforeInit) {
    EXPECT_EQ(Timers::StartGameTimer(CountGame), Timers::NotInitialised);
    EXPECT_EQ(Timers::StartMatchTimer(CountMatch), Timers::NotInitialised);
    EXPECT_EQ(shim::clock::timer_count(), 0u);
}

TEST_F(TimersTest, ShutdownWithOnlyTheGameTimer) {
    ASSERT_EQ(Timers::Init(), Timers::Done);
    ASSERT_EQ(Timers::StartGameTimer(CountGame), Timers::Done);
    // The match slot has no timer id, which Stop treats as already stopped.
    EXPECT_EQ(Timers::Shutdown(), Timers::Done);
    EXPECT_EQ(shim::clock::timer_count(), 0u);
}

TEST_F(TimersTest, DeviceFailuresLeaveTheServiceUninitialised) {
    struct Case {
        unsigned fail;
        UINT min_period;
        int expected;
    };
    // The cases follow the order of the checks in Init. A minimum period of 2 ms fails because the
    // service needs 1 ms.
    const Case cases[] = {
        {shim::clock::GetDevCaps, 1, Timers::DevCapsFailed},
        {0, 2, Timers::PeriodTooCoarse},
        {shim::clock::BeginPeriod, 1, Timers::BeginPeriodFailed},
    };
    for (const Case& c : cases) {
        shim::clock::fail_calls(c.fail);
        shim::clock::set_min_period(c.min_period);
        EXPECT_EQ(Timers::Init(), c.expected);
        EXPECT_EQ(Timers::StartGameTimer(CountGame), Timers::NotInitialised);
        EXPECT_EQ(Timers::Shutdown(), Timers::NotInitialised);
        shim::clock::fail_calls(0);
        shim::clock::set_min_period(1);
        // The device is fine again: the service starts.
        EXPECT_EQ(Timers::Init(), Timers::Done);
        EXPECT_EQ(Timers::Shutdown(), Timers::Done);
    }
}

TEST_F(TimersTest, TimerFailuresReportTheirCodes) {
    ASSERT_EQ(Timers::Init(), Timers::Done);
    shim::clock::fail_calls(shim::clock::SetEvent);
    EXPECT_EQ(Timers::StartGameTimer(CountGame), Timers::SetEventFailed);
    shim::clock::fail_calls(0);
    // The failed start left id 0 in the slot, so this one has no old timer to kill.
    ASSERT_EQ(Timers::StartGameTimer(CountGame), Timers::Done);
    Timers::EnableGameTick();

    // A failed kill keeps the old timer running, for a restart and for the shutdown.
    shim::clock::fail_calls(shim::clock::KillEvent);
    // Start gives up before it stores the new callback, so the old timer goes on calling
    // CountGame, as the counts below show.
    EXPECT_EQ(Timers::StartGameTimer(CountMatch), Timers::KillEventFailed);
    EXPECT_EQ(Timers::Shutdown(), Timers::KillEventFailed);
    shim::clock::fail_calls(0);
    shim::clock::advance(16);
    EXPECT_EQ(s_gameTicks.load(), 1);
    EXPECT_EQ(s_matchTicks.load(), 0);

    shim::clock::fail_calls(shim::clock::EndPeriod);
    // Both timers are already stopped at this point, but the service still counts as initialised,
    // which lets the second Shutdown try the resolution again and finish.
    EXPECT_EQ(Timers::Shutdown(), Timers::EndPeriodFailed);
    EXPECT_EQ(shim::clock::timer_count(), 0u);
    shim::clock::fail_calls(0);
    EXPECT_EQ(Timers::Shutdown(), Timers::Done);
}

// A tick that stays inside its callback until the test lets it go.
std::mutex s_gateLock;
std::condition_variable s_gateChanged;
// Both flags are guarded by s_gateLock. They record what has happened, so a notification sent
// before the other side waits is not lost.
bool s_gateEntered = false;
bool s_gateReleased = false;
std::atomic<bool> s_tickFinished{false};
void HoldTick() {
    std::unique_lock<std::mutex> held(s_gateLock);
    s_gateEntered = true;
    s_gateChanged.notify_all();
    s_gateChanged.wait(held, [] { return s_gateReleased; });
    // The finished flag is set only after the gate lock is released and the thread has yielded,
    // which gives a Disable that returned too early a chance to see it still false.
    held.unlock();
    std::this_thread::yield();
    s_tickFinished = true;
}

TEST_F(TimersTest, DisableWaitsForARunningTick) {
    s_gateEntered = s_gateReleased = false;
    s_tickFinished = false;
    ASSERT_EQ(Timers::Init(), Timers::Done);
    ASSERT_EQ(Timers::StartGameTimer(HoldTick), Timers::Done);
    Timers::EnableGameTick();
    // The clock is moved on its own thread, so the test stays free to open the gate even if
    // advance does not return until HoldTick does.
    std::thread stepper([] { shim::clock::advance(16); });
    {
        std::unique_lock<std::mutex> held(s_gateLock);
        // From here on the tick is known to be inside its callback, and so to hold the slot's
        // lock.
        s_gateChanged.wait(held, [] { return s_gateEntered; });
    }
    std::atomic<bool> disabling{false};
    bool finished_when_disabled = false;
    std::thread teardown([&] {
        disabling = true;
        Timers::DisableGameTick();
        // Sampled right after Disable returns; join makes the plain bool readable by the test
        // thread.
        finished_when_disabled = s_tickFinished.load();
    });
    while (!disabling)
        std::this_thread::yield();
    // Room for a wrong early return to show; a correct one never depends on it.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard<std::mutex> held(s_gateLock);
        s_gateReleased = true;
        s_gateChanged.notify_all();
    }
    teardown.join();
    stepper.join();
    EXPECT_TRUE(finished_when_disabled);
}

std::atomic<int> s_selfDisablingTicks{0};
// The tick already holds the slot's lock on this thread, so waiting for it here would never end.
// Disable recognises the slot it is inside and skips the wait.
void DisableFromInside() {
    ++s_selfDisablingTicks;
    Timers::DisableMatchTick();
}

TEST_F(TimersTest, ACallbackCanSwitchItselfOff) {
    s_selfDisablingTicks = 0;
    ASSERT_EQ(Timers::Init(), Timers::Done);
    ASSERT_EQ(Timers::StartMatchTimer(DisableFromInside), Timers::Done);
    Timers::EnableMatchTick();
    shim::clock::advance(70);
    // 70 ms holds ten match periods, but only the first reaches the callback.
    EXPECT_EQ(s_selfDisablingTicks.load(), 1);
}

} // namespace
