#include "present/match_loop.h"

#include <cstdio>
#include <memory>

#include "base/app_state.h"
#include "base/timer_wheel.h"
#include "base/timers.h"
#include "engine/display_devices.h"
#include "engine/fatal_check.h"
#include "frontend/gfx_element.h"
#include "frontend/resource_cache.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/play_script.h"
#include "match/sound_events.h"
#include "match/team.h"
#include "present/camera_director.h"
#include "present/frame_render.h"
#include "present/instant_replay.h"
#include "session/match_inputs.h"
#include "present/match_texts.h"
#include "present/overlay.h"
#include "present/pause_menu.h"
#include "present/surface2d.h"
#include "present/world.h"
#include "shim/windows.h"
#include "sound/sound_posters.h"
#include "sound/sound_system.h"

uint32_t g_MatchLoopState = kLoopLeave;
uint32_t g_MatchFrameCounter = 0;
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

GameSetup* Setup() {
    return g_GameData ? &g_GameData->setup : nullptr;
}

void SetState(uint8_t value) {
    if (GameSetup* s = Setup())
        s->SetState(value);
}

bool AttractMode() {
    GameSetup* s = Setup();
    return s && s->AttractMode();
}

CameraDirector* Director() {
    return g_Match ? static_cast<CameraDirector*>(g_Match->Camera()) : nullptr;
}

void Note(const char* text, int value) {
    char line[80];
    std::snprintf(line, sizeof line, "MatchLoop: %s %d\n", text, value);
    OutputDebugStringA(line);
}

uint32_t PlayingPasses() {
    return g_MatchFrameCounter;
}

void PollControllers() {
    if (g_ControllerManager)
        g_ControllerManager->Poll();
}

void CreateMatch(GameSetup& setup, FrameCounterClock* clock) {
    delete g_Match;
    g_Match = nullptr;
    LoadMatchTexts(kMatchTextScreen);
    MatchEnvironment env;
    env.scene = g_World;
    env.makeCamera = [] {
        return std::unique_ptr<CameraDirectorInterface>(new CameraDirector(&g_LastFrameElapsedSeconds, PlaceWorldCamera));
    };
    env.clock = clock;
    env.pauseRequested = [] { return InputPauseRequested(); };
    env.installMatchTimer = [](void (*callback)()) { Timers::StartMatchTimer(callback); };
    const int32_t periodLength = int32_t(setup.PeriodMinutes()) * 60 * 65536;
    g_Match = new (std::nothrow) Match(periodLength, env);
    FreeMatchTexts();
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

void ReleaseHold(CameraDirector* director) {
    if (!director)
        return;
    director->SetHold(0);
    director->hold = 0;
}

} // namespace

void PlaceWorldCamera(int16_t eyeX, int16_t eyeY, int16_t eyeZ, int32_t pitch, int32_t heading, int32_t roll,
                      int32_t fov) {
    if (g_World)
        g_World->SetCamera(eyeX, eyeY, eyeZ, pitch, heading, roll, fov);
}

int MatchLoop() {
    Note("loading", 0);
    InstallMatchInputs(PlayingPasses);
    g_MatchFrameCounter = 0;
    if (g_ResourceCache)
        g_ResourceCache->Trim();
    if (g_Keyboard) {
        g_Keyboard->EnterMatchMode();
        g_Keyboard->buffering = 1;
    }
    if (g_World) {
        g_World->Activate(kActivateMatch);
        g_World->replayRing.Reset();
    }
    MemoryStatus::Refresh();

    static FrameCounterClock clock;
    GameSetup* setup = Setup();
    if (setup && setup->State() == kStateMatch) {
        CreateMatch(*setup, &clock);
        CameraDirector* director = Director();
        const bool demo = setup->ModeWord() == kDemoModeWord;
        if (director)
            director->SetDemoMode(demo ? 1 : 0);
        if (demo)
            MakeDemoCaption();
        if (director)
            director->SetPreset(setup->CameraPreset(), 1);
    }
    if (g_Keyboard) {
        g_Keyboard->ClearPauseRequest();
        g_Keyboard->FlushKeys();
    }
    if (g_Match)
        Timers::EnableMatchTick();
    uint32_t state = kLoopPlaying;
    Note("state", int(state));

    bool scriptsReported = false;
    while (state != kLoopLeave) {
        if (const char* problem = PlayScriptProblemOnce(&scriptsReported))
            FatalCheck(false, problem);
        PollControllers();
        if (!DisplayActive)
            continue;
        GameWheel.AdvanceTo(GameTickCount.load());
        g_MatchLoopState = state;
        const uint32_t before = state;
        World* world = g_World;
        CameraDirector* director = Director();
        if (state == kLoopPlaying) {
            // A match that could not be made is abandoned.
            const int phase = g_Match ? g_Match->Tick() : kPhaseAbandoned;
            switch (phase) {
            case kPhaseGameOver:
                SetState(kStateEnded);
                WaitForEndOfSpeech();
                SoundEvent(kSoundCommentaryStop, 0, 0, 0);
                state = kLoopLeave;
                break;
            case kPhasePaused:
                if (director)
                    director->SetHold(1);
                if (AttractMode()) {
                    SetState(kStateAbandoned);
                    SoundEvent(kSoundMatchOver, 2, 1, 0);
                    while (SoundPumpIsBusy()) {
                    }
                    state = kLoopLeave;
                } else {
                    SetState(kStatePaused);
                    Timers::DisableMatchTick();
                    if (world)
                        world->pauseMenu.Enter(*world);
                    SoundEvent(kSoundMatchOver, 0, 0, 0);
                    state = kLoopPaused;
                }
                break;
            case kPhasePlaying:
                ++g_MatchFrameCounter;
                break;
            case kPhasePeriodOver:
                if (director)
                    director->hold = 1;
                SetState(kStateEnded);
                if (WaitForEndOfSpeech())
                    SoundEvent(kSoundFinalHorn, 0, 0, 0);
                SoundEvent(kSoundCommentaryStop, 0, 0, 0);
                SoundEvent(kSoundMatchOver, 1, 0, 0);
                state = kLoopLeave;
                break;
            case kPhaseAbandoned:
                SetState(kStateAbandoned);
                SoundEvent(kSoundPeriodEnd, 1, 0, 0);
                state = kLoopLeave;
                break;
            default:
                break;
            }
            if (state == kLoopLeave)
                Note("match ended in phase", phase);
        } else if (state == kLoopPaused && world) {
            const int answer = world->pauseMenu.Run(*world);
            switch (answer) {
            case kPauseResume:
                world->pauseMenu.Leave(*world);
                if (g_Keyboard)
                    g_Keyboard->ClearPauseRequest();
                Timers::EnableMatchTick();
                ReleaseHold(director);
                state = kLoopPlaying;
                break;
            case kPauseReplay:
                if (director)
                    director->SetReplayMode(1);
                world->pauseMenu.Leave(*world);
                Replay::Start(*world);
                ReleaseHold(director);
                state = kLoopReplay;
                break;
            case kPauseLeavePaused:
            case kPauseLeaveQuit:
                world->pauseMenu.Leave(*world);
                SetState(answer == kPauseLeavePaused ? uint8_t(kStatePaused) : uint8_t(kStateQuitAnswered));
                ReleaseHold(director);
                state = kLoopLeave;
                break;
            default:
                break;
            }
        } else if (state == kLoopReplay && world) {
            if (Replay::Step(*world)) {
                Replay::Stop(*world);
                SoundEvent(kSoundMenu, kMenuSoundReplayOver, 0, 0);
                world->pauseMenu.Enter(*world);
                if (director)
                    director->SetReplayMode(2);
                state = kLoopPaused;
            }
        } else {
            state = kLoopLeave;
        }
        if (state != before && state != kLoopLeave)
            Note("state", int(state));
    }

    g_MatchLoopState = kLoopLeave;
    Timers::DisableMatchTick();
    if (setup && (setup->State() == kStateEnded || setup->State() == kStateAbandoned)) {
        delete g_Match;
        g_Match = nullptr;
        if (g_World)
            g_World->UnloadArt();
    }
    ReleaseDemoCaption();
    PollControllers();
    if (g_World)
        g_World->Activate(kActivateMenus);
    if (g_Keyboard)
        g_Keyboard->EnterMenuMode();
    SetState(kStateQuit);
    return 1;
}
