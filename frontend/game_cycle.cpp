#include "frontend/game_cycle.h"

#include <cstdio>
#include <cstdlib>
#include <new>

#include "base/block_reader.h"
#include "base/driver_library.h"
#include "base/file_access.h"
#include "base/file_system.h"
#include "base/timer_wheel.h"
#include "base/timers.h"
#include "frontend/front_end.h"
#include "frontend/resource_cache.h"
#include "frontend/text_table.h"
#include "input/controller_manager.h"
#include "input/message_pump.h"
#include "match/game_data.h"
#include "match/sound_events.h"
#include "sound/sound_system.h"

FileSystem* g_FileSystem = nullptr;

namespace {

bool s_timersStarted = false;

constexpr int kNoFrontEndExit = -1;
constexpr int kTimerPoolSize = 40;
constexpr int kServicesVersion = 31;

// The wait for the sound system to go quiet is bounded: the 16 ms tick no longer runs, so a sound system that
// stays busy would otherwise hold the program for ever.
constexpr int kSoundWaitSteps = 200;
constexpr DWORD kSoundWaitStepMs = 10;

// Stores the folder of a data file (or of a driver library) the sound system reads from; a file not found
// leaves that folder unset.
void ResolveSoundDir(const char* reference, void (*set)(const char*)) {
    char resolved[FileAccess::kPathSize];
    char dir[256];
    if ((ResolveDriverLibrary(reference, resolved) || FileAccess::ResolvePath(reference, resolved)) &&
        DirectoryOf(resolved, dir, sizeof dir))
        set(dir);
}

} // namespace

int StartGameServices(int noFileSystemExit) {
    g_FileSystem = new (std::nothrow) FileSystem;
    if (!g_FileSystem) {
        std::printf("Unable to initialize file system!\n");
        std::fflush(stdout);
        std::exit(noFileSystemExit);
    }
    InitSystemServices(kServicesVersion, "Version 31 Final");
    CreateTimerPool(kTimerPoolSize);
    GameWheel.Init();
    SoundWheel.Init();
    InitFileDevice();

    g_SoundVoiceUpdate = 1;
    g_SoundWindow = MainWindow;
    ResolveSoundDir("system\\dsaudio.dll", SetAudioDriverDir);
    ResolveSoundDir("sound\\data\\fl98fem.wax", SetSoundEffectsDir);
    ResolveSoundDir("sound\\music\\frontend\\hell.wav", SetFrontEndMusicDir);
    ResolveSoundDir("sound\\music\\rink\\organ01.wav", SetRinkMusicDir);
    ResolveSoundDir("sound\\announce\\general\\generaln.anc", SetGeneralAnnouncerDir);
    ResolveSoundDir("sound\\announce\\players\\ktxbstn.anc", SetPlayerAnnouncerDir);
    const int soundResult = SoundInit();
    SoundEvent(kSoundStartUp, 0, 0, 0);
    Timers::EnableGameTick();
    s_timersStarted = true;
    return soundResult;
}

bool CreateFrontEndServices(ResourceCache* (*makeCache)()) {
    if (!g_Keyboard)
        return false;
    g_Keyboard->EnterMenuMode();
    g_Keyboard->buffering = 0;
    if (!g_ControllerManager)
        return false;
    g_ResourceCache = makeCache();
    if (!g_ResourceCache || !AllocGameData())
        return false;
    new (std::nothrow) TextTable;
    return g_TextTable != nullptr;
}

void RunFrontEndAndMatches(int soundResult, void (*matchLoop)()) {
    g_ResourceCache->SetBudget(0);
    GameSetup& setup = g_GameData->setup;
    setup.SetSoundPresent(soundResult == kSoundNoDirectSound ? 0 : 1);
    setup.SetState(kStateMatch);
    for (;;) {
        g_FrontEnd = new (std::nothrow) FrontEnd;
        if (!g_FrontEnd)
            std::exit(kNoFrontEndExit);
        g_FrontEnd->AllocBuffers();
        g_FrontEnd->Run(1);
        g_FrontEnd->FreeBuffers();
        delete g_FrontEnd;
        g_FrontEnd = nullptr;
        if (setup.State() == kStateQuit)
            break;
        // The match ends the program, but the front end is entered once more on its way out: that pass frees
        // the match art and saves the settings, so the language, camera and button maps chosen on the way
        // into the match are there at the next start.
        matchLoop();
    }
    delete g_TextTable;
    FreeGameData();
}

void FreeFrontEndServices() {
    SaveSettingsLeftUnsaved();
    if (g_FrontEnd) {
        g_FrontEnd->FreeBuffers();
        delete g_FrontEnd;
        g_FrontEnd = nullptr;
    }
    if (g_TextTable) {
        delete g_TextTable;
        FreeGameData();
    }
    delete g_ResourceCache;
    g_ResourceCache = nullptr;
    delete g_ControllerManager;
    g_ControllerManager = nullptr;
    delete g_MenuInput;
    g_MenuInput = nullptr;
}

void StopGameTimersIfStarted() {
    if (s_timersStarted) {
        Timers::Shutdown();
        s_timersStarted = false;
    }
}

void StopSoundSystem() {
    SoundEvent(kSoundShutdown, 0, 0, 0);
    for (int step = 0; SoundIsBusy() && step < kSoundWaitSteps; ++step) {
        GameWheel.AdvanceTo(GameTickCount.load());
        Sleep(kSoundWaitStepMs);
    }
    SoundShutdown();
}

void OpenFeaturesFile() {
    char command[FileAccess::kPathSize + 32];
    if (NotepadCommand(command, sizeof command, FileAccess::cdDrive, FileAccess::installDrive,
                       FileAccess::installPath))
        WinExec(command, SW_SHOWDEFAULT);
}
