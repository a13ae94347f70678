// The stand-in player sprites of the machine check: 32 x 32 side views of skaters, goalies and the referee in
// the poses their animations are named for (skating, shooting, checking, being checked, celebrating,
// fighting, lying injured, gliding, goaltending, signalling), drawn with a small palette.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace datagen {

constexpr int kSpriteSide = 32;
using SpriteImage = std::array<uint8_t, kSpriteSide * kSpriteSide>; // palette indices, row by row

struct SpriteColour {
    uint8_t r, g, b;
};
// Entry 0 is the background (black); every other entry is bright enough to stay visible in each texture
// format the machine check decodes to.
constexpr int kSpriteColours = 20;
extern const SpriteColour kSpritePalette[kSpriteColours];

enum class SpriteTeam { Home, Away };

// One frame of the animation `name` ("skat01", "goal11", "reff02", ...) at `frame` of `frameCount`.
SpriteImage draw_player_sprite(std::string_view name, int frame, int frameCount, SpriteTeam team);

} // namespace datagen
