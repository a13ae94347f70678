#include "session/match_inputs.h"

#include <array>
#include <cstdio>

#include "input/controller.h"
#include "input/controller_manager.h"
#include "match/clock_timer.h"
#include "match/game_data.h"
#include "match/match.h"
#include "match/play_script.h"
#include "match/team.h"
#include "shim/windows.h"
#include "sound/sound_system.h"

namespace {

// Keys that were down as play resumed, by internal code, until they are let go.
std::array<bool, 256> s_keysSetAside{};

bool KeyDownInPlay(int code) {
    return g_Keyboard->IsKeyDown(code) != 0 && !s_keysSetAside[size_t(code & 255)];
}

// The keys of the manual line change: the change key and the unit keys 1-7 of each side.
bool LineChangeKeyOfKeyboard(int side, int key) {
    if (!g_Keyboard || key < 0 || key > 7)
        return false;
    if (side == 0)
        return KeyDownInPlay(key == 0 ? VK_SPACE : '0' + key);
    if (key != 0)
        return KeyDownInPlay(VK_F1 + key - 1);
    for (int code : {VK_INSERT, VK_DELETE, VK_HOME, VK_END, VK_PRIOR, VK_NEXT})
        if (KeyDownInPlay(code))
            return true;
    return false;
}

// A human controller as the match reads it. The setup's device word is the controller manager's device
// number (0-2 the keyboard players, 3-8 the joysticks); anything else is no device.
bool ReadControllerOfManager(int, uint32_t device, ControllerReading* out) {
    Controller* c = g_ControllerManager && device < uint32_t(ControllerManager::kDevices)
                        ? g_ControllerManager->Device(int(device))
                        : nullptr;
    if (!c || !out)
        return false;
    *out = ControllerReading{};
    for (int n = 0; n < kControllerInputs; ++n) {
        out->held |= uint32_t(c->current[n] != 0) << n;
        out->pressed |= uint32_t(c->pressed[n] != 0) << n;
    }
    out->actions = c->buttonCount >= 8 ? 8 : c->buttonCount >= 4 ? 4 : 2;
    return true;
}

int AttractMode() {
    return g_GameData && g_GameData->setup.AttractMode() ? 1 : 0;
}

} // namespace

void SetAsideHeldKeys() {
    for (int code = 0; code < 256; ++code)
        s_keysSetAside[size_t(code)] = g_Keyboard && g_Keyboard->IsKeyDown(code);
}

void ForgetReleasedKeys() {
    for (int code = 0; code < 256; ++code)
        if (s_keysSetAside[size_t(code)] && !(g_Keyboard && g_Keyboard->IsKeyDown(code)))
            s_keysSetAside[size_t(code)] = false;
}

void InstallMatchInputs(uint32_t (*playingPasses)()) {
    s_keysSetAside.fill(false);
    g_InputPlayingPasses = playingPasses;
    g_InputAttractMode = AttractMode;
    g_LineChangeKeyDown = LineChangeKeyOfKeyboard;
    g_ReadControllerInputs = ReadControllerOfManager;
}

int WaitForEndOfSpeech() {
    for (;;) {
        for (int d = 0; d < ControllerManager::kDevices; ++d) {
            Controller* c = g_ControllerManager ? g_ControllerManager->Device(d) : nullptr;
            if (c && Controller::AnyButtonDown(c))
                return 1;
        }
        if (!CommentaryPumpIsBusy())
            return 0;
        if (g_ControllerManager)
            g_ControllerManager->Poll();
        // The announcer finishes on the sound timer's tick: the processor is given away between two looks.
        Sleep(1);
    }
}

const char* PlayScriptProblemOnce(bool* reported) {
    if (*reported || !g_Match)
        return nullptr;
    const char* problem = PlayScriptProblem(g_Match->playScripts);
    *reported = problem != nullptr;
    return problem;
}

void NoteWhereTheProgramEnded(bool loadingScreenUp, uint32_t matchLoopState) {
    char line[96];
    if (loadingScreenUp) {
        std::snprintf(line, sizeof line, "Shell: ended on the loading screen\n");
    } else if (g_Match) {
        const int32_t clock = g_Match->gameClock.Value() / kClockSecond;
        std::snprintf(line, sizeof line, "Shell: ended in match loop state %u, period %d at %d:%02d\n",
                      unsigned(matchLoopState), int(g_Match->period), int(clock / 60), int(clock % 60));
    } else {
        std::snprintf(line, sizeof line, "Shell: ended outside a match\n");
    }
    OutputDebugStringA(line);
}
