// A music stream whose ring is plain memory and whose play position the caller moves: for tests and fuzz
// targets of the stream's refill, cues and fades without a sound device.
#pragma once

#include <algorithm>
#include <vector>

#include "audiodrv/stream_driver.h"

class MemoryStream final : public StreamDriver {
public:
    std::vector<uint8_t> ring;
    uint32_t play = 0;
    bool playing = false;
    bool lockFails = false;
    std::vector<int32_t> volumes; // every level set on the ring

private:
    bool CreateRing(const DSBUFFERDESC& desc, int32_t* latencyMs) override {
        ring.assign(desc.dwBufferBytes, 0);
        *latencyMs = kLatencyMs;
        return true;
    }
    void ReleaseRing() override { ring.clear(); }
    uint32_t RingPlayPosition() override { return play; }
    bool LockRing(uint32_t offset, uint32_t bytes, RingRegion* region) override {
        if (lockFails || offset >= ring.size())
            return false;
        const uint32_t first = std::min<uint32_t>(bytes, static_cast<uint32_t>(ring.size()) - offset);
        *region = {ring.data() + offset, first, first < bytes ? ring.data() : nullptr, bytes - first};
        return true;
    }
    void UnlockRing(const RingRegion&) override {}
    bool StartRing() override {
        play = 0;
        playing = true;
        return true;
    }
    void StopRing() override { playing = false; }
    void SetRingVolume(int32_t level) override { volumes.push_back(level); }
};
