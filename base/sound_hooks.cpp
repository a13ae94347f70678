#include "base/sound_hooks.h"

#include <atomic>

namespace {
std::atomic<const SoundHooks*> installed{nullptr};
}

void SetSoundHooks(const SoundHooks* hooks) {
    installed.store(hooks);
}

const SoundHooks* GetSoundHooks() {
    return installed.load();
}

void UpdateSoundIfReady() {
    const SoundHooks* hooks = installed.load();
    if (hooks && hooks->UpdateSound && hooks->VoicesReady && hooks->VoicesReady())
        hooks->UpdateSound();
}
