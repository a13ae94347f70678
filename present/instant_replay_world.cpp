// The instant replay on the world: its start from the pause menu, one replayed frame per displayed frame
// with the controls read from the devices, and its end.
#include <string>

#include "engine/display_devices.h"
#include "engine/material.h"
#include "engine/render_port.h"
#include "frontend/menu.h"
#include "frontend/text_table.h"
#include "input/controller.h"
#include "input/controller_manager.h"
#include "match/game_data.h"
#include "match/puck.h"
#include "match/skater.h"
#include "match/team.h"
#include "present/camera_director.h"
#include "present/frame_render.h"
#include "present/instant_replay.h"
#include "present/overlay.h"
#include "present/world.h"

namespace {

constexpr uint32_t kPanelItemKind = 53, kMarkerKind = 54;
// Item numbers run 0-11: DrawPanel places 0 and 1, Step places the lit ones from 2 up. The array
// Step passes to LitItems has this size too, so it must keep matching the 12 entries that method
// takes.
constexpr int kPanelItems = 12;
constexpr const char* kPanelFolder = "GART3\\OVL\\REPLAY\\REPLY";

// Indexed by item number. Start fills the entries and Stop removes the objects and nulls them; an
// entry may be null, so each use checks it first.
SceneObject* s_panelItems[kPanelItems] = {};
// Whether keyboard player 2 was on before the replay took it: a human playing on it keeps it afterwards.
int s_player2WasOn = 0;

// The joystick modes come before the language, as their pictures are the same in each language.
// The suffix completes a file name that kPanelFolder has already begun: keyboard mode in English
// gives REPLYK_E.BMP.
const char* PanelSuffix(int controlMode, int language) {
    if (controlMode == 6)
        return "GRP.BMP";
    if (controlMode == 4)
        return "PAD.BMP";
    switch (language) {
    case kLanguageEnglish:
        return "K_E.BMP";
    case kLanguageFrench:
        return "K_F.BMP";
    case kLanguageGerman:
        return "K_G.BMP";
    default:
        return "";
    }
}

void SetGlassForReplay(World& world, bool replaying) {
    // The replay draws the glass without its screen door, the stipple that makes it see-through in play.
    if (world.materials.glass)
        world.materials.glass->SetState(GFXI_MAT_SCREEN_DOOR, replaying ? 0 : 1);
    // A replay needs perspective whatever the setup says. Afterwards the setup's own choice
    // returns, or none when there is no game data.
    const bool perspective = replaying || (g_GameData && g_GameData->setup.Draws(kDrawPerspective));
    tPort::SetRenderState(tPort::kPerspective, perspective ? 1 : 0);
}

// The devices as the replay reads them this frame: the keyboard players and the joysticks, with their
// pads turned by the camera.
ReplayInput ReadInput() {
    ReplayInput input;
    if (g_Keyboard) {
        input.home = g_Keyboard->IsKeyDown(VK_HOME) != 0;
        input.end = g_Keyboard->IsKeyDown(VK_END) != 0;
        // Reads on until ReadKey gives 0, so Escape counts even when other keys come before it in
        // the same frame. Those other keys are dropped here.
        for (int k; (k = g_Keyboard->ReadKey()) != 0;)
            if (k == VK_ESCAPE)
                input.escape = true;
    }
    if (!g_ControllerManager)
        return input;
    const int joysticks = static_cast<int>(g_ControllerManager->joystickCount);
    for (int i = 0; i < ReplayInput::kDevices; ++i) {
        Controller* c = g_ControllerManager->Device(i);
        // Joysticks follow the keyboard players in the device numbers. With two joysticks, devices
        // 3 and 4 are read and 5-8 stay absent, even if Device returns something for them.
        if (!c || (i >= KeyboardDevice::kPlayers && i - KeyboardDevice::kPlayers >= joysticks))
            continue;
        ReplayInput::Device& d = input.devices[i];
        d.present = true;
        ControllerReading reading;
        // kControllerInputs must stay within 32, the size of `held` and the number of bits in the
        // mask built beside it.
        for (int n = 0; n < kControllerInputs; ++n) {
            d.held[n] = c->current[n];
            // One bit per input that is down, whatever its nonzero value: inputs 0 and 3 together
            // give 0x9.
            reading.held |= uint32_t(c->current[n] != 0) << n;
        }
        d.rinkDirection = PadToRinkDirection(reading);
    }
    return input;
}

SceneObject* PuckObject() {
    return g_Puck ? g_Puck->scene : nullptr;
}

} // namespace

namespace Replay {

void Start(World& world) {
    InstantReplay& r = g_InstantReplay;
    ReplayRing& ring = world.replayRing;
    r.StartRing(ring);
    CameraDirector* director = g_CameraDirector;
    if (director) {
        // Read before SetPreset switches to the replay camera; Stop gives this preset back.
        r.savedPreset = director->currentPreset;
        director->SetPreset(kReplayPreset, 1);
        CameraPreset& preset = director->presets[kReplayPreset];
        // Only a blank start: Step writes the orbit into this preset through SteerPreset before it
        // updates the director.
        preset.elevation = preset.azimuth = preset.distance = 0;
    }
    int firstJoystickButtons = 0;
    // The first joystick sits right after the keyboard players. With none, the count stays 0 and
    // StartView chooses the keyboard mode; 4 buttons give mode 4 and 8 give mode 6.
    if (g_ControllerManager && g_ControllerManager->joystickCount > 0)
        if (Controller* first = g_ControllerManager->Device(KeyboardDevice::kPlayers))
            firstJoystickButtons = first->buttonCount;
    r.StartView(firstJoystickButtons);
    if (director)
        director->SetSituation(0);
    JoysticksUseRawButtons();
    if (g_Keyboard) {
        s_player2WasOn = g_Keyboard->IsPlayerEnabled(2);
        g_Keyboard->EnablePlayer(2, 1);
    }
    // Only full screen shrinks the panel: a width of 400 gives 0.42, 512 gives 0.72, and 640 or a
    // window gives 1.
    if (FullScreen && DeviceSurfaceCaps && DisplayWidth < 512)
        r.panelScale = 0.42f;
    else if (FullScreen && DeviceSurfaceCaps && DisplayWidth < 640)
        r.panelScale = 0.72f;
    else
        r.panelScale = 1.0f;
    SetGlassForReplay(world, true);

    ring.selectHeld = 0;
    // Step returns this value, so a 1 left by an earlier replay could end the new one on its first
    // frame.
    ring.quit = 0;
    ring.replaying = 1;
    ring.marker = world.AddSceneObject(kMarkerKind);
    for (SceneObject*& item : s_panelItems)
        item = world.AddSceneObject(kPanelItemKind);
    if (g_MenuInput)
        g_MenuInput->AddControllers();
    ring.command = kReplayStart;

    // Has to come after StartView, which sets the control mode that picks the picture.
    const std::string name =
        std::string(kPanelFolder) + PanelSuffix(r.controlMode, g_TextTable ? g_TextTable->Language() : 0);
    auto panel = std::make_unique<Overlay>();
    // Without its picture the panel stays empty; the replay works all the same.
    if (LoadOverlayFile(panel.get(), name.c_str()))
        world.overlays[kArtReplayPanel] = std::move(panel);
    else
        world.overlays[kArtReplayPanel].reset();
}

int Step(World& world) {
    InstantReplay& r = g_InstantReplay;
    ReplayRing& ring = world.replayRing;
    CameraDirector* director = g_CameraDirector;
    // Taken before the controls because ApplyCommand depends on it: jogging forward at the newest
    // frame pauses instead of moving on.
    r.position = r.Position(ring);
    const ReplayInput input = ReadInput();
    r.ReadControls(ring, input);
    r.ApplyCommand(ring, input);

    InstantReplay::LitItem lit[kPanelItems];
    // Uses the `lit` bits ApplyCommand has just set, so it must run before they are cleared below.
    // On the gamepad panel, bits 0x40 and 0x80 with select held give items 2, 3 and 10.
    const int n = r.LitItems(ring.selectHeld != 0, lit);
    for (int i = 0; i < n; ++i)
        if (SceneObject* item = s_panelItems[lit[i].item]) {
            item->tag = static_cast<uint8_t>(lit[i].item);
            item->x = static_cast<int16_t>(lit[i].x);
            item->y = static_cast<int16_t>(lit[i].y);
            world.DrawSceneObject(item, 0);
        }

    // Follows the direction and pause that ApplyCommand left in the ring, and settles the cursor
    // and frame end that DrawFrame draws between.
    r.StepFrame(ring);
    // The arena's light cycle runs with the replay, backwards too.
    if (ring.direction > 0)
        g_ArenaLights.cycle = g_ArenaLights.cycle >= 2 ? 0 : g_ArenaLights.cycle + 1;
    else if (ring.direction < 0)
        g_ArenaLights.cycle = g_ArenaLights.cycle <= 0 ? 2 : g_ArenaLights.cycle - 1;
    world.BeginFrame();
    r.DrawFrame(ring, world, director);
    // DrawFrame can move the point onto the puck or a locked player, so the eye is checked only
    // now, and before SteerPreset copies the distance to the camera.
    r.KeepEyeInArena();
    if (director) {
        r.SteerPreset(director->presets[kReplayPreset]);
        director->Update();
        director->Apply();
    }
    world.RenderFrame();
    // The frame's objects must live until RenderFrame has drawn them.
    r.ClearFrame(world);

    // Both last for one frame; the next one's controls set them again.
    r.lit = 0;
    r.moved = false;
    // Returned last, so the frame in which the player leaves is still shown.
    return ring.quit;
}

// Undoes Start, handing back the preset, keyboard player 2, the button maps and the glass as they
// are used in play.
void Stop(World& world) {
    InstantReplay& r = g_InstantReplay;
    ReplayRing& ring = world.replayRing;
    ring.replaying = 0;
    if (g_MenuInput)
        g_MenuInput->Clear();
    r.locked = false;
    CameraDirector* director = g_CameraDirector;
    if (ring.marker)
        world.RemoveSceneObject(ring.marker);
    // Cleared along with the panel items below, so that a repeated Stop removes nothing twice.
    ring.marker = nullptr;
    world.overlays[kArtReplayPanel].reset();
    for (SceneObject*& item : s_panelItems) {
        if (item)
            world.RemoveSceneObject(item);
        item = nullptr;
    }
    if (director) {
        director->SetSituation(0);
        director->SetFocus(PuckObject());
        director->SetPreset(r.savedPreset, 1);
    }
    if (g_Keyboard)
        g_Keyboard->EnablePlayer(2, s_player2WasOn);
    JoysticksUseButtonMaps();
    SetGlassForReplay(world, false);
}

// Both items share one position, further right in keyboard mode; the lit buttons are placed by
// Step instead.
void DrawPanel(World& world) {
    const int x = g_InstantReplay.controlMode == 0 ? 30 : 5;
    for (int item = 0; item < 2; ++item)
        if (SceneObject* o = s_panelItems[item]) {
            o->tag = static_cast<uint8_t>(item);
            o->x = static_cast<int16_t>(x);
            o->y = 5;
            world.DrawSceneObject(o, 0);
        }
}

} // namespace Replay
