/*
 * Runs callbacks at their due tick from a ring of 32 one-tick lists, beside one list for ticks
 * already passed and one for those too far ahead. Add takes a node from the shared pool and
 * Schedule picks its list; AdvanceTo empties the lists through RunList, which re-arms or frees
 * each node. The pool must exist before Add can succeed.
 */
#include "base/timer_wheel.h"

#include "base/tick_services.h"

NodePool* g_TimerPool = nullptr;
TimerWheel GameWheel;
TimerWheel SoundWheel;
std::atomic<uint32_t> GameTickCount{0};
std::atomic<uint32_t> SoundTickCount{0};

namespace {
constexpr uint32_t kTimerPoolGrowth = 20;
}

NodePool* CreateTimerPool(uint32_t count) {
    g_TimerPool = NodePool::Create(sizeof(TimerNode), count);
    if (g_TimerPool)
        g_TimerPool->SetGrowCount(kTimerPoolGrowth);
    return g_TimerPool;
}

int InitSystemServices(int, const char*) {
    GameTickCount.store(1);
    SoundTickCount.store(1);
    return RootHeap() ? 0 : -1;
}

void TimerWheel::Init() {
    now = 0;
    paused = 0;
    due_.Clear();
    overflow_.Clear();
    for (List& b : buckets_)
        b.Clear();
}

int TimerWheel::Expired(TimerNode*) {
    return -1;
}

void TimerWheel::Schedule(TimerNode* node) {
    if (node->due < now)
        due_.Append(node);
    else if (node->due < now + kBuckets)
        buckets_[node->due % kBuckets].Append(node);
    else
        overflow_.Append(node);
}

TimerNode* TimerWheel::Add(TimerCallback callback, int32_t delay) {
    if (!g_TimerPool)
        return nullptr;
    TimerNode* node = static_cast<TimerNode*>(g_TimerPool->Alloc());
    if (!node)
        return nullptr;
    node->next = nullptr;
    // A negative delay wraps to an earlier tick: at now 5, a delay of -2 gives due 3, which lands
    // on the due list.
    node->due = now + static_cast<uint32_t>(delay);
    node->callback = callback;
    node->data[0].pointer = nullptr;
    node->data[1].pointer = nullptr;
    Schedule(node);
    return node;
}

void TimerWheel::Cancel(TimerNode* node) {
    // The list is singly linked, so the node is not unlinked here; the swapped callback makes
    // RunList free it.
    if (node)
        node->callback = Expired;
}

void TimerWheel::RunList(List& list) {
    // Detaching first means a timer that re-arms onto this same list waits for a later pass
    // instead of looping here.
    TimerNode* node = list.Detach();
    while (node) {
        // Read before the callback, because Schedule or Free may change the node's link.
        TimerNode* next = node->next;
        int result = node->callback(node);
        node->due += static_cast<uint32_t>(result);
        if (result >= 0)
            Schedule(node);
        else
            g_TimerPool->Free(node);
        node = next;
    }
}

void TimerWheel::Cascade() {
    TimerNode* node = overflow_.Detach();
    while (node) {
        TimerNode* next = node->next;
        if (node->due < now + kBuckets) {
            List& bucket = buckets_[node->due % kBuckets];
            bool was_empty = bucket.Empty();
            node->next = bucket.head;
            bucket.head = node;
            // An empty list's tail points at head, so it has to move to the new node or the next
            // Append would overwrite head.
            if (was_empty)
                bucket.tail = &node->next;
        } else {
            overflow_.Append(node);
        }
        node = next;
    }
}

uint32_t TimerWheel::AdvanceTo(uint32_t tick) {
    if (paused)
        return paused;
    RunList(due_);
    if (now > tick)
        return now;
    do {
        uint32_t t = now;
        // Advanced before the bucket runs, so a callback that adds a timer with delay 0 gets the
        // next tick, not the one in progress.
        now = t + 1;
        RunList(buckets_[t % kBuckets]);
        // Once every 32 ticks is enough: an overflow timer was at least 32 ticks ahead when it was
        // added, so a cascade comes no later than its due tick.
        if (now % kBuckets == 0)
            Cascade();
    } while (now <= tick);
    return now;
}

TimerNode* TimerWheel::FirstTimer() {
    TimerNode* first = nullptr;
    TimerNode** link = &first;
    auto chain = [&](List& list) {
        if (list.Empty())
            return;
        *link = list.head;
        // Tails stay as they were, so a later Append or Detach overwrites these temporary links.
        link = list.tail;
    };
    chain(due_);
    for (int i = kBuckets - 1; i >= 0; --i)
        chain(buckets_[i]);
    chain(overflow_);
    *link = nullptr;
    return first;
}

TimerNode* TimerWheel::NextTimer(TimerNode* node) {
    return node ? node->next : nullptr;
}

void GameTimerTick() {
    SoundWheel.AdvanceTo(SoundTickCount.load());
    ++SoundTickCount;
    ++GameTickCount;
    RunTickServices();
}
