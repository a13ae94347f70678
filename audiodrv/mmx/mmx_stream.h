// mmxmixer's music stream: the ring is a buffer whose memory is locked once when the stream opens and mixed
// as a looping voice of the library's play list; refills write straight into that memory.
#pragma once

#include <mutex>

#include "audiodrv/mmx/mix_voice.h"
#include "audiodrv/stream_driver.h"

class MmxStreamDriver final : public StreamDriver {
public:
    // For tests: the ring's buffer (null before Open) and the voice that plays it.
    IDirectSoundBuffer* Ring() const { return ring_; }
    MixVoice VoiceNow() const;

private:
    bool CreateRing(const DSBUFFERDESC& desc, int32_t* latencyMs) override;
    void ReleaseRing() override;
    uint32_t RingPlayPosition() override;
    bool LockRing(uint32_t offset, uint32_t bytes, RingRegion* region) override;
    void UnlockRing(const RingRegion& region) override;
    bool StartRing() override;
    void StopRing() override;
    void SetRingVolume(int32_t level) override;
    bool SetRingGain(uint16_t volume) override;

    IDirectSoundBuffer* ring_ = nullptr;
    uint8_t* memory_ = nullptr;
    uint32_t bytes_ = 0;
    MixVoice voice_;
    uint16_t gain_ = 32767; // the caller's volume; fades scale it down
    // Held from LockRing to UnlockRing: the mixer reads this memory with the play list held.
    std::unique_lock<std::recursive_mutex> writing_;
};
