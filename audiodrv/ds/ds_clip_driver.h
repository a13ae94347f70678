// dsaudio's announcer clips: each clip is read whole into a DirectSound buffer of its own, which stays
// locked for the clip's life, and DirectSound plays it at the clip's own rate.
#pragma once

#include "audiodrv/audio_driver.h"

class DsAnnDriver final : public CAnnDriver {
public:
    DsAnnDriver() = default;
    ~DsAnnDriver() = default;

    int32_t Reserved0(int32_t, int32_t) override { return 0; }
    void Delete() override;
    ClipHandle* LoadClip(const char* fileName, ClipRequest* request) override;
    int32_t PlayClip(ClipHandle* clip) override;
    int32_t IsClipPlaying(ClipHandle* clip) override;
    void FreeClip(ClipHandle** clip) override;
    void DeleteClipHandle(ClipHandle** clip) override;
    void SetClipVolume(ClipHandle* clip, uint16_t volume) override;
};
