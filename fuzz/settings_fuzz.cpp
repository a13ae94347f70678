// Feeds arbitrary bytes to the settings file's reader, and to the save that keeps its absent joysticks'
// maps: what it accepts must land in the game-setup record and the joysticks' button maps only within
// their ranges, nothing outside the file may be read, and what a save writes holds one map record
// for each joystick.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "frontend/settings_file.h"
#include "input/controller_manager.h"
#include "match/game_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameData* game = AllocGameData();
    static ControllerManager* controllers = [] {
        auto* m = new ControllerManager;
        g_ControllerManager = m;
        // Six joysticks of different button counts in the default slots.
        for (int j = 0; j < ControllerManager::kJoysticks; ++j)
            m->joysticks[j]->buttonCount = j * 5;
        return m;
    }();
    (void)controllers;
    for (int slot = 0; slot < 8; ++slot)
        game->setup.SetControllerDevice(slot, slot < 6 ? uint32_t(slot + 3) : uint32_t(slot - 6));
    const std::vector<uint8_t> file(data, data + size);
    Settings::Apply(file);
    // Saving over the file keeps what it holds for the joysticks without buttons (the first): whatever it
    // holds, the bytes written read back whole.
    const std::vector<uint8_t> saved = Settings::KeepAbsentJoysticksMaps(Settings::Encode(), file);
    size_t at = kSettingsFixedSize;
    int records = 0;
    for (; at < saved.size(); at += 1 + size_t(saved[at]))
        ++records;
    if (at != saved.size() || records != ControllerManager::kJoysticks)
        __builtin_trap();
    return 0;
}
