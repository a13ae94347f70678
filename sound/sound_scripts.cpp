#include "sound/sound_scripts.h"

#include <algorithm>
#include <vector>

#include "base/node_pool.h"
#include "sound/sound_bank.h"
#include "sound/sound_driver.h"

TimerWheel g_SequenceWheel;

namespace {

// A running script: 32 bytes from the pool.
struct SoundSequence {
    int32_t voice;   // a stereo pair: the left voice in the high half, the right in the low half
    int32_t* owner;  // cleared when the script ends
    uint16_t volume;
    uint16_t volumeScale;
    uint16_t group;
    uint16_t key;
    uint16_t sample;
    int8_t panChange;
    int8_t pan;
    uint8_t stereoPair;
};

struct VoiceOwner {
    TimerNode* script = nullptr;
    uint16_t key = 0xFFFF; // none
};

constexpr uint32_t kSequenceBytes = 32;
constexpr uint32_t kSequencesPerBlock = 32;
constexpr uint32_t kGroupMask = 0xFF000000u;

NodePool* s_pool = nullptr;
std::vector<VoiceOwner> s_voiceOwners;

void ReleaseVoice(int32_t voice) {
    if (voice < 0 || static_cast<size_t>(voice) >= s_voiceOwners.size())
        return;
    s_voiceOwners[voice] = VoiceOwner{};
}

} // namespace

std::mutex& SequenceLock() {
    static std::mutex lock;
    return lock;
}

void SoundSequencesInit() {
    std::lock_guard<std::mutex> hold(SequenceLock());
    if (!s_pool)
        s_pool = NodePool::Create(kSequenceBytes, kSequencesPerBlock);
    s_voiceOwners.assign(static_cast<size_t>(std::max(g_SoundDriver.totalVoices, 0)), VoiceOwner{});
    g_SequenceWheel.Init();
}

void SoundSequencesFree() {
    std::lock_guard<std::mutex> hold(SequenceLock());
    if (s_pool)
        NodePool::Destroy(s_pool);
    s_pool = nullptr;
    s_voiceOwners.clear();
    g_SequenceWheel.Init();
}

int StopSequence(TimerWheel& wheel, uint32_t mask, uint32_t key) {
    for (TimerNode* t = wheel.FirstTimer(); t; t = wheel.NextTimer(t)) {
        if (t->callback == TimerWheel::Expired || (t->data[1].word & mask) != key)
            continue;
        auto* s = static_cast<SoundSequence*>(t->data[0].pointer);
        if (s) {
            if (s->stereoPair) {
                ReleaseVoice(s->voice >> 16);
                ReleaseVoice(s->voice & 0xFFFF);
            } else {
                VoiceStop(s->voice);
                VoiceUnlock(s->voice);
                ReleaseVoice(s->voice);
            }
            if (s->owner)
                *s->owner = 0;
            if (s_pool)
                s_pool->Free(s);
        }
        wheel.Cancel(t);
        return 1;
    }
    return 0;
}

void StopSequenceGroup(int32_t group) {
    std::lock_guard<std::mutex> hold(SequenceLock());
    while (StopSequence(g_SequenceWheel, kGroupMask, static_cast<uint32_t>(group) << 24)) {
    }
}
