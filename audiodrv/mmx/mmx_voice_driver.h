// mmxmixer's sound-effect voices: instead of a DirectSound buffer per voice it keeps one play list of
// voices (effects, announcer clips, the music stream) and mixes them itself, a block at a time, into the
// game's one output buffer, reading every voice straight from the sample memory the game locked.
//
// One lock per library stands for the play list's busy flag. The timer thread only ever tries it (a
// block, an add or a removal that finds it held waits for the next tick); the main thread's operations
// take it, which also keeps a voice that AllocVoice takes over from staying in the list while it is set up
// for another sound.
#pragma once

#include <cstdint>
#include <mutex>

#include "audiodrv/audio_driver.h"
#include "audiodrv/mmx/mix_kernels.h"
#include "audiodrv/mmx/mix_voice.h"

// The game's output buffer as the mixer sees it.
struct MixOutput {
    uint32_t playCursor = 0;    // bytes
    uint32_t writePosition = 0; // bytes: where the next block goes
    uint32_t bufferBytes = 0;
    float rate = 0.0f;
    uint8_t channels = 0;
    uint8_t bits = 0;
    IDirectSoundBuffer* buffer = nullptr;
};

// The library's output mixer. The game writes the blocks-ahead count; the clip and stream voices of the
// library join the play list through AddVoice and RemoveVoice.
class MmxOutputMixer final : public OutputMixer {
public:
    explicit MmxOutputMixer(MixOutput* output) : output_(output) {}
    ~MmxOutputMixer();

    virtual int32_t Start();
    virtual void Stop();
    // 0, or -1 when the play list is busy: the caller tries again on a later call.
    virtual int32_t AddVoice(MixVoice* voice);
    virtual int32_t RemoveVoice(MixVoice* voice);
    virtual void MixBlock();

    void SetOutput(MixOutput* output) { output_ = output; }

    // For tests: the block size in bytes, whether the play list is being mixed, the voices in it, in order.
    uint32_t BlockBytes() const;
    bool Playing() const;
    int32_t ListLength() const;
    const MixVoice* ListVoice(int32_t index) const;
    const MixOutput* Output() const { return output_; }

private:
    struct Node {
        MixVoice* voice;
        Node* next;
        Node* previous;
    };
    bool Unlink(MixVoice* voice);
    bool RestoreLost();
    void Advance(uint32_t bytes);
    void StartOutput();

    MixOutput* output_;
    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    bool startPending_ = false; // the first block with voices waits at offset 0 for the output to start
    uint32_t startDue_ = 0;     // timeGetTime() when it starts
    uint32_t pendingBytes_ = 0; // that block's size
    int16_t scratch_[kMixScratchSamples];
};

class MmxPlimDrv final : public CPlimDrvReservedSlots {
public:
    MmxPlimDrv() = default;
    ~MmxPlimDrv();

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
    const MixVoice* Voice(int32_t voice) const;

private:
    MixVoice* Find(int32_t voice);
    void Free(MixVoice& v);

    MixVoice* voices_ = nullptr;
    int32_t count_ = 0;
};

// The library's output mixer, for the library's clip and stream voices; null before the first
// CPlimDrv::AttachOutput and after CPlimDrv::Shutdown.
MmxOutputMixer* MmxLibraryMixer();
// The DirectSound object of the last CPlimDrv::Init, which the clips and streams make their buffers with.
IDirectSound* MmxDirectSound();
// The play list's busy flag. Whoever changes a voice that may be in the list, or the memory it plays,
// holds it; the mixer only tries it.
std::recursive_mutex& MmxPlayListBusy();
