// mmxmixer's announcer clips: each clip is read whole into a buffer of its own, locked for the clip's life,
// and its memory is mixed as a voice of the library's play list, sample for sample at the output's rate.
#pragma once

#include "audiodrv/audio_driver.h"

class MmxAnnDriver final : public CAnnDriver {
public:
    MmxAnnDriver() = default;
    ~MmxAnnDriver() = default;

    int32_t Reserved0(int32_t, int32_t) override { return 0; }
    void Delete() override;
    ClipHandle* LoadClip(const char* fileName, ClipRequest* request) override;
    // 0 when the clip joined the play list; -1 when the list is busy (the caller may try again) or there is
    // no output to mix into yet.
    int32_t PlayClip(ClipHandle* clip) override;
    int32_t IsClipPlaying(ClipHandle* clip) override;
    void FreeClip(ClipHandle** clip) override;
    void DeleteClipHandle(ClipHandle** clip) override;
    void SetClipVolume(ClipHandle* clip, uint16_t volume) override;
};
