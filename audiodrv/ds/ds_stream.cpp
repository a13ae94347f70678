#include "audiodrv/ds/ds_stream.h"

#include "audiodrv/ds/ds_voice_driver.h"

bool DsStreamDriver::CreateRing(const DSBUFFERDESC& desc, int32_t* latencyMs) {
    IDirectSound* directSound = DsDirectSound();
    if (!directSound)
        return false;
    *latencyMs = StreamLatencyMs(directSound);
    IDirectSoundBuffer* buffer = nullptr;
    if (directSound->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK || !buffer)
        return false;
    ring_ = buffer;
    return true;
}

void DsStreamDriver::ReleaseRing() {
    if (!ring_)
        return;
    ring_->Stop();
    ring_->Release();
    ring_ = nullptr;
    started_ = false;
}

// A lost ring stops and refuses its locks. Restored, it plays on if it was playing: the refill writes over
// what the loss took as the play position comes round.
bool DsStreamDriver::RestoreRing() {
    if (ring_->Restore() != DS_OK)
        return false;
    if (started_)
        ring_->Play(0, 0, DSBPLAY_LOOPING);
    return true;
}

uint32_t DsStreamDriver::RingPlayPosition() {
    if (!ring_)
        return 0;
    // The refill may have nothing to write this tick, so the loss is looked for here, every tick.
    DWORD status = 0;
    if (ring_->GetStatus(&status) == DS_OK && (status & DSBSTATUS_BUFFERLOST))
        RestoreRing();
    DWORD play = 0;
    if (ring_->GetCurrentPosition(&play, nullptr) != DS_OK)
        return 0;
    return play;
}

bool DsStreamDriver::LockRing(uint32_t offset, uint32_t bytes, RingRegion* region) {
    if (!ring_)
        return false;
    void *part1 = nullptr, *part2 = nullptr;
    DWORD bytes1 = 0, bytes2 = 0;
    HRESULT result = ring_->Lock(offset, bytes, &part1, &bytes1, &part2, &bytes2, 0);
    if (result == DSERR_BUFFERLOST && RestoreRing())
        result = ring_->Lock(offset, bytes, &part1, &bytes1, &part2, &bytes2, 0);
    if (result != DS_OK || !part1)
        return false;
    *region = {static_cast<uint8_t*>(part1), bytes1, static_cast<uint8_t*>(part2), part2 ? bytes2 : 0};
    return true;
}

void DsStreamDriver::UnlockRing(const RingRegion& region) {
    ring_->Unlock(region.part1, region.bytes1, region.part2, region.bytes2);
}

bool DsStreamDriver::StartRing() {
    if (!ring_)
        return false;
    ring_->SetCurrentPosition(0);
    ring_->Play(0, 0, DSBPLAY_LOOPING);
    started_ = true;
    return true;
}

void DsStreamDriver::StopRing() {
    started_ = false;
    if (ring_)
        ring_->Stop();
}

void DsStreamDriver::SetRingVolume(int32_t level) {
    if (ring_)
        ring_->SetVolume(level);
}
