#include "frontend/front_end.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "match/game_data.h"
#include "match/lineup.h"
#include "base/config_flags.h"
#include "engine/display_devices.h"
#include "base/app_state.h"
#include "shim/windows.h"

FrontEnd* g_FrontEnd = nullptr;
int FrontEnd::passes = 0;

namespace {
constexpr size_t kWorkBufferSize = 4592;
}

FrontEnd::FrontEnd() : workBuffer(kWorkBufferSize, 0) {}

FrontEnd::~FrontEnd() = default;

void FrontEnd::Run(int first) {
    if (!g_GameData)
        return;
    GameSetup& setup = g_GameData->setup;
    const bool firstEntry = passes++ == 0;
    if (!firstEntry) {
        setup.SetState(kStateQuit);
        return;
    }
    std::srand(unsigned(std::time(nullptr)));
    setup.SetMatchDefaults(); // team 8 at home, team 17 away
    if (first && ShowConfigAtStart)
        CopyOptionsToGameSetup(setup.bytes);
    int32_t width = 640, height = 480, bits = 16;
    GetCurrentDisplayMode(&width, &height, &bits);
    bytes::SetU16(setup.bytes + 0, uint16_t(width));
    bytes::SetU16(setup.bytes + 2, uint16_t(height));
    bytes::SetU16(setup.bytes + 4, uint16_t(bits));
    FillStandInLineup(g_GameData);
    setup.SetState(kStateMatch);
    char line[96];
    std::snprintf(line, sizeof line, "FrontEnd: one match, team %d at home against team %d away\n",
                  setup.HomeTeam(), setup.AwayTeam());
    OutputDebugStringA(line);
}
