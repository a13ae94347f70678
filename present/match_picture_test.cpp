// The match picture: a fixed moment of a seeded match between teams 8 and 17, drawn by softraster from the
// stand-in art and compared with the stored picture of it. A change that breaks the picture (the arena, the
// players, the referee or the puck missing or misplaced) moves the frame away from it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "present/testing/match_view.h"
#include "present/world.h"
#include "match/puck.h"

namespace {

// The stored picture is a quarter of the frame's size; a mean difference below this is the same picture.
constexpr double kTolerance = 6.0;

TEST(MatchPicture, AFixedMomentOfAMatchLooksAsStored) {
    MatchView view(7);
    ASSERT_TRUE(view.ok);
    int frames = 600, ex = -7400, ey = -1500, h = 3600, tx = 0, ty = 600;
    if (const char* look = std::getenv("SCRATCH_LOOK"))
        std::sscanf(look, "%d,%d,%d,%d,%d,%d", &frames, &ex, &ey, &h, &tx, &ty);
    for (int frame = 0; frame < frames; ++frame)
        view.Frame(2);
    if (std::getenv("SCRATCH_LOOK") && g_Puck)
        std::fprintf(stderr, "puck %d %d\n", g_Puck->x >> 16, g_Puck->y >> 16);
    view.Look(ex, ey, h, tx, ty);
    view.Frame(1);
    const Picture frame = view.Capture();
    if (const char* out = std::getenv("MATCH_PICTURE_OUT"))
        WriteBmp(frame, out);
    Picture stored;
    ASSERT_TRUE(ReadBmp(MATCH_PICTURE_REFERENCE, &stored)) << MATCH_PICTURE_REFERENCE;
    EXPECT_LT(frame.Quartered().MeanDifference(stored), kTolerance);
}

} // namespace
