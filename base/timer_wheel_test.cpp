/*
 * Exercises the timer wheel, its node pool and the tick services through their public calls. Most
 * wheel tests add timers whose callback logs a tag and due tick, advance the wheel, and compare
 * the log with the expected order. The later tests exhaust the pool, share it between two threads,
 * and drive GameTimerTick with services behind ready flags. The pool and the tick counts are
 * process-wide, so they carry over from one test to the next, while the fixture's wheel and the
 * log start fresh.
 */
#include "base/timer_wheel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "base/tick_services.h"

namespace {

// Stands in for the process heap, so that the root heap gets no new memory and the timer pool
// cannot grow.
void* FailingAlloc(size_t) {
    return nullptr;
}

// What ran: (the timer's tag, the tick it was due at when it ran).
std::vector<std::pair<uint32_t, uint32_t>> s_runs;

// Tag in data[0], the re-arm result in data[1].
int Record(TimerNode* node) {
    // The due tick is logged before RunList adds the result to it, so the log shows the tick this
    // run was meant for, even when it runs late.
    s_runs.emplace_back(node->data[0].word, node->due);
    return node->data[1].value;
}

class TimerWheelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The pool is made by the first test that needs it and then kept, because g_TimerPool is
        // global and outlives each fixture.
        if (!g_TimerPool) {
            ASSERT_NE(CreateTimerPool(40), nullptr);
        }
        wheel.Init();
        s_runs.clear();
    }
    // The tag and re-arm result are written after wheel.Add, which clears both data words. The
    // default result of -1 makes a timer run once and go back to the pool.
    TimerNode* Add(uint32_t tag, int32_t delay, int32_t rearm = -1) {
        TimerNode* node = wheel.Add(Record, delay);
        EXPECT_NE(node, nullptr);
        if (node) {
            node->data[0].word = tag;
            node->data[1].value = rearm;
        }
        return node;
    }
    // Collects tags in walk order. FirstTimer relinks the lists, so the loop must reach its end
    // before the wheel is used again.
    std::vector<uint32_t> Walk() {
        std::vector<uint32_t> tags;
        for (TimerNode* n = wheel.FirstTimer(); n; n = wheel.NextTimer(n))
            tags.push_back(n->data[0].word);
        return tags;
    }
    TimerWheel wheel;
};

using Runs = std::vector<std::pair<uint32_t, uint32_t>>;

TEST_F(TimerWheelTest, TimersRunInTickOrderAndReArmFromTheirDueTick) {
    Add(1, 0);                         // due 0
    Add(2, 1);                         // due 1
    Add(3, 3, 5);                      // due 3, then 8, 13, ...
    Add(4, 3);                         // the same tick, added later: runs after 3
    Add(5, 40);                        // far: waits on the overflow list
    EXPECT_EQ(wheel.AdvanceTo(1), 2u); // a fresh wheel advanced to 1 processes ticks 0 and 1
    EXPECT_EQ(s_runs, (Runs{{1, 0}, {2, 1}}));
    s_runs.clear();
    wheel.AdvanceTo(13);
    EXPECT_EQ(s_runs, (Runs{{3, 3}, {4, 3}, {3, 8}, {3, 13}}));
    s_runs.clear();
    // Timer 5 changes lists during this advance: when now reaches 32, Cascade moves it from
    // overflow to bucket 40 % 32 = 8, ready for tick 40.
    wheel.AdvanceTo(39);
    EXPECT_EQ(s_runs, (Runs{{3, 18}, {3, 23}, {3, 28}, {3, 33}, {3, 38}}));
    s_runs.clear();
    wheel.AdvanceTo(40);
    EXPECT_EQ(s_runs, (Runs{{5, 40}}));
}

TEST_F(TimerWheelTest, DelayZeroAfterAnAdvanceIsDueAtTheNextTick) {
    // Ticks 0 to 5 are processed and now is 6, so the delay of 0 below means due 6.
    wheel.AdvanceTo(5);
    Add(1, 0);
    EXPECT_EQ(wheel.AdvanceTo(5), 6u); // below now: only the due list runs
    EXPECT_TRUE(s_runs.empty());
    wheel.AdvanceTo(6);
    EXPECT_EQ(s_runs, (Runs{{1, 6}}));
}

TEST_F(TimerWheelTest, ResultZeroRunsAgainAtTheStartOfEveryAdvance) {
    Add(1, 0, 0);
    wheel.AdvanceTo(0);
    // Tick 0 is already behind, yet the timer runs: its result of 0 left it due at 0 with now at
    // 1, which put it on the due list, and AdvanceTo runs that list before comparing ticks.
    wheel.AdvanceTo(0);
    wheel.AdvanceTo(9);
    // Once from its bucket and once at the start of each of the two later advances; the nine ticks
    // passed in the last one add no further runs.
    EXPECT_EQ(s_runs.size(), 3u);
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{1})); // still pending, on the due list
}

TEST_F(TimerWheelTest, ALateTimerReArmsFromItsDueTickNotFromNow) {
    wheel.AdvanceTo(10);
    // The advance above left now at 11, so 11 - 3 = 8. After the late run the timer is due at 8 +
    // 5 = 13; counting from now would have given 16.
    Add(1, -3, 5); // due 8, already passed
    wheel.AdvanceTo(11);
    EXPECT_EQ(s_runs, (Runs{{1, 8}}));
    s_runs.clear();
    wheel.AdvanceTo(12);
    EXPECT_TRUE(s_runs.empty());
    wheel.AdvanceTo(13);
    EXPECT_EQ(s_runs, (Runs{{1, 13}}));
}

TEST_F(TimerWheelTest, CancelledTimersAreFreedWithoutRunning) {
    TimerNode* cancelled = Add(1, 5);
    Add(2, 5);
    wheel.Cancel(cancelled);
    EXPECT_EQ(Walk().size(), 2u); // it stays on its list until its tick
    wheel.AdvanceTo(10);
    EXPECT_EQ(s_runs, (Runs{{2, 5}}));
    EXPECT_TRUE(Walk().empty());
    // Both nodes are back in the pool, last freed first: the cancelled one was freed first.
    TimerNode* a = wheel.Add(Record, 1);
    TimerNode* b = wheel.Add(Record, 1);
    EXPECT_EQ(b, cancelled);
    EXPECT_NE(a, cancelled);
    // Cancelling both and advancing past their tick hands the nodes back to the pool.
    wheel.Cancel(a);
    wheel.Cancel(b);
    wheel.AdvanceTo(20);
}

TEST_F(TimerWheelTest, PausedWheelDoesNothing) {
    Add(1, 0);
    wheel.paused = 7;
    // The return value is the paused word itself, not a tick.
    EXPECT_EQ(wheel.AdvanceTo(100), 7u);
    EXPECT_TRUE(s_runs.empty());
    wheel.paused = 0;
    // No tick was lost to the pause: now is still 0, so this advance starts at tick 0 and finds
    // the timer.
    wheel.AdvanceTo(100);
    EXPECT_EQ(s_runs.size(), 1u);
}

TEST_F(TimerWheelTest, WalkVisitsDueListBucketsDownwardThenFarTimers) {
    wheel.AdvanceTo(4); // now 5
    Add(10, -2);        // due 3: the due list
    Add(11, 1);         // due 6: bucket 6
    Add(12, 26);        // due 31: bucket 31
    // Bucket 35 % 32 = 3 is lower than the current position, so it is next reached at tick 35, not
    // before.
    Add(13, 30);        // due 35: bucket 3
    Add(14, 40);        // due 45: overflow
    Add(15, 1);         // due 6, after 11
    // Bucket 31 comes before 6 and 6 before 3, so the walk is not in due order; within a bucket,
    // 11 and 15 keep the order they were added.
    EXPECT_EQ(Walk(), (std::vector<uint32_t>{10, 12, 11, 15, 13, 14}));
    // The walk's links do not disturb what follows.
    Add(16, 2); // due 7
    wheel.AdvanceTo(100);
    // Run order follows the due ticks again, with the overdue timer first. Detach ends each list
    // at its own tail, which cuts the links the walk had made between lists.
    EXPECT_EQ(s_runs, (Runs{{10, 3}, {11, 6}, {15, 6}, {16, 7}, {12, 31}, {13, 35}, {14, 45}}));
    EXPECT_TRUE(Walk().empty());
}

TEST_F(TimerWheelTest, DataWordsHoldAPointer) {
    static int target;
    target = 0;
    // A lambda converts to the plain function pointer TimerCallback only without captures, so the
    // counter's address travels in data[0].
    TimerNode* node = wheel.Add(
        [](TimerNode* n) {
            ++*static_cast<int*>(n->data[0].pointer);
            return -1;
        },
        1);
    ASSERT_NE(node, nullptr);
    node->data[0].pointer = &target;
    node->data[1].half[0] = 0xbeef;
    wheel.AdvanceTo(1);
    EXPECT_EQ(target, 1);
}

TEST_F(TimerWheelTest, AddGivesNullWhenThePoolCannotGrow) {
    SetProcessHeapForTest(FailingAlloc, nullptr);
    // Take nodes until the pool and the root heap are both exhausted.
    size_t added = 0;
    // The bound ends the loop if growth never fails. Add leaves the data words cleared, so -1 is
    // set on each node to have it freed after its run.
    for (TimerNode* node; added < 1000000 && (node = wheel.Add(Record, 3)) != nullptr; ++added)
        node->data[1].value = -1;
    // Tried while the failing heap is still installed; the normal one is restored before any check
    // can end the test early.
    TimerNode* refused = wheel.Add(Record, 3);
    SetProcessHeapForTest(nullptr, nullptr);
    EXPECT_EQ(refused, nullptr);
    ASSERT_LT(added, 1000000u);
    // Everything that was added still runs, once, and is freed.
    wheel.AdvanceTo(3);
    EXPECT_EQ(s_runs.size(), added);
    EXPECT_TRUE(Walk().empty());
    // The nodes freed by the advance are available again, so Add succeeds.
    EXPECT_NE(wheel.Add(Record, 1), nullptr);
    wheel.AdvanceTo(10);
}

// Two wheels on two threads share the timer pool; the root heap is used alongside.
TEST_F(TimerWheelTest, TwoThreadsShareThePoolAndTheRootHeap) {
    // Each thread writes only its own Shared, and the other thread's is read after join, so plain
    // integers suffice.
    struct Shared {
        uint32_t runs = 0;
        uint32_t expected = 0;
        uint32_t leftover = 0;
    };
    auto run_wheel = [](unsigned seed, Shared* out) {
        TimerWheel w;
        std::mt19937 random(seed);
        std::vector<void*> blocks;
        uint32_t tick = 0;
        for (int round = 0; round < 500; ++round) {
            for (int i = 0; i < 4; ++i) {
                TimerNode* node = w.Add(
                    [](TimerNode* n) {
                        Shared* s = static_cast<Shared*>(n->data[0].pointer);
                        ++s->runs;
                        // The first half word counts the runs left and the second is the re-arm
                        // distance: with 3 repeats the counter goes 2, 1, 0 and the third run
                        // returns -1.
                        return --n->data[1].half[0] > 0 ? static_cast<int>(n->data[1].half[1]) : -1;
                    },
                    static_cast<int32_t>(random() % 50));
                ASSERT_NE(node, nullptr);
                uint16_t repeats = static_cast<uint16_t>(1 + random() % 3);
                node->data[0].pointer = out;
                node->data[1].half[0] = repeats;
                node->data[1].half[1] = static_cast<uint16_t>(1 + random() % 40);
                out->expected += repeats;
            }
            if (random() % 2) {
                void* b = RootHeap()->Alloc(8 + random() % 300, random() % 4);
                ASSERT_NE(b, nullptr);
                blocks.push_back(b);
            } else if (!blocks.empty()) {
                RootHeap()->Free(blocks.back());
                blocks.pop_back();
            }
            w.AdvanceTo(++tick);
        }
        // Drains what is pending. The last round adds at now 500, with a delay of up to 49 and two
        // re-arms of up to 40, so nothing is due after tick 629, and this loop reaches 700.
        for (int i = 0; i < 200; ++i)
            w.AdvanceTo(++tick);
        for (void* b : blocks)
            RootHeap()->Free(b);
        for (TimerNode* n = w.FirstTimer(); n; n = w.NextTimer(n))
            ++out->leftover;
    };
    Shared a, b;
    std::thread other(run_wheel, 2u, &b);
    run_wheel(1u, &a);
    other.join();
    EXPECT_EQ(a.runs, a.expected);
    EXPECT_EQ(b.runs, b.expected);
    EXPECT_EQ(a.leftover + b.leftover, 0u);
}

} // namespace

namespace {
// Globals, because the services are plain function pointers and cannot carry state of their own.
std::vector<int> s_serviced;
bool s_ready[4];
} // namespace

TEST(GameTimerTick, CountsAndRunsTheRegisteredServicesBehindEachFlagInOrder) {
    // Static, because the service table keeps the addresses and reads the objects on each tick.
    static const TickService services[] = {{[] { s_serviced.push_back(0); }, [] { return s_ready[0]; }},
                                           {[] { s_serviced.push_back(1); }, [] { return s_ready[1]; }},
                                           {[] { s_serviced.push_back(2); }, [] { return s_ready[2]; }},
                                           {[] { s_serviced.push_back(3); }, [] { return s_ready[3]; }}};
    for (const TickService& s : services)
        ASSERT_TRUE(RegisterTickService(&s));
    ASSERT_TRUE(RegisterTickService(&services[1])); // again: keeps its one place
    // The counts are process-wide, so the checks below compare against these starting values.
    const uint32_t game = GameTickCount.load(), sound = SoundTickCount.load();
    const struct {
        bool ready[4];
        std::vector<int> serviced;
    } cases[] = {{{true, true, true, true}, {0, 1, 2, 3}},
                 {{false, true, false, true}, {1, 3}},
                 {{false, false, false, false}, {}}};
    uint32_t ticks = 0;
    for (const auto& c : cases) {
        std::copy(std::begin(c.ready), std::end(c.ready), s_ready);
        s_serviced.clear();
        GameTimerTick();
        ++ticks;
        EXPECT_EQ(s_serviced, c.serviced);
        EXPECT_EQ(GameTickCount.load(), game + ticks);
        EXPECT_EQ(SoundTickCount.load(), sound + ticks);
    }
    // A removed service leaves the others their order; registered again, it runs last.
    std::fill(std::begin(s_ready), std::end(s_ready), true);
    // Slot 1 becomes empty but slots 2 and 3 stay in use, so the count remains 4 and registering
    // again takes slot 4, behind service 3.
    UnregisterTickService(&services[1]);
    s_serviced.clear();
    GameTimerTick();
    EXPECT_EQ(s_serviced, (std::vector<int>{0, 2, 3}));
    ASSERT_TRUE(RegisterTickService(&services[1]));
    s_serviced.clear();
    GameTimerTick();
    EXPECT_EQ(s_serviced, (std::vector<int>{0, 2, 3, 1}));

    // Once the last service is gone, the trailing empty slots are given back and the table is
    // empty for other users.
    for (const TickService& s : services)
        UnregisterTickService(&s);
    s_serviced.clear();
    GameTimerTick(); // nothing registered: counts only
    EXPECT_TRUE(s_serviced.empty());
    // Three ticks ran after the table of cases: one with a service removed, one with it back, and
    // this one.
    EXPECT_EQ(GameTickCount.load(), game + ticks + 3);
}
