// The sound system's one entry for the rest of the game: an event code and three integers. The sound
// system installs its handler when it starts; before that (or without sound) every event answers -1 and
// does nothing.
//
// The three arguments are pointer-sized: the goal, penalty and penalty-shot records travel by pointer in
// them and are read during the call only.
#pragma once

#include <cstdint>
#include <vector>

using SoundArg = intptr_t;

class SoundEventSink {
public:
    virtual ~SoundEventSink() = default;
    virtual int OnSoundEvent(int code, SoundArg a, SoundArg b, SoundArg c) = 0;
    // The period-end request (music and crowd at the end of a period).
    virtual void OnPeriodEndSound() = 0;
};

// Installs (or, with null, removes) the handler of sound events.
void SetSoundEventSink(SoundEventSink* sink);
SoundEventSink* GetSoundEventSink();

int SoundEvent(int code, SoundArg a, SoundArg b, SoundArg c);
void PostPeriodEndSound();

// Records passed with events 100 (goal), 101 (penalty) and 126 with first argument 5 (penalty shot): 32-bit
// fields in this order.
struct GoalSoundRecord {
    int32_t side;
    int32_t scorerId;
    int32_t assist1Id, assist2Id;
    int32_t scorerNumber, assist1Number, assist2Number; // rating byte 63 of each player record
    int32_t goalKind;                                   // 0, 1 short-handed, 2 man advantage
    int32_t scorerGoals;                                // in this game, this one included
    int32_t seasonValue;
};
struct PenaltySoundRecord {
    int32_t side;
    int32_t longPenalty; // 1 for penalty code 10
    int32_t code;
    int32_t playerId;
    int32_t playerNumber;
    int32_t unused[5];
};
struct PenaltyShotSoundRecord {
    int32_t side;
    int32_t shooterId;
    int32_t shooterNumber;
};

// A sink that keeps every event, with a copy of the record an event carries: for tests and headless runs.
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
