#include "game3d/shell.h"

#include <cctype>
#include <cstring>
#include <new>

#include "base/app_state.h"
#include "base/block_heap.h"
#include "base/config_flags.h"
#include "base/file_access.h"
#include "base/file_system.h"
#include "base/program_start.h"
#include "base/tick_services.h"
#include "base/timer_wheel.h"
#include "base/timers.h"
#include "engine/display_devices.h"
#include "engine/inventory.h"
#include "engine/render_port.h"
#include "frontend/config_dialog.h"
#include "frontend/front_end.h"
#include "frontend/game_cycle.h"
#include "frontend/resource_cache.h"
#include "frontend/settings_file.h"
#include "game3d/port_choice.h"
#include "input/controller_manager.h"
#include "input/message_pump.h"
#include "match/match.h"
#include "match/motion_index_tables.h"
#include "match/motion_tables.h"
#include "present/camera_director.h"
#include "present/instant_replay.h"
#include "present/match_loop.h"
#include "present/scene_art.h"
#include "present/world.h"
#include "session/match_inputs.h"
#include "session/match_session.h"
#include "shim/winbase.h"

uint16_t g_IdWords[5];

void InitIdWords() {
    for (int i = 0; i < 5; ++i)
        g_IdWords[i] = uint16_t(i + 1);
}

namespace {

HANDLE s_process = nullptr;

// The exit code of a run that could not make its file system (not 0: that would read as success).
constexpr int kNoFileSystemExit = -1;
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Pieces

int CommandLineAsksForConfig(const char* commandLine) {
    if (!commandLine)
        return 0;
    const char* p = commandLine;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!*p)
        return 0;
    const char* end = p;
    while (*end && *end != ' ' && *end != '\t')
        ++end;
    const bool keep =
        end - p == 3 && p[0] == '-' && std::tolower(static_cast<unsigned char>(p[1])) == 'r' && p[2] == '0';
    return keep ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------------------
// Start-up

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int showCommand) {
    if (!RunningOnWindows95())
        return 0;
    ShowConfigAtStart = CommandLineAsksForConfig(commandLine);
    if (!FindGameFiles(1))
        return 0;
    ShellReady = GameInit(instance, showCommand);
    if (!ShellReady)
        return 0;
    if (!GameInit2())
        return 0;
    if (FullScreen)
        while (ShowCursor(FALSE) >= 0) {
        }
    MSG message;
    for (;;) {
        const int pumped = DispatchPendingMessage(MainWindow, &message);
        if (pumped < 0)
            break;
        if (pumped > 0)
            continue;
        if (AppActive)
            GameMain();
        else
            ExitGame();
    }
    ExitGame();
}

int GameInit(HINSTANCE instance, int showCommand) {
    DisplayDevicesEnumerate();
    uint32_t word;
    if (ShowConfigAtStart) {
        word = ConfigDialog(instance, nullptr, g_StartingConfigFlags);
        SetOptionGlobals(word);
        // A cancelled dialog (0) keeps the stored word; a word that could not be stored is this start's only.
        bool unreadable = false;
        if (!WriteConfigWord(word, kConfigFileName, &unreadable) && HasKnownDisplayMode(word)) {
            if (unreadable)
                Settings::ShowNotWrittenOver(kConfigFileName, "these settings hold for this start only.");
            else
                Settings::ShowSaveFailure(kConfigFileName, "These settings hold for this start only.");
        }
    } else {
        word = ReadConfigWord();
    }
    ConfigFlags = word;
    if (word == 0) {
        MessageBoxA(nullptr, kInitText, kInitCaption, MB_OK);
        return 0;
    }

    const bool window = (word & ConfigBit::DisplayNibble) == ConfigBit::WindowSoftware;
    const DWORD style = window ? (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) : WS_POPUP;
    if (!OpenProgramWindow(instance, showCommand, kWindowClass, 103, WndProc, style, MainWindow))
        return 0;

    HDC dc = GetDC(MainWindow);
    ScreenWidth = GetDeviceCaps(dc, HORZRES);
    ScreenHeight = GetDeviceCaps(dc, VERTRES);
    ReleaseDC(MainWindow, dc);

    PortChoice choice;
    if (!ChoosePort(word, &choice)) {
        MessageBoxA(nullptr, kInitText, kInitCaption, MB_OK);
        return 0;
    }
    tPortSettings settings = MakePortSettings(MainWindow, choice);
    g_WorldDetailLevel = 0;
    g_WorldRinkPieces = 1;
    g_WorldArenaStatics = 1;
    if (choice.primaryDriver) {
        tPort::display->SetDriverGuid(nullptr);
        SelectDisplayDevice(0);
        Direct3DMode = 0;
    } else {
        // With hardware set, the display object finds a hardware driver itself.
        SelectDisplayDevice(DriverCount > 1 ? 1 : 0);
        Direct3DMode = 1;
    }
    // Too long for the record (an install folder deep in the tree), the library is named from the program's
    // folder; not found, or not there either, the path stays empty and the port reports the library.
    if (char resolved[FileAccess::kPathSize];
        ResolveDriverLibrary(choice.library, resolved) && !SetDriverPath(&settings, resolved)) {
        char program[MAX_PATH];
        const DWORD length = GetModuleFileNameA(nullptr, program, sizeof program);
        if (length > 0 && length < sizeof program)
            if (const char* below = BelowProgramFolder(resolved, program))
                SetDriverPath(&settings, below);
    }

    InitInventorySections();
    // A window display makes its surfaces at the window's client size: with the client already the size
    // the mode set below asks for, they are made once and fit.
    if (window && !DisplaySizeWindow(MainWindow, 640, 480))
        return 0;
    tPort::Open(&settings);
    if (HasMmx && tPort::renderContext)
        tPort::renderContext->DriverOption(GFXI_OPTION_SET_SOFT, 1);
    if (!DisplayCheckDesktop())
        return 0;
    DisplaySetMode(640, 480, 16);
    DisplayReadPixelFormat();
    s_process = GetCurrentProcess();
    return 1;
}

int GameInit2() {
    Timers::Init();
    Timers::StartGameTimer(GameTimerTick);
    g_ControllerManager = new (std::nothrow) ControllerManager;
    AnimTables::Init();
    BuildRefereeAnimTables();
    BuildGoalieAnimTables();
    InitIdWords();
    AnimTables::InitCelebration();
    tPort::SetRenderState(tPort::kSphereCull, 1);
    tPort::SetRenderState(tPort::kDepthSort, 1);
    tPort::SetRenderState(tPort::kAlphaBlend, 1);
    tPort::SetRenderState(tPort::kMipmap, 0);
    tPort::SetRenderState(tPort::kDepthBuffer, 0);
    tPort::SetRenderState(tPort::kPerspective, UseHardware ? 1 : 0);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------
// The game

void GameMain() {
    MemoryStatus::Refresh();
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOALIGNMENTFAULTEXCEPT);
    const int soundResult = StartGameServices(kNoFileSystemExit);

    g_MenuInput = new (std::nothrow) MenuInput;
    if (g_MenuInput)
        g_World = new (std::nothrow) World;
    if (g_World) {
        g_World->Activate(0);
        // The front end frees the match art through this when it is entered after a match.
        g_UnloadMatchArt = [] {
            if (g_World)
                g_World->UnloadArt();
        };
        if (CreateFrontEndServices([]() -> ResourceCache* { return new (std::nothrow) ResourceCache; }))
            RunFrontEndAndMatches(soundResult, [] { MatchLoop(); });
    }
    AppActive = 0;
    ExitGame();
}

// ---------------------------------------------------------------------------------------------------------
// Teardown

void ExitGame() {
    NoteWhereTheProgramEnded(g_World && g_World->loadingScreen.active, g_MatchLoopState);
    // A replay cut short here gives back the camera it borrowed before the settings are saved: the replay's
    // own camera is no player's choice, and saved it would start every later match.
    if (g_World && g_World->replayRing.replaying && g_CameraDirector)
        g_CameraDirector->SetPreset(g_InstantReplay.savedPreset, 1);
    MainWindow = nullptr;
    if (g_Match) {
        delete g_Match;
        g_Match = nullptr;
    }
    if (g_World)
        g_World->UnloadArt();
    for (KeyedList& list : g_AnimationSets)
        list.Clear();
    GameShutdown();
    DisplayRelease(1);
    if (s_process)
        CloseHandle(s_process);
    std::fflush(stdout);
    ExitProcess(0);
}

void GameShutdown() {
    FreeFrontEndServices();
    delete g_World;
    g_World = nullptr;
    // A load cut short (the window closed on the loading screen) leaves what it had made in the inventory,
    // which the world's unloading passes over. Its textures go back to the render driver now, while the
    // driver and its display are still open: left to the end of the program they would be released into a
    // display that was closed before them. The same order as the world's unloading.
    for (int section : {tInventory::INVANI, tInventory::INVGEO, tInventory::INVMAT, tInventory::INVTEX})
        Inventory().Purge(section);

    Timers::DisableGameTick();
    StopSoundSystem();
    StopGameTimersIfStarted();
    delete g_FileSystem;
    g_FileSystem = nullptr;
    MemoryStatus::Refresh();
    OpenFeaturesFile();
}

// ---------------------------------------------------------------------------------------------------------
// The sound system's part of the 16 ms tick

void SoundTick() {
    RunTickServices();
}
