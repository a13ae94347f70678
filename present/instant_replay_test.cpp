#include "present/instant_replay.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "match/testing/recording_scene.h"
#include "present/camera.h"
#include "present/camera_director.h"
#include "present/replay_ring.h"

namespace {

constexpr int kObjectsPerFrame = 5;

// Records `frames` frames numbered from `first` (each object's x is the frame number), then the end entry
// the pause menu adds.
void Record(ReplayRing& ring, int first, int frames) {
    SceneObject player;
    for (int f = first; f < first + frames; ++f) {
        ring.BeginFrame(nullptr, 0);
        for (int o = 0; o < kObjectsPerFrame; ++o) {
            player.x = static_cast<int16_t>(f);
            player.y = static_cast<int16_t>(o);
            ring.RecordObject(player);
        }
        ring.EndFrame();
    }
    ring.EndFrame();
}

// The frame number shown and how many objects it has.
struct Shown {
    int frame, objects;
};
Shown FrameAt(const ReplayRing& ring) {
    Shown s{-1, 0};
    for (uint32_t i = ring.cursor, n = 0; n < ReplayRing::kEntries; i = ReplayRing::Next(i), ++n) {
        if (ring.entries[i].type == kEntryObject) {
            SceneObject o;
            LoadRecordedBytes(o, ring.entries[i].payload);
            s.frame = o.x;
            ++s.objects;
        }
        if (i == ring.frameEnd)
            break;
    }
    return s;
}

// Steps in one direction with the jog held until the replay rests or stands still; the frames shown on the
// way.
std::vector<int> Jog(InstantReplay& r, ReplayRing& ring, int direction) {
    std::vector<int> frames;
    for (int n = 0; n < 2000; ++n) {
        r.position = r.Position(ring);
        ring.direction = direction;
        ring.paused = 0;
        if ((direction < 0 && r.position == kAtOldest) || (direction > 0 && r.position == kAtNewest))
            break;
        const int before = FrameAt(ring).frame;
        r.StepFrame(ring);
        const Shown s = FrameAt(ring);
        EXPECT_EQ(s.objects, kObjectsPerFrame) << "a partial frame shown";
        if (s.frame == before)
            break;
        frames.push_back(s.frame);
    }
    return frames;
}

TEST(InstantReplay, PlaysTheRingFromItsOldestToItsNewestFrame) {
    // Unwrapped, wrapped with the write position anywhere, and wrapped onto entry 0 exactly.
    struct Case {
        int frames;
        uint32_t startAt;
    };
    // 300 frames of 7 entries and the menu's end entry from entry 899 leave the write position at 0; from
    // entry 800 the hundredth frame starts on entry 0 with older frames at the ring's end.
    for (const Case& c : {Case{10, 0}, Case{700, 0}, Case{300, 1000}, Case{300, 899}, Case{120, 800}}) {
        auto ring = std::make_unique<ReplayRing>();
        ring->write = c.startAt;
        Record(*ring, 0, c.frames);
        if (c.startAt == 899) {
            ASSERT_EQ(ring->write, 0u);
        }
        if (c.startAt == 800) {
            ASSERT_EQ(ring->entries[0].type, kEntryFrameStart);
        }
        InstantReplay r;
        ASSERT_TRUE(r.StartRing(*ring)) << c.frames;
        const int newest = c.frames - 1;
        // The newest frame at rest.
        EXPECT_EQ(FrameAt(*ring).frame, newest);
        EXPECT_EQ(r.Position(*ring), kAtNewest) << c.frames;
        ring->paused = 1;
        r.StepFrame(*ring);
        EXPECT_EQ(FrameAt(*ring).frame, newest);
        // Back one frame a step to the oldest whole frame, then forward to the newest.
        const std::vector<int> back = Jog(r, *ring, -1);
        ASSERT_FALSE(back.empty());
        for (size_t i = 0; i < back.size(); ++i)
            EXPECT_EQ(back[i], newest - 1 - int(i)) << c.frames;
        const int oldest = back.back();
        const int held = (ReplayRing::kEntries - 1) / (kObjectsPerFrame + 2);
        // Rewinding stops at a frame that starts on entry 0, though older ones lie at the ring's end.
        const bool stopsOnEntry0 = c.startAt == 800;
        if (stopsOnEntry0) {
            EXPECT_EQ(oldest, 100);
            EXPECT_EQ(r.Position(*ring), kInBetween);
        } else if (c.frames * (kObjectsPerFrame + 2) < int(ReplayRing::kEntries)) {
            EXPECT_EQ(oldest, 0);
        } else {
            EXPECT_GE(oldest, newest - held);
        }
        if (!stopsOnEntry0) {
            EXPECT_EQ(r.Position(*ring), kAtOldest);
        }
        // A further step back stays on it; at the oldest frame the replay comes to rest.
        ring->direction = -1;
        ring->paused = 0;
        r.StepFrame(*ring);
        EXPECT_EQ(FrameAt(*ring).frame, oldest);
        EXPECT_EQ(ring->paused, stopsOnEntry0 ? 0 : 1);
        const std::vector<int> forward = Jog(r, *ring, +1);
        ASSERT_FALSE(forward.empty());
        EXPECT_EQ(forward.front(), oldest + 1);
        EXPECT_EQ(forward.back(), newest);
        // Past the newest frame it stays there, at rest.
        ring->direction = 1;
        ring->paused = 0;
        r.StepFrame(*ring);
        EXPECT_EQ(FrameAt(*ring).frame, newest);
        EXPECT_EQ(ring->paused, 1);
    }
    // No complete frame: nothing to play.
    auto empty = std::make_unique<ReplayRing>();
    empty->EndFrame();
    InstantReplay r;
    EXPECT_FALSE(r.StartRing(*empty));
}

ReplayInput KeyboardHolding(std::initializer_list<int> entries, uint8_t rinkDirection = 0) {
    ReplayInput in;
    in.devices[0].present = true;
    for (int e : entries)
        in.devices[0].held[e] = 1;
    in.devices[0].rinkDirection = rinkDirection;
    return in;
}

TEST(InstantReplay, ControlsJogZoomTurnAndMoveThePoint) {
    auto ring = std::make_unique<ReplayRing>();
    InstantReplay r;
    r.StartView(0);
    EXPECT_EQ(r.controlMode, 0);
    // No input: jog forward, at rest.
    r.position = kInBetween;
    r.ReadControls(*ring, ReplayInput{});
    EXPECT_EQ(ring->command, kReplayJogForward);
    r.ApplyCommand(*ring, ReplayInput{});
    EXPECT_EQ(ring->paused, 1);
    // Jog forward held moves on, except at the newest frame.
    ReplayInput forward = KeyboardHolding({6});
    r.ReadControls(*ring, forward);
    r.ApplyCommand(*ring, forward);
    EXPECT_EQ(ring->paused, 0);
    EXPECT_EQ(r.lit & 0x10, 0x10);
    r.position = kAtNewest;
    r.ApplyCommand(*ring, forward);
    EXPECT_EQ(ring->paused, 1);
    ReplayInput backward = KeyboardHolding({7});
    r.ReadControls(*ring, backward);
    r.ApplyCommand(*ring, backward);
    EXPECT_EQ(ring->direction, -1);
    EXPECT_EQ(ring->paused, 0);
    // Zoom: in stops at 800, out at 20000.
    ReplayInput home;
    home.home = true;
    for (int i = 0; i < 100; ++i) {
        r.ReadControls(*ring, home);
        r.ApplyCommand(*ring, home);
    }
    EXPECT_FLOAT_EQ(r.distance, 800.0f);
    ReplayInput end;
    end.end = true;
    for (int i = 0; i < 100; ++i) {
        r.ReadControls(*ring, end);
        r.ApplyCommand(*ring, end);
    }
    EXPECT_FLOAT_EQ(r.distance, 20000.0f);
    // Raise and lower stay within 0.05 and 0.23 turns (one step past the limit at most).
    ReplayInput up = KeyboardHolding({0});
    for (int i = 0; i < 50; ++i) {
        r.ReadControls(*ring, up);
        r.ApplyCommand(*ring, up);
    }
    EXPECT_LT(r.elevation, 0.23f + kReplayAngleStep);
    EXPECT_GE(r.elevation, 0.23f);
    // Turning keeps the azimuth within one turn.
    ReplayInput right = KeyboardHolding({3});
    for (int i = 0; i < 200; ++i) {
        r.ReadControls(*ring, right);
        r.ApplyCommand(*ring, right);
    }
    EXPECT_GE(r.azimuth, 0.0f);
    EXPECT_LT(r.azimuth, 1.0f);
    // Select with a direction moves the point by the rink direction; reset brings the orbit back.
    ReplayInput move = KeyboardHolding({9, 2}, 4);
    r.ReadControls(*ring, move);
    EXPECT_EQ(ring->selectHeld, 1);
    EXPECT_EQ(ring->command, kReplayMoveUp + 2);
    r.ApplyCommand(*ring, move);
    EXPECT_FLOAT_EQ(r.point[0], -200.0f);
    EXPECT_TRUE(r.moved);
    ReplayInput reset = KeyboardHolding({8});
    r.ReadControls(*ring, reset);
    r.ApplyCommand(*ring, reset);
    EXPECT_FLOAT_EQ(r.distance, 8000.0f);
    // Escape leaves.
    ReplayInput escape;
    escape.escape = true;
    r.ReadControls(*ring, escape);
    EXPECT_EQ(ring->quit, 1);
}

TEST(InstantReplay, ControlModesFollowTheFirstJoystick) {
    auto ring = std::make_unique<ReplayRing>();
    InstantReplay r;
    r.StartView(4);
    EXPECT_EQ(r.controlMode, 4);
    ReplayInput pad;
    pad.devices[3].present = true;
    pad.devices[3].held[8] = 1;
    pad.devices[3].held[0] = 1;
    r.ReadControls(*ring, pad);
    EXPECT_EQ(ring->command, kReplayZoomIn);
    // The keyboard players are not asked in a joystick mode.
    ReplayInput keys = KeyboardHolding({6});
    r.ReadControls(*ring, keys);
    EXPECT_EQ(ring->command, kReplayJogForward);
    EXPECT_FALSE(r.forwardHeld);
    r.StartView(8);
    EXPECT_EQ(r.controlMode, 6);
    ReplayInput gamepad;
    gamepad.devices[4].present = true;
    gamepad.devices[4].held[7] = 1;
    r.ReadControls(*ring, gamepad);
    EXPECT_EQ(ring->command, kReplayZoomOut);
    // The lit buttons on the gamepad panel.
    InstantReplay::LitItem items[12];
    r.lit = 0x40 | 0x80;
    const int n = r.LitItems(true, items);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(items[0].item, 2);
    EXPECT_EQ(items[0].x, 128);
    EXPECT_EQ(items[1].item, 3);
    EXPECT_EQ(items[2].item, 10);
    EXPECT_EQ(items[2].y, 81);
}

TEST(InstantReplay, ThePointStaysOnTheIceAndTheEyeInTheArena) {
    struct Case {
        float x, y, ex, ey;
    };
    const Case cases[] = {
        {5000, 0, 4904, 0}, {-100, -12000, -100, -10000}, {1000, 9000, 1000, 9000}, {3000, 8000, 3000, 8000}};
    for (const Case& c : cases) {
        float x = c.x, y = c.y;
        InstantReplay::KeepOnIce(&x, &y);
        EXPECT_FLOAT_EQ(x, c.ex);
        EXPECT_FLOAT_EQ(y, c.ey);
    }
    // In a corner: onto the circle of radius 2300 around (2604, 7700).
    float x = -4904, y = -10000;
    InstantReplay::KeepOnIce(&x, &y);
    EXPECT_LT(x, 0);
    EXPECT_LT(y, 0);
    EXPECT_NEAR(std::hypot(-x - 2604, -y - 7700), 2300, 0.5);

    InstantReplay r;
    r.StartView(0);
    r.point[0] = 4904;
    r.point[1] = 10000;
    r.distance = 20000;
    for (float az : {0.0f, 0.25f, 0.5f, 0.75f, 0.15f}) {
        r.azimuth = az;
        r.distance = 20000;
        r.KeepEyeInArena();
        int32_t ex, ey, ez;
        PolarToCartesian(int32_t(r.elevation * 65536), int32_t(az * 65536), int32_t(r.distance * 65536), 0, 0,
                         0, &ex, &ey, &ez);
        EXPECT_LE(std::fabs(r.point[0] + ex / 65536.0f), 9904.0f + 1) << az;
        EXPECT_LE(std::fabs(r.point[1] + ey / 65536.0f), 15000.0f + 1) << az;
        EXPECT_GE(r.distance, 600.0f);
    }
    CameraPreset preset;
    r.azimuth = 0.5f;
    r.SteerPreset(preset);
    EXPECT_EQ(preset.azimuth, 0x8000);
    EXPECT_EQ(preset.distance, int32_t(r.distance) << 16);
}

TEST(InstantReplay, SelectNearAPlayerLocksOnAndMovingReleases) {
    auto ring = std::make_unique<ReplayRing>();
    SceneObject puck;
    puck.flags = kScenePuck;
    puck.x = 100;
    puck.y = 200;
    SceneObject skater;
    skater.flags = kScenePlayer | 0x10000000 | (3u << 18) | (2u << 8);
    skater.x = 1500;
    skater.y = 200;
    ring->BeginFrame(nullptr, 0);
    ring->RecordObject(puck);
    ring->RecordObject(skater);
    ring->EndFrame();
    ring->EndFrame();
    RecordingScene scene;
    InstantReplay r;
    r.StartView(0);
    ASSERT_TRUE(r.StartRing(*ring));
    // The first frame puts the point on the puck and locks on it.
    r.DrawFrame(*ring, scene, nullptr);
    EXPECT_TRUE(r.locked);
    EXPECT_FLOAT_EQ(r.point[0], 100.0f);
    EXPECT_EQ(r.lockedFlags, kScenePuck);
    // Drawn players lose their carrier and controller marks; the locked object is highlighted.
    ASSERT_EQ(scene.drawnThisFrame.size(), 2u);
    for (SceneObject* o : scene.drawnThisFrame) {
        if (o->Kind() == kScenePlayer) {
            EXPECT_EQ(o->flags & (0x10000000u | 0x3C0000u), 0u);
        } else {
            EXPECT_NE(o->flags & 0x20000000u, 0u);
        }
    }
    r.ClearFrame(scene);
    EXPECT_EQ(scene.liveCount, 0);
    // Moving the point releases the lock; selecting near the skater locks onto him.
    r.MovePoint(1);
    EXPECT_FALSE(r.locked);
    r.point[0] = 1400;
    ring->selectHeld = 1;
    r.DrawFrame(*ring, scene, nullptr);
    EXPECT_TRUE(r.locked);
    EXPECT_EQ(r.lockedFlags, static_cast<uint32_t>(kScenePlayer | (2u << 8)));
    EXPECT_FLOAT_EQ(r.point[0], 1500.0f);
    r.ClearFrame(scene);
}

} // namespace
