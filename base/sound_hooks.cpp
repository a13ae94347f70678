/*
 * Keeps the sound system's table in one atomic pointer and calls its routines from there; one runs
 * only when it and its ready flag are present and the flag returns true.
 */
#include "base/sound_hooks.h"

#include <atomic>

namespace {
std::atomic<const SoundHooks*> s_installed{nullptr};
}

void SetSoundHooks(const SoundHooks* hooks) {
    s_installed.store(hooks);
}

const SoundHooks* GetSoundHooks() {
    return s_installed.load();
}

void UpdateSoundIfReady() {
    // Loaded once, so a table removed by another thread cannot turn null between the check and the
    // call.
    const SoundHooks* hooks = s_installed.load();
    if (hooks && hooks->UpdateSound && hooks->VoicesReady && hooks->VoicesReady())
        hooks->UpdateSound();
}

void ServiceSoundTick() {
    const SoundHooks* hooks = GetSoundHooks();
    if (!hooks)
        return;
    if (hooks->UpdateSound && hooks->VoicesReady && hooks->VoicesReady())
        hooks->UpdateSound();
    if (hooks->MusicService && hooks->MusicActive && hooks->MusicActive())
        hooks->MusicService();
    if (hooks->AnnouncerTick && hooks->AnnouncerReady && hooks->AnnouncerReady())
        hooks->AnnouncerTick();
    if (hooks->CrowdTick && hooks->CrowdActive && hooks->CrowdActive())
        hooks->CrowdTick();
}
