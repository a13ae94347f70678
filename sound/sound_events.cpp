/*
 * Passes sound events to the one installed sink, or answers -1 when there is none; the recording
 * sink stores them in order for later queries by code.
 */
#include "sound/sound_events.h"

#include <cstring>

namespace {
// Not owned: a sink must be taken out here before it is destroyed.
SoundEventSink* g_soundSink = nullptr;
}

void SetSoundEventSink(SoundEventSink* sink) {
    g_soundSink = sink;
}
SoundEventSink* GetSoundEventSink() {
    return g_soundSink;
}

int SoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) {
    return g_soundSink ? g_soundSink->OnSoundEvent(code, a, b, c) : -1;
}

void PostPeriodEndSound() {
    if (g_soundSink)
        g_soundSink->OnPeriodEndSound();
}

// Records are copied at once, since the poster's memory may be gone when the entry is read. A null
// pointer leaves the copy zeroed.
int RecordingSoundSink::OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) {
    Entry e{code, a, b, c, {}};
    if (code == 100 && a)
        std::memcpy(e.record, reinterpret_cast<const void*>(a), sizeof(GoalSoundRecord));
    else if (code == 101 && a)
        std::memcpy(e.record, reinterpret_cast<const void*>(a), sizeof(PenaltySoundRecord));
    else if (code == 126 && a == 5 && b)
        std::memcpy(e.record, reinterpret_cast<const void*>(b), sizeof(PenaltyShotSoundRecord));
    events.push_back(e);
    return 0;
}

std::vector<RecordingSoundSink::Entry> RecordingSoundSink::WithCode(int code) const {
    std::vector<Entry> out;
    for (const Entry& e : events)
        if (e.code == code)
            out.push_back(e);
    return out;
}

int RecordingSoundSink::Count(int code) const {
    int n = 0;
    for (const Entry& e : events)
        n += e.code == code;
    return n;
}
