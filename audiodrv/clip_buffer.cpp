#include "audiodrv/clip_buffer.h"

#include <new>

#include "audiodrv/sound_file.h"

namespace {

// Volume control, mixed in software: a clip needs nothing else of DirectSound.
constexpr DWORD kClipFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_LOCSOFTWARE;

} // namespace

ClipHandle* LoadClipBuffer(IDirectSound* directSound, const char* fileName, ClipRequest* request,
                           WAVEFORMATEX* format) {
    if (!fileName || !request || !directSound || !format)
        return nullptr;
    auto* clip = new (std::nothrow) ClipHandle;
    if (!clip)
        return nullptr;
    *format = WAVEFORMATEX{};
    if (OpenWaveFile(fileName, &clip->file, format, request) != 0) {
        delete clip;
        return nullptr;
    }
    // The reader has checked that the data lies inside the file, so the buffer is never larger than it.
    const DWORD size = request->dataSize;
    DSBUFFERDESC desc{sizeof(DSBUFFERDESC), kClipFlags, size, 0, format};
    if (size == 0 || directSound->CreateSoundBuffer(&desc, &clip->buffer, nullptr) != DS_OK ||
        !clip->buffer) {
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
    clip->byteRate = format->nAvgBytesPerSec;
    return clip;
}

void DeleteClipHandleOnly(ClipHandle** clip) {
    if (!clip)
        return;
    delete *clip;
    *clip = nullptr;
}
