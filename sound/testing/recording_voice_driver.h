// A voice driver that plays nothing and keeps a log of what the sound system asked of it: for tests of the
// voice layer and the event dispatcher.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "audiodrv/audio_driver.h"

class RecordingVoiceDriver final : public CPlimDrvReservedSlots {
public:
    // One sample started: which, at what volume and pan.
    struct Played {
        int32_t sample;
        uint16_t volume;
        int8_t pan;
    };

    explicit RecordingVoiceDriver(int32_t voices = 32) : states_(static_cast<size_t>(voices)) {
        voiceCount = voices;
        noVoice = voices;
    }
    ~RecordingVoiceDriver() = default;

    std::vector<Played> played;     // in the order PlayVoice was asked
    std::vector<std::string> calls; // every call, by name
    std::vector<Played> volumeSets; // every volume asked for: the voice's sample, volume and pan
    bool refuseSetup = false;       // SetupVoice answers the no-voice value, as without a buffer
    int32_t updates = 0;
    std::function<void()> whileUpdating; // run inside Update, on the thread that services the voices
    std::atomic<int32_t> tableCalls{0};  // StopSampleRange, AttachOutput and SetSampleTable, from any thread

    void ReleaseVoiceBuffer(int32_t) override { calls.push_back("ReleaseVoiceBuffer"); }
    int32_t Init(IDirectSound*, const int16_t**, const int16_t**, const int16_t**) override {
        calls.push_back("Init");
        return 0;
    }
    int32_t SetSampleTable(SampleDesc*, SampleRange*, int32_t count) override {
        ++tableCalls;
        calls.push_back("SetSampleTable");
        return count;
    }
    void Shutdown() override { calls.push_back("Shutdown"); }
    void PlayVoice(int32_t voice) override {
        calls.push_back("PlayVoice");
        if (State* s = Find(voice))
            played.push_back({s->sample, s->volume, s->pan});
    }
    uint16_t GetVoiceFrequency(int32_t) override { return 0; }
    void SetVoiceFrequency(int32_t, uint16_t) override { calls.push_back("SetVoiceFrequency"); }
    void SetVoicePan(int32_t, int16_t) override {}
    void SetVoiceVolume(int32_t voice, uint16_t volume, int8_t pan) override {
        calls.push_back("SetVoiceVolume");
        if (State* s = Find(voice)) {
            volumeSets.push_back({s->sample, volume, pan});
            s->volume = volume;
            s->pan = pan;
        }
    }
    void SetVoiceGain(int32_t, uint32_t) override {}
    void SetVoiceVolumeRaw(int32_t, int16_t) override {}
    void SetMasterVolume(uint16_t) override {}
    int32_t AllocVoice(uint8_t) override {
        calls.push_back("AllocVoice");
        for (size_t i = 0; i < states_.size(); ++i)
            if (!states_[i].used) {
                states_[i] = State{};
                states_[i].used = true;
                return firstVoice + static_cast<int32_t>(i);
            }
        return noVoice;
    }
    int32_t SetupVoice(int32_t voice, int32_t sample) override {
        calls.push_back("SetupVoice");
        State* s = Find(voice);
        if (!s || refuseSetup) {
            if (s)
                s->used = false;
            return noVoice;
        }
        s->sample = sample;
        return voice;
    }
    void FreeVoice(int32_t voice) override {
        if (State* s = Find(voice))
            s->used = false;
    }
    void Update() override {
        ++updates;
        if (whileUpdating)
            whileUpdating();
    }
    void LockVoice(int32_t voice) override {
        calls.push_back("LockVoice");
        if (State* s = Find(voice))
            s->locked = true;
    }
    void UnlockVoice(int32_t voice) override {
        calls.push_back("UnlockVoice");
        if (State* s = Find(voice))
            s->locked = false;
    }
    void StopVoice(int32_t) override { calls.push_back("StopVoice"); }
    int32_t VoiceStatus(int32_t voice, int32_t) override {
        const State* s = Find(voice);
        return s && s->locked ? 4 : 0;
    }
    int32_t AttachOutput(const void*, IDirectSoundBuffer*) override {
        ++tableCalls;
        calls.push_back("AttachOutput");
        return 0;
    }
    void StopSampleRange(int32_t, int32_t) override {
        ++tableCalls;
        calls.push_back("StopSampleRange");
    }

    // Frees every voice, as if every sound had ended.
    void EndAll() {
        for (State& s : states_)
            s.used = false;
    }

private:
    struct State {
        bool used = false;
        bool locked = false;
        int32_t sample = -1;
        uint16_t volume = 0;
        int8_t pan = 0;
    };
    State* Find(int32_t voice) {
        const int32_t i = voice - firstVoice;
        return i >= 0 && i < static_cast<int32_t>(states_.size()) ? &states_[static_cast<size_t>(i)]
                                                                  : nullptr;
    }
    std::vector<State> states_;
};
