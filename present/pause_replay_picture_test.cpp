// The pause menu and the instant replay as they are drawn over the stand-in match: the menu's grey panel
// with its lines where a window puts it, the frozen frame under it, and the replay's control panel in the
// top-left corner over a replayed frame.
//
// PAUSE_PICTURE_OUT=prefix writes the frames drawn (prefix + "menu.bmp", "camera.bmp", "replay.bmp",
// "rewound.bmp", "linechange.bmp", "quit_full_screen.bmp").
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/display_devices.h"
#include "frontend/text_table.h"
#include "input/controller.h"
#include "input/controller_manager.h"
#include "present/camera_director.h"
#include "present/instant_replay.h"
#include "present/testing/match_view.h"
#include "present/world.h"
#include "shim/windows.h"

namespace {

void Keep(const Picture& picture, const char* name) {
    if (const char* prefix = std::getenv("PAUSE_PICTURE_OUT"))
        WriteBmp(picture, std::string(prefix) + name);
}

const uint8_t* Pixel(const Picture& p, int x, int y) {
    return &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
}

bool IsPanelGrey(const uint8_t* px) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(int(px[c]) - 100) > 6)
            return false;
    return true;
}

// The share of the rectangle's pixels that are the panel's grey.
double GreyShare(const Picture& p, int left, int top, int right, int bottom) {
    int grey = 0, all = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x, ++all)
            grey += IsPanelGrey(Pixel(p, x, y));
    return all ? double(grey) / all : 0.0;
}

// How many rows of the rectangle hold a pixel that is not the panel's grey (text).
int RowsWithText(const Picture& p, int left, int top, int right, int bottom) {
    int rows = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (!IsPanelGrey(Pixel(p, x, y))) {
                ++rows;
                break;
            }
    return rows;
}

// The picture after `frames` frames of play, seen from the side stands.
Picture Played(MatchView& view, int frames) {
    for (int frame = 0; frame < frames; ++frame) {
        view.Look(-6500, 0, 3200, 0, 0);
        view.Frame(frame + 1 < frames ? 2 : 1);
    }
    return view.Capture();
}

TEST(PauseReplayPicture, TheMenuLiesOnTheFrozenFrameAndTheReplayShowsItsPanel) {
    MatchView view(5);
    ASSERT_TRUE(view.ok);
    TextTable texts;
    texts.SetLanguage(kLanguageEnglish);
    World& world = *view.world;
    const Picture live = Played(view, 500);

    PauseMenu& menu = world.pauseMenu;
    menu.Enter(world);
    ASSERT_NE(menu.menuSurface, nullptr);
    EXPECT_EQ(menu.Run(world), kPauseStay);
    const Picture paused = view.Capture();
    Keep(paused, "menu.bmp");
    // In a window the panel lies at a quarter of the display from the top-left corner, flat grey with the
    // title and seven lines on it; the frozen frame around it is the last frame played.
    const int left = DisplayWidth / 4, top = DisplayHeight / 4;
    const int right = left + menu.menuSurface->width, bottom = top + menu.menuSurface->height;
    EXPECT_EQ(menu.x, left);
    EXPECT_GT(GreyShare(paused, left, top, right, bottom), 0.6);
    EXPECT_GE(RowsWithText(paused, left, top, right, bottom), 8 * 5);
    EXPECT_LT(GreyShare(paused, 0, 0, left, top), 0.05);
    EXPECT_LE(Picture(paused).Quartered().DifferentPixels(live.Quartered(), 40), 0.25);

    // The camera page shows the caption of the preset on a grey strip instead of the panel.
    std::snprintf(g_CameraDirector->presets[1].caption, sizeof g_CameraDirector->presets[1].caption,
                  "OVERHEAD");
    menu.page = kPageCamera;
    menu.itemCount = PauseMenu::kCameraItems;
    menu.item = 1;
    menu.Run(world);
    const Picture camera = view.Capture();
    Keep(camera, "camera.bmp");
    EXPECT_LT(GreyShare(camera, left, top, right, bottom), 0.1);
    EXPECT_EQ(g_CameraDirector->currentPreset, 1);
    const int stripTop = static_cast<int>(3.5f * static_cast<float>(menu.y));
    EXPECT_GT(GreyShare(camera, 10, stripTop, 10 + menu.captionSurface->visibleWidth,
                        stripTop + menu.captionSurface->height),
              0.4);
    menu.Leave(world);

    // The replay: the newest frame at rest with the keyboard's panel, then 30 frames back with the rewind
    // button (the arrow keys' player: Delete) lit.
    ControllerManager controllers;
    g_ControllerManager = &controllers;
    Replay::Start(world);
    ASSERT_NE(world.overlays[kArtReplayPanel], nullptr);
    auto step = [&] {
        controllers.Poll();
        view.Look(-6500, 0, 3200, 0, 0);
        return Replay::Step(world);
    };
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(step(), 0);
    const Picture newest = view.Capture();
    Keep(newest, "replay.bmp");
    g_Keyboard->keyState[VK_DELETE] = 1;
    for (int frame = 0; frame < 30; ++frame)
        step();
    const Picture rewound = view.Capture();
    Keep(rewound, "rewound.bmp");
    g_Keyboard->keyState[VK_DELETE] = 0;
    // The players stood elsewhere a second earlier; the panel lies in the bottom-right corner.
    EXPECT_GT(newest.DifferentPixels(rewound, 40), 0.002);
    const Overlay& panel = *world.overlays[kArtReplayPanel];
    const int panelLeft = DisplayWidth - 30 - panel.Width(),
              panelTop = DisplayHeight - 5 - panel.Height() / 2;
    EXPECT_LT(GreyShare(newest, panelLeft, panelTop, DisplayWidth - 30, DisplayHeight - 5), 0.5);
    Replay::Stop(world);
    g_ControllerManager = nullptr;
    EXPECT_EQ(world.overlays[kArtReplayPanel], nullptr);
    EXPECT_EQ(world.replayRing.replaying, 0);
}

TEST(PauseReplayPicture, TheLineChangePanelsShowTheUnitsEnergies) {
    MatchView view(5);
    ASSERT_TRUE(view.ok);
    World& world = *view.world;
    const Picture before = Played(view, 200);
    // Home chooses among all seven units, the away side between its two defence pairs.
    const uint16_t fatigue[11] = {0, 2048, 4096, 8191, 1000, 3000, 6000, 7000, 500, 5000, 8000};
    world.ShowLineChange(0, fatigue, 4, 5, 9);
    world.SelectLineChange(0, 6);
    world.ShowLineChange(1, fatigue, 2, 2, 3);
    // A sprite submitted by the frame is drawn by the next one.
    const Picture shown = Played(view, 2);
    Keep(shown, "linechange.bmp");
    EXPECT_GT(shown.DifferentPixels(before, 40), 0.01);
    world.HideLineChange(0);
    world.HideLineChange(1);
    EXPECT_LT(Played(view, 2).DifferentPixels(before, 40), 0.05);
}

} // namespace

// In full screen with blits in hardware the panel is a translucent copy of the picture under it, with the
// lines printed on the copy: the quit question is drawn from that copy too, or the player answers blind.
TEST(PauseReplayPicture, TheQuitQuestionIsSeenOverTheBlendedPanel) {
    MatchView view(5);
    ASSERT_TRUE(view.ok);
    TextTable texts;
    texts.SetLanguage(kLanguageEnglish);
    World& world = *view.world;
    const Picture live = Played(view, 100);
    // The camera stays where the last frame played had it, so the frozen frame is that frame.
    CameraDirector* director = g_CameraDirector;
    g_CameraDirector = nullptr;
    const int wasFullScreen = FullScreen;
    const uint32_t wasCaps = DeviceSurfaceCaps;
    FullScreen = 1;
    DeviceSurfaceCaps = 1;

    PauseMenu& menu = world.pauseMenu;
    menu.Enter(world);
    const bool blending = menu.blendSurface != nullptr;
    auto shown = [&](int page) {
        menu.page = page;
        menu.item = 0;
        menu.itemCount = page == kPageQuit ? PauseMenu::kQuitItems : PauseMenu::kMainItems;
        menu.Run(world);
        return view.Capture();
    };
    const Picture main = shown(kPageMain);
    const Picture quit = shown(kPageQuit);
    Keep(quit, "quit_full_screen.bmp");
    const int left = menu.x, top = menu.y, right = left + menu.menuSurface->width,
              half = top + menu.menuSurface->height / 2;
    menu.Leave(world);
    FullScreen = wasFullScreen;
    DeviceSurfaceCaps = wasCaps;
    g_CameraDirector = director;
    ASSERT_TRUE(blending);

    auto differentShare = [&](const Picture& a, const Picture& b) {
        int different = 0, all = 0;
        for (int y = top; y < half; ++y)
            for (int x = left; x < right; ++x, ++all) {
                const uint8_t* p = Pixel(a, x, y);
                const uint8_t* q = Pixel(b, x, y);
                different += std::abs(int(p[0]) - int(q[0])) + std::abs(int(p[2]) - int(q[2])) > 24;
            }
        return all ? double(different) / all : 0.0;
    };
    // The panel's top half is tinted on both pages, each with its own lines.
    EXPECT_GT(differentShare(main, live), 0.5);
    EXPECT_GT(differentShare(quit, live), 0.5);
    EXPECT_GT(differentShare(quit, main), 0.05);
}
