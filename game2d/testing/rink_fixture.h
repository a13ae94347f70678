// game2d's rink view under test: a headless window whose display is in the 320 x 240 x 8 rink mode, a
// CDisplay, and art made in code (solid blocks as sprite frames) in place of the art files.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "game2d/cdisplay.h"
#include "game2d/sprite_art.h"

namespace game2dtest {

// A container image of the given entries.
std::unique_ptr<ContainerImage> Image(const std::vector<std::vector<uint8_t>>& entries);
// A frame record of a solid block of `value`, its hot spot and stick point (pixels) as given.
std::vector<uint8_t> SolidFrame(int width, int height, uint8_t value, int hotX, int hotY, int stickX = 0,
                                int stickY = 0);
// An animation file of `directions` x `frames` solid 4 x 4 frames; frame f in direction d is filled with
// value 1 + d + directions x f.
std::unique_ptr<ArtFile> Animation(int directions, int frames);
// misc.blb with every sprite entry a solid 3 x 3 block of the entry's number + 1 (hot spot at its centre),
// the shadows of shading pixels.
std::unique_ptr<ArtFile> Misc();

// The display in the rink mode, and a CDisplay with the art above (every animation set, misc).
class RinkTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The back buffer's pixel.
    uint8_t Pixel(int x, int y);
    void FillPage(uint8_t value);
    // A player of the home side at a rink position, drawn unmirrored facing the screen's right.
    SpriteObject* Player(int16_t x, int16_t y, uint32_t flags = 0);

    std::unique_ptr<CDisplay> display;
};

} // namespace game2dtest
