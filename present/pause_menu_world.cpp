// The pause menu on the world: its page objects, font, texts and surfaces, one pass of it per displayed
// frame over the frozen picture, and the keys and buttons that drive it.
#include <algorithm>
#include <cstring>

#include "engine/display_devices.h"
#include "frontend/gfx_element.h"
#include "frontend/text_table.h"
#include "input/controller.h"
#include "input/message_pump.h"
#include "match/game_data.h"
#include "match/match.h"
#include "present/camera_director.h"
#include "present/match_texts.h"
#include "present/overlay.h"
#include "present/pause_menu.h"
#include "present/world.h"

namespace {

constexpr int kMenuTextScreen = 95;
constexpr uint32_t kPauseOverlayKind = 55;
// The panel lies this far below the middle of a full screen.
constexpr int kFullScreenDrop = 30;
// Colours: the flat panel, and the colour the picture is blended with.
constexpr int kPanelGrey = 100;
constexpr int kBlendR = 128, kBlendG = 128, kBlendB = 200;

// The three pages' overlay objects and the menu font, while the menu is open.
SceneObject* s_pageObjects[3] = {};
GfxElement* s_font = nullptr;

GameSetup* Setup() {
    return g_GameData ? &g_GameData->setup : nullptr;
}

int Language() {
    return g_TextTable ? g_TextTable->Language() : kLanguageEnglish;
}

// Answers an empty string for a missing text, so the callers can hand the result to a %s format
// without a check.
const char* Text(int id) {
    const char* text = MatchText(id);
    return text ? text : "";
}

int TextWidth(int id) {
    return ElementTextWidth(s_font, "%s", Text(id));
}

int LineHeight() {
    return ElementFontHeight(s_font);
}

// The panel is translucent over the picture only where the picture can be read back and blended in time.
bool Blending(const PauseMenu& menu) {
    // Enter creates blendSurface only under the first two conditions, so the pointer test also
    // covers a display mode that changed while the menu was open.
    return DeviceSurfaceCaps && FullScreen && menu.blendSurface && menu.blendSurface->DDSurface();
}

// The caller owns the surface; those kept in the menu's fields are released by FreeSurfaces.
Surface2D* NewSurface(int width, int height) {
    auto* s = new Surface2D;
    s->Create(width, height, 0);
    return s;
}

RECT Whole(const Surface2D& s) {
    return RECT{0, 0, s.width, s.height};
}

void FillGrey(Surface2D& s) {
    const RECT whole = Whole(s);
    SurfaceFillRect(s.DDSurface(), &whole, kPanelGrey, kPanelGrey, kPanelGrey);
}

} // namespace

// The order matters: the font and texts are loaded before the panel is measured with them, the
// surfaces take their size from that measure, and x and y are set before CaptureBackground reads
// the picture at that place.
void PauseMenu::Enter(World& world) {
    Freeze(world.replayRing);
    for (int page = 0; page < 3; ++page) {
        SceneObject* o = world.AddSceneObject(kPauseOverlayKind);
        if (o) {
            const int32_t id = kOverlayMain + page;
            // The page's overlay id, 600 to 602, goes into the payload as raw bytes.
            std::memcpy(o->payload, &id, sizeof id);
        }
        s_pageObjects[page] = o;
    }
    // A narrow full-screen mode takes the small font.
    FreeFontElement(&s_font);
    LoadFontElement(FullScreen && DisplayWidth < 512 ? "font12" : "font02", &s_font);
    LoadMatchTexts(kMenuTextScreen);

    const int width = PanelWidth(Language(), TextWidth);
    const int height = kPanelRows * LineHeight();
    // Releases surfaces left from an earlier opening before the pointers are overwritten, and
    // leaves blendSurface null when no new one is made below.
    FreeSurfaces();
    menuSurface = NewSurface(width, height);
    if (DeviceSurfaceCaps && FullScreen)
        blendSurface = NewSurface(width, height);
    captionSurface = NewSurface(width, LineHeight());
    if (g_MenuInput)
        g_MenuInput->AddControllers();
    const GameSetup* setup = Setup();
    Open(setup ? GoaliePullOfferOf(*setup) : kOfferBoth);
    x = (DisplayWidth - width) / 2;
    // With a display height of 480 and a line height of 20 the panel is 160 high, so y is 160 in a
    // window and 190 in full screen.
    y = (DisplayHeight - height) / 2 + (FullScreen ? kFullScreenDrop : 0);
    if (DeviceSurfaceCaps && FullScreen)
        CaptureBackground(world);
    // Empties the key queue, so that keys typed during play do not move or confirm anything in the
    // menu.
    if (g_Keyboard)
        while (g_Keyboard->ReadKey()) {
        }
}

int32_t PauseMenu::Run(World& world) {
    PumpMessages();
    return Update(world);
}

void PauseMenu::Leave(World& world) {
    for (SceneObject*& o : s_pageObjects) {
        if (o)
            world.RemoveSceneObject(o);
        // Cleared through the reference, so no pointer to a removed object stays behind for a
        // later pass.
        o = nullptr;
    }
    FreeMatchTexts();
    FreeFontElement(&s_font);
    FreeSurfaces();
    active = 0;
    if (g_MenuInput)
        g_MenuInput->Clear();
}

// Copies the part of the back buffer under the panel into menuSurface, pixel for pixel. Update
// blends from this copy, so x and y must already hold the panel's place.
void PauseMenu::CaptureBackground(World&) {
    if (!FullScreen || !menuSurface)
        return;
    menuSurface->BltFrom(Whole(*menuSurface), GetBackBufferSurface(),
                         RECT{x, y, x + menuSurface->width, y + menuSurface->height}, 0);
}

int32_t PauseMenu::Update(World& world) {
    if (!FullScreen) {
        x = DisplayWidth / 4;
        y = DisplayHeight / 4;
    }
    const bool blending = Blending(*this);
    // When blending, menuSurface keeps the untouched picture and the result goes to blendSurface.
    // Each pass thus starts afresh: the tint does not build up and the text of the previous pass
    // is gone. Without blending, the grey fill does the same job on menuSurface itself.
    Surface2D* panel = blending ? blendSurface : menuSurface;
    if (page != kPageCamera && menuSurface) {
        if (blending)
            BlendSurfaceWithColour(blendSurface->DDSurface(), menuSurface->DDSurface(), kBlendR, kBlendG,
                                   kBlendB, menuSurface->width, menuSurface->height);
        else
            FillGrey(*menuSurface);
    } else if (page == kPageCamera && captionSurface) {
        FillGrey(*captionSurface);
    }

    PauseMenuLine lines[kPanelRows];
    const int n = PageLines(Setup(), lines);
    const int lineHeight = LineHeight();
    if (panel && panel->DDSurface())
        for (int i = 0; i < n; ++i) {
            const char* text = Text(lines[i].textId);
            // Centres the line: a text 100 wide on a panel 180 wide starts at 40.
            const int left = (panel->width - ElementTextWidth(s_font, "%s", text)) / 2;
            PrintToSurface(panel->DDSurface(), s_font, left, FontTopRow(s_font) + lines[i].row * lineHeight,
                           lines[i].colour, "%s", text);
        }
    if (SceneObject* o = s_pageObjects[page >= 0 && page < 3 ? page : 0])
        world.DrawSceneObject(o, 0);

    CameraDirector* director = g_CameraDirector;
    // FollowCameraPage runs first because it may step over an empty preset and change shownPreset,
    // which picks the caption.
    if (page == kPageCamera && director && FollowCameraPage(*director) >= 0 && captionSurface) {
        const char* caption = director->presets[shownPreset].caption;
        // Limits the visible part to the caption's own width, but not beyond the surface, which is
        // as wide as the panel.
        captionSurface->visibleWidth =
            std::min(captionSurface->width, ElementTextWidth(s_font, "%s", caption));
        PrintToSurface(captionSurface->DDSurface(), s_font, 0, FontTopRow(s_font), kPauseSelectedColour, "%s",
                       caption);
    }

    world.BeginFrame();
    // The recorded poses are loaded again on every pass, while the director goes on moving the
    // camera around them.
    RestoreFrozenFrame(world.replayRing, world,
                       [&world](uint32_t flags) { return world.FindSceneObject(flags); });
    if (director) {
        director->Update();
        director->Apply();
    }
    world.RenderFrame();

    // Input comes after the frame is rendered, so a changed selection or page shows on the next
    // pass.
    return TakeInput(Setup(), director, g_Match);
}
