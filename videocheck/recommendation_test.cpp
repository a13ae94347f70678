/*
 * Checks how measurements become a score, a mask and report words, and how the threshold file is
 * read, using made-up machines. Small builders make the thresholds and the run, and the expected
 * masks are written as plain hex bits, so a changed bit layout shows up here. The last test goes
 * through ScoreAndRecommend, which asks the system for its memory and writes a real file, so it
 * works in a scratch folder.
 */
#include "videocheck/recommendation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shim/testing/kernel_test_support.h"

namespace {

// Thresholds with every feature at `feature`, LowerRes at `lowerRes`, and the weights of the worked example.
VideoThresholds Thresholds(uint8_t feature, uint8_t lowerRes) {
    // The weights are 10 for MMX, 50 for the processor and 100 for the board. The two byte pairs
    // at the end, high byte first, are a reference frame time of 200 and a reference clock of 100.
    const uint8_t bytes[16] = {feature, feature, feature, feature, feature, feature, 0, lowerRes,
                               10,      0,       50,      100,     0,       200,     0, 100};
    return ParseVideoThresholds(bytes, sizeof bytes);
}

VideoCheckRun Measured(uint32_t average, int32_t cpuClass, int32_t mhz, uint32_t memory, bool mmx = false) {
    VideoCheckRun r;
    r.average = average;
    r.cpuClass = cpuClass;
    r.clockSpeed = mhz;
    r.memory = memory;
    r.mmx = mmx;
    return r;
}

// The six bits that compare a feature threshold with the score; 0x80 is the shadows bit, which the
// hardware case takes out again.
constexpr uint32_t kDrawing = 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80;

TEST(Recommendation, ScoresAndMasks) {
    struct Case {
        const char* name;
        VideoThresholds thresholds;
        VideoCheckRun run;
        uint32_t score;
        uint32_t mask;
    };
    // Exactly 800 x 600, since the limits are inclusive: either side reaching its limit is enough
    // to hold the shadows back.
    VideoCheckRun hardware800 = Measured(400, 5, 133, 64000000, true);
    hardware800.hardware = 1;
    hardware800.width = 800;
    hardware800.height = 600;
    VideoCheckRun hardwareSmall = hardware800;
    hardwareSmall.width = 640;
    hardwareSmall.height = 480;
    // Scores drop their fraction: 126.5 gives 126. Feature bits need a threshold strictly below
    // the score, so 126 against 126 sets none, while a LowerRes equal to the score still earns
    // 0x1F00; one above it gives 0x2000 instead. Memory sits on its edges too: 15999999 bytes is
    // one short of the lower limit, and 32000000 is the first amount that earns the best sound.
    const Case cases[] = {
        // 100 x 200 / 400 + 50 x 133 / 100 + 10 = 50 + 66.5 + 10
        {"worked example", Thresholds(125, 100), Measured(400, 5, 133, 64000000, true), 126,
         kDrawing | 0x1F00 | 0x400000},
        {"no MMX weight without MMX", Thresholds(125, 100), Measured(400, 5, 133, 64000000), 116,
         0x1F00 | 0x400000},
        {"score equal to the thresholds", Thresholds(126, 126), Measured(400, 5, 133, 64000000, true), 126,
         0x1F00 | 0x400000},
        {"score below LowerRes", Thresholds(0, 127), Measured(400, 5, 133, 64000000, true), 126,
         kDrawing | 0x2000 | 0x400000},
        {"a 486 has no processor part", Thresholds(0, 0), Measured(400, 4, 133, 64000000, true), 60,
         kDrawing | 0x1F00 | 0x100000},
        {"medium sound", Thresholds(255, 255), Measured(400, 5, 166, 20000000), 133, 0x2000 | 0x200000},
        {"slow clock with middling memory", Thresholds(255, 255), Measured(400, 5, 133, 20000000), 116,
         0x2000 | 0x100000},
        {"too little memory", Thresholds(255, 255), Measured(400, 6, 300, 15999999), 200, 0x2000 | 0x100000},
        {"no frame timed", Thresholds(0, 0), Measured(0, 5, 100, 32000000), 50, kDrawing | 0x1F00 | 0x400000},
        {"hardware at 800 x 600 keeps shadows off", Thresholds(0, 0), hardware800, 126,
         (kDrawing & ~0x80u) | 0x4000 | 0x1F00 | 0x400000},
        {"hardware at 640 x 480 may draw shadows", Thresholds(0, 0), hardwareSmall, 126,
         kDrawing | 0x4000 | 0x1F00 | 0x400000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Recommendation r = Recommend(c.thresholds, c.run);
        EXPECT_EQ(r.score, c.score);
        EXPECT_EQ(r.mask, c.mask);
    }
}

TEST(Recommendation, ReportsTheWordsOfTheBitsSetInOrder) {
    const Recommendation all = Recommend(Thresholds(0, 0), Measured(400, 5, 133, 64000000, true));
    EXPECT_EQ(all.words, "Ice Glass Boards Bench Crowd Shadows HiSoundQ ");

    // 20000000 bytes with a clock of 133, below 145, gives low sound. The 106000 in the report is
    // 0x100000 for that, 0x4000 for perspective and 0x2000 for the lower resolution.
    VideoCheckRun run = Measured(400, 5, 133, 20000000, true);
    run.hardware = 1;
    run.width = 1024;
    run.height = 768;
    const Recommendation forced = Recommend(Thresholds(200, 200), run);
    EXPECT_EQ(forced.words, "(Force OFF Shadows) PerspectiveCorrect SuggestLowerRes LowSoundQ ");
    EXPECT_TRUE(
        RecommendationReport(forced, run).starts_with("\nAverage 400, Score 126, Recommendation 106000\n"));
}

TEST(Recommendation, ReadsTheThresholdFileBigEndianAndZeroesWhatIsShort) {
    const uint8_t full[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 0x01, 0x2C, 0x00, 0xA6};
    const VideoThresholds t = ParseVideoThresholds(full, sizeof full);
    EXPECT_EQ(t.crowd, 1);
    EXPECT_EQ(t.lowerRes, 8);
    EXPECT_EQ(t.videoBoard, 12);
    EXPECT_EQ(t.videoBase, 300);
    EXPECT_EQ(t.cpuSpd, 166);

    // A short file on disk is named as damaged: its missing fields read as 0.
    const std::string path = ::testing::TempDir() + "short_videocheck.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Thirteen bytes stop between the two halves of videoBase, so its high byte 0x01 survives and
    // the low byte reads 0: 256 instead of 300.
    std::fwrite(full, 1, 13, f);
    std::fclose(f);
    VideoThresholds read;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(ReadVideoThresholds(path.c_str(), &read));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("is damaged: only 13 of its 16 bytes"),
              std::string::npos);
    std::remove(path.c_str());

    const VideoThresholds shortFile = ParseVideoThresholds(full, 13);
    EXPECT_EQ(shortFile.videoBoard, 12);
    EXPECT_EQ(shortFile.videoBase, 0x0100);
    EXPECT_EQ(shortFile.cpuSpd, 0);

    // A reference clock of 0 gives the processor part nothing instead of a division by zero.
    const uint8_t noReference[13] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50, 0, 0};
    // An average of 0 and no MMX shut off the other two parts, so the score shows the processor
    // part alone.
    EXPECT_EQ(Recommend(ParseVideoThresholds(noReference, 13), Measured(0, 5, 200, 64000000)).score, 0u);
}

// The mask is the exit code whatever becomes of the report; a report that cannot be put in place (here a
// folder holds its name, which no permissions let a root run get past) is told on the debugger output, where
// the report goes, never passed over, and a report that can be is not. Standard error, which a player sees
// at every check run from the CD, stays quiet.
TEST(Recommendation, AReportThatCannotBeWrittenIsTold) {
    shim::test::ScratchTree tree{"videocheck_report"};
    shim::test::ScopedCwd cwd(tree.root());
    const VideoThresholds thresholds = Thresholds(0, 0);
    const VideoCheckRun run = Measured(0, 5, 200, 64000000);
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked);
        // The pass before leaves results.txt behind, and a folder cannot be created under a name a
        // file holds.
        std::filesystem::remove_all(tree.path(kResultsFileName));
        if (blocked)
            std::filesystem::create_directory(tree.path(kResultsFileName));
        for (const bool debug : {false, true}) {
            SCOPED_TRACE(debug);
            const shim::test::ScopedEnv debugOutput("SHIM_DEBUG", debug ? "1" : "0");
            testing::internal::CaptureStderr();
            const uint32_t mask = ScoreAndRecommend(thresholds, run);
            const std::string said = testing::internal::GetCapturedStderr();
            // ScoreAndRecommend replaces the run's memory with the system's own figure, so the
            // expected mask is built from QueryMemoryStatus and not from the 64000000 above.
            EXPECT_EQ(mask, Recommend(thresholds, Measured(0, 5, 200, QueryMemoryStatus())).mask);
            EXPECT_EQ(said.find("cannot write results.txt") != std::string::npos, blocked && debug) << said;
        }
        EXPECT_EQ(std::filesystem::is_regular_file(tree.path(kResultsFileName)), !blocked);
    }
}

} // namespace
