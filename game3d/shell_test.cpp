#include "game3d/shell.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/app_state.h"
#include "base/file_access.h"
#include "base/timer_wheel.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "engine/inventory.h"
#include "engine/render_port.h"
#include "input/controller.h"
#include "input/controller_manager.h"
#include "input/message_pump.h"
#include "match/game_data.h"
#include "present/world.h"
#include "session/match_session.h"
#include "shim/machine/ddraw.h"
#include "shim/testing/kernel_test_support.h"

namespace {

TEST(Shell, FirstTokenOtherThanR0AsksForTheConfiguration) {
    struct Case {
        const char* line;
        int asks;
    } cases[] = {{nullptr, 0}, {"", 0},     {"   ", 0},   {"-r0", 0}, {"-R0", 0},   {"  -r0  x", 0},
                 {"-r1", 1},   {"-r0x", 1}, {"x -r0", 1}, {"99", 1},  {"\t-r0", 0}, {"-r", 1}};
    for (const Case& c : cases)
        EXPECT_EQ(CommandLineAsksForConfig(c.line), c.asks) << (c.line ? c.line : "(null)");
}

TEST(Shell, NotepadShowsTheCdsFeatureListOrTheInstallFolders) {
    char command[64];
    ASSERT_EQ(NotepadCommand(command, sizeof command, 'E', 'C', "\\games\\ktx\\"), 1);
    EXPECT_STREQ(command, "notepad.exe \"E:\\features.txt\"");
    ASSERT_EQ(NotepadCommand(command, sizeof command, 'C', 'C', "\\my games\\ktx\\"), 1);
    EXPECT_STREQ(command, "notepad.exe \"C:\\my games\\ktx\\features.txt\"");
    // A path that does not fit gives no command rather than a cut one.
    EXPECT_EQ(NotepadCommand(command, sizeof command, 'C', 'C', std::string(60, 'a').c_str()), 0);
    EXPECT_STREQ(command, "");
}

TEST(Shell, SoundDirectoryKeepsItsTrailingBackslash) {
    char dir[32];
    ASSERT_EQ(DirectoryOf("C:\\ktx\\sound\\data\\fl98fem.wax", dir, sizeof dir), 1);
    EXPECT_STREQ(dir, "C:\\ktx\\sound\\data\\");
    EXPECT_EQ(DirectoryOf("fl98fem.wax", dir, sizeof dir), 0);
    EXPECT_EQ(DirectoryOf(("C:\\" + std::string(40, 'a') + "\\x.wav").c_str(), dir, sizeof dir), 0);
}

// The window procedure with game data and a keyboard, before the display is up (ShellReady 0).
class ShellWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        static const ATOM registered = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = WndProc;
            wc.lpszClassName = "ShellTestWindow";
            return RegisterClassA(&wc);
        }();
        ASSERT_NE(registered, 0);
        window = CreateWindowExA(0, "ShellTestWindow", "test", WS_CAPTION, 0, 0, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(AllocGameData(), nullptr);
        g_ControllerManager = new ControllerManager;
        g_World = new World;
    }
    void TearDown() override {
        g_MatchLoopState = 0;
        delete g_World;
        g_World = nullptr;
        delete g_ControllerManager;
        g_ControllerManager = nullptr;
        FreeGameData();
        // Not DestroyWindow: the window procedure ends the program on WM_DESTROY.
    }
    void Key(WPARAM key) { WndProc(window, WM_KEYDOWN, key, LPARAM(1) << 16); }
    // The key-down the system sends again while a key is held: bit 30, the key was already down.
    void Repeat(WPARAM key) { WndProc(window, WM_KEYDOWN, key, (LPARAM(1) << 16) | (LPARAM(1) << 30)); }
    static uint8_t Drawn(DrawingOption option) { return g_GameData->setup.DrawingOptionByte(option); }
    static void Drawing(DrawingOption option, uint8_t v) { g_GameData->setup.SetDrawingOption(option, v); }

    HWND window = nullptr;
};

TEST_F(ShellWindowTest, DebugKeysActOnlyDuringAMatchAndKeysStillReachTheKeyboard) {
    Drawing(kDrawBoards, 1);
    Key('Y');
    EXPECT_EQ(Drawn(kDrawBoards), 1); // no match: no debug key
    EXPECT_EQ(g_Keyboard->IsKeyDown('Y'), 1);

    g_MatchLoopState = kLoopPlaying;
    Drawing(kDrawBenches, 1);
    Drawing(kDrawGlass, 0);
    Key('Y'); // boards off, and benches and glass with them
    EXPECT_EQ(Drawn(kDrawBoards), 0);
    EXPECT_EQ(Drawn(kDrawBenches), 0);
    EXPECT_EQ(Drawn(kDrawGlass), 0);
    Key('Y');
    EXPECT_EQ(Drawn(kDrawBoards), 1);
    EXPECT_EQ(Drawn(kDrawBenches), 1);
    EXPECT_EQ(Drawn(kDrawGlass), 1);

    // W, Q and E are the letter keys' up, up-left and up-right: while that player plays, they skate and
    // leave the drawing alone, which the settings saved at the match's end would keep.
    g_Keyboard->EnterMatchMode();
    const struct {
        WPARAM key;
        DrawingOption option;
        bool lettersPlay; // the letter keys' player enabled
        bool toggles;
    } toggles[] = {
        {'E', kDrawBenches, true, false}, {'Q', kDrawCrowd, true, false},
        {'W', kDrawGlass, true, false},   {'M', kDrawIceTextures, true, true},
        {'O', kDrawShadows, true, true},  {'E', kDrawBenches, false, true},
        {'Q', kDrawCrowd, false, true},   {'W', kDrawGlass, false, true},
    };
    for (const auto& t : toggles) {
        g_Keyboard->EnablePlayer(1, t.lettersPlay);
        const uint8_t before = Drawn(t.option);
        Key(t.key);
        EXPECT_EQ(Drawn(t.option), t.toggles ? (before ? 0 : 1) : before) << char(t.key) << t.lettersPlay;
        EXPECT_EQ(g_Keyboard->IsKeyDown(int(t.key)), 1) << char(t.key);
    }
    g_Keyboard->EnablePlayer(1, 1);
    // Held, a key toggles once: its repeats leave the option where the press put it.
    const uint8_t ice = Drawn(kDrawIceTextures);
    Key('M');
    for (int i = 0; i < 5; ++i)
        Repeat('M');
    EXPECT_EQ(Drawn(kDrawIceTextures), ice ? 0 : 1);
    const int hud[] = {g_HudNameTags, g_HudShown, g_HudReplayPanel};
    Key('N');
    Key('S');
    Key('U');
    EXPECT_EQ(g_HudNameTags, !hud[0]);
    EXPECT_EQ(g_HudShown, !hud[1]);
    EXPECT_EQ(g_HudReplayPanel, !hud[2]);

    // F in a window: the fixed frustum on, then off with the default frustum back.
    RigCamera& camera = g_World->CurrentRig()->Camera();
    camera.SetFrustum(1.0f, 1.0f);
    Key('F');
    EXPECT_EQ(FixedFrustumDebug, 1);
    Key('F');
    EXPECT_EQ(FixedFrustumDebug, 0);
    EXPECT_FLOAT_EQ(camera.HalfWidth(), 0.6f);
    EXPECT_FLOAT_EQ(camera.HalfHeight(), 0.5227723f);
}

TEST_F(ShellWindowTest, MinimizingStopsTheDisplay) {
    DisplayActive = 1;
    WndProc(window, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_EQ(DisplayActive, 0);
    DisplayActive = 1;
}

TEST_F(ShellWindowTest, DisplayIsActiveAgainAfterEveryReactivation) {
    MainWindow = window;
    ShowWindow(window, SW_SHOWNORMAL);
    SetFocus(window);
    ShellReady = 1;
    const WPARAM inactive = 0;
    struct Step {
        UINT message;
        WPARAM wParam;
    };
    // Leaving and coming back, the activation messages in either order, in a window and in full screen.
    const std::vector<std::vector<Step>> comebacks = {
        {{WM_ACTIVATE, WA_ACTIVE}, {WM_ACTIVATEAPP, 1}},
        {{WM_ACTIVATEAPP, 1}, {WM_ACTIVATE, WA_CLICKACTIVE}},
        {{WM_ACTIVATE, WA_CLICKACTIVE}},
        {{WM_ACTIVATEAPP, 1}},
    };
    for (int fullScreen = 0; fullScreen < 2; ++fullScreen) {
        FullScreen = fullScreen;
        for (const auto& comeback : comebacks) {
            DisplayActive = 1;
            WndProc(window, WM_ACTIVATEAPP, 0, 0);
            WndProc(window, WM_ACTIVATE, inactive, 0);
            EXPECT_EQ(DisplayActive, 0);
            EXPECT_EQ(AppActive, 0);
            for (const Step& step : comeback)
                WndProc(window, step.message, step.wParam, 0);
            EXPECT_EQ(DisplayActive, 1) << "full screen " << fullScreen;
        }
    }
    EXPECT_EQ(AppActive, 1); // the window is the foreground window and not minimized
    FullScreen = 0;
    ShellReady = 0;
    MainWindow = nullptr;
}

// GameInit in a fresh install folder (no settings file: a window with the software driver). The window has
// its client size before the port opens, so each display surface is made once, at 640 x 480, and a frame
// drawn into the back surface is shown whole, corner to corner.
TEST(ShellStart, AWindowMakesEachSurfaceOnceAtItsFinalSize) {
    namespace fs = std::filesystem;
    const shim::test::ScratchTree tree{"shell_start"};
    const fs::path folder = tree.root();
    fs::create_symlink(SOFTRASTER_FILE, folder / "softraster.so");
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    FileAccess::LocateCd();
    std::vector<std::string> boxes;
    static std::vector<std::string>* s_boxes = &boxes;
    SetFatalBox([](const char* text) {
        s_boxes->push_back(text);
        return false;
    });
    shim::ddraw::reset_machine();
    tPort::ResetForTests();
    ShowConfigAtStart = 0;

    const int ready = GameInit(nullptr, SW_SHOWNORMAL);
    const int surfacesMade = shim::ddraw::call_count(shim::ddraw::Call::CreateSurface);
    fs::current_path(previous);
    ASSERT_EQ(ready, 1);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(FullScreen, 0);
    EXPECT_EQ(surfacesMade, 2); // the primary surface and the back surface
    RECT client{};
    GetClientRect(MainWindow, &client);
    EXPECT_EQ(client.right - client.left, 640);
    EXPECT_EQ(client.bottom - client.top, 480);
    tDDSurface* back = tPort::GetBackSurface();
    ASSERT_NE(back, nullptr);
    DDSURFACEDESC desc{};
    back->GetSurfaceDesc(&desc);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);

    back->FillRGB(0, 0x80, 0xFF);
    tPort::EndFrame();
    int w = 0, h = 0;
    const uint32_t* shown = shim::ddraw::presented_pixels(&w, &h);
    ASSERT_EQ(w, 640);
    ASSERT_EQ(h, 480);
    const uint32_t fill = shown[0];
    EXPECT_NE(fill, 0u);
    EXPECT_EQ(shown[w - 1], fill);
    EXPECT_EQ(shown[(h - 1) * w], fill);
    EXPECT_EQ(shown[h * w - 1], fill);

    // The player (or a window manager) gives the window another client size: the display keeps drawing
    // at 640 x 480, the whole picture still shown, for the window to scale.
    for (const SIZE size : {SIZE{800, 600}, SIZE{320, 200}}) {
        RECT frame{};
        GetWindowRect(MainWindow, &frame);
        GetClientRect(MainWindow, &client);
        SetWindowPos(MainWindow, nullptr, 0, 0, frame.right - frame.left + size.cx - client.right,
                     frame.bottom - frame.top + size.cy - client.bottom, SWP_NOMOVE | SWP_NOZORDER);
        GetClientRect(MainWindow, &client);
        ASSERT_EQ(client.right, size.cx);
        back = tPort::GetBackSurface();
        back->GetSurfaceDesc(&desc);
        EXPECT_EQ(desc.dwWidth, 640u) << size.cx;
        EXPECT_EQ(desc.dwHeight, 480u) << size.cx;
        back->FillRGB(0xFF, 0x80, 0);
        tPort::EndFrame();
        shown = shim::ddraw::presented_pixels(&w, &h);
        ASSERT_EQ(w, 640);
        ASSERT_EQ(h, 480);
        EXPECT_NE(shown[0], fill);
        EXPECT_EQ(shown[h * w - 1], shown[0]);
    }

    tPort::ResetForTests();
    SetFatalBox(nullptr);
    MainWindow = nullptr;
}

// The window closed on the loading screen: what the load had made is in the inventory but the world was
// never marked loaded. The teardown still gives it back before the display closes; left to the program's
// end, a hardware driver's textures would release their surfaces into a display closed before them.
TEST(ShellTeardown, ArtOfALoadCutShortGoesBeforeTheDisplayCloses) {
    struct Counted : tEntity {
        explicit Counted(int* count) : deleted(count) {}
        ~Counted() override { ++*deleted; }
        int* deleted;
    };
    InitInventorySections();
    int deleted = 0;
    const int sections[] = {tInventory::INVANI, tInventory::INVGEO, tInventory::INVMAT, tInventory::INVTEX};
    for (int section : sections)
        ASSERT_NE(Inventory().Add(section, new Counted(&deleted), tEntity::kOwned), kNoIndex);
    GameShutdown();
    EXPECT_EQ(deleted, 4);
    for (int section : sections)
        EXPECT_EQ(Inventory().Get(section, 0), nullptr) << section;
}

} // namespace
