#include "sound/sound_scripts.h"

#include <algorithm>
#include <bitset>
#include <vector>

#include "base/node_pool.h"
#include "sound/sound_bank.h"
#include "sound/sound_driver.h"

TimerWheel g_SequenceWheel;

namespace {

// A running script, from the pool.
struct SoundSequence {
    const uint16_t* words;
    uint32_t count;
    uint32_t position;
    int32_t voice;  // a stereo pair: the left voice in the high half, the right in the low half
    int32_t* owner; // cleared when the script ends
    uint16_t volume;
    uint16_t volumeScale;
    uint16_t group;
    uint16_t key;
    uint16_t sample;
    int8_t panChange;
    int8_t pan;
    uint8_t stereoPair;
    int8_t loopDepth;
    uint8_t loopCounts[kScriptLoopDepth];
};

struct VoiceOwner {
    TimerNode* script = nullptr;
    uint16_t key = 0xFFFF; // none
};

constexpr uint32_t kSequenceBytes = sizeof(SoundSequence);
constexpr uint32_t kSequencesPerBlock = 32;
constexpr uint32_t kGroupMask = 0xFF000000u;

NodePool* s_pool = nullptr;
std::vector<VoiceOwner> s_voiceOwners;

void ReleaseVoice(int32_t voice) {
    if (voice < 0 || static_cast<size_t>(voice) >= s_voiceOwners.size())
        return;
    s_voiceOwners[voice] = VoiceOwner{};
}

// Lets go of the script's voice or voices, clears its owner's word and returns its record.
void EndSequence(SoundSequence* s) {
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

uint16_t ScaledVolume(const SoundSequence& s, uint16_t word) {
    return static_cast<uint16_t>(((word >> 5) & 0x7F) * s.volumeScale * 16 >> 16);
}

void ApplyVolume(SoundSequence& s) {
    if (s.stereoPair) {
        VoiceSetVolume(s.voice >> 16, s.volume, -127);
        VoiceSetVolume(s.voice & 0xFFFF, s.volume, 127);
    } else {
        VoiceSetVolume(s.voice, s.volume, s.pan);
    }
}

// Runs the script from where it stands: the ticks to its next run, or -1 when it ended. A word past the
// script's end, a jump before its start, a loop pushed too deep or popped when none is open, an extension
// call (no extension is installed) and a run that never waits all end the script.
int Interpret(SoundSequence& s, TimerNode* timer) {
    auto next = [&s](uint16_t& word) {
        if (s.position >= s.count)
            return false;
        word = s.words[s.position++];
        return true;
    };
    for (int steps = 0; steps < kScriptStepsPerRun; ++steps) {
        uint16_t w = 0;
        if (!next(w) || w >= 0xD000)
            return -1;
        const int low = w & 0x0FFF;
        switch (w >> 12) {
        case 0:
            switch ((w >> 8) & 0xF) {
            case 1:
                VoiceUnlock(s.voice);
                ReleaseVoice(s.voice);
                s.voice = g_SoundDriver.noVoice;
                break;
            case 2:
                return -1;
            case 4:
            case 5:
                s.position += 2; // their routines do nothing with the two words
                break;
            default:
                break;
            }
            break;
        case 1: {
            s.sample = static_cast<uint16_t>(low);
            ReleaseVoice(s.voice);
            s.voice = AllocVoiceForSample(low);
            s.stereoPair = 0;
            s.volume = ScaledVolume(s, w);
            s.pan = static_cast<int8_t>(s.pan + (w & 0x1F) * 8);
            VoiceSetVolume(s.voice, s.volume, s.pan);
            if (s.voice >= 0 && static_cast<size_t>(s.voice) < s_voiceOwners.size())
                s_voiceOwners[s.voice] = VoiceOwner{timer, s.key};
            break;
        }
        case 2:
            if (low)
                return low;
            break;
        case 3:
            s.volume = ScaledVolume(s, w);
            s.panChange = static_cast<int8_t>((w & 0x1F) * 8);
            s.pan = static_cast<int8_t>(s.pan + s.panChange);
            ApplyVolume(s);
            break;
        case 4:
        case 8: {
            uint16_t frequency = 0;
            if (!next(frequency))
                return -1;
            VoiceSetFrequency(s.voice, frequency);
            if (w >> 12 == 8)
                VoicePlay(s.voice);
            if (low)
                return low;
            break;
        }
        case 5:
        case 9:
            return -1;
        case 6:
        case 7:
            if (w >> 12 == 6)
                VoiceStop(s.voice);
            else
                VoicePlay(s.voice);
            if (low)
                return low;
            break;
        case 10:
            if (s.loopDepth >= kScriptLoopDepth)
                return -1;
            s.loopCounts[s.loopDepth++] = static_cast<uint8_t>((w >> 6) & 0x3F);
            break;
        case 11: {
            if (s.loopDepth <= 0)
                return -1;
            uint8_t& top = s.loopCounts[s.loopDepth - 1];
            if (top != 0 && --top == 0) {
                --s.loopDepth;
                break;
            }
            // The jump counts back from this word.
            const uint32_t back = static_cast<uint32_t>(low) + 1;
            if (back > s.position)
                return -1;
            s.position -= back;
            break;
        }
        default: // 12: the extension table is empty
            return -1;
        }
    }
    return -1;
}

// Gives every timer still on the sequence wheel, running or cancelled, back to the timer pool and leaves
// the wheel empty: a cancelled timer stays on its list until its tick, which an emptied wheel never reaches.
void EmptySequenceWheel() {
    std::vector<TimerNode*> held;
    for (TimerNode* t = g_SequenceWheel.FirstTimer(); t; t = g_SequenceWheel.NextTimer(t))
        held.push_back(t);
    g_SequenceWheel.Init();
    for (TimerNode* t : held)
        g_TimerPool->Free(t);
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
    EmptySequenceWheel();
}

int StopSequence(TimerWheel& wheel, uint32_t mask, uint32_t key) {
    for (TimerNode* t = wheel.FirstTimer(); t; t = wheel.NextTimer(t)) {
        if (t->callback == TimerWheel::Expired || (t->data[1].word & mask) != key)
            continue;
        if (auto* s = static_cast<SoundSequence*>(t->data[0].pointer))
            EndSequence(s);
        t->data[0].pointer = nullptr;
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

// An identifier holds only its group's low byte, so group g also stops the scripts of g - 256, g - 512 ...:
// past 256 groups every byte is stopped. One walk of the wheel first finds the bytes that have a script
// running; a bank of up to 262,144 groups would otherwise walk it once for each of them.
void StopSequenceGroups(int32_t first, int32_t count) {
    std::lock_guard<std::mutex> hold(SequenceLock());
    std::bitset<256> running;
    for (TimerNode* t = g_SequenceWheel.FirstTimer(); t; t = g_SequenceWheel.NextTimer(t))
        if (t->callback != TimerWheel::Expired)
            running.set(t->data[1].word >> 24);
    const int32_t groups = std::min(count, 256);
    for (int32_t i = 0; i < groups && running.any(); ++i) {
        const uint32_t byte = static_cast<uint32_t>(first + i) & 0xFF;
        if (!running.test(byte))
            continue;
        running.reset(byte);
        while (StopSequence(g_SequenceWheel, kGroupMask, byte << 24)) {
        }
    }
}

TimerNode* StartSoundScript(const uint16_t* words, uint32_t count, uint16_t group, uint16_t key,
                            uint16_t volumeScale, int32_t* owner) {
    std::lock_guard<std::mutex> hold(SequenceLock());
    if (!s_pool || !words)
        return nullptr;
    auto* s = static_cast<SoundSequence*>(s_pool->Alloc());
    if (!s)
        return nullptr;
    TimerNode* t = g_SequenceWheel.Add(RunSoundScript, 0);
    if (!t) {
        s_pool->Free(s);
        return nullptr;
    }
    *s = SoundSequence{};
    s->words = words;
    s->count = count;
    s->voice = g_SoundDriver.noVoice;
    s->owner = owner;
    s->volumeScale = volumeScale;
    s->group = group;
    s->key = key;
    if (owner)
        *owner = 1;
    t->data[0].pointer = s;
    t->data[1].word = ((static_cast<uint32_t>(group) << 8) + key) << 16;
    return t;
}

int RunSoundScript(TimerNode* timer) {
    auto* s = static_cast<SoundSequence*>(timer->data[0].pointer);
    if (!s)
        return -1;
    const int ticks = Interpret(*s, timer);
    if (ticks < 0) {
        EndSequence(s);
        timer->data[0].pointer = nullptr;
    }
    return ticks;
}
