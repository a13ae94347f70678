// The figures of the overhead game, painted in the sprites' colours: 200-207 fixed colours (skin, black,
// stick, white, dark grey, silver, red, gold) and 208-231 the team's three ramps of eight shades (jersey,
// stripes and socks, pants with helmet and gloves), which each side's colour table turns into its own.
#pragma once

#include "rink2d_art.h"

namespace datagen::rink2d {

enum class FigureKind { Skater, Goalie, Referee, Trophy };
enum class PoseKind { Skate, Stand, Shoot, Celebrate, Save };

struct Pose {
    PoseKind kind = PoseKind::Skate;
    float phase = 0; // 0-1 through the motion
};

constexpr int kFigureWidth = 30;
constexpr int kFigureHeight = 34;
constexpr int kFigureHotX = 15; // the feet, on the ice
constexpr int kFigureHotY = 27;

// Direction d (0-7) faces d x 45 degrees from the screen's right towards its top. The stick point is the
// blade's offset from the feet in pixels.
Picture figure(FigureKind kind, const Pose& pose, int direction, int* stickX = nullptr,
               int* stickY = nullptr);
Picture puck(int frame);

} // namespace datagen::rink2d
