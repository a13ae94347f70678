#include "sound/sound_system.h"

#include <cstring>

#include "base/sound_hooks.h"

HWND SoundWindow = nullptr;
std::atomic<uint8_t> SoundVoiceUpdate{0};
std::atomic<uint8_t> SoundVoicesReady{0};
std::atomic<uint8_t> SoundMusicActive{0};
std::atomic<uint8_t> SoundAnnouncerReady{0};
std::atomic<uint8_t> SoundCrowdActive{0};

namespace {

char s_dirs[kSoundDirs][256];

void SetDir(SoundDir which, const char* dir) {
    const size_t length = dir ? std::strlen(dir) : 0;
    if (length >= sizeof s_dirs[which]) {
        s_dirs[which][0] = '\0';
        return;
    }
    std::memcpy(s_dirs[which], dir, length);
    s_dirs[which][length] = '\0';
}

bool VoicesReady() {
    return SoundVoicesReady.load() != 0;
}
bool MusicActive() {
    return SoundMusicActive.load() != 0;
}
bool AnnouncerReady() {
    return SoundAnnouncerReady.load() != 0;
}
bool CrowdActive() {
    return SoundCrowdActive.load() != 0;
}

const SoundHooks kHooks = {UpdateSound, MusicService, AnnouncerTick,  CrowdAmbience::Tick,
                           VoicesReady, MusicActive,  AnnouncerReady, CrowdActive};

} // namespace

void SetAudioDriverDir(const char* dir) {
    SetDir(kAudioDriverDir, dir);
}
void SetSoundEffectsDir(const char* dir) {
    SetDir(kSoundEffectsDir, dir);
}
void SetFrontEndMusicDir(const char* dir) {
    SetDir(kFrontEndMusicDir, dir);
}
void SetRinkMusicDir(const char* dir) {
    SetDir(kRinkMusicDir, dir);
}
void SetGeneralAnnouncerDir(const char* dir) {
    SetDir(kGeneralAnnouncerDir, dir);
}
void SetPlayerAnnouncerDir(const char* dir) {
    SetDir(kPlayerAnnouncerDir, dir);
}

const char* SoundDirectory(SoundDir which) {
    return which < kSoundDirs ? s_dirs[which] : "";
}

int SoundInit() {
    // The tick services through the hooks; with nothing ready it calls nothing.
    SetSoundHooks(&kHooks);
    return kSoundNoDirectSound;
}

void SoundShutdown() {
    SoundVoicesReady = 0;
    SoundMusicActive = 0;
    SoundAnnouncerReady = 0;
    SoundCrowdActive = 0;
}

int SoundIsBusy() {
    return 0;
}

void UpdateSound() {}
void MusicService() {}
void AnnouncerTick() {}
void CrowdAmbience::Tick() {}
