// videocheck as its caller sees it: a child process whose exit code is the recommendation mask, all 32 bits
// of it, or one of its failure codes. The runs use the stand-in sprite store and render driver.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "shim/testing/kernel_test_support.h"
#include "shim/windows.h"
#include "videocheck/recommendation.h"
#include "videocheck/video_check.h"

namespace {

namespace fs = std::filesystem;

class VideoCheckRun : public ::testing::Test {
protected:
    void SetUp() override {
        // The stand-in sprite store; thresholds of 0 so that every feature is earned, whatever the machine.
        for (const char* name : {"output.idx", "output.dic", "output.huf"})
            fs::create_symlink(fs::path(VIDEOCHECK_UTIL_DIR) / name, dir_ / name);
        const uint8_t thresholds[16] = {0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 40, 255, 0x03, 0xE8, 0, 166};
        std::ofstream(dir_ / "videocheck.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(thresholds), sizeof thresholds);
    }

    // Runs videocheck in the folder and answers its exit code.
    int32_t Run(const std::string& arguments) {
        std::string commandLine = "videocheck.exe " + arguments;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const std::string program = VIDEOCHECK_PATH;
        EXPECT_TRUE(CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   dir_.c_str(), &startup, &process));
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        return static_cast<int32_t>(code);
    }

    std::string Results() {
        std::ifstream f(dir_ / "results.txt");
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    shim::test::ScratchTree tree_{"videocheck_run"};
    fs::path dir_ = tree_.root();
};

// Every drawing option, the sound options and high sound quality (the machine has far more than 32 MB).
constexpr int32_t kEverything = 0x4 | 0x8 | 0x10 | 0x20 | 0x40 | 0x80 | 0x1F00 | 0x400000;

TEST_F(VideoCheckRun, TheMaskComesBackWhole) {
    const struct {
        const char* arguments;
        int32_t mask;
        const char* reported;
    } runs[] = {
        {"1 0 640 480", kEverything, "Window 1, Hardware 0, Width 640, Height 480, Show test 0"},
        // The timed test, the sprites decoded from the store: softraster in a window, then d3draster in a
        // window and full screen at 320 x 200; with the hardware driver perspective correction is advised.
        {"1 0 320 240 1", kEverything, "Window 1, Hardware 0, Width 320, Height 240, Show test 1"},
        {"1 1 320 240 1", kEverything | 0x4000, "Window 1, Hardware 1, Width 320, Height 240, Show test 1"},
        {"0 1 320 200 1", kEverything | 0x4000, "Window 0, Hardware 1, Width 320, Height 200, Show test 1"},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments);
        EXPECT_EQ(Run(run.arguments), run.mask);
        EXPECT_NE(Results().find(run.reported), std::string::npos) << Results();
    }
}

// A link in the report's place (planted in a shared install folder) is replaced by the report, never written
// through to the file it leads to.
TEST_F(VideoCheckRun, TheReportReplacesALinkInItsPlace) {
    std::ofstream(dir_ / "victim.txt") << "precious";
    fs::create_symlink(dir_ / "victim.txt", dir_ / "results.txt");
    EXPECT_EQ(Run("1 0 640 480"), kEverything);
    std::ifstream victim(dir_ / "victim.txt");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(victim), {}), "precious");
    EXPECT_FALSE(fs::is_symlink(dir_ / "results.txt"));
    EXPECT_NE(Results().find("Window 1, Hardware 0, Width 640, Height 480"), std::string::npos) << Results();
}

// Run from the CD, whose folder takes no report: the recommendation comes back in the exit code all the same,
// the missing report is told on the debugger output (not to the player, who can do nothing about the CD), and
// the CD is left as it was.
TEST_F(VideoCheckRun, RunFromTheCdTheMaskComesBackWithoutTheReport) {
    const shim::test::ScopedEnv drives("SHIM_DRIVES", "C=/;D=" + dir_.string() + ":cdrom");
    std::vector<fs::path> before(fs::directory_iterator(dir_), {});
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug);
        const shim::test::ScopedEnv debugOutput("SHIM_DEBUG", debug ? "1" : "0");
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run("1 0 640 480"), kEverything);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(
            said.find("videocheck: cannot write results.txt; the recommendation is only in the exit code") !=
                std::string::npos,
            debug)
            << said;
    }
    std::vector<fs::path> after(fs::directory_iterator(dir_), {});
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);
}

TEST_F(VideoCheckRun, FailuresAreNegativeAndNeverAMask) {
    EXPECT_EQ(Run("0 0 800"), kExitBadArguments);
    EXPECT_EQ(Run("1 0 640 480 x"), kExitBadArguments);
    fs::remove(dir_ / "videocheck.bin");
    EXPECT_EQ(Run("1 0 640 480 1"), kExitBadArguments);
    EXPECT_FALSE(fs::exists(dir_ / "results.txt"));
}

// A full-screen size the display cannot take ends the run through the display's error box with its code,
// the static display object released at exit as at any other end.
TEST_F(VideoCheckRun, AModeTheDisplayLacksEndsThroughTheErrorBox) {
    for (const char* arguments : {"0 0 1 1 1", "0 1 3 5 1"}) {
        SCOPED_TRACE(arguments);
        EXPECT_EQ(Run(arguments), 1);
    }
}

} // namespace
