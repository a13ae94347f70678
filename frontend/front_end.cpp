#include "frontend/front_end.h"

#include <cstdio>
#include <cstring>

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

// The settings file is written at the configuration sheet's choices and at quitting; a player whose disk
// refuses it learns so, as the file they had stays.
void SaveSettings() {
    Settings::SaveAndTell();
}

// From the front end's reading of the settings to the quit's saving of them: a run that ends in between
// (its window closed, a signal) would lose what the player changed since.
bool s_settingsUnsaved = false;

constexpr size_t kWorkBufferSize = 4592;
// How long the match start waits for the front end's sounds to finish at most.
constexpr uint32_t kSoundWaitMs = 5000;

// The defaults of a first entry, in the order they are written.
void WriteDefaults(GameSetup& s) {
    s.SetModeWord(kModeNormalMatch);
    s.SetSuddenDeath(0);
    s.SetPeriodMinutes(5);
    s.SetRules(1, 1, 1, 1, 0, 0, 0);
    s.SetHudOption(1);
    s.SetPullGoalieOnDelayedPenalty(0, 1);
    s.SetPullGoalieOnDelayedPenalty(1, 1);
    const uint8_t volume = s.SoundPresent() == 1 ? 10 : 0;
    for (int v = 0; v < kVolumes; ++v)
        s.SetVolume(v, volume);
    ApplyVolumes(s);
    s.SetCameraPreset(0);
    for (int option = 0; option < kDrawingOptions; ++option)
        s.SetDrawingOption(DrawingOption(option), 1);
    int32_t width = 640, height = 480, bits = 16;
    GetCurrentDisplayMode(&width, &height, &bits);
    s.SetDisplayMode(static_cast<uint16_t>(width), static_cast<uint16_t>(height),
                     static_cast<uint16_t>(bits));
    s.SetLanguage(kLanguageEnglish);
}

} // namespace

void CopyOptionsToGameSetup(GameSetup& s) {
    const int drawing[kDrawingOptions] = {g_OptionCrowd,      g_OptionBoards,      g_OptionBenches,
                                          g_OptionGlass,      g_OptionIceTextures, g_OptionShadows,
                                          g_OptionPerspective};
    for (int option = 0; option < kDrawingOptions; ++option)
        s.SetDrawingOption(DrawingOption(option), uint8_t(drawing[option]));
    if (s.SoundPresent() == 1) {
        const int sound[kVolumes] = {g_OptionSoundEffects, g_OptionCrowdSound, g_OptionMusic, g_OptionOrgan,
                                     g_OptionAnnouncer};
        for (int v = 0; v < kVolumes; ++v)
            s.SetVolume(v, sound[v] ? 10 : 0);
    }
    s.SetDetailLevel(uint8_t(g_OptionSoundLevel - 1));
}

FrontEnd::FrontEnd() : workBuffer(kWorkBufferSize, 0) {
    crt_srand(static_cast<unsigned>(crt_time(nullptr)));
}

FrontEnd::~FrontEnd() = default;

void FrontEnd::NewGameDefaults() {
    GameSetup& s = g_GameData->setup;
    s.SetPeriodMinutes(5);
    s.SetGoaliePulled(0, 0);
    s.SetGoaliePulled(1, 0);
    s.SetChosenTeam(0, static_cast<uint8_t>(crt_rand() % kLeagueTeams));
    s.SetTeamNumber(0, s.ChosenTeam(0));
    uint8_t opponent;
    do
        opponent = static_cast<uint8_t>(crt_rand() % kLeagueTeams);
    while (opponent == s.ChosenTeam(0));
    s.SetChosenTeam(1, opponent);
    s.SetTeamNumber(1, opponent);
    std::memset(&g_GameData->injuries, 0, sizeof g_GameData->injuries);
    s.ClearUserLines();
    std::memset(g_GameData->saveName, 0, sizeof g_GameData->saveName);
    std::strncpy(g_GameData->saveName, "noname.t", sizeof g_GameData->saveName - 1);
    for (int slot = 0; slot < kControllerSlots; ++slot) {
        s.SetControllerTeam(slot, 255);
        s.SetControllerDevice(slot, 9);
    }
    s.SetControllerSlotCount(0);
}

void FrontEnd::DefaultControllerSlots() {
    GameSetup& s = g_GameData->setup;
    auto append = [&](int device) {
        const int slot = s.ControllerSlotCount();
        if (slot >= kControllerSlots)
            return;
        s.SetControllerDevice(slot, static_cast<uint32_t>(device));
        s.SetControllerSlotCount(static_cast<uint8_t>(slot + 1));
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
    s.SetChosenTeam(0, kDefaultHomeTeam);
    s.SetTeamNumber(0, kDefaultHomeTeam);
    s.SetChosenTeam(1, kDefaultAwayTeam);
    s.SetTeamNumber(1, kDefaultAwayTeam);
    // The databases are part of the installation: without them there is no match to play. Each load comes
    // before the box, which names the file that load found at fault.
    const auto installed = [](bool loaded) {
        return FatalCheck(loaded, "A game data file is missing or damaged: ", TeamDatabase::MissingFile(),
                          ". Please install the game again.");
    };
    if (installed(TeamDatabase::Load()))
        TeamDatabase::SetupTeams(2);
    TeamDatabase::Free();
    if (installed(TeamDatabase::LoadCoaches()))
        TeamDatabase::SetupCoaches(2);
    TeamDatabase::FreeCoaches();
}

void FrontEnd::StartMatch() {
    GameSetup& s = g_GameData->setup;
    if (s.ModeWord() & kModeAttract) {
        s.SetPeriodMinutes(2);
        s.SetOffsideRule(1);
        s.SetLineChangeRule(2);
        s.SetTwoLinePassRule(1);
    }
    if (s.State() == kStateMatch || s.State() == kStateEnded) {
        s.SetState(kStateMatch);
        s.SetGoaliePulled(0, 0);
        s.SetGoaliePulled(1, 0);
        std::memset(&g_GameData->playerStats, 0, sizeof g_GameData->playerStats);
        std::memset(&g_GameData->teamStats, 0, sizeof g_GameData->teamStats);
        s.SetScore(0, 0);
        s.SetScore(1, 0);
        s.SetEventTime(s.PeriodMinutes(), 0);
        s.SetRecordPeriod(1);
        std::memset(&g_GameData->eventLog, 0, sizeof g_GameData->eventLog);
    }
    char line[96];
    std::snprintf(line, sizeof line, "FrontEnd: one match, team %d at home against team %d away\n",
                  s.HomeTeam(), s.AwayTeam());
    DebugPrint(line);
    PostFrontEndMusicStop(0);
    // The front end's music and queued sounds finish before the match loads; a sound that never does is
    // not waited for beyond a few seconds. They end on the sound timer's tick, which the wait leaves the
    // processor to.
    const uint32_t start = g_FrontEndMilliseconds();
    while (SoundPumpIsBusy() && g_FrontEndMilliseconds() - start < kSoundWaitMs)
        FrontEndIdle();
}

void SaveSettingsLeftUnsaved() {
    if (s_settingsUnsaved && g_GameData && g_TextTable) {
        SaveSettings();
        s_settingsUnsaved = false;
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
        s_settingsUnsaved = true;
        if (ShowConfigAtStart) {
            // The configuration sheet's choices win over the file, and are saved at once. The sound system
            // hears the new volumes too, or it would play at the file's levels while the record says else.
            CopyOptionsToGameSetup(s);
            ApplyVolumes(s);
            SaveSettings();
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
            lastResult = static_cast<uint8_t>(ControllerSelect::Run(s.ControllerTeams()));
            screen = lastResult == 1 ? ScreenId::StartMatch : ScreenId::MainMenu;
            break;
        case ScreenId::ControllerConfig:
            lastResult =
                static_cast<uint8_t>(ControllerConfig::Run(s.ControllerDevices(), s.ControllerSlotCount()));
            screen = ScreenId::MainMenu;
            break;
        case ScreenId::MainMenu: {
            uint16_t mode = s.ModeWord();
            lastResult = static_cast<uint8_t>(MainMenu::Run(&mode, &screenOnShow));
            s.SetModeWord(mode);
            screen = screenOnShow;
            if (screen == ScreenId::Exhibition || screen == ScreenId::MainMenu ||
                screen == ScreenId::QuickStart) {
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
            SaveSettings();
            s_settingsUnsaved = false;
            PostFrontEndMusicStop(0);
            return;
        default:
            screen = 0;
            break;
        }
    }
}
