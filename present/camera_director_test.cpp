#include "present/camera_director.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/fixed_math.h"
#include "frontend/text_table.h"
#include "match/puck.h"
#include "match/testing/match_harness.h"

namespace {

constexpr float kTick = 1.0f / 60.0f;

int32_t Whole(int32_t v) {
    return v >> 16;
}

TEST(CameraDirector, RegistersTheCamerasAndPresetsInOrder) {
    CameraDirector d;
    const char* names[] = {"RFIX",       "ZAXXON",     "GENERIC",    "TACTICAL",
                           "FROM_POINT", "REL_TO_POI", "SIDE_SCROLL"};
    int i = 0;
    for (const Camera* c = g_CameraRegistryHead; c; c = c->next, ++i) {
        ASSERT_LT(i, 7);
        EXPECT_STREQ(c->Name(), names[i]);
    }
    EXPECT_EQ(i, 7);
    const int cameraOf[kCameraPresets] = {5, 6, 4, 0, 1, 3, 0, 0};
    for (int p = 0; p < kCameraPresets; ++p)
        EXPECT_EQ(d.presets[p].cameraIndex, cameraOf[p]) << p;
    EXPECT_STREQ(d.presets[3].caption, "EMPTY");
    EXPECT_STREQ(d.presets[7].caption, "Replay Fixed");
    EXPECT_EQ(d.presets[7].replayOnly, 1);
    EXPECT_EQ(d.presets[6].empty, 1);
    EXPECT_EQ(d.presets[4].empty, 0);
    EXPECT_EQ(d.presets[0].distance, 5000);
    EXPECT_EQ(CameraDirector::CameraIndexByName("nobody"), 0);
    EXPECT_EQ(g_CameraDirector, &d);
}

// A language table with the texts of ids 1-5.
std::unique_ptr<TextFile> CaptionTable() {
    const char* texts[6] = {"00000000", "FROM THE POINT", "OVERHEAD", "SIDE", "DIAGONAL", "BROADCAST"};
    std::vector<uint8_t> bytes(6 * 4, 0);
    for (int id = 0; id < 6; ++id) {
        const uint32_t at = static_cast<uint32_t>(bytes.size());
        std::memcpy(bytes.data() + 4 * id, &at, 4);
        const uint8_t header[12] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        bytes.insert(bytes.end(), header, header + 12);
        bytes.insert(bytes.end(), texts[id], texts[id] + std::strlen(texts[id]) + 1);
    }
    return TextFile::FromBytes(std::move(bytes));
}

TEST(CameraDirector, TakesThePresetCaptionsFromTheTextTable) {
    TextTable table;
    auto file = CaptionTable();
    ASSERT_NE(file, nullptr);
    table.SetLanguageTable(file.get());
    CameraDirector d;
    EXPECT_STREQ(d.presets[0].caption, "BROADCAST");
    EXPECT_STREQ(d.presets[1].caption, "SIDE");
    EXPECT_STREQ(d.presets[2].caption, "FROM THE POINT");
    EXPECT_STREQ(d.presets[4].caption, "DIAGONAL");
    EXPECT_STREQ(d.presets[5].caption, "OVERHEAD");
    EXPECT_STREQ(d.presets[6].caption, "EMPTY");
    table.Clear();
}

TEST(CameraDirector, AveragesTheTicksOfTheLastEightFrames) {
    CameraDirector d;
    // The first frame fills the whole history with its own count: a long first frame is not averaged down.
    d.UpdateFrame(4 * kTick + 0.001f);
    EXPECT_EQ(d.ticks, 4);
    EXPECT_EQ(d.frameTime, (4 << 16) / 60);
    d.Apply();
    EXPECT_EQ(d.ticks, 0);
    // Then one frame of one tick among seven of four: (7 * 4 + 1 + 4) >> 3 = 4.
    d.UpdateFrame(kTick + 0.0001f);
    EXPECT_EQ(d.ticks, 4);
    d.Apply();
    // Times outside one tick to one second are held to them, also nonsense ones.
    for (float bad : {0.0f, -3.0f, std::nanf(""), 1e30f, 7.5f}) {
        CameraDirector fresh;
        fresh.UpdateFrame(bad);
        const int expected = bad > 1.0f ? 60 : 1;
        EXPECT_EQ(fresh.ticks, expected) << bad;
    }
    // The match's own tick count wins over the clock.
    CameraDirector counted;
    counted.CountTick();
    counted.CountTick();
    counted.UpdateFrame(0.5f);
    EXPECT_EQ(counted.ticks, 2);
}

TEST(CameraDirector, MapsRequestsToSituationsAndCameras) {
    CameraDirector d;
    struct Case {
        int32_t request;
        int32_t situation;
        bool generic;
    };
    const Case cases[] = {{0, 5, false},  {1, 6, false},  {2, 7, false},   {3, 8, true},    {4, 9, true},
                          {5, 10, true},  {6, 15, true},  {7, 16, true},   {8, 14, true},   {9, 19, true},
                          {10, 5, false}, {11, 18, true}, {12, 23, false}, {13, 24, false}, {99, 5, false}};
    for (const Case& c : cases) {
        d.SetSituation(c.request);
        d.UpdateFrame(kTick);
        d.Apply();
        EXPECT_EQ(d.situation, c.situation) << c.request;
    }
    // Paused wins over everything; the replay always follows play.
    d.SetSituation(3);
    d.paused = 1;
    d.UpdateFrame(kTick);
    EXPECT_EQ(d.situation, 21);
    d.paused = 0;
    d.SetReplayMode(1);
    d.UpdateFrame(kTick);
    EXPECT_EQ(d.situation, 5);
}

TEST(CameraDirector, TimedRequestsComeInOrderAfterTwoSeconds) {
    CameraDirector d;
    d.QueueSituation(kCameraAfterGoal, 120);
    EXPECT_EQ(d.timedCountdown[0], 0x20000);
    for (int i = 0; i < 60; ++i) {
        d.UpdateFrame(kTick);
        d.Apply();
    }
    d.QueueSituation(kCameraAfterGoal, 120); // a second goal a second later takes the next slot
    EXPECT_NE(d.timedCountdown[1], 0);
    int firstAt = -1, secondAt = -1;
    for (int i = 0; i < 200; ++i) {
        d.UpdateFrame(kTick);
        d.Apply();
        if (firstAt < 0 && d.timedCountdown[0] == 0)
            firstAt = i;
        if (secondAt < 0 && d.timedCountdown[1] == 0)
            secondAt = i;
    }
    EXPECT_EQ(d.request, kCameraAfterGoal);
    EXPECT_NEAR(firstAt, 59, 1);
    EXPECT_NEAR(secondAt, 119, 1);
    // With every slot armed, a further request is dropped.
    for (int i = 0; i < 5; ++i)
        d.QueueSituation(6, 600);
    for (int i = 0; i < kTimedRequests; ++i)
        EXPECT_EQ(d.timedRequest[i], 6);
    // Held, the slots wait.
    d.SetHold(1);
    const int32_t left = d.timedCountdown[0];
    d.UpdateFrame(kTick);
    EXPECT_EQ(d.timedCountdown[0], left);
}

TEST(CameraDirector, HoldKeepsTheFirstRequestAndDropsAPendingFlyIn) {
    CameraDirector d;
    d.SetSituation(kCameraAfterGoal);
    d.UpdateFrame(kTick);
    d.Apply();
    d.eyeRig.x.velocity = 1234;
    d.SetHold(1);
    EXPECT_EQ(d.savedRequest, kCameraAfterGoal);
    EXPECT_EQ(d.eyeRig.x.velocity, 0);
    EXPECT_EQ(d.eyeRig.x.goal, d.eyeRig.x.value);
    // The held view glides to the overview.
    d.UpdateFrame(kTick);
    EXPECT_EQ(d.situation, kSituationPaused);
    d.SetSituation(kCameraPenalised);
    d.SetHold(1); // a second hold keeps the first saved request
    EXPECT_EQ(d.savedRequest, kCameraAfterGoal);
    EXPECT_EQ(d.IsResumedRequest(), 0);
    d.SetHold(0);
    EXPECT_EQ(d.hold, 0);
    d.UpdateFrame(kTick);
    EXPECT_EQ(d.situation, kSituationPenaltyBox);
    // The period-start fly-in pending at the end of a pause is dropped to following the play.
    d.SetSituation(kCameraPeriodStart);
    d.SetHold(1);
    d.SetHold(0);
    EXPECT_EQ(d.request, kCameraNormalPlay);
}

TEST(CameraDirector, AnUnchangedSituationAndCameraDoNotEnterAgain) {
    CameraDirector d;
    d.SetPreset(0, 0);
    d.UpdateFrame(kTick);
    d.Apply();
    EXPECT_EQ(d.eyeRig.x.rate, 0x3D7); // REL_TO_POI entered following the play
    d.eyeRig.x.rate = 1;
    d.SetPreset(0, 0);
    d.UpdateFrame(kTick);
    d.Apply();
    EXPECT_EQ(d.eyeRig.x.rate, 1);
    // Another preset with the same situation enters its camera.
    d.SetPreset(5, 0);
    d.UpdateFrame(kTick);
    d.Apply();
    EXPECT_EQ(d.eyeRig.x.rate, 0xF5C);
    EXPECT_EQ(d.padHeading, 0);
}

// The settings file may name an empty preset: the match starts on preset 0 and keeps that choice, never on
// the replay's orbit.
TEST(CameraDirector, AnEmptyPresetFromTheSettingsIsNeverTheMatchCamera) {
    for (int empty : {3, 6}) {
        MatchHarness h;
        h.Setup().SetCameraPreset(static_cast<uint8_t>(empty));
        CameraDirector d;
        EXPECT_EQ(d.currentPreset, 0) << empty;
        d.SetPreset(h.Setup().CameraPreset(), 1);
        EXPECT_EQ(d.currentPreset, 0) << empty;
        EXPECT_EQ(h.Setup().CameraPreset(), 0) << empty;
        d.UpdateFrame(kTick);
        d.Apply();
        EXPECT_EQ(d.eyeRig.x.rate, 0x3D7) << empty; // REL_TO_POI follows the play, not the orbit
        EXPECT_EQ(d.eyeRig.polar, 0) << empty;
    }
    // The replay's own preset stays reachable for the replay.
    CameraDirector d;
    d.SetPreset(kReplayPreset, 0);
    EXPECT_EQ(d.currentPreset, kReplayPreset);
}

TEST(CameraDirector, TheAttractModeChangesThePresetOncePerFaceoff) {
    CameraDirector d;
    d.SetDemoMode(1);
    SetRandomModState(12345);
    int changes = 0;
    int previous = d.currentPreset;
    for (int faceoff = 0; faceoff < 40; ++faceoff) {
        d.SetSituation(kCameraFaceoff);
        for (int frame = 0; frame < 3; ++frame) {
            d.UpdateFrame(kTick);
            d.Apply();
            if (frame > 0) {
                EXPECT_EQ(d.currentPreset, previous) << "a second change for one faceoff";
            }
            previous = d.currentPreset;
            if (frame == 0) {
                ++changes;
                EXPECT_FALSE(d.presets[d.currentPreset].empty);
                EXPECT_FALSE(d.presets[d.currentPreset].replayOnly);
            }
        }
        const int before = d.currentPreset;
        d.SetSituation(kCameraNormalPlay);
        d.UpdateFrame(kTick);
        d.Apply();
        EXPECT_EQ(d.currentPreset, before);
    }
    EXPECT_EQ(changes, 40);
}

struct Placed {
    int16_t eye[3];
    int32_t pitch, heading, roll, fov;
    int calls;
};
Placed s_placed;
void Place(int16_t x, int16_t y, int16_t z, int32_t pitch, int32_t heading, int32_t roll, int32_t fov) {
    s_placed = Placed{{x, y, z}, pitch, heading, roll, fov, s_placed.calls + 1};
}

TEST(CameraDirector, ApplyPlacesTheWorldCameraAtTheSmoothedEye) {
    float seconds = 0.5f;
    s_placed = {};
    CameraDirector d(&seconds, Place);
    d.SetSituation(6); // overview: fixed points
    d.Update();
    EXPECT_EQ(d.ticks, 30); // half a second of the renderer's clock
    d.CutRigs();
    d.Apply();
    EXPECT_EQ(Whole(d.eye[0]), 3800);
    EXPECT_EQ(Whole(d.eye[1]), -10750);
    EXPECT_EQ(Whole(d.target[2]), -3100);
    EXPECT_EQ(d.fov, 0x4B85);
    ASSERT_EQ(s_placed.calls, 1);
    EXPECT_EQ(s_placed.eye[0], 3800);
    EXPECT_EQ(s_placed.eye[2], 4740);
    EXPECT_EQ(s_placed.roll, 0);
    EXPECT_EQ(s_placed.fov, 0x4B85);
    // Looking down from the high side towards the far end: the heading of (dy, dx), a pitch below level.
    const int32_t dx = d.target[0] - d.eye[0], dy = d.target[1] - d.eye[1], dz = d.target[2] - d.eye[2];
    EXPECT_EQ(s_placed.heading, FixedAtan2(dy, dx));
    EXPECT_EQ(s_placed.pitch, FixedAtan2(FixedLength(dy, dx), dz));
    EXPECT_LT(s_placed.pitch, 0);
    // The eye goes over in whole units with a quarter-unit bias: three quarters and more round up.
    d.eyeRig.x.goal = Fix(100) + 0xBFFF;
    d.eyeRig.x.mode = SmoothValue::kPlain;
    d.eyeRig.x.cutOnce = 1;
    d.Apply();
    EXPECT_EQ(s_placed.eye[0], 100);
    d.eyeRig.x.goal = Fix(100) + 0xC000;
    d.eyeRig.x.mode = SmoothValue::kPlain;
    d.eyeRig.x.cutOnce = 1;
    d.Apply();
    EXPECT_EQ(s_placed.eye[0], 101);
}

// --- the cameras -------------------------------------------------------------------------------------------

TEST(CameraClasses, RelToPoiAtRestAtCentreIce) {
    CameraDirector d;
    d.relToPoi.EnterFollowPlay(d);
    d.relToPoi.UpdateFollowPlay(d);
    EXPECT_EQ(d.targetRig.x.goal, 0);
    EXPECT_EQ(d.targetRig.y.goal, 0);
    EXPECT_EQ(d.targetRig.z.goal, Fix(15));
    EXPECT_EQ(d.eyeRig.x.goal, 0);
    EXPECT_EQ(d.eyeRig.y.goal, Fix(-5359));
    EXPECT_EQ(d.eyeRig.z.goal, Fix(5292));
    EXPECT_EQ(d.fovRig.fov.goal, 0xC800);
    // Leading an attack up the rink: the camera slides along and rises near the end.
    d.possession = 1;
    d.focus[1] = Fix(-6000);
    d.relToPoi.UpdateFollowPlay(d);
    EXPECT_GT(Whole(d.eyeRig.z.goal), 5292);
    EXPECT_LT(Whole(d.eyeRig.y.goal), -5359);
    // A focus that jumps across the rink in one frame (a faceoff's placing) leads no further than the rink.
    d.focus[0] = Fix(8000);
    d.focusVelocity[0] = Fix(16000);
    d.focusVelocity[1] = Fix(-16000);
    d.relToPoi.UpdateFollowPlay(d);
    EXPECT_EQ(d.eyeRig.x.goal, Fix(3790));
    EXPECT_EQ(d.targetRig.y.goal, -0x1CFFFFFF);
}

TEST(CameraClasses, ClampToPolygonKeepsTheZaxxonTargetInside) {
    // A square of the polygon's size, clockwise.
    const int32_t square[5][2] = {{Fix(-5000), Fix(5000)},
                                  {Fix(5000), Fix(5000)},
                                  {Fix(5000), Fix(-5000)},
                                  {Fix(-5000), Fix(-5000)},
                                  {Fix(-5000), Fix(5000)}};
    int32_t x, y;
    // Inside: the point itself, the fraction dropped.
    ClampToPolygon(5, square, Fix(10) + 0x8000, Fix(-20) + 0x1234, &x, &y);
    EXPECT_EQ(x, Fix(10));
    EXPECT_EQ(y, Fix(-20));
    // Beyond an edge: onto it, as near as the whole-unit projection goes.
    ClampToPolygon(5, square, Fix(8000), Fix(0), &x, &y);
    EXPECT_EQ(x, Fix(5000));
    EXPECT_NEAR(Whole(y), 0, 10);
    ClampToPolygon(5, square, Fix(-1000), Fix(-9000), &x, &y);
    EXPECT_EQ(y, Fix(-5000));
    EXPECT_NEAR(Whole(x), -1000, 10);
    // Beyond a corner: the corner.
    ClampToPolygon(5, square, Fix(9000), Fix(9500), &x, &y);
    EXPECT_EQ(x, Fix(5000));
    EXPECT_EQ(y, Fix(5000));
    // The follow-play shot of ZAXXON keeps centre ice and pulls a corner in.
    CameraDirector d;
    d.zaxxon.EnterFollowPlay(d);
    d.zaxxon.UpdateFollowPlay(d);
    EXPECT_EQ(d.targetRig.x.goal, 0);
    EXPECT_EQ(d.targetRig.y.goal, 0);
    EXPECT_EQ(d.eyeRig.x.goal, Fix(7000));
    d.focus[0] = Fix(-4000);
    d.focus[1] = Fix(9000);
    d.zaxxon.UpdateFollowPlay(d);
    EXPECT_GE(Whole(d.targetRig.x.goal), -2540);
    EXPECT_LE(Whole(d.targetRig.y.goal), 6510);
}

TEST(CameraClasses, TheAfterGoalShotGlidesForSevenSecondsAndMirrorsToThePuck) {
    MatchHarness h;
    CameraDirector d;
    ASSERT_TRUE(g_Puck && g_Puck->scene);
    g_Puck->carrier = nullptr;
    for (int end : {-1, 1}) {
        g_Puck->scene->y = static_cast<int16_t>(end * 8000);
        SetRandomModState(0);
        d.SetSituation(kCameraAfterGoal);
        d.savedRequest = -1;
        d.generic.EnterAfterGoal(d);
        const int32_t startEyeY = d.generic.eyeA[1] + FixMul(d.generic.eyeStep[1], d.generic.timeLeft);
        EXPECT_EQ(d.generic.timeLeft, 7 << 16);
        if (d.generic.shot == 0) {
            EXPECT_EQ(Whole(startEyeY), end > 0 ? 9042 : -9042);
        }
        EXPECT_EQ(d.generic.eyeA[1] > 0, end > 0);
    }
    // Resumed after a pause, the shot keeps its choice and its time.
    const int32_t shot = d.generic.shot;
    d.generic.timeLeft = 3 << 16;
    d.savedRequest = kCameraAfterGoal;
    d.generic.EnterAfterGoal(d);
    EXPECT_EQ(d.generic.shot, shot);
    EXPECT_EQ(d.generic.timeLeft, 3 << 16);
    // The glide ends with following the play.
    d.frameTime = 0x444;
    int frames = 0;
    while (d.request == kCameraAfterGoal && frames < 1000) {
        d.generic.UpdateAfterGoal(d);
        ++frames;
    }
    EXPECT_NEAR(frames, 180, 1);
    EXPECT_EQ(d.request, kCameraNormalPlay);
}

TEST(CameraClasses, FaceoffReadyFramesCentreIceBeforeTheClockRuns) {
    MatchHarness h;
    CameraDirector d;
    ASSERT_EQ(d.ClockAtPeriodStart(), 1);
    d.focus[0] = Fix(2000);
    d.focus[1] = Fix(-3000);
    Camera* presets[] = {&d.relToPoi, &d.sideScroll, &d.tactical, &d.zaxxon, &d.fromPoint};
    for (Camera* c : presets) {
        c->EnterFaceoffReady(d);
        c->UpdateFaceoffReady(d);
        EXPECT_EQ(d.targetRig.x.goal, 0) << c->Name();
        EXPECT_EQ(d.eyeRig.x.rate, 0x28F) << c->Name();
        EXPECT_EQ(d.targetRig.y.rate, 0x28F) << c->Name();
    }
}

TEST(CameraDirector, TheFlyInRunsItsNodesThenAsksForTheFaceoff) {
    CameraDirector d;
    d.StartKeyframes(CameraScriptStart(kScriptA2));
    EXPECT_EQ(Whole(d.eyeRig.x.goal), 3800);
    EXPECT_EQ(d.eyeRig.x.cutOnce, 1); // the first node jumps (0x39)
    d.SetSituation(kCameraPeriodStart);
    d.frameTime = 0x444;
    int secondAt = -1, thirdAt = -1, doneAt = -1;
    for (int frame = 0; frame < 600 && doneAt < 0; ++frame) {
        d.StepKeyframes();
        if (secondAt < 0 && Whole(d.targetRig.x.goal) == 3500)
            secondAt = frame;
        if (thirdAt < 0 && Whole(d.targetRig.x.goal) == 820)
            thirdAt = frame;
        if (d.request == kCameraFaceoff)
            doneAt = frame;
    }
    EXPECT_NEAR(secondAt, 121, 1); // 2 s
    EXPECT_NEAR(thirdAt, 128, 1);  // 0.1 s later
    EXPECT_NEAR(doneAt, 310, 2);   // 3 s later, then the faceoff
    // Held, the script stands still.
    d.StartKeyframes(CameraScriptStart(kScriptB1));
    d.hold = 1;
    const int32_t left = d.keyframes.nodeTimeLeft;
    d.StepKeyframes();
    EXPECT_EQ(d.keyframes.nodeTimeLeft, left);
}

} // namespace
