// Services that the 16 ms tick runs on the timer thread after it has advanced the wheels and counted the
// ticks. A higher layer registers what it needs serviced; the tick knows none of them by name.
#pragma once

struct TickService {
    // What the tick runs. Called on the timer thread, and on the main thread between the steps of a long file
    // read when `betweenLoadSteps` is set.
    void (*run)() = nullptr;
    // Whether `run` may be called now (null: always). Read from both threads.
    bool (*ready)() = nullptr;
    bool betweenLoadSteps = false;
};

// Adds a service; they run in the order registered. The service is read from the timer thread without a lock,
// so it must stay valid and unchanged for as long as it is registered: a static object. Registering one
// already registered changes nothing. False when all slots are taken.
bool RegisterTickService(const TickService* service);

// Removes a service (unknown or null: nothing happens).
void UnregisterTickService(const TickService* service);

// Runs each registered service that is ready, in order.
void RunTickServices();

// Runs each registered, ready service that asked to run between the steps of long file reads.
void RunLoadStepServices();
