// dsaudio's music stream: the ring is a DirectSound buffer of its own that plays itself in a loop and is
// refilled through lock and unlock.
#pragma once

#include "audiodrv/stream_driver.h"

class DsStreamDriver final : public StreamDriver {
public:
    // For tests: the ring's buffer, null before Open.
    IDirectSoundBuffer* Ring() const { return ring_; }

private:
    bool CreateRing(const DSBUFFERDESC& desc, int32_t* latencyMs) override;
    void ReleaseRing() override;
    uint32_t RingPlayPosition() override;
    bool LockRing(uint32_t offset, uint32_t bytes, RingRegion* region) override;
    void UnlockRing(const RingRegion& region) override;
    bool StartRing() override;
    void StopRing() override;
    void SetRingVolume(int32_t level) override;
    bool RestoreRing();

    IDirectSoundBuffer* ring_ = nullptr;
    bool started_ = false; // between StartRing and StopRing: a ring restored after a loss plays on
};
