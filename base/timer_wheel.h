// Tick-driven timers. Code schedules a callback some ticks ahead; the wheel's owner advances it to a tick and
// every timer that has come due runs; a callback re-arms its timer by returning a tick count.
//
// A wheel belongs to one thread: the game wheel to the main thread, the sound wheel to the 16 ms tick on the
// timer thread. Their nodes come from the one timer pool, which is safe to use from both.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/block_heap.h"
#include "base/node_pool.h"

struct TimerNode;

// Run when the timer is due. A result < 0 frees the timer; >= 0 re-arms it at its due tick + the result.
using TimerCallback = int (*)(TimerNode* node);

// One of the owner's data words. Each is wide enough for a pointer, which the owners keep beside small
// values.
union TimerData {
    void* pointer;
    uint32_t word;
    int32_t value;
    uint16_t half[2];
};

struct TimerNode {
    TimerNode* next; // link in the list the timer is on
    uint32_t due;    // the tick at which it runs
    TimerCallback callback;
    TimerData data[2]; // the owner's, written after TimerWheel::Add (cleared by Add)
};

class TimerWheel {
public:
    static constexpr uint32_t kBuckets = 32;

    TimerWheel() { Init(); }
    TimerWheel(const TimerWheel&) = delete; // the lists point into the wheel
    TimerWheel& operator=(const TimerWheel&) = delete;

    // Now 0, not paused, no timers.
    void Init();

    // A timer due at now + delay, scheduled at once; null when the timer pool is empty and cannot grow (or
    // there is no timer pool yet).
    TimerNode* Add(TimerCallback callback, int32_t delay);

    // The timer is freed, without running, when its tick comes; it stays on its list until then.
    void Cancel(TimerNode* node);

    // Runs everything due up to and including `tick`; returns now, or the paused word while paused.
    uint32_t AdvanceTo(uint32_t tick);

    // Walks every pending timer once: the due list, the buckets from 31 down to 0, then the far timers. The
    // walk links the lists together in place, so nothing may be added or advanced until it is finished.
    TimerNode* FirstTimer();
    TimerNode* NextTimer(TimerNode* node);

    void Shutdown() {}

    // The callback of a cancelled timer.
    static int Expired(TimerNode* node);

    uint32_t now = 0;    // the next tick to be processed
    uint32_t paused = 0; // while non-zero AdvanceTo does nothing

private:
    // A list of nodes in the order they were added. `tail` points at the last node's next field, or at
    // `head` when the list is empty; the last node's next field is only made null when the list is detached.
    struct List {
        TimerNode* head;
        TimerNode** tail;
        bool Empty() const { return tail == &head; }
        void Clear() {
            head = nullptr;
            tail = &head;
        }
        void Append(TimerNode* node) {
            *tail = node;
            tail = &node->next;
        }
        TimerNode* Detach() {
            *tail = nullptr;
            TimerNode* first = head;
            Clear();
            return first;
        }
    };

    void Schedule(TimerNode* node);
    void RunList(List& list);
    void Cascade();

    List due_;      // timers whose tick has passed
    List overflow_; // timers 32 or more ticks ahead
    List buckets_[kBuckets];
};

// The pool every wheel takes its timers from; made by CreateTimerPool.
extern NodePool* g_TimerPool;

// Makes the timer pool: a first block of `count` timers, growing by 20. Null when out of memory.
NodePool* CreateTimerPool(uint32_t count);

// The platform's two wheels: the game wheel, advanced on the main thread to the game tick count, and the
// sound wheel, advanced by the 16 ms tick to the sound tick count.
extern TimerWheel GameWheel;
extern TimerWheel SoundWheel;

// Counted by the 16 ms tick on the timer thread, read on the main thread. One tick is 16 ms.
extern std::atomic<uint32_t> GameTickCount;
extern std::atomic<uint32_t> SoundTickCount;

// The 16 ms multimedia-timer callback, on the timer thread: advances the sound wheel to the sound tick,
// counts both ticks, then runs the registered services (base/tick_services.h).
void GameTimerTick();

// Sets both tick counts to 1 and makes the root heap; the version arguments are not used. 0, or -1 when the
// root heap could not be made.
int InitSystemServices(int version, const char* version_text);
