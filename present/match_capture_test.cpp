// A headless match as the player sees it: softraster draws every frame, the camera director places the view
// as in the game, and the frames are read back. The view follows the puck, the scoreboard's clock counts
// down, and the strips of an icing and an offside and the box of a goal appear when they happen.
//
// MATCH_CAPTURE_OUT=prefix writes the frames looked at (prefix + "drop.bmp", "later.bmp", "icing.bmp",
// "offside.bmp", "goal.bmp").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "match/puck.h"
#include "match/scoreclock.h"
#include "match/skater.h"
#include "match/team.h"
#include "match/testing/match_harness.h"
#include "present/camera_director.h"
#include "present/testing/match_view.h"
#include "present/world.h"

namespace {

void Keep(const Picture& picture, const char* name) {
    if (const char* prefix = std::getenv("MATCH_CAPTURE_OUT"))
        WriteBmp(picture, std::string(prefix) + name);
}

void Play(MatchView& view, int frames) {
    view.RunUntil([] { return false; }, frames);
}

// A rectangle of HUD units (the head-up display's 640 x 480 layout) in the frame's pixels; `fromRight`
// counts x from the right edge, as the message boxes are anchored.
struct Box {
    int left, top, right, bottom;
};
Box HudBox(const Picture& p, int x, int y, int width, int height, bool fromRight = false) {
    const float s = g_OverlayScaleY;
    Box b{static_cast<int>(static_cast<float>(x) * s), static_cast<int>(static_cast<float>(y) * s),
          static_cast<int>(static_cast<float>(x + width) * s),
          static_cast<int>(static_cast<float>(y + height) * s)};
    if (fromRight)
        b = Box{p.width - b.right, b.top, p.width - b.left, b.bottom};
    return b;
}

// The share of the box's pixels that differ between the two frames by more than a faint change.
double Changed(const Picture& a, const Picture& b, const Box& box) {
    int changed = 0, all = 0;
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x, ++all) {
            const size_t i = (static_cast<size_t>(y) * a.width + x) * 3;
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(a.rgb[i + c]) - int(b.rgb[i + c])) > 40) {
                    ++changed;
                    break;
                }
        }
    return all ? double(changed) / all : 0.0;
}

// Whether the scoreclock shows a message of this kind (either side's, for a goal).
bool Showing(uint8_t kind) {
    return g_Scoreclock->MessageShowing() && (g_Scoreclock->ring[g_Scoreclock->readIndex].kind & ~1) == kind;
}

// Where the play is: the puck, or the player who carries it.
void PlayAt(int32_t* x, int32_t* y) {
    const Actor* a = g_Puck->carrier ? static_cast<const Actor*>(g_Puck->carrier) : g_Puck;
    *x = a->x >> 16;
    *y = a->y >> 16;
}

TEST(MatchCapture, TheViewFollowsThePuckAndTheClockCountsDown) {
    MatchView view(3, 5, true);
    ASSERT_TRUE(view.ok);
    ASSERT_TRUE(view.RunToDrop());
    view.Frame(2);
    const Picture drop = view.Capture();
    Keep(drop, "drop.bmp");
    const int32_t clockAtDrop = view.match->gameClock.Value();

    // Some seconds of play: the view looks where the play is, whichever way it goes.
    int inPlay = 0, near = 0;
    int32_t minY = 1 << 30, maxY = -(1 << 30);
    for (int frame = 0; frame < 300; ++frame) {
        view.Frame(2);
        if (view.match->playState != kPlayInPlay)
            continue;
        int32_t x, y;
        PlayAt(&x, &y);
        const int32_t* target = g_CameraDirector->target;
        const int32_t dx = (target[0] >> 16) - x, dy = (target[1] >> 16) - y;
        ++inPlay;
        near += dx * dx + dy * dy < 2500 * 2500;
        minY = std::min(minY, target[1] >> 16);
        maxY = std::max(maxY, target[1] >> 16);
    }
    ASSERT_GT(inPlay, 100);
    // The view glides after the play: most of the time it looks near it.
    EXPECT_GT(near, inPlay / 2);
    EXPECT_GT(maxY - minY, 1000) << "the view went along with the play";

    // The clock ran down, and the scoreboard shows it: its period-and-clock panel between the
    // two logos is drawn over the picture, so only its digits can change.
    const Picture later = view.Capture();
    Keep(later, "later.bmp");
    EXPECT_GT(clockAtDrop - view.match->gameClock.Value(), 5 * 65536);
    const Box clock = HudBox(drop, 42, 15, 42, 25);
    EXPECT_GT(Changed(drop, later, clock), 0.002);
    EXPECT_LT(Changed(drop, later, clock), 0.5);
}

TEST(MatchCapture, AnIcingAnOffsideAndAGoalShowTheirStripsAndBox) {
    MatchView view(3, 5, true);
    ASSERT_TRUE(view.ok);
    ASSERT_TRUE(view.RunToDrop());
    Play(view, 2);
    // The strips lie under the scoreboard; a strip replaces the picture there.
    const Box strip = HudBox(view.Capture(), 13, 40, 103, 10);
    struct Call {
        const char* name;
        void (Match::*call)();
        uint8_t kind;
    };
    // Play on with no message on the scoreclock.
    const auto inPlayQuiet = [&] {
        return view.match->playState == kPlayInPlay && !g_Scoreclock->MessageShowing();
    };
    for (const Call& c : {Call{"icing.bmp", &Match::CallIcing, kMessageIcing},
                          Call{"offside.bmp", &Match::CallOffside, kMessageOffside}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(view.RunUntil(inPlayQuiet, 3000));
        const Picture before = view.Capture();
        (view.match.get()->*c.call)();
        // A short blank, then the strip.
        ASSERT_TRUE(view.RunUntil([&] { return Showing(c.kind); }, 300));
        Play(view, 2);
        const Picture shown = view.Capture();
        Keep(shown, c.name);
        EXPECT_GT(Changed(before, shown, strip), 0.3);
    }

    // A shot into the away net: the goal's box in the top-right corner and the new score.
    ASSERT_TRUE(view.RunUntil(inPlayQuiet, 3000));
    const Picture before = view.Capture();
    ShootAtAwayNet();
    ASSERT_TRUE(view.RunUntil([&] { return view.match->playState == kPlayGoal; }, 60));
    ASSERT_TRUE(view.RunUntil([&] { return Showing(kMessageGoal); }, 600));
    Play(view, 2);
    const Picture goal = view.Capture();
    Keep(goal, "goal.bmp");
    EXPECT_EQ(g_Scoreclock->homeGoals + g_Scoreclock->awayGoals, 1);
    EXPECT_GT(Changed(before, goal, HudBox(goal, 5, 11, 150, 34, true)), 0.3);
    // The score's digits changed on the scoreboard.
    EXPECT_GT(Changed(before, goal, HudBox(goal, 5, 15, 119, 25)), 0.005);
}

// The camera is placed before the frame it is placed for is drawn: the match's first frame already shows the
// period's opening shot, not the world's resting camera, and a cut shows on the frame the director cuts.
TEST(MatchCapture, EachFrameShowsTheViewPlacedForIt) {
    MatchView view(1, 5, true);
    ASSERT_TRUE(view.ok);
    view.Frame(2);
    const Picture first = view.Capture();
    view.Frame(2);
    const Picture second = view.Capture();
    Keep(first, "first.bmp");
    EXPECT_LT(first.DifferentPixels(second, 40), 0.05);

    ASSERT_TRUE(view.RunToDrop());
    ShootAtAwayNet();
    ASSERT_TRUE(view.RunUntil([&] { return view.match->playState == kPlayGoal; }, 60));
    // Two seconds after the goal the after-goal shot cuts in.
    Picture before = view.Capture();
    ASSERT_TRUE(view.RunUntil(
        [&] {
            if (g_CameraDirector->situation == kSituationAfterGoal)
                return true;
            before = view.Capture();
            return false;
        },
        600));
    const Picture cut = view.Capture();
    view.Frame(2);
    const Picture next = view.Capture();
    Keep(cut, "cut.bmp");
    EXPECT_GT(cut.DifferentPixels(before, 40), 0.3);
    EXPECT_LT(cut.DifferentPixels(next, 40), 0.15);
}

} // namespace
