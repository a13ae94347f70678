/*
 * Plays music from a ring buffer whose memory stays locked from CreateRing to ReleaseRing and is
 * mixed as one looping voice. Refills and the mixer share that memory, so the play list's mutex
 * guards both. LockRing keeps the mutex after it returns, and UnlockRing must follow on the same
 * thread.
 */
#include "audiodrv/mmx/mmx_stream.h"

#include <algorithm>
#include <cmath>

#include "audiodrv/mmx/mmx_voice_driver.h"

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

} // namespace

MixVoice MmxStreamDriver::VoiceNow() const {
    Hold hold(MmxPlayListBusy());
    return voice_;
}

bool MmxStreamDriver::CreateRing(const DSBUFFERDESC& desc, int32_t* latencyMs) {
    IDirectSound* directSound = MmxDirectSound();
    if (!directSound || !desc.lpwfxFormat)
        return false;
    *latencyMs = StreamLatencyMs(directSound);
    IDirectSoundBuffer* buffer = nullptr;
    if (directSound->CreateSoundBuffer(&desc, &buffer, nullptr) != DS_OK || !buffer)
        return false;
    void* memory = nullptr;
    DWORD locked = 0;
    HRESULT result = buffer->Lock(0, desc.dwBufferBytes, &memory, &locked, nullptr, nullptr, 0);
    // A lost buffer gets one restore and one more try.
    if (result == DSERR_BUFFERLOST && buffer->Restore() == DS_OK)
        result = buffer->Lock(0, desc.dwBufferBytes, &memory, &locked, nullptr, nullptr, 0);
    // A shorter lock is refused because the wrap arithmetic takes the locked bytes for the whole
    // ring.
    if (result != DS_OK || !memory || locked != desc.dwBufferBytes) {
        buffer->Release();
        return false;
    }
    Hold hold(MmxPlayListBusy());
    ring_ = buffer;
    memory_ = static_cast<uint8_t*>(memory);
    bytes_ = locked;
    gain_ = 32767;
    voice_ = MixVoice{};
    voice_.Bind(memory_, bytes_, *desc.lpwfxFormat, ring_);
    voice_.SetGain(gain_);
    return true;
}

void MmxStreamDriver::ReleaseRing() {
    if (!ring_)
        return;
    {
        // The voice leaves the list and drops its pointers before the memory is unlocked below, or
        // the mixer could read a released ring.
        Hold hold(MmxPlayListBusy());
        if (MmxOutputMixer* mixer = MmxLibraryMixer())
            mixer->RemoveVoice(&voice_);
        voice_ = MixVoice{};
    }
    ring_->Unlock(memory_, bytes_, nullptr, 0);
    ring_->Release();
    ring_ = nullptr;
    memory_ = nullptr;
    bytes_ = 0;
}

uint32_t MmxStreamDriver::RingPlayPosition() {
    Hold hold(MmxPlayListBusy());
    if (!memory_ || !voice_.readCursor)
        return 0;
    return uint32_t(voice_.readCursor - voice_.dataStart);
}

bool MmxStreamDriver::LockRing(uint32_t offset, uint32_t bytes, RingRegion* region) {
    if (!memory_ || offset >= bytes_)
        return false;
    // The timer thread never waits for the mixer: a refill that finds the list busy is made next tick.
    std::unique_lock<std::recursive_mutex> writing(MmxPlayListBusy(), std::try_to_lock);
    if (!writing)
        return false;
    bytes = std::min(bytes, bytes_);
    // A region past the ring's end goes on at its start: 2048 bytes at offset 15360 of a
    // 16384-byte ring give 1024 there and 1024 at the front.
    const uint32_t first = std::min(bytes, bytes_ - offset);
    *region = {memory_ + offset, first, first < bytes ? memory_ : nullptr, bytes - first};
    // Moved into the member, the lock outlives this call and keeps the mixer out while the caller
    // writes.
    writing_ = std::move(writing);
    return true;
}

void MmxStreamDriver::UnlockRing(const RingRegion&) {
    if (writing_.owns_lock())
        writing_.unlock();
    writing_.release();
}

bool MmxStreamDriver::StartRing() {
    std::unique_lock<std::recursive_mutex> hold(MmxPlayListBusy(), std::try_to_lock);
    MmxOutputMixer* mixer = MmxLibraryMixer();
    if (!hold || !mixer || !memory_)
        return false;
    // Every start rewinds to the ring's first byte, and looping is set here because Bind clears
    // it.
    voice_.readCursor = voice_.dataStart;
    voice_.loop = 1;
    return mixer->AddVoice(&voice_) == 0;
}

void MmxStreamDriver::StopRing() {
    // Waits for the list: the voice must be out of it before its memory is written from a new start.
    Hold hold(MmxPlayListBusy());
    if (MmxOutputMixer* mixer = MmxLibraryMixer())
        mixer->RemoveVoice(&voice_);
    // RemoveVoice leaves the state alone when the list is empty, so idle is set here in any case.
    voice_.state = MixVoice::kIdle;
}

void MmxStreamDriver::SetRingVolume(int32_t level) {
    // A fade's level, hundredths of a decibel below the caller's volume, as a linear gain.
    const double scale = level <= -10000 ? 0.0 : std::pow(10.0, double(level) / 2000.0);
    Hold hold(MmxPlayListBusy());
    voice_.SetGain(uint16_t(std::lround(std::min(scale, 1.0) * gain_)));
}

// Sets the base for later fades and replaces whatever level a fade had left on the voice.
bool MmxStreamDriver::SetRingGain(uint16_t volume) {
    Hold hold(MmxPlayListBusy());
    gain_ = uint16_t(volume >> 1);
    voice_.SetGain(gain_);
    return true;
}
