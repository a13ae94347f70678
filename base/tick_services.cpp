#include "base/tick_services.h"

#include <atomic>
#include <cstddef>
#include <mutex>

namespace {

// Slots, read lock-free from the timer thread; a removed service leaves its slot empty, so the others keep
// their order.
constexpr size_t kTickServiceSlots = 8;
std::atomic<const TickService*> s_tickServices[kTickServiceSlots];
std::atomic<size_t> s_tickServiceCount{0};
std::mutex s_tickServiceWrite;

template <typename Filter> void RunServices(Filter wanted) {
    const size_t count = s_tickServiceCount.load();
    for (size_t i = 0; i < count; ++i) {
        const TickService* s = s_tickServices[i].load();
        if (s && s->run && wanted(*s) && (!s->ready || s->ready()))
            s->run();
    }
}

} // namespace

bool RegisterTickService(const TickService* service) {
    if (!service)
        return false;
    std::lock_guard<std::mutex> lock(s_tickServiceWrite);
    const size_t count = s_tickServiceCount.load();
    for (size_t i = 0; i < count; ++i)
        if (s_tickServices[i].load() == service)
            return true;
    if (count == kTickServiceSlots)
        return false;
    s_tickServices[count].store(service);
    s_tickServiceCount.store(count + 1);
    return true;
}

void UnregisterTickService(const TickService* service) {
    std::lock_guard<std::mutex> lock(s_tickServiceWrite);
    const size_t count = s_tickServiceCount.load();
    for (size_t i = 0; i < count; ++i)
        if (service && s_tickServices[i].load() == service)
            s_tickServices[i].store(nullptr);
    // Trailing empty slots are taken back, so a service registered again after its removal keeps its place
    // at the end.
    size_t used = count;
    while (used > 0 && !s_tickServices[used - 1].load())
        --used;
    s_tickServiceCount.store(used);
}

void RunTickServices() {
    RunServices([](const TickService&) { return true; });
}

void RunLoadStepServices() {
    RunServices([](const TickService& s) { return s.betweenLoadSteps; });
}
