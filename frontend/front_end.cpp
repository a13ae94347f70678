#include "frontend/front_end.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "base/app_state.h"
#include "base/config_flags.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "frontend/screen_art.h"
#include "frontend/screens.h"
#include "frontend/settings_file.h"
#include "frontend/sound_calls.h"
#include "frontend/text_table.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/team_codes.h"
#include "match/team_database.h"
#include "shim/crt.h"

FrontEnd* g_FrontEnd = nullptr;
void (*g_UnloadMatchArt)() = nullptr;

namespace {

constexpr size_t kWorkBufferSize = 4592;
// How long the match start waits for the front end's sounds to finish at most.
constexpr uint32_t kSoundWaitMs = 5000;

void ApplyVolumes(const GameSetup& s) {
    SetMusicVolume(s.Byte(95), 0);
    SetOrganVolume(s.Byte(96), 0);
    SetEffectsVolume(s.Byte(93), 0);
    SetAnnouncerVolume(s.Byte(97), 0);
    SetCrowdVolume(s.Byte(94), 0);
}

// The defaults of a first entry, in the order they are written.
void WriteDefaults(GameSetup& s) {
    s.SetModeWord(kModeNormalMatch);
    s.SetByte(69, 0);
    s.SetByte(79, 5);
    for (int b = 81; b <= 84; ++b)
        s.SetByte(size_t(b), 1);
    for (int b = 85; b <= 87; ++b)
        s.SetByte(size_t(b), 0);
    for (int b = 88; b <= 90; ++b)
        s.SetByte(size_t(b), 1);
    const uint8_t volume = s.SoundPresent() == 1 ? 10 : 0;
    for (int b = 93; b <= 97; ++b)
        s.SetByte(size_t(b), volume);
    ApplyVolumes(s);
    s.SetByte(70, 0);
    for (int b = 72; b <= 78; ++b)
        s.SetByte(size_t(b), 1);
    int32_t width = 640, height = 480, bits = 16;
    GetCurrentDisplayMode(&width, &height, &bits);
    bytes::SetU16(s.bytes + 0, static_cast<uint16_t>(width));
    bytes::SetU16(s.bytes + 2, static_cast<uint16_t>(height));
    bytes::SetU16(s.bytes + 4, static_cast<uint16_t>(bits));
    s.SetByte(98, kLanguageEnglish);
}

} // namespace

FrontEnd::FrontEnd() : workBuffer(kWorkBufferSize, 0) {
    crt_srand(static_cast<unsigned>(std::time(nullptr)));
}

FrontEnd::~FrontEnd() = default;

void FrontEnd::NewGameDefaults() {
    GameSetup& s = g_GameData->setup;
    s.SetByte(79, 5);
    s.SetByte(91, 0);
    s.SetByte(92, 0);
    s.SetByte(12, static_cast<uint8_t>(crt_rand() % kLeagueTeams));
    s.SetByte(6, s.Byte(12));
    uint8_t opponent;
    do
        opponent = static_cast<uint8_t>(crt_rand() % kLeagueTeams);
    while (opponent == s.Byte(12));
    s.SetByte(13, opponent);
    s.SetByte(7, opponent);
    std::memset(&g_GameData->injuries, 0, sizeof g_GameData->injuries);
    std::memset(s.bytes + 140, 0, 214 - 140);
    std::memset(g_GameData->saveName, 0, sizeof g_GameData->saveName);
    std::strncpy(g_GameData->saveName, "noname.t", sizeof g_GameData->saveName - 1);
    for (int slot = 0; slot < 8; ++slot) {
        s.SetControllerTeam(slot, 255);
        s.SetControllerDevice(slot, 9);
    }
    s.SetByte(31, 0);
}

void FrontEnd::DefaultControllerSlots() {
    GameSetup& s = g_GameData->setup;
    auto append = [&](int device) {
        const int slot = s.Byte(31);
        if (slot >= 8)
            return;
        s.SetControllerDevice(slot, static_cast<uint32_t>(device));
        s.SetByte(31, static_cast<uint8_t>(slot + 1));
    };
    for (int device = 3; device <= 8; ++device)
        if (g_ControllerManager && g_ControllerManager->Device(device))
            append(device);
    append(0);
    append(1);
}

void FrontEnd::SetUpMatchTeams() {
    GameSetup& s = g_GameData->setup;
    s.SetModeWord(kModeNormalMatch);
    s.SetByte(12, kDefaultHomeTeam);
    s.SetByte(6, kDefaultHomeTeam);
    s.SetByte(13, kDefaultAwayTeam);
    s.SetByte(7, kDefaultAwayTeam);
    // The databases are part of the installation: without them there is no match to play.
    if (FatalCheck(TeamDatabase::Load(), "A game data file is missing or damaged: ", TeamDatabase::MissingFile(),
                   ". Please install the game again."))
        TeamDatabase::SetupTeams(2);
    TeamDatabase::Free();
    if (FatalCheck(TeamDatabase::LoadCoaches(), "A game data file is missing or damaged: ",
                   TeamDatabase::MissingFile(), ". Please install the game again."))
        TeamDatabase::SetupCoaches(2);
    TeamDatabase::FreeCoaches();
}

void FrontEnd::StartMatch() {
    GameSetup& s = g_GameData->setup;
    if (s.ModeWord() & kModeAttract) {
        s.SetByte(79, 2);
        s.SetByte(85, 1);
        s.SetByte(86, 2);
        s.SetByte(87, 1);
    }
    if (s.State() == kStateMatch || s.State() == kStateEnded) {
        s.SetState(kStateMatch);
        s.SetByte(91, 0);
        s.SetByte(92, 0);
        std::memset(&g_GameData->playerStats, 0, sizeof g_GameData->playerStats);
        std::memset(&g_GameData->teamStats, 0, sizeof g_GameData->teamStats);
        s.SetByte(215, 0);
        s.SetByte(216, 0);
        s.SetByte(218, 0);
        s.SetByte(217, s.Byte(79));
        s.SetByte(80, 1);
        std::memset(&g_GameData->eventLog, 0, sizeof g_GameData->eventLog);
    }
    char line[96];
    std::snprintf(line, sizeof line, "FrontEnd: one match, team %d at home against team %d away\n", s.HomeTeam(),
                  s.AwayTeam());
    DebugPrint(line);
    PostFrontEndMusicStop(0);
    // The front end's music and queued sounds finish before the match loads; a sound that never does is
    // not waited for beyond a few seconds.
    const uint32_t start = g_FrontEndMilliseconds();
    while (SoundPumpIsBusy() && g_FrontEndMilliseconds() - start < kSoundWaitMs) {
    }
}

void FrontEnd::Run(int firstEntry) {
    if (!g_GameData)
        return;
    GameSetup& s = g_GameData->setup;
    uint8_t screen;
    if (s.State() == kStateMatch) {
        screen = ScreenId::Title;
        if (firstEntry) {
            WriteDefaults(s);
            screenOnShow = 0;
            NewGameDefaults();
            DefaultControllerSlots();
        }
        Settings::Load();
        if (ShowConfigAtStart) {
            // The configuration sheet's choices win over the file, and are saved at once. The sound system
            // hears the new volumes too, or it would play at the file's levels while the record says else.
            CopyOptionsToGameSetup(s.bytes);
            ApplyVolumes(s);
            Settings::Save();
        }
        PostFrontEndSoundSet();
    } else {
        if (g_UnloadMatchArt)
            g_UnloadMatchArt();
        screen = ScreenId::Quit;
    }
    while (screen != 0) {
        FrontEndMusicForScreen(screen);
        switch (screen) {
        case ScreenId::Title:
            lastResult = static_cast<uint8_t>(TitleScreen::Run(&screen));
            break;
        case ScreenId::ControllerSelect:
            lastResult = static_cast<uint8_t>(ControllerSelect::Run(s.bytes + 15));
            screen = lastResult == 1 ? ScreenId::StartMatch : ScreenId::MainMenu;
            break;
        case ScreenId::ControllerConfig:
            lastResult = static_cast<uint8_t>(ControllerConfig::Run(s.bytes + 32, s.Byte(31)));
            screen = ScreenId::MainMenu;
            break;
        case ScreenId::MainMenu: {
            uint16_t mode = s.ModeWord();
            lastResult = static_cast<uint8_t>(MainMenu::Run(&mode, &screenOnShow));
            s.SetModeWord(mode);
            screen = screenOnShow;
            if (screen == ScreenId::Exhibition || screen == ScreenId::MainMenu || screen == ScreenId::QuickStart) {
                SetUpMatchTeams();
                screen = ScreenId::ControllerSelect;
            } else if (screen != ScreenId::ControllerConfig && screen != ScreenId::Quit) {
                screen = ScreenId::MainMenu; // the idle time-out, and what this build does not have
            }
            break;
        }
        case ScreenId::StartMatch:
            StartMatch();
            return;
        case ScreenId::Quit:
            s.SetState(kStateQuit);
            Settings::Save();
            PostFrontEndMusicStop(0);
            return;
        default:
            screen = 0;
            break;
        }
    }
}
