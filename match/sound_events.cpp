/*
 * Forwards sound events to whichever sink is installed, so callers can post without checking
 * whether sound is running; the pointer is borrowed and not deleted here.
 */
#include "match/sound_events.h"

namespace {
SoundEventSink* s_soundSink = nullptr;
}

void SetSoundEventSink(SoundEventSink* sink) {
    s_soundSink = sink;
}
SoundEventSink* GetSoundEventSink() {
    return s_soundSink;
}

int SoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) {
    return s_soundSink ? s_soundSink->OnSoundEvent(code, a, b, c) : -1;
}

void PostPeriodEndSound() {
    if (s_soundSink)
        s_soundSink->OnPeriodEndSound();
}
