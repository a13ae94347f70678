// The frame's timing and pacing, the level of detail, the control rings and arrows, and the arena lights.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/matrix.h"
#include "engine/render_port.h"
#include "present/frame_render.h"
#include "present/scene_files.h"
#include "present/world.h"

namespace {

// A frame's work takes what the test says; the pacing's wait moves the millisecond clock on by 1 ms a look.
class TestClock : public FrameClock {
public:
    // Together with the frequency below this makes one unit of counterMs a millisecond: 12 becomes
    // 12000 counts, or 0.012 s.
    int64_t Counter() override { return counterMs * 1000; }
    int64_t Frequency() override { return 1000000; }
    uint32_t Milliseconds() override { return ms; }
    // The clock moves only here during the wait. If it stood still, the pacing loop would never
    // end.
    void Idle() override { ++ms; }
    int64_t counterMs = 0;
    uint32_t ms = 0;
};

// Refuses every lookup and load, so the tests do not depend on scene files on the disk.
class NoFiles : public SceneFiles {
public:
    bool Resolve(const std::string&, std::string*) override { return false; }
    bool Load(const std::string&, SceneBytes*) override { return false; }
};

class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousClock = SetFrameClock(&clock);
        previousFiles = SetSceneFiles(&files);
    }
    // Both replacements are members of the fixture, so the globals must let go of them before it
    // is destroyed.
    void TearDown() override {
        SetFrameClock(previousClock);
        SetSceneFiles(previousFiles);
    }
    TestClock clock;
    NoFiles files;
    FrameClock* previousClock = nullptr;
    SceneFiles* previousFiles = nullptr;
};

TEST_F(FrameTest, AShortFrameIsHeldAndALongOneIsNot) {
    World world;
    struct Case {
        int workMs;
        uint32_t heldMs;
    } cases[] = {{12, 18}, {45, 0}, {30, 0}};
    // Work of 12 ms is held for 18 more to reach 30. Work of exactly 30 ms is not held, which pins
    // the strict comparison in the loop.
    for (const Case& c : cases) {
        world.BeginFrame();
        // Only the counter moves for the work. The millisecond clock stays, so its change across
        // RenderFrame is the wait alone.
        clock.counterMs += c.workMs;
        const uint32_t before = clock.ms;
        world.RenderFrame();
        EXPECT_FLOAT_EQ(g_LastFrameSeconds, c.workMs / 1000.0f) << "the wait is left out";
        // The view moves by the time the frame was on the screen, wait included.
        EXPECT_FLOAT_EQ(g_LastFrameElapsedSeconds, (c.workMs + c.heldMs) / 1000.0f);
        EXPECT_EQ(clock.ms - before, c.heldMs) << c.workMs;
    }
}

TEST(Detail, ThePlayersJerseyLevelFollowsHisDepth) {
    const int saved = g_WorldDetailLevel;
    float identity[12];
    MatrixIdentity(identity);
    // With an identity matrix, camera space equals the input, so the z passed in is the depth that
    // gets tested.
    tPort::LoadMatrix(identity);
    struct Case {
        float depth;
        int detail;
    } cases[] = {{-1, 0}, {0, -1}, {0.5f, 2}, {600, 2}, {600.1f, 1}, {900, 1}, {900.1f, 0}};
    g_WorldDetailLevel = 3;
    for (const Case& c : cases) {
        float camera[3];
        EXPECT_EQ(ChooseDetail(0, 0, c.depth, camera), c.detail) << c.depth;
        EXPECT_FLOAT_EQ(camera[2], c.depth);
    }
    float camera[3];
    // Mode 1 ignores depth, so even 5000 gives the finest detail; mode 2 steps down for the same
    // point.
    g_WorldDetailLevel = 1;
    EXPECT_EQ(ChooseDetail(0, 0, 5000, camera), 2);
    g_WorldDetailLevel = 2;
    EXPECT_EQ(ChooseDetail(0, 0, 5000, camera), 1);
    EXPECT_EQ(ChooseDetail(0, 0, 50, camera), 2);
    g_WorldDetailLevel = saved;

    // The columns are mode, mask, detail and expected level. In {1, 3, 0, 2}, mask 3 lacks bit 4
    // but has bit 2, so level 2 is chosen despite detail 0.
    struct Level {
        int mode, mask, detail, level;
    } levels[] = {
        {0, 4, 2, 1}, {1, 6, 2, 1}, {1, 3, 0, 2}, {1, 1, 2, 3}, {2, 6, 2, 1}, {2, 6, 1, 2},  {2, 6, 0, 0},
        {2, 3, 2, 2}, {2, 3, 1, 3}, {3, 7, 2, 1}, {3, 7, 1, 2}, {3, 7, 0, 3}, {3, 7, -1, 3},
    };
    for (const Level& l : levels)
        EXPECT_EQ(JerseyLevel(l.mode, l.mask, l.detail), l.level)
            << l.mode << " " << l.mask << " " << l.detail;
}

TEST(Markers, EachControllerHasItsRingAndArrowAndTheScreensEdgeIsOff) {
    EXPECT_EQ(ControlRingOfMarker(0), -1);
    for (uint32_t m = 1; m <= 8; ++m)
        EXPECT_EQ(ControlRingOfMarker(m), int(m) - 1);
    EXPECT_EQ(ControlRingOfMarker(9), 8); // an uncontrolled carrier: ring 9, never an arrow
    EXPECT_EQ(ControlRingOfMarker(12), 0);
    EXPECT_EQ(kMarkerStyles[3].colour, 0xFFA500B5u);
    EXPECT_EQ(kMarkerStyles[3].height, 15);
    EXPECT_TRUE(OnScreen(1, 1, 640, 480));
    // The edges themselves count as outside: 0 on the near side, and the full width or height on
    // the far side.
    EXPECT_FALSE(OnScreen(0, 100, 640, 480));
    EXPECT_FALSE(OnScreen(640, 100, 640, 480));
    EXPECT_FALSE(OnScreen(100, 480, 640, 480));
}

TEST(Markers, ATagProjectedBeyondTheHudsReachStaysOffTheScreen) {
    // A tag just in front of the eye projects far out; one at the edge still shows in part.
    const float nan = std::nanf("");
    struct Case {
        float sx, sy;
        bool placed;
        int16_t x, y;
    } cases[] = {
        {320.7f, 240.2f, true, 320, 240},
        {-40.5f, 479.9f, true, -40, 479},
        {32767.5f, -32768.5f, true, 32767, -32768},
        {65536.0f + 100, 200, false, 0, 0},
        {100, -65536.0f + 50, false, 0, 0},
        {32768, 0, false, 0, 0},
        {3e9f, 100, false, 0, 0},
        {100, -1e30f, false, 0, 0},
        {nan, 100, false, 0, 0},
        {100, nan, false, 0, 0},
        {INFINITY, 0, false, 0, 0},
    };
    // Coordinates are compared only where a place is expected, since a refused tag leaves them
    // unwritten.
    for (const Case& c : cases) {
        int16_t x = 0, y = 0;
        EXPECT_EQ(TagPlace(c.sx, c.sy, &x, &y), c.placed) << c.sx << " " << c.sy;
        if (c.placed) {
            EXPECT_EQ(x, c.x) << c.sx;
            EXPECT_EQ(y, c.y) << c.sy;
        }
    }
}

TEST_F(FrameTest, TheArenaLightsCycleForTenSecondsAndStandStillWhilePaused) {
    World world;
    World* saved = g_World;
    // CycleArenaLights asks g_World about the pause, so the test's own world has to stand there.
    g_World = &world;
    // The lights and statistics are globals and may hold values from another test, so both start
    // afresh.
    g_ArenaLights = ArenaLightShow{};
    g_FrameStats = FrameStatistics{};
    StartArenaLights();
    const uint32_t start = g_ArenaLights.startMs;
    clock.ms += 500;
    StartArenaLights(); // while they run: not started again
    EXPECT_EQ(g_ArenaLights.startMs, start);
    EXPECT_EQ(g_ArenaLights.cycle, 0);
    CycleArenaLights();
    EXPECT_EQ(g_ArenaLights.cycle, 1);
    CycleArenaLights();
    CycleArenaLights();
    EXPECT_EQ(g_ArenaLights.cycle, 0); // 2 wraps to 0
    // The cycle stands at 0 before this, so a step taken in spite of the pause would show as 1.
    world.pauseMenu.active = 1;
    CycleArenaLights();
    EXPECT_EQ(g_ArenaLights.cycle, 0);
    world.pauseMenu.active = 0;
    // Frames of 100 ms: the lights stop once ten seconds have passed.
    for (int frame = 0; frame < 120 && g_ArenaLights.running; ++frame) {
        // The first tick only sets the starting time. After that every second frame brings 200 ms,
        // which is over the 128 of a light step, and the show ends well within the 120 frames
        // allowed.
        clock.ms += 100;
        FrameStatsTick();
    }
    EXPECT_FALSE(g_ArenaLights.running);
    EXPECT_GE(clock.ms - start, kArenaLightsMs);
    // The world is local to the test, so the global must not keep pointing to it.
    g_World = saved;
}

} // namespace
