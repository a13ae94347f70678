// The stand-in match art as the game reads it from the CD: the overlay palette that the blend tables are
// made from, and the pause menu's images in each language, whose items stack inside their panel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "frontend/bitmap.h"
#include "frontend/packed_container.h"
#include "game2d/pause_menu2d.h"
#include "game2d/sprite_art.h"

namespace {

std::unique_ptr<ArtFile> ReadArt(const std::string& name) {
    std::ifstream in(std::string(FL_CD_DIR) + "/gart/" + name, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseArtFile(ContainerImage::FromFile(std::move(bytes)), {});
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

} // namespace
