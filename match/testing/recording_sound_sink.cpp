/*
 * Stores every sound event in arrival order and, for the codes whose argument points to a record,
 * copies that record too, so that lookups by code work after the sender's record is gone.
 */
#include "match/testing/recording_sound_sink.h"

#include <cstring>

int RecordingSoundSink::OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) {
    // The empty braces zero the record, so an event without one leaves no stray bytes.
    Entry e{code, a, b, c, {}};
    if (code == kSoundGoal && a)
        std::memcpy(e.record, reinterpret_cast<const void*>(a), sizeof(GoalSoundRecord));
    else if (code == kSoundPenalty && a)
        std::memcpy(e.record, reinterpret_cast<const void*>(a), sizeof(PenaltySoundRecord));
    else if (code == kSoundStoppage && a == kStoppagePenaltyShot && b)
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
