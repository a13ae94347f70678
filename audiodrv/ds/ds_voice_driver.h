// dsaudio's sound-effect voices: every voice plays through a DirectSound buffer of its own, the sample's
// own buffer when it is free and a duplicate of it otherwise. DirectSound mixes; the driver starts and
// stops buffers, sets rate, pan and volume, shapes the volume with the sample's envelope and keeps a tiny
// silent buffer looping so that the output keeps running.
//
// One lock per library stands for the driver's busy word: CPlimDrv::Update (the timer thread, and the main
// thread during long reads) only tries it and leaves the work to the next tick when another thread holds
// it; every other operation waits for it.
#pragma once

#include <cstdint>

#include "audiodrv/audio_driver.h"

struct DsVoice {
    enum State : uint8_t { kFree = 0, kStopping = 1, kStartAsked = 2, kPlaying = 3, kSetUp = 4 };
    enum Phase : uint8_t { kNotStarted = 0, kAttack = 1, kDecay = 2, kSustain = 3, kRelease = 4 };

    int32_t sample = 0;
    int32_t volumeLevel = 0;    // hundredths of a decibel, as asked for
    int32_t appliedVolume = 0;  // last set on the buffer by a volume or pan operation
    int32_t envelopeOffset = 0; // added to the level while the envelope runs; at most 0
    int32_t pan = 0;            // hundredths of a decibel, as set on the buffer
    int32_t frequency = 0;      // Hz, as set on the buffer
    uint8_t priority = 0;
    uint8_t state = kFree;
    uint8_t lock = 0;
    uint8_t phase = kNotStarted;
    IDirectSoundBuffer* buffer = nullptr; // the sample's own buffer or a duplicate
};

class DsPlimDrv final : public CPlimDrvReservedSlots {
public:
    DsPlimDrv() = default;
    ~DsPlimDrv() = default;

    void ReleaseVoiceBuffer(int32_t localIndex) override;
    int32_t Init(IDirectSound* directSound, const int16_t** volumeTable, const int16_t** panTable,
                 const int16_t** panAttenuationTable) override;
    int32_t SetSampleTable(SampleDesc* descs, SampleRange* ranges, int32_t count) override;
    void Shutdown() override;
    void PlayVoice(int32_t voice) override;
    uint16_t GetVoiceFrequency(int32_t voice) override;
    void SetVoiceFrequency(int32_t voice, uint16_t halfRate) override;
    void SetVoicePan(int32_t voice, int16_t pan) override;
    void SetVoiceVolume(int32_t voice, uint16_t volume, int8_t pan) override;
    void SetVoiceGain(int32_t voice, uint32_t gain) override;
    void SetVoiceVolumeRaw(int32_t voice, int16_t level) override;
    void SetMasterVolume(uint16_t volume) override;
    int32_t AllocVoice(uint8_t priority) override;
    int32_t SetupVoice(int32_t voice, int32_t sample) override;
    void FreeVoice(int32_t voice) override;
    void Update() override;
    void LockVoice(int32_t voice) override;
    void UnlockVoice(int32_t voice) override;
    void StopVoice(int32_t voice) override;
    int32_t VoiceStatus(int32_t voice, int32_t sample) override;
    int32_t AttachOutput(const void* unused, IDirectSoundBuffer* output) override;
    void StopSampleRange(int32_t count, int32_t first) override;

    // For tests: the record of a voice number, or null outside this object's voices.
    const DsVoice* Voice(int32_t voice) const;

private:
    DsVoice* Find(int32_t voice);
    const SampleDesc* SampleOf(const DsVoice& v) const;
    void Free(DsVoice& v);
    void ReleaseBuffer(DsVoice& v);
    void Stop(DsVoice& v);
    void ApplyVolume(DsVoice& v, int32_t compensation);
    void SetRaw(DsVoice& v, int32_t level);
    void EnvelopeStep(DsVoice& v, const SampleDesc& s);
    void Service();

    DsVoice* voices_ = nullptr;
    int32_t count_ = 0; // the voice count the records were made for
};

// The keep-alive buffer's frequency, which the envelope steps sweep (for tests).
int32_t DsKeepAliveFrequency();

// The DirectSound object that CPlimDrv::Init keeps for the whole library (null before it): the clip and
// stream drivers make their buffers from it.
IDirectSound* DsDirectSound();
