// The world's side of the head-up display: the state of the match the HUD reads, and the painter that draws
// its pieces with the world's overlays, fonts and the pause menu's surfaces.
#include <cstring>

#include "engine/display_devices.h"
#include "match/game_data.h"
#include "present/hud.h"
#include "present/instant_replay.h"
#include "present/match_loop.h"
#include "present/surface2d.h"
#include "present/world.h"

namespace {

// The colour variant of the message boxes' lines.
constexpr int kMessageColour = 3;

const PlayerRecord* RosterPlayer(int side, int rosterIndex) {
    if (!g_GameData || rosterIndex < 0 || rosterIndex >= 32)
        return nullptr;
    return &g_GameData->Players(side)[rosterIndex];
}

// A surface blitted over the frame at (x, y) display pixels, stretched by the window's size against the
// display's when `stretch`. The surfaces are panels filled edge to edge, so they are blitted whole: the
// black shadows of their texts stay black instead of letting the picture through.
void BlitSurface(IDirectDrawSurface* surface, const RECT& source, int x, int y, int height, bool stretch) {
    IDirectDrawSurface* back = GetBackBufferSurface();
    if (!surface || !back)
        return;
    float sx = 1.0f, sy = 1.0f;
    if (stretch)
        OverlayStretch(CurrentOverlayScreen(), 1.0f, &sx, &sy);
    const LONG left = static_cast<LONG>(static_cast<float>(x) * sx);
    const LONG top = static_cast<LONG>(static_cast<float>(y) * sy);
    const RECT destination{left, top,
                           left + static_cast<LONG>(static_cast<float>(source.right - source.left) * sx),
                           top + static_cast<LONG>(static_cast<float>(height) * sy)};
    SurfaceBlit(SurfaceBlitRecord{back, destination, surface, source, 0});
}

class WorldHudPainter final : public HudPainter {
public:
    explicit WorldHudPainter(World& world) : world(world) {}

    void Blit(const HudBlit& b, float scale) override {
        if (Overlay* overlay = world.overlays[b.art].get())
            overlay->Draw(Placement(b, scale), b.mirrored);
    }

    int ArtWidth(HudArt art) override {
        const Overlay* overlay = world.overlays[art].get();
        return overlay ? overlay->Width() : 0;
    }

    void BlitWithTexts(const HudBlit& panel, float scale, const char* const lines[3]) override {
        if (Overlay* overlay = world.overlays[panel.art].get())
            overlay->DrawWithTexts(Placement(panel, scale), world.messageFont, kMessageColour, lines[0],
                                   lines[1], lines[2]);
    }

    void Tag(const char* text, int x, int y) override { ScreenText::Draw(text, world.tagFont, x, y, 1.0f); }

    void PauseSurface(int32_t overlayId) override {
        const PauseMenu& menu = world.pauseMenu;
        // In full screen with blits in hardware the lines are printed onto the panel's video-memory copy,
        // which lies translucent over the picture: the plain panel then holds only the picture under it, and
        // the quit question shown from it would not be seen.
        const bool blended = FullScreen && DeviceSurfaceCaps && menu.blendSurface;
        const Surface2D* panel = blended ? menu.blendSurface : menu.menuSurface;
        switch (overlayId) {
        case PauseMenu::kOverlayMain: {
            if (!panel)
                return;
            // The blended copy's last row is left out.
            const int rows = blended ? panel->visibleHeight - 1 : panel->visibleHeight;
            BlitSurface(panel->DDSurface(), RECT{0, 0, panel->visibleWidth, rows}, menu.x, menu.y, rows,
                        true);
            break;
        }
        case PauseMenu::kOverlayQuit:
            if (panel)
                BlitSurface(panel->DDSurface(), RECT{0, 0, panel->visibleWidth, panel->visibleHeight / 2},
                            menu.x, menu.y, panel->visibleHeight / 2, true);
            break;
        case PauseMenu::kOverlayCamera: {
            const Surface2D* caption = menu.captionSurface;
            if (!caption)
                return;
            const int y = FullScreen ? DisplayHeight - caption->visibleHeight - 20
                                     : static_cast<int>(3.5f * static_cast<float>(menu.y));
            BlitSurface(caption->DDSurface(), RECT{0, 0, caption->visibleWidth, caption->visibleHeight}, 10,
                        y, caption->visibleHeight, DeviceSurfaceCaps != 0);
            break;
        }
        default:
            break;
        }
    }

    void DemoCaption() override {
        const Surface2D* caption = g_DemoCaption;
        if (!caption || !caption->DDSurface())
            return;
        const int x = (DisplayWidth - caption->width) / 2;
        const int y = FullScreen ? DisplayHeight - caption->height - 10
                                 : static_cast<int>(0.85f * static_cast<float>(DisplayHeight));
        BlitSurface(caption->DDSurface(), RECT{0, 0, caption->width, caption->height}, x, y, caption->height,
                    true);
    }

    void StartArenaLights() override { world.StartArenaLights(); }

private:
    static OverlayPlacement Placement(const HudBlit& b, float scale) {
        return OverlayPlacement{b.x, b.y, b.left, b.top, b.right, b.bottom, scale, b.anchor};
    }

    World& world;
};

} // namespace

void World::DrawHud() {
    HudFrame frame;
    if (g_GameData) {
        const GameSetup& setup = g_GameData->setup;
        frame.board.language = setup.Language();
        frame.board.period = setup.RecordPeriod();
        frame.board.alwaysMinutes = (setup.ModeWord() & kModeElapsedClock) != 0;
        frame.demo = setup.AttractMode();
        frame.namesInTags = setup.HudOption() != 0;
    }
    frame.pauseOpen = pauseMenu.active != 0;
    frame.replaying = replayRing.replaying != 0;
    frame.replayControlMode = g_InstantReplay.controlMode;
    frame.panelScale = g_InstantReplay.panelScale;
    frame.replayPanelLoaded = overlays[kArtReplayPanel] != nullptr;
    frame.lineChangeScale = g_OverlayScaleX;
    frame.scale = g_OverlayScaleY;
    frame.lineChange[0] = &lineChange[0];
    frame.lineChange[1] = &lineChange[1];
    frame.player = RosterPlayer;
    WorldHudPainter painter(*this);
    ::DrawHud(g_HudQueue, frame, painter);
}

void World::DrawLineChangeOverlay() {
    for (int side = 0; side < 2; ++side)
        lineChange[side].Submit(side, *this);
}
