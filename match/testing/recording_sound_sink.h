// A sound-event sink that keeps every event, with a copy of the record an event carries: for tests and
// headless runs.
#pragma once

#include <vector>

#include "match/sound_events.h"

class RecordingSoundSink : public SoundEventSink {
public:
    struct Entry {
        int code;
        SoundArg a, b, c;
        int32_t record[10]; // the record the event pointed to, copied during the call; zeros otherwise
    };
    int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) override;
    void OnPeriodEndSound() override { ++periodEndRequests; }

    std::vector<Entry> events;
    int periodEndRequests = 0;

    // Events with this code, in order.
    std::vector<Entry> WithCode(int code) const;
    int Count(int code) const;
};
