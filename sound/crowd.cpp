#include "sound/crowd.h"

#include <algorithm>
#include <mutex>

#include "base/timer_wheel.h"
#include "shim/mmsystem.h"
#include "sound/sound_bank.h"
#include "sound/sound_driver.h"

namespace {

constexpr int kSlots = 25;
constexpr uint16_t kPitch = 11025;
constexpr int32_t kMaxLevel = 65535;
constexpr uint32_t kCheerGap = 20; // ticks between accepted cheers, and between reactions
constexpr int32_t kRetriggerLead = 16;
constexpr int32_t kRetriggerRetry = 1; // ticks until a base sample that found no voice tries again
constexpr int kWriteEvery = 3;         // a layer's volume reaches the voice on every fourth step
constexpr uint8_t kSwellGroup = 5, kCheerGroup = 6, kGoalGroup = 2, kReactionGroup = 3, kAltReactionGroup = 7;
constexpr uint8_t kCheerChannelId = 6;

const int32_t kBaseSamples[] = {40, 41, 42};
const int32_t kUnusedLayer[] = {50};
const int32_t kGoalSamples[] = {45, 46};
const int32_t kReactionSamples[] = {44};
const int32_t kUnusedCheer[] = {48};
const int32_t kSwellSamples[] = {51};
const int32_t kCheerSamples[] = {50};
const int32_t kAltReactionSamples[] = {43};

struct CrowdSlot {
    CrowdGroup* group = nullptr;
    bool inUse = false;
    int32_t voice = -1;
    TimerNode* endTimer = nullptr;
    uint16_t volume = 0;
    uint16_t pitch = 0;
};

struct CrowdFadeChannel {
    CrowdSlot* slot = nullptr;
    int32_t riseStart = 0, riseTarget = 0, riseStep = 0, holdUntil = 0, finalLevel = 0, decayStep = 0;
    int writes = 0;
};

// Everything below is the crowd's, under one lock: the main thread's operations and the game wheel's
// timers take it; the 16 ms tick only tries it and skips its step while the main thread holds it; the
// announcer's reactions on the timer thread take it.
std::recursive_mutex s_lock;
using Hold = std::lock_guard<std::recursive_mutex>;

CrowdGroup* s_groups = nullptr;
CrowdSlot s_slots[kSlots];
CrowdFadeChannel s_channels[2];
uint16_t s_crowdVolume = 40000;
uint16_t s_baseVolume = 65535;
int32_t s_master = kMaxLevel;
TimerNode* s_masterFade = nullptr;
TimerNode* s_retrigger = nullptr;
CrowdSlot* s_cheerSlot = nullptr;
CrowdSlot* s_swellSlot = nullptr;
bool s_initialised = false;
bool s_started = false;
uint32_t s_lastCheer = 0, s_lastReaction = 0, s_lastAltReaction = 0;

uint32_t Now() {
    return GameTickCount.load();
}

bool HasVoice(const CrowdSlot& slot) {
    return slot.voice >= 0 && slot.voice != g_SoundDriver.noVoice;
}

void Cancel(TimerNode*& timer) {
    if (timer) {
        GameWheel.Cancel(timer);
        timer = nullptr;
    }
}

void FreeSlot(CrowdSlot& slot) {
    if (HasVoice(slot)) {
        VoiceStop(slot.voice);
        VoiceUnlock(slot.voice);
    }
    slot.voice = -1;
    slot.inUse = false;
    slot.group = nullptr;
}

// The base loop's level now: base volume and crowd volume, under the master fade.
uint16_t BaseLoopVolume() {
    const uint32_t base = static_cast<uint32_t>(s_baseVolume) * s_crowdVolume / 65536;
    return static_cast<uint16_t>(base * static_cast<uint32_t>(s_master) / 65536);
}

// The sample a group plays: a fresh generator seeded with the time in whole seconds, so the choice only
// changes from one second to the next.
int32_t ChooseSample(const CrowdGroup& group) {
    uint32_t seed = timeGetTime() / 1000;
    seed = seed * 214013u + 2531011u;
    const uint32_t r = (seed >> 16) & 0x7FFF;
    const uint32_t index = group.first + (group.choices ? r % group.choices : 0);
    return group.samples ? group.samples[index] : -1;
}

int SlotEnd(TimerNode* timer);
int Retrigger(TimerNode* timer);

CrowdSlot* StartGroupLocked(uint8_t number, uint16_t volume, uint16_t pitch) {
    if (!s_started || !s_groups || number >= kCrowdGroups)
        return nullptr;
    CrowdSlot* slot = nullptr;
    for (CrowdSlot& s : s_slots)
        if (!s.inUse) {
            slot = &s;
            break;
        }
    if (!slot)
        return nullptr;
    CrowdGroup& group = s_groups[number];
    slot->inUse = true;
    slot->group = &group;
    const int32_t sample = ChooseSample(group);
    const int32_t voice = AllocVoiceForSample(sample);
    if (voice == g_SoundDriver.noVoice) {
        slot->inUse = false;
        slot->group = nullptr;
        return nullptr;
    }
    slot->voice = voice;
    slot->volume = volume;
    slot->pitch = pitch;
    VoiceSetVolume(voice, volume, 0);
    VoiceSetFrequency(voice, pitch);
    const uint64_t bytes =
        static_cast<size_t>(sample) < g_SoundBank.descs.size() ? g_SoundBank.descs[sample].dataSize : 0;
    const uint64_t perTick = 4ull * std::max<uint8_t>(group.frameBytes, 1) * std::max<uint16_t>(pitch, 1);
    const int32_t length = static_cast<int32_t>(std::min<uint64_t>(120 * bytes / perTick, 0x7FFFFFFF));
    if (number != kSwellGroup && number != kCheerGroup) {
        slot->endTimer = GameWheel.Add(SlotEnd, length);
        if (slot->endTimer)
            slot->endTimer->data[0].pointer = slot;
    }
    VoicePlay(voice);
    if (group.id == 0) {
        Cancel(s_retrigger);
        s_retrigger = GameWheel.Add(Retrigger, std::max(length - kRetriggerLead, 0));
        if (s_retrigger) {
            s_retrigger->data[0].value = number;
            s_retrigger->data[1].half[0] = BaseLoopVolume();
            s_retrigger->data[1].half[1] = s_groups[0].pitch;
        }
    }
    return slot;
}

int SlotEnd(TimerNode* timer) {
    Hold hold(s_lock);
    auto* slot = static_cast<CrowdSlot*>(timer->data[0].pointer);
    if (slot && slot->endTimer == timer) {
        slot->endTimer = nullptr;
        FreeSlot(*slot);
    }
    return -1;
}

int Retrigger(TimerNode* timer) {
    Hold hold(s_lock);
    if (s_retrigger != timer)
        return -1;
    if (StartGroupLocked(static_cast<uint8_t>(timer->data[0].value), timer->data[1].half[0],
                         timer->data[1].half[1]))
        return -1; // the new sample armed a retrigger of its own
    // Every voice or slot is taken for the moment (a burst of effects): the arena does not fall silent for
    // the rest of the period, the loop comes back as soon as one is free.
    if (s_started && s_groups)
        return kRetriggerRetry;
    s_retrigger = nullptr;
    return -1;
}

int MasterFadeTick(TimerNode* timer) {
    Hold hold(s_lock);
    if (s_masterFade != timer)
        return -1;
    s_master = std::max(s_master - timer->data[0].value, 0);
    for (CrowdSlot& slot : s_slots)
        if (slot.inUse && HasVoice(slot))
            VoiceSetVolume(slot.voice,
                           static_cast<uint16_t>(static_cast<uint32_t>(slot.volume) * s_master / 65536), 0);
    if (s_master > 0)
        return 1;
    s_masterFade = nullptr; // this run frees it
    CrowdAmbience::StopAll();
    return -1;
}

void SetFade(CrowdSlot* slot, int32_t start, int32_t target, int32_t rise, int32_t holdUntil,
             int32_t finalLevel, int32_t decay) {
    CrowdFadeChannel& c = s_channels[slot->group && slot->group->id == kCheerChannelId ? 0 : 1];
    c.slot = slot;
    const int32_t volume = slot->volume;
    c.holdUntil = holdUntil;
    c.finalLevel = finalLevel & 0xFFFF;
    if (volume < target) {
        c.riseTarget = target;
        c.riseStart = start;
        c.riseStep = (target - volume) / std::max(rise, 1);
        if (c.riseStep == 0)
            c.riseStep = 1;
        c.decayStep = (c.finalLevel - target) / std::max(decay, 1);
    } else {
        c.riseTarget = 0; // a rise left from before takes one more step and ends
        c.decayStep = (c.finalLevel - volume) / std::max(decay, 1);
    }
}

// A layer: started silent when it has no slot, then risen to `level` of the crowd volume, held, decayed.
void Layer(CrowdSlot*& layer, uint8_t group, uint8_t level, int16_t rise, int16_t hold, int16_t decay) {
    const int32_t target = static_cast<int32_t>(level) * s_crowdVolume / 128;
    if (!layer) {
        layer = StartGroupLocked(group, 0, s_groups ? s_groups[group].pitch : kPitch);
        if (!layer)
            return;
    }
    const int32_t now = static_cast<int32_t>(Now());
    SetFade(layer, now, target, rise, now + hold, 0, decay);
}

// One step of a channel: the rise while it runs, the decay after the hold.
void StepChannel(CrowdFadeChannel& c, CrowdSlot*& layer) {
    CrowdSlot* slot = c.slot;
    if (!slot || !slot->inUse)
        return;
    const int32_t now = static_cast<int32_t>(Now());
    auto write = [&c, slot](int32_t v) {
        if (c.writes++ >= kWriteEvery) {
            if (HasVoice(*slot))
                VoiceSetVolume(slot->voice, static_cast<uint16_t>(v), 0);
            c.writes = 0;
        }
    };
    if (c.riseStep != 0 && now > c.riseStart) {
        int32_t v = slot->volume + c.riseStep;
        if (v > kMaxLevel) {
            v = kMaxLevel;
            c.riseStep = 0;
        }
        write(v);
        slot->volume = static_cast<uint16_t>(v);
        if (v >= c.riseTarget)
            c.riseStep = 0;
    }
    if (c.decayStep != 0 && now > c.holdUntil) {
        int32_t v = slot->volume + c.decayStep;
        if (v < 0) {
            v = 0;
            c.decayStep = 0;
        }
        write(v);
        slot->volume = static_cast<uint16_t>(v);
        if (v <= c.finalLevel)
            c.decayStep = 0;
        if (v == 0) {
            FreeSlot(*slot);
            c.slot = nullptr;
            c.riseStep = 0;
            layer = nullptr;
        }
    }
}

// The cheer and swell layers stop rising and decaying and are forgotten; their voices are left to the caller.
void DropLayers() {
    for (CrowdFadeChannel& c : s_channels) {
        c.riseStep = c.decayStep = 0;
        c.slot = nullptr;
    }
    s_cheerSlot = s_swellSlot = nullptr;
}

// A reaction at `level` of the crowd volume, unless the last one of its kind was less than 21 ticks ago.
void OneShot(uint8_t group, uint8_t level, uint32_t& last) {
    const uint32_t now = Now();
    if (now - last <= kCheerGap && last != 0)
        return;
    last = now;
    if (s_groups)
        StartGroupLocked(group, static_cast<uint16_t>(level * s_crowdVolume / 128), s_groups[group].pitch);
}

} // namespace

void FillCrowdGroups(CrowdGroup* table) {
    table[0] = {0, kPitch, kBaseSamples, 0, 2, 1};
    table[1] = {1, kPitch, kUnusedLayer, 0, 1, 2};
    table[2] = {2, kPitch, kGoalSamples, 0, 1, 1};
    table[3] = {3, kPitch, kReactionSamples, 0, 1, 1};
    table[4] = {4, kPitch, kUnusedCheer, 0, 1, 1};
    table[5] = {5, kPitch, kSwellSamples, 0, 1, 1};
    table[6] = {6, kPitch, kCheerSamples, 0, 1, 1};
    table[7] = {7, kPitch, kAltReactionSamples, 0, 1, 1};
}

void CrowdAmbience::Init(CrowdGroup* table) {
    Hold hold(s_lock);
    s_initialised = true;
    for (CrowdFadeChannel& c : s_channels)
        c = CrowdFadeChannel{};
    for (CrowdSlot& slot : s_slots)
        slot = CrowdSlot{};
    s_cheerSlot = s_swellSlot = nullptr;
    s_groups = table;
}

void CrowdAmbience::Start() {
    Hold hold(s_lock);
    s_master = kMaxLevel;
    StopAll();
    s_started = true;
    if (s_groups)
        StartGroupLocked(0,
                         static_cast<uint16_t>(static_cast<uint32_t>(s_baseVolume) * s_crowdVolume / 65536),
                         s_groups[0].pitch);
}

void CrowdAmbience::Cheer(uint8_t level, int16_t rise, int16_t hold, int16_t decay) {
    Hold held(s_lock);
    const uint32_t now = Now();
    if (now - s_lastCheer <= kCheerGap && s_lastCheer != 0)
        return;
    s_lastCheer = now;
    Layer(s_cheerSlot, kCheerGroup, level, rise, hold, decay);
}

void CrowdAmbience::Swell(uint8_t level, int16_t rise, int16_t hold, int16_t decay) {
    Hold held(s_lock);
    Layer(s_swellSlot, kSwellGroup, level, rise, hold, decay);
}

void CrowdAmbience::Reaction(uint8_t level) {
    Hold hold(s_lock);
    OneShot(kReactionGroup, level, s_lastReaction);
}

void CrowdAmbience::AltReaction(uint8_t level) {
    Hold hold(s_lock);
    OneShot(kAltReactionGroup, level, s_lastAltReaction);
}

void CrowdAmbience::GoalReaction(int32_t side) {
    Hold hold(s_lock);
    if (!s_groups)
        return;
    s_groups[kGoalGroup].first = side == 0 ? 0 : 1;
    s_groups[kGoalGroup].choices = 1;
    StartGroupLocked(kGoalGroup, s_crowdVolume, s_groups[kGoalGroup].pitch);
}

void CrowdAmbience::SetBaseVariant(int32_t variant) {
    Hold hold(s_lock);
    // Two choices from the first: a variant past the list's last pair would choose outside it.
    if (s_groups)
        s_groups[0].first = static_cast<uint8_t>(std::clamp(variant, 0, 1));
}

void CrowdAmbience::SetVolume(uint16_t volume) {
    Hold hold(s_lock);
    s_crowdVolume = volume;
}

void CrowdAmbience::StopAll() {
    Hold hold(s_lock);
    DropLayers();
    Cancel(s_masterFade);
    for (CrowdSlot& slot : s_slots)
        if (slot.inUse) {
            Cancel(slot.endTimer);
            FreeSlot(slot);
        }
    Cancel(s_retrigger);
    s_started = false;
}

void CrowdAmbience::FadeOutAll(int32_t step) {
    Hold hold(s_lock);
    DropLayers();
    Cancel(s_masterFade);
    s_masterFade = GameWheel.Add(MasterFadeTick, 0);
    if (s_masterFade)
        s_masterFade->data[0].value = step;
}

int CrowdAmbience::IsBusy() {
    Hold hold(s_lock);
    if (!s_initialised)
        return 0;
    for (const CrowdSlot& slot : s_slots)
        if (slot.inUse)
            return 1;
    return 0;
}

void CrowdAmbience::Shutdown() {
    Hold hold(s_lock);
    if (!s_initialised)
        return;
    Cancel(s_masterFade);
    StopAll();
    s_initialised = false;
}

void CrowdAmbience::Tick() {
    std::unique_lock<std::recursive_mutex> held(s_lock, std::try_to_lock);
    if (!held)
        return; // the main thread rewrites the layers: this step waits for the next tick
    StepChannel(s_channels[0], s_cheerSlot);
    StepChannel(s_channels[1], s_swellSlot);
}
