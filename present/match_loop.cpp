#include "present/match_loop.h"

#include <memory>
#include <new>

#include "base/app_state.h"
#include "base/timers.h"
#include "engine/display_devices.h"
#include "frontend/gfx_element.h"
#include "input/controller.h"
#include "match/game_data.h"
#include "match/match.h"
#include "present/camera_director.h"
#include "present/frame_render.h"
#include "present/instant_replay.h"
#include "present/match_texts.h"
#include "present/pause_menu.h"
#include "present/surface2d.h"
#include "present/world.h"
#include "session/match_session.h"
#include "session/pause_logic.h"

Surface2D* g_DemoCaption = nullptr;

namespace {

// The text table read while a new match is made.
constexpr int kMatchTextScreen = 95;
// The attract mode's mode word and its caption.
constexpr uint16_t kDemoModeWord = 0x100;
constexpr const char* kDemoFont = "font02";
constexpr const char* kDemoText = "  DEMO  ";

// The match counts its ticks by the frame's high-resolution counter.
class FrameCounterClock : public MatchClockSource {
public:
    int64_t Counter() override { return CurrentFrameClock().Counter(); }
    int64_t Frequency() override { return CurrentFrameClock().Frequency(); }
};

CameraDirector* Director() {
    return g_Match ? static_cast<CameraDirector*>(g_Match->Camera()) : nullptr;
}

void ReleaseDemoCaption() {
    if (!g_DemoCaption)
        return;
    g_DemoCaption->Release();
    delete g_DemoCaption;
    g_DemoCaption = nullptr;
}

// The attract mode's caption: "  DEMO  " on grey in the tag font.
void MakeDemoCaption() {
    ReleaseDemoCaption();
    GfxElement* font = nullptr;
    if (!LoadFontElement(kDemoFont, &font))
        return; // a missing font leaves the caption empty
    auto* caption = new Surface2D;
    caption->Create(ElementTextWidth(font, "%s", kDemoText), ElementFontHeight(font), 0);
    const RECT whole{0, 0, caption->width, caption->height};
    SurfaceFillRect(caption->DDSurface(), &whole, 100, 100, 100);
    PrintToSurface(caption->DDSurface(), font, 0, FontTopRow(font), 1, "%s", kDemoText);
    FreeFontElement(&font);
    g_DemoCaption = caption;
}

// game3d's side of the match session: the world object shows the match, its pause menu and its instant
// replay, and the camera director follows play.
class WorldScreen : public MatchScreen {
public:
    void ShowMatch() override {
        if (g_World) {
            g_World->Activate(kActivateMatch);
            g_World->replayRing.Reset();
        }
        MemoryStatus::Refresh();
    }
    Match* NewMatch(const GameSetup& setup) override {
        static FrameCounterClock clock;
        LoadMatchTexts(kMatchTextScreen);
        MatchEnvironment env;
        env.scene = g_World;
        env.makeCamera = [] {
            return std::unique_ptr<CameraDirectorInterface>(
                new CameraDirector(&g_LastFrameElapsedSeconds, PlaceWorldCamera));
        };
        env.clock = &clock;
        env.pauseRequested = [] { return InputPauseRequested(); };
        env.installMatchTimer = [](void (*callback)()) { Timers::StartMatchTimer(callback); };
        const int32_t periodLength = int32_t(setup.PeriodMinutes()) * 60 * 65536;
        Match* match = new (std::nothrow) Match(periodLength, env);
        FreeMatchTexts();
        return match;
    }
    void MatchMade(const GameSetup& setup) override {
        CameraDirector* director = Director();
        const bool demo = setup.ModeWord() == kDemoModeWord;
        if (director)
            director->SetDemoMode(demo ? 1 : 0);
        if (demo)
            MakeDemoCaption();
        if (director) {
            director->SetPreset(setup.CameraPreset(), 1);
            // The preset stored may have been one the match cannot show: the camera page opens on the one
            // in use.
            if (g_World)
                g_World->pauseMenu.lastChosenPreset = director->currentPreset;
        }
    }
    bool Showing() override { return DisplayActive != 0; }

    void EnterPauseMenu() override {
        if (g_World)
            g_World->pauseMenu.Enter(*g_World);
    }
    // Without a world there is no menu to answer: the match is left as it stands.
    int32_t RunPauseMenu() override { return g_World ? g_World->pauseMenu.Run(*g_World) : kPauseLeavePaused; }
    void LeavePauseMenu() override {
        if (g_World)
            g_World->pauseMenu.Leave(*g_World);
    }
    void StartReplay() override {
        if (g_World)
            Replay::Start(*g_World);
    }
    bool StepReplay() override { return !g_World || Replay::Step(*g_World); }
    void StopReplay() override {
        if (g_World)
            Replay::Stop(*g_World);
    }

    void HoldCamera() override {
        if (CameraDirector* director = Director())
            director->SetHold(1);
    }
    void HoldCameraAtPeriodEnd() override {
        if (CameraDirector* director = Director())
            director->hold = 1;
    }
    void ReleaseCamera() override {
        if (CameraDirector* director = Director()) {
            director->SetHold(0);
            director->hold = 0;
        }
    }
    void CameraReplayMode(int mode) override {
        if (CameraDirector* director = Director())
            director->SetReplayMode(mode);
    }

    void ReleaseMatchArt(bool matchFreed) override {
        if (matchFreed && g_World)
            g_World->UnloadArt();
        ReleaseDemoCaption();
    }
    void ShowMenus() override {
        if (g_World)
            g_World->Activate(kActivateMenus);
    }
};

} // namespace

void PlaceWorldCamera(int16_t eyeX, int16_t eyeY, int16_t eyeZ, int32_t pitch, int32_t heading, int32_t roll,
                      int32_t fov) {
    if (g_World)
        g_World->SetCamera(eyeX, eyeY, eyeZ, pitch, heading, roll, fov);
}

int MatchLoop() {
    WorldScreen screen;
    return RunMatchSession(screen, kGame3dSession);
}
