// The stand-in match art as the game reads it from the CD: the overlay palette that the blend tables are
// made from, the pause menu's images in each language, whose items stack inside their panel, and the nets as
// the rink view draws them.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/bitmap.h"
#include "frontend/packed_container.h"
#include "game2d/pause_menu2d.h"
#include "game2d/sprite_art.h"
#include "game2d/testing/rink_fixture.h"

namespace {

using game2dtest::RinkTest;

std::unique_ptr<ArtFile> ReadArt(const std::string& name, std::span<const int> frames = {}) {
    std::ifstream in(std::string(FL_CD_DIR) + "/gart/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseArtFile(ContainerImage::FromFile(std::move(bytes)), frames);
}

TEST(StandInArt, OverlayPaletteIsTheWholeEntry) {
    std::unique_ptr<ArtFile> overlay = ReadArt("overlay.blb");
    ASSERT_NE(overlay, nullptr);
    const std::span<const uint8_t> palette = overlay->Entry(44);
    ASSERT_GE(palette.size(), 768u);
    // Entry 0 black, the opaque colours from 128 on starting with white.
    EXPECT_EQ(palette[0] + palette[1] + palette[2], 0);
    EXPECT_EQ(palette[128 * 3], 63);
    EXPECT_EQ(palette[128 * 3 + 1], 63);
    EXPECT_EQ(palette[128 * 3 + 2], 63);
}

// The replay panel's track carries its colour codes in its first pixels: the track's own colour, then the
// progress marker's and the selection frame's. The replay paints the two codes over with the first, so the
// track reads as one colour from its start.
TEST(StandInArt, ReplayPanelTrackStartsWithItsOwnColour) {
    std::unique_ptr<ArtFile> overlay = ReadArt("overlay.blb");
    ASSERT_NE(overlay, nullptr);
    for (const int entry : {10, 22, 33}) {
        std::unique_ptr<Bitmap> panel = overlay->TakeBitmap(size_t(entry));
        ASSERT_NE(panel, nullptr) << entry;
        ASSERT_GT(panel->height, 16) << entry;
        ASSERT_GT(panel->width, 100) << entry;
        const uint8_t* track = panel->Row(16);
        EXPECT_EQ(track[5], track[8]) << entry;
        EXPECT_EQ(track[5], track[100]) << entry;
        EXPECT_NE(track[6], track[5]) << entry;
        EXPECT_NE(track[7], track[5]) << entry;
    }
}

// The players' labels are written in the font's first variant and lie on the ice: each of their letters'
// colours stands well apart from every shade of the ice in the rink palette.
TEST(StandInArt, PlayerLabelsReadOnTheIce) {
    std::unique_ptr<ArtFile> misc = ReadArt("misc.blb");
    ASSERT_NE(misc, nullptr);
    const std::span<const uint8_t> palette = misc->Entry(98);
    ASSERT_GE(palette.size(), 600u);
    auto brightness = [&](int index) {
        const uint8_t* c = &palette[size_t(index) * 3];
        return 3 * c[0] + 6 * c[1] + c[2];
    };
    constexpr int kFirstIce = 17, kLastIce = 48;
    int darkestIce = brightness(kFirstIce);
    for (int i = kFirstIce; i <= kLastIce; ++i)
        darkestIce = std::min(darkestIce, brightness(i));
    std::unique_ptr<Bitmap> font = misc->TakeBitmap(101);
    ASSERT_NE(font, nullptr);
    ASSERT_GE(font->height, 5);
    int letterPixels = 0, brightestLetter = 0;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < font->width; ++x)
            if (const uint8_t v = font->Row(y)[x]) {
                ASSERT_LT(v, 200) << x << "," << y;
                brightestLetter = std::max(brightestLetter, brightness(v));
                ++letterPixels;
            }
    EXPECT_GT(letterPixels, 0);
    EXPECT_LT(brightestLetter, darkestIce / 2);
}

TEST(StandInArt, PauseMenuItemsStackInsideTheirPanel) {
    for (const char* file : {"en.blb", "fr.blb", "ge.blb"}) {
        std::unique_ptr<ArtFile> art = ReadArt(file);
        ASSERT_NE(art, nullptr) << file;
        std::vector<std::unique_ptr<Bitmap>> images(24);
        for (int e = 0; e < 24; ++e) {
            images[size_t(e)] = art->TakeBitmap(size_t(e));
            ASSERT_NE(images[size_t(e)], nullptr) << file << " " << e;
        }
        const Bitmap& panel = *images[7];
        // Resume, replay, the third item, both goalie items (either state) and quit, each selected or not.
        const int items[][2] = {{22, 0}, {18, 1}, {20, 2}, {8, 3}, {10, 3}, {14, 4}, {16, 4}, {12, 5}};
        const int top = images[22]->y;
        for (const auto& item : items)
            for (int selected = 0; selected < 2; ++selected) {
                const Bitmap& b = *images[size_t(item[0] + selected)];
                const int y = top + CPauseMenu::kItemSpacing * item[1];
                EXPECT_GE(b.x, panel.x) << file << " " << item[0];
                EXPECT_LE(b.x + b.width, panel.x + panel.width) << file << " " << item[0];
                EXPECT_GE(y, panel.y) << file << " " << item[0];
                EXPECT_LE(y + b.height, panel.y + panel.height) << file << " " << item[0];
                EXPECT_LE(b.height, CPauseMenu::kItemSpacing) << file << " " << item[0];
            }
        // The quit page's answers lie on its panel.
        const Bitmap& quitPanel = *images[2];
        for (int e : {0, 1, 3, 4}) {
            const Bitmap& b = *images[size_t(e)];
            EXPECT_GE(b.x, quitPanel.x) << file << " " << e;
            EXPECT_LE(b.x + b.width, quitPanel.x + quitPanel.width) << file << " " << e;
            EXPECT_GE(b.y, quitPanel.y) << file << " " << e;
            EXPECT_LE(b.y + b.height, quitPanel.y + quitPanel.height) << file << " " << e;
        }
    }
}

// The puck meets a net's frame on one outline: the goal mouth between posts 451 rink units either side of
// the middle, the frame out to 550 across and 571 behind the goal line. Drawn smaller, a puck that scores
// past the goalie is seen going in beside a post.
TEST_F(RinkTest, NetsAreDrawnOverTheFrameThePuckMeets) {
    const int nets[] = {76, 77};
    display->art[1] = ReadArt("misc.blb", nets);
    ASSERT_NE(display->art[1], nullptr);
    const int post = 451 * kPixelsAcross / kUnitsAcross, side = 550 * kPixelsAcross / kUnitsAcross;
    const int depth = 571 * kPixelsAlong / kUnitsAlong;
    for (const bool second : {false, true}) {
        FillPage(0);
        auto* net = static_cast<SpriteObject*>(display->AddSceneObject(3 | (second ? 0x100 : 0)));
        display->BeginSpriteFrame();
        display->DrawSprite(net, 0, 0);
        display->DrawSprites();
        // The goal line crosses the view's middle (row 120, column 160).
        int left = 320, right = -1, top = 240, bottom = -1;
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (Pixel(x, y)) {
                    left = std::min(left, x), right = std::max(right, x);
                    top = std::min(top, y), bottom = std::max(bottom, y);
                }
        EXPECT_NE(Pixel(160 - post, 120), 0) << second;
        EXPECT_NE(Pixel(160 + post, 120), 0) << second;
        EXPECT_NEAR(left, 160 - side, 1) << second;
        EXPECT_NEAR(right, 160 + side, 1) << second;
        // The first net is the far one, its body above the goal line; the second's lies below.
        EXPECT_NEAR(second ? bottom - 120 : 120 - top, depth, 1) << second;
        EXPECT_EQ(second ? top : bottom, 120) << second;
        if (second) {
            // Seen from above, the near net's tubes frame its whole body: each row behind the crossbar starts
            // and ends on a tube, and its back row is all tube.
            const uint8_t tube = Pixel(160 - post, 120);
            for (int y = 121; y <= bottom; ++y) {
                int first = -1, last = -1;
                for (int x = 0; x < 320; ++x)
                    if (Pixel(x, y)) {
                        first = first < 0 ? x : first;
                        last = x;
                        if (y == bottom) {
                            EXPECT_EQ(Pixel(x, y), tube) << "back, column " << x;
                        }
                    }
                EXPECT_EQ(Pixel(first, y), tube) << "row " << y;
                EXPECT_EQ(Pixel(last, y), tube) << "row " << y;
            }
        }
        display->RemoveSceneObject(net);
    }
}

} // namespace
