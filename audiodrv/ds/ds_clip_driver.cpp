/*
 * Plays announcer clips, each through its own DirectSound buffer. The driver keeps no list of
 * clips, so a handle belongs to the caller from LoadClip until FreeClip.
 */
#include "audiodrv/ds/ds_clip_driver.h"

#include "audiodrv/clip_buffer.h"
#include "audiodrv/decibel_tables.h"
#include "audiodrv/ds/ds_voice_driver.h"

void DsAnnDriver::Delete() {
    delete this;
}

ClipHandle* DsAnnDriver::LoadClip(const char* fileName, ClipRequest* request) {
    // Needed only during loading; the handle keeps just the byte rate from it.
    WAVEFORMATEX format{};
    return LoadClipBuffer(DsDirectSound(), fileName, request, &format);
}

int32_t DsAnnDriver::PlayClip(ClipHandle* clip) {
    if (!clip || !clip->buffer)
        return DSERR_INVALIDPARAM;
    // No looping flag is passed, so the clip plays once.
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
    DeleteClipHandleOnly(clip);
}

void DsAnnDriver::SetClipVolume(ClipHandle* clip, uint16_t volume) {
    // A volume of 32768 gives index 512, which is -602, about half amplitude.
    if (clip && clip->buffer)
        clip->buffer->SetVolume(Decibels().volume[VolumeIndex(volume)]);
}
