// Set-up slots of the render context: views, projection, state and sinks, matrices, lights, statistics
// and the one-context rule.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "render/light.h"
#include "render/sinks.h"
#include "render/testing/recording_rasterizer.h"

namespace {

// Checks what a render context's setters leave in the shared g_Pipeline and in the context's own
// getters. The tests make a tRecordingRasterizer, call a few setters and read the results back at
// once. Viewport and projection settings take effect at BeginView, so that call stands between
// setting them and checking them. Only one context may be live at a time, so the loops over cases
// build the rasterizer inside the body, where it is destroyed before the next case makes its own.
TEST(RenderContext, ViewportInPixels) {
    struct Case {
        float x, y, w, h;
        int x0, y0, x1, y1;
        float halfW, halfH, centreX, centreY;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0, 0, 639, 479, 320, 240, 320, 240},
        {0.5f, 0.5f, 0.5f, 0.5f, 320, 240, 639, 479, 160, 120, 480, 360},
    };
    for (const Case& c : cases) {
        tRecordingRasterizer rc(640, 480);
        rc.SetViewport(c.x, c.y, c.w, c.h);
        rc.BeginView();
        EXPECT_EQ(rc.ViewX0(), c.x0);
        EXPECT_EQ(rc.ViewY0(), c.y0);
        EXPECT_EQ(rc.ViewX1(), c.x1);
        EXPECT_EQ(rc.ViewY1(), c.y1);
        EXPECT_FLOAT_EQ(g_Pipeline.halfWidth, c.halfW);
        EXPECT_FLOAT_EQ(g_Pipeline.halfHeight, c.halfH);
        EXPECT_FLOAT_EQ(g_Pipeline.centreX, c.centreX);
        EXPECT_FLOAT_EQ(g_Pipeline.centreY, c.centreY);
    }
}

// NaN positions and sizes must come out as 0, and huge ones must stop at 2^24 either way, so that
// the conversion to int is defined. The last row pairs -infinity with +infinity, whose sum is NaN,
// so clamping the near corner alone would not be enough.
TEST(RenderContext, AViewportFarOffOrNotANumberStillHasCornersInOrder) {
    const float nan = std::nanf("");
    struct Case {
        float x, y, w, h;
        int x0, y0;
    } cases[] = {
        {nan, nan, 1, 1, 0, 0},
        {0, 0, nan, nan, 0, 0},
        {1e30f, -1e30f, 1e30f, 1e30f, 1 << 24, -(1 << 24)},
        {-INFINITY, 0, INFINITY, 1, -(1 << 24), 0},
    };
    for (const Case& c : cases) {
        tRecordingRasterizer rc(640, 480);
        rc.SetViewport(c.x, c.y, c.w, c.h);
        rc.BeginView();
        EXPECT_EQ(rc.ViewX0(), c.x0) << c.x << " " << c.w;
        EXPECT_EQ(rc.ViewY0(), c.y0) << c.y << " " << c.h;
        // An empty size leaves the far corner just before the near one, never wrapped round.
        EXPECT_GE(rc.ViewX1(), rc.ViewX0() - 1);
        EXPECT_GE(rc.ViewY1(), rc.ViewY0() - 1);
        EXPECT_TRUE(std::isfinite(g_Pipeline.centreX) && std::isfinite(g_Pipeline.centreY));
    }
}

// No SetViewport call here: after DisplayChange the view must span the full 640 by 480, with
// inclusive far corners 639 and 479.
TEST(RenderContext, ViewportBeforeAnySetViewportIsTheWholeDisplay) {
    tRecordingRasterizer rc(640, 480);
    rc.DisplayChange(0);
    rc.BeginView();
    EXPECT_EQ(rc.ViewX1(), 639);
    EXPECT_EQ(rc.ViewY1(), 479);
}

// Sorting needs the depth-sort bit set and the z-buffer bit clear. Turning the z-buffer on brings
// back the direct sink although the depth-sort bit stays set, which is why the state then reads
// 0x3 and not 0x2.
TEST(RenderContext, StateChoosesTheSink) {
    tRecordingRasterizer rc;
    EXPECT_EQ(rc.GetState(), 0u);
    tPrimitiveSink* direct = rc.CurrentSink();
    rc.SetState(GFXI_STATE_DEPTH_SORT, 1);
    EXPECT_TRUE(rc.SortingActive());
    EXPECT_NE(rc.CurrentSink(), direct);
    rc.SetState(GFXI_STATE_ZBUFFER, 1);
    EXPECT_FALSE(rc.SortingActive());
    EXPECT_EQ(rc.CurrentSink(), direct);
    EXPECT_EQ(rc.GetState(), 0x3u);
    // The first argument is a mask, so one call can clear both bits together.
    rc.SetState(0x3, 0);
    EXPECT_EQ(rc.GetState(), 0u);
}

// SetProjectionScale alone must not affect LoadMatrix; the factors are taken over at BeginView. In
// each row of three the first element is multiplied by kx, the second by ky, and the third is left
// alone.
TEST(RenderContext, MatrixIsScaledWithTheProjectionOfTheLastView) {
    tRecordingRasterizer rc;
    rc.SetViewport(0, 0, 1, 1);
    rc.BeginView(); // sx, sy 0.4, 0.3 at near 1: kx 5, ky 1/0.15
    const float m[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    rc.SetProjectionScale(2, 2);
    rc.LoadMatrix(m); // still the old factors
    EXPECT_FLOAT_EQ(g_Pipeline.view[0], 5.0f);
    EXPECT_FLOAT_EQ(g_Pipeline.view[1], 2.0f / 0.15f);
    EXPECT_FLOAT_EQ(g_Pipeline.view[2], 3.0f);
    // Element 9 is the x translation, so it takes kx like the other x elements: 10 * 5 = 50.
    EXPECT_FLOAT_EQ(g_Pipeline.view[9], 50.0f);
    // The scale 2, 2 now counts: at near 1 both factors become 1 and the matrix passes through
    // unchanged.
    rc.BeginView();
    rc.LoadMatrix(m);
    EXPECT_FLOAT_EQ(g_Pipeline.view[0], 1.0f);
    EXPECT_FLOAT_EQ(g_Pipeline.view[10], 11.0f);
}

// With the camera-from-matrix state on, LoadMatrix derives the camera's place in object space. A
// translation of 5 along z under an identity rotation puts the camera at z = -5, and the eye
// vector is that position brought to unit length.
TEST(RenderContext, CameraPositionAndEyeVector) {
    tRecordingRasterizer rc;
    rc.SetState(GFXI_STATE_CAMERA_FROM_MATRIX, 1);
    const float m[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 5}; // translated 5 along z
    rc.LoadMatrix(m);
    EXPECT_FLOAT_EQ(rc.CameraPosition()[2], -5.0f);
    EXPECT_FLOAT_EQ(g_Pipeline.eye[2], -1.0f);

    // A camera at the object's origin leaves a usable eye vector, not NaN.
    const float atOrigin[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    rc.LoadMatrix(atOrigin);
    for (float e : g_Pipeline.eye)
        EXPECT_TRUE(std::isfinite(e));
    // The position has length zero and cannot be normalized, so a fixed direction along +z stands
    // in for it.
    EXPECT_FLOAT_EQ(g_Pipeline.eye[2], 1.0f);
}

// The counter starts from zero with a new context, so three BeginView calls read exactly 3, and
// the reserved words must stay zero.
TEST(RenderContext, StatisticsCountViews) {
    tRecordingRasterizer rc;
    for (int i = 0; i < 3; ++i)
        rc.BeginView();
    gfxiStats* stats = nullptr;
    rc.GetStats(&stats);
    ASSERT_NE(stats, nullptr);
    EXPECT_EQ(stats->beginViews, 3u);
    for (uint32_t w : stats->reserved)
        EXPECT_EQ(w, 0u);
}

TEST(RenderContext, AmbientFogAndOptions) {
    tRecordingRasterizer rc;
    EXPECT_FLOAT_EQ(g_Pipeline.ambient[0], 0.2f);
    // Colours come in as blue, green, red bytes but are stored red first, so 255 in the last byte
    // lands in ambient[0].
    const uint8_t bgr[3] = {0, 0, 255};
    rc.SetAmbient(bgr);
    EXPECT_FLOAT_EQ(g_Pipeline.ambient[0], 1.0f);
    EXPECT_FLOAT_EQ(g_Pipeline.ambient[2], 0.0f);
    // A fog range of only 0.0005 gives scale 0 instead of a huge factor; the null colour must be
    // accepted too.
    rc.SetFog(1, 10, 10.0005f, nullptr);
    EXPECT_EQ(g_Pipeline.fogScale, 0.0f);
    rc.SetFog(1, 10, 20, bgr);
    // The scale is one over the range: 1 / (20 - 10) = 0.1.
    EXPECT_FLOAT_EQ(g_Pipeline.fogScale, 0.1f);
    EXPECT_FLOAT_EQ(g_Pipeline.fogColour[0], 1.0f);

    EXPECT_EQ(g_Pipeline.litCapacity, 0);
    EXPECT_EQ(rc.DriverOption(GFXI_OPTION_LIT_CAPACITY, 100), 0);
    // The buffer grows to half as much again as was asked for: 100 gives 150.
    EXPECT_EQ(g_Pipeline.litCapacity, 150);
    rc.DriverOption(GFXI_OPTION_LIT_CAPACITY, 10); // never shrinks
    EXPECT_EQ(g_Pipeline.litCapacity, 150);
    for (int i = 0; i < 3 * 150; ++i)
        ASSERT_EQ(g_Pipeline.lit[i], 0.0f);
}

// AddLight hands out slots 0 to 3, lowest free one first, and answers -1 when they are taken. Slot
// 4 is reached by SetLight alone, and ClearLights leaves it on.
TEST(RenderContext, LightTable) {
    tRecordingRasterizer rc;
    tFrameLight light;
    EXPECT_EQ(rc.AddLight(&light), 0);
    EXPECT_EQ(rc.AddLight(&light), 1);
    EXPECT_EQ(rc.AddLight(&light), 2);
    EXPECT_EQ(rc.AddLight(&light), 3);
    EXPECT_EQ(rc.AddLight(&light), -1);
    rc.RemoveLight(1);
    EXPECT_EQ(rc.AddLight(&light), 1);

    rc.SetLight(4, &light);
    rc.ClearLights();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(g_Pipeline.lights[i].on, 0u);
    EXPECT_EQ(g_Pipeline.lights[4].on, 1u);

    // The table keeps a copy: the light changed afterwards counts only when handed over again.
    const uint8_t red[3] = {0, 0, 255};
    // Red in blue, green, red order: the green channel, colour[1], falls from 1 to 0 once the
    // light is handed over again.
    light.SetColour(red);
    EXPECT_FLOAT_EQ(g_Pipeline.lights[4].colour[1], 1.0f);
    rc.SetLight(4, &light);
    EXPECT_FLOAT_EQ(g_Pipeline.lights[4].colour[1], 0.0f);
}

TEST(RenderContext, LightIndicesOutsideTheTableChangeNothing) {
    tRecordingRasterizer rc;
    tFrameLight light;
    // A full copy taken beforehand, so that the lights, the ambient colour and the eye vector can
    // be compared after each bad index has been tried.
    const tPipelineState before = g_Pipeline;
    for (int32_t index : {-1, -2, -1000, 5, 6, 1 << 30}) {
        rc.SetLight(index, &light);
        rc.RemoveLight(index);
    }
    // Untouched to the bit, which == on floats does not say (-0 equals 0, a NaN nothing).
    // NOLINTBEGIN(bugprone-suspicious-memory-comparison)
    EXPECT_EQ(std::memcmp(&before.lights, &g_Pipeline.lights, sizeof before.lights), 0);
    EXPECT_EQ(std::memcmp(&before.ambient, &g_Pipeline.ambient, sizeof before.ambient), 0);
    EXPECT_EQ(std::memcmp(&before.eye, &g_Pipeline.eye, sizeof before.eye), 0);
    // NOLINTEND(bugprone-suspicious-memory-comparison)
}

// A refused context still exists as an object and must be released, but neither making it nor
// releasing it may touch the buffers, statistics or context pointer of the first.
TEST(RenderContext, SecondContextIsRefusedAndLeavesTheFirstIntact) {
    auto* first = new tRecordingRasterizer;
    ASSERT_EQ(first->GetStatus(), GFXI_STATUS_OK);
    first->SetViewport(0, 0, 1, 1);
    first->BeginView();
    tFrameVertex* buffer = g_Pipeline.vertices;

    auto* second = new tRecordingRasterizer;
    EXPECT_NE(second->GetStatus(), GFXI_STATUS_OK);
    EXPECT_EQ(g_Pipeline.vertices, buffer);
    EXPECT_EQ(g_Pipeline.stats.beginViews, 1u);
    second->Release();
    EXPECT_EQ(g_Pipeline.vertices, buffer); // still the first one's
    EXPECT_EQ(g_Pipeline.context, first);

    first->Release();
    EXPECT_EQ(g_Pipeline.context, nullptr);
    // Once the first is gone a new one may be made.
    tRecordingRasterizer third;
    EXPECT_EQ(third.GetStatus(), GFXI_STATUS_OK);
}

} // namespace
