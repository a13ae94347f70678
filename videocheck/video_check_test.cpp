/*
 * Checks the parts of the video check one at a time, without opening a window or loading a real
 * render driver. The parser, the port settings and the quad grid are called directly and compared
 * with worked values. The judge's outcomes are collected in the static lists of Reports, and the
 * frame loop draws into TimedContext, which moves a manual clock so that the timings come out
 * exact.
 */
#include "videocheck/video_check.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "engine/testing/test_driver.h"
#include "shim/machine/clock.h"
#include "shim/windows.h"

namespace {

TEST(VideoCheck, ReadsItsCommandLine) {
    struct Case {
        const char* line;
        bool ok;
        VideoCheckRun expected;
    };
    auto run = [](int32_t w, int32_t h, int32_t width, int32_t height, int32_t show) {
        VideoCheckRun r;
        r.window = w, r.hardware = h, r.width = width, r.height = height, r.showTest = show;
        return r;
    };
    const Case cases[] = {
        {"1 0 640 480", true, run(1, 0, 640, 480, 0)},
        {"0 1 320 200 1", true, run(0, 1, 320, 200, 1)},
        {"0 0  640 480 0", true, run(0, 0, 640, 480, 0)}, // the sheet passes " 640" with its blank
        {"1 0 1024 768 1 9", true, run(1, 0, 1024, 768, 1)},
        {"0 0 800", false, {}},
        {"", false, {}},
        {"1 0 six 480", false, {}},
        {"1 0 640x 480", false, {}},
        {"1 0 0 480", false, {}},
        {"1 0 640 99999", false, {}},
        {"1 0 640 480 on", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        VideoCheckRun r;
        ASSERT_EQ(ParseVideoCheckArguments(c.line, &r), c.ok);
        if (!c.ok)
            continue;
        EXPECT_EQ(r.window, c.expected.window);
        EXPECT_EQ(r.hardware, c.expected.hardware);
        EXPECT_EQ(r.width, c.expected.width);
        EXPECT_EQ(r.height, c.expected.height);
        EXPECT_EQ(r.showTest, c.expected.showTest);
    }
}

TEST(VideoCheck, PortSettingsChooseModeAndDriver) {
    VideoCheckRun r;
    r.window = 0, r.hardware = 0, r.width = 320, r.height = 200;
    tPortSettings s = MakeTestPortSettings(nullptr, r);
    EXPECT_EQ(s.mode, 2);
    EXPECT_STREQ(s.driverPath, "softraster.dll");
    EXPECT_EQ(s.hardware, 0);
    r.hardware = 1, r.width = 800, r.height = 600;
    s = MakeTestPortSettings(nullptr, r);
    EXPECT_EQ(s.mode, 7);
    EXPECT_EQ(s.depth, 16);
    EXPECT_EQ(s.userFlag, 1);
    EXPECT_STREQ(s.driverPath, "d3draster.dll");
    r.window = 1;
    EXPECT_EQ(MakeTestPortSettings(nullptr, r).mode, 0);
}

TEST(VideoCheck, QuadGridLeavesTheLeftTwoPixelsOfEachCellOut) {
    QuadGrid grid;
    BuildQuadGrid(&grid, 1024, 768);              // cells 101 x 73
    const gfxiVertex* q = grid.quads[3 + 10 * 2]; // column 2, row 3
    // 1024 / 10 is 102, less 1 is 101; 768 / 10 is 76, less 3 is 73. So left is 2 * 101 + 2 = 204,
    // right 3 * 101 = 303, top 3 * 73 = 219 and bottom 4 * 73 = 292.
    const float expected[4][4] = {{204, 219, 0, 0}, {303, 219, 1, 0}, {303, 292, 1, 1}, {204, 292, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(q[i].x, expected[i][0]);
        EXPECT_FLOAT_EQ(q[i].y, expected[i][1]);
        EXPECT_FLOAT_EQ(q[i].u, expected[i][2]);
        EXPECT_FLOAT_EQ(q[i].v, expected[i][3]);
        EXPECT_FLOAT_EQ(q[i].z, 1.0f);
        EXPECT_FLOAT_EQ(q[i].rhw, 1.0f);
        EXPECT_EQ(q[i].colour, 0xFFFFFFFFu);
    }
}

TEST(VideoCheck, ADriverThatCannotBeHadEndsTheTestNotTheProgram) {
    tDDraw display;
    RenderTest test;
    tPortSettings settings = MakeTestPortSettings(nullptr, VideoCheckRun{});
    std::snprintf(settings.driverPath, sizeof settings.driverPath, "%s", "nosuchdriver.dll");
    EXPECT_FALSE(OpenTestPort(&test, &display, settings, false));
    // Nothing was made, so the shutdown has to pass over null pointers for the driver objects and
    // the library.
    ShutdownRenderTest(&test, &display);
    EXPECT_EQ(test.mainObject, nullptr);
}

// The callbacks are plain functions with nowhere to keep data, so their calls are collected in
// static lists. These outlive a test, so a test that uses them clears them first.
struct Reports {
    static inline std::vector<std::string> texts;
    static void Handler(tDDraw*, const char* text, HRESULT) { texts.push_back(text); }
    static inline std::vector<int> ends;
    static void End(int code) { ends.push_back(code); }
};

TEST(VideoCheck, SurfaceResultsCountRetriesInARowAcrossCalls) {
    tDDraw display;
    display.SetErrorHandler(Reports::Handler);
    Reports::texts.clear();
    Reports::ends.clear();
    SurfaceResultJudge judge;
    // Without this, Judge would call ExitProcess and take the test program with it.
    judge.end = Reports::End;

    struct Step {
        HRESULT result;
        int answer;
        int retries;
    };
    // The steps share one judge, so each starts from the count the last one left. The final 0
    // comes from the step before it: an unexpected error does not touch the count.
    const Step steps[] = {
        {DDERR_SURFACEBUSY, kDDRetry, 1},    {DDERR_WASSTILLDRAWING, kDDRetry, 2},
        {DDERR_SURFACELOST, kDDRetry, 3},    {DD_OK, kDDDone, 0},
        {DDERR_SURFACEBUSY, kDDRetry, 1},    {DDERR_NOEXCLUSIVEMODE, kDDFailed, 0},
        {DDERR_INVALIDPARAMS, kDDFailed, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.result);
        EXPECT_EQ(judge.Judge(&display, nullptr, s.result), s.answer);
        EXPECT_EQ(judge.retries, s.retries);
    }
    // Busy, lost and no-exclusive-mode results do not reach the handler; the one text is from
    // DDERR_INVALIDPARAMS.
    ASSERT_EQ(Reports::texts.size(), 1u);
    EXPECT_EQ(Reports::texts[0], "tDDSurface::ProcessDDResult failed.");
    EXPECT_EQ(display.lastResult, DDERR_INVALIDPARAMS);
    EXPECT_TRUE(Reports::ends.empty());

    // 501 retries in a row: the next call stops the program, telling the handler first.
    for (int i = 0; i <= SurfaceResultJudge::kMaxRetries; ++i)
        judge.Judge(&display, nullptr, DDERR_SURFACEBUSY);
    // The 501st call still found a count of 500, which is not above the limit.
    EXPECT_TRUE(Reports::ends.empty());
    judge.Judge(&display, nullptr, DDERR_SURFACEBUSY);
    ASSERT_EQ(Reports::ends.size(), 1u);
    EXPECT_EQ(Reports::ends[0], kExitDisplayFailure);
    EXPECT_EQ(Reports::texts.back(), "tDDSurface::ProcessDDResult failed");
    // A success at that point ends it too, without troubling the handler.
    const size_t reported = Reports::texts.size();
    // The count stays at 501 after the end function returns, so this call stops at the same check
    // before DD_OK could reset it.
    judge.Judge(&display, nullptr, DD_OK);
    EXPECT_EQ(Reports::ends.size(), 2u);
    EXPECT_EQ(Reports::texts.size(), reported);
}

// A context whose frames each take 3.2 ms of the manual clock.
class TimedContext : public testdriver::NullContext {
public:
    void BeginFrame() override { ++begins; }
    void EndFrame() override {
        ++ends;
        // The clock moves in whole milliseconds here, so the 0.2 ms is carried in tenths: extra
        // reaches 10 on every fifth frame, which then takes 4 ms. Five frames make 4 * 3 + 4 = 16
        // ms, or 3.2 ms on average.
        shim::clock::advance(3);
        extra += 2;
        if (extra >= 10) {
            shim::clock::advance(1);
            extra -= 10;
        }
    }
    int32_t DrawScreenQuad(gfxiMat* material, gfxiVertex* v) override {
        ++quads;
        lastMaterial = material;
        lastVertices = v;
        return 1;
    }
    int begins = 0, ends = 0, quads = 0, extra = 0;
    gfxiMat* lastMaterial = nullptr;
    gfxiVertex* lastVertices = nullptr;
};

TEST(VideoCheck, TimesOneHundredFramesOfOneHundredQuads) {
    // From here time moves only when TimedContext advances it, so the totals do not depend on the
    // machine.
    shim::clock::use_manual(1000);
    tPerfTimer timer;
    timer.Start();
    tDDraw display;
    testdriver::Log log;
    RenderTest test;
    TimedContext context;
    testdriver::FakeMat material(&log);
    test.context = &context;
    test.material = &material;
    BuildQuadGrid(&test.grid, 640, 480);

    const FrameTiming timing = RunTimedFrames(&test, &display, timer);
    EXPECT_EQ(timing.frames, 100u);
    EXPECT_EQ(context.begins, 100);
    EXPECT_EQ(context.ends, 100);
    EXPECT_EQ(context.quads, 10000);
    EXPECT_EQ(context.lastVertices, test.grid.quads[99]);
    // 80 frames of 30 units and 20 of 40 make 2400 + 800 = 3200.
    EXPECT_EQ(timing.total, 3200u); // 320 ms in 0.1 ms
    EXPECT_EQ(timing.Average(), 32u);

    // Asked to quit before the first frame: nothing is timed and the average is 0, not a division by 0.
    PostQuitMessage(0);
    // The loop looks at its messages before it draws, so the waiting WM_QUIT ends it at once.
    const FrameTiming none = RunTimedFrames(&test, &display, timer);
    EXPECT_EQ(none.frames, 0u);
    EXPECT_EQ(none.Average(), 0u);
    test.context = nullptr;
    test.material = nullptr;
    // The clock is shared by the whole process; left manual, it would stand still for later tests.
    shim::clock::use_real();
}

} // namespace
