#include "menu_art.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace datagen {
namespace {

// The panel behind the button column is a dark blue; the screen beside it a grey of ice under a veil, whose
// red stays above 35 of 255.
bool OnThePanel(const Rgba& c) {
    return c.r * 255 <= 30;
}

// The controller configuration places a joystick's buttons (at most 26) in columns of 13, each a 32 x 28
// plate centred where the screen's formula puts it: x = (40 (j / 13) - 286) / 640 of the 640 pixels across
// and y = (40 ((j + s) mod 13) - 184) / 640 in fractions of 512 down, from the screen's centre, with
// s = 6 - min(n, 13) / 2. With 13 buttons or more s is 0 and every row is used, so 26 buttons show every
// place: each of their plates, as far as it is on the screen, lies on the column's panel.
TEST(ControllerConfigArt, ThePanelHoldsEveryButtonPlate) {
    const Image picture = controller_config_picture();
    const int n = 26;
    const int s = 6 - std::min(n, 13) / 2;
    for (int j = 0; j < n; ++j) {
        const int x = 320 + (40 * (j / 13) - 286);
        const int y = 240 + (40 * ((j + s) % 13) - 184) * 512 / 640;
        int outside = 0;
        for (int py = std::max(0, y - 14); py < std::min(picture.height(), y + 14); ++py)
            for (int px = x - 16; px < x + 16; ++px)
                outside += OnThePanel(picture.at(px, py)) ? 0 : 1;
        EXPECT_EQ(outside, 0) << "button " << j + 1 << " at (" << x << ", " << y << ")";
    }
}

// The three tabs at x 290, 320 and 350 (y 430) lead to three pages; each has its own sign drawn under it.
TEST(ControllerConfigArt, EachTabHasASignOfItsOwn) {
    const Image picture = controller_config_picture();
    std::set<std::string> signs;
    for (const int x : {290, 320, 350}) {
        std::string sign;
        for (int py = 439; py < 462; ++py)
            for (int px = x - 13; px < x + 13; ++px)
                sign += picture.at(px, py).b * 255 > 150 ? '#' : '.';
        EXPECT_NE(sign.find('#'), std::string::npos) << "no sign under the tab at x " << x;
        signs.insert(sign);
    }
    EXPECT_EQ(signs.size(), 3u);
}

} // namespace
} // namespace datagen
