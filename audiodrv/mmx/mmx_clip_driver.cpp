/*
 * Loads announcer clips whole and plays each through a voice that the library's mixer reads
 * straight from the clip's locked buffer. The handle owns buffer, lock and voice, while the play
 * list holds just a pointer to the voice, so the voice must leave the list before any of them is
 * released.
 */
#include "audiodrv/mmx/mmx_clip_driver.h"

#include <mutex>
#include <new>

#include "audiodrv/clip_buffer.h"
#include "audiodrv/mmx/mmx_voice_driver.h"

namespace {

using Hold = std::lock_guard<std::recursive_mutex>;

void ReleaseBuffer(ClipHandle& clip) {
    if (!clip.buffer)
        return;
    // The lock taken at load ends here, before the reference to the buffer is given up.
    if (clip.memory)
        clip.buffer->Unlock(clip.memory, clip.dataSize, nullptr, 0);
    clip.buffer->Release();
    clip.buffer = nullptr;
    clip.memory = nullptr;
}

} // namespace

void MmxAnnDriver::Delete() {
    delete this;
}

ClipHandle* MmxAnnDriver::LoadClip(const char* fileName, ClipRequest* request) {
    WAVEFORMATEX format{};
    ClipHandle* clip = LoadClipBuffer(MmxDirectSound(), fileName, request, &format);
    if (!clip)
        return nullptr;
    clip->voice = new (std::nothrow) MixVoice;
    if (!clip->voice) {
        ReleaseBuffer(*clip);
        delete clip;
        return nullptr;
    }
    clip->voice->Bind(clip->memory, clip->dataSize, format, clip->buffer);
    return clip;
}

int32_t MmxAnnDriver::PlayClip(ClipHandle* clip) {
    if (!clip || !clip->voice)
        return -1;
    // The voice goes on from where its read cursor stands: a clip that ended ends again at once.
    MmxOutputMixer* mixer = MmxLibraryMixer();
    return mixer ? mixer->AddVoice(clip->voice) : -1;
}

int32_t MmxAnnDriver::IsClipPlaying(ClipHandle* clip) {
    if (!clip || !clip->buffer || !clip->voice)
        return 0;
    // The mixer sets a voice idle when its sound ends, under this same mutex, so polling sees the
    // end without a callback.
    Hold hold(MmxPlayListBusy());
    const uint8_t state = clip->voice->state;
    return state == MixVoice::kStartAsked || state == MixVoice::kInList ? 1 : 0;
}

void MmxAnnDriver::FreeClip(ClipHandle** clip) {
    if (!clip || !*clip)
        return;
    {
        // Waits for the list, so that no node is left pointing at the voice or the memory it reads.
        Hold hold(MmxPlayListBusy());
        // RemoveVoice only tries the mutex and gives up when it is busy; holding the recursive
        // mutex here already makes that try succeed.
        if (MixVoice* voice = (*clip)->voice) {
            if (MmxOutputMixer* mixer = MmxLibraryMixer())
                mixer->RemoveVoice(voice);
            delete voice;
            (*clip)->voice = nullptr;
        }
        ReleaseBuffer(**clip);
    }
    delete *clip;
    *clip = nullptr;
}

void MmxAnnDriver::DeleteClipHandle(ClipHandle** clip) {
    DeleteClipHandleOnly(clip);
}

void MmxAnnDriver::SetClipVolume(ClipHandle* clip, uint16_t volume) {
    if (!clip || !clip->voice)
        return;
    // Keeps the gain and its four lanes from changing in the middle of a block.
    Hold hold(MmxPlayListBusy());
    clip->voice->SetVolume(volume);
}
