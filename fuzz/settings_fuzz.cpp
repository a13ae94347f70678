// Feeds arbitrary bytes to the settings file's reader: what it accepts must land in the game-setup record
// and the joysticks' button maps only within their ranges, and nothing outside the file may be read.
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
    Settings::Apply(std::vector<uint8_t>(data, data + size));
    return 0;
}
