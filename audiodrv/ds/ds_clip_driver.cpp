#include "audiodrv/ds/ds_clip_driver.h"

#include <new>

#include "audiodrv/decibel_tables.h"
#include "audiodrv/ds/ds_voice_driver.h"
#include "audiodrv/sound_file.h"

namespace {

// Volume control, mixed in software: a clip needs nothing else of DirectSound.
constexpr DWORD kClipFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;

} // namespace

void DsAnnDriver::Delete() {
    delete this;
}

ClipHandle* DsAnnDriver::LoadClip(const char* fileName, ClipRequest* request) {
    IDirectSound* directSound = DsDirectSound();
    if (!fileName || !request || !directSound)
        return nullptr;
    auto* clip = new (std::nothrow) ClipHandle;
    if (!clip)
        return nullptr;
    WAVEFORMATEX format{};
    if (OpenWaveFile(fileName, &clip->file, &format, request) != 0) {
        delete clip;
        return nullptr;
    }
    // The reader has checked that the data lies inside the file, so the buffer is never larger than it.
    const DWORD size = request->dataSize;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kClipFlags, size, 0, &format};
    if (size == 0 || directSound->CreateSoundBuffer(&desc, &clip->buffer, nullptr) != DS_OK || !clip->buffer) {
        CloseWaveFile(clip->file);
        delete clip;
        return nullptr;
    }
    void* memory = nullptr;
    DWORD locked = 0;
    if (clip->buffer->Lock(0, size, &memory, &locked, nullptr, nullptr, 0) != DS_OK || locked != size) {
        CloseWaveFile(clip->file);
        clip->buffer->Release();
        delete clip;
        return nullptr;
    }
    clip->memory = static_cast<uint8_t*>(memory);
    clip->dataSize = size;
    // A short read closes the file itself.
    if (ReadWaveData(clip->file, clip->memory, size) != 0) {
        clip->buffer->Unlock(memory, locked, nullptr, 0);
        clip->buffer->Release();
        delete clip;
        return nullptr;
    }
    CloseWaveFile(clip->file);
    clip->file = nullptr;
    clip->byteRate = format.nAvgBytesPerSec;
    return clip;
}

int32_t DsAnnDriver::PlayClip(ClipHandle* clip) {
    if (!clip || !clip->buffer)
        return DSERR_INVALIDPARAM;
    return clip->buffer->Play(0, 0, 0);
}

int32_t DsAnnDriver::IsClipPlaying(ClipHandle* clip) {
    if (!clip || !clip->buffer)
        return 0;
    DWORD status = 0;
    if (clip->buffer->GetStatus(&status) != DS_OK)
        return 0;
    return status & DSBSTATUS_PLAYING ? 1 : 0;
}

void DsAnnDriver::FreeClip(ClipHandle** clip) {
    if (!clip || !*clip)
        return;
    if (IDirectSoundBuffer* buffer = (*clip)->buffer) {
        buffer->Stop();
        buffer->Release();
    }
    delete *clip;
    *clip = nullptr;
}

void DsAnnDriver::DeleteClipHandle(ClipHandle** clip) {
    if (!clip)
        return;
    delete *clip;
    *clip = nullptr;
}

void DsAnnDriver::SetClipVolume(ClipHandle* clip, uint16_t volume) {
    if (clip && clip->buffer)
        clip->buffer->SetVolume(Decibels().volume[VolumeIndex(volume)]);
}
