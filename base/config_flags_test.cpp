#include "base/config_flags.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "shim/machine/kernel_faults.h"

namespace {

class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = (std::filesystem::temp_directory_path() /
                 ("fl_data_hcf_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                    .string();
        std::filesystem::remove(path_);
    }
    void TearDown() override { std::filesystem::remove(path_); }
    void Store(const std::string& bytes) { std::ofstream(path_, std::ios::binary) << bytes; }
    std::string Stored() {
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string path_;
};

TEST_F(ConfigFileTest, MissingOrShortFileGivesWindowWithSoftwareDriver) {
    EXPECT_EQ(ReadConfigWord(path_.c_str()), 0x60000u);
    Store(std::string("\x00\x00\x05", 3));
    EXPECT_EQ(ReadConfigWord(path_.c_str()), 0x60000u);
    Store("");
    EXPECT_EQ(ReadConfigWord(path_.c_str()), 0x60000u);
}

// Something other than a plain file in the file's place reads as no file, and never holds the start-up: a
// pipe that holds a word (this test keeps its other end, so a reader neither waits nor meets its end).
TEST_F(ConfigFileTest, APipeOrAFolderInTheFilesPlaceGivesTheDefault) {
    ASSERT_EQ(mkfifo(path_.c_str(), 0600), 0);
    const int pipe = open(path_.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(pipe, 0);
    ASSERT_EQ(write(pipe, "\x00\x00\x09\x00", 4), 4);
    EXPECT_EQ(ReadConfigWord(path_.c_str()), kDefaultConfigWord);
    close(pipe);
    std::filesystem::remove(path_);
    std::filesystem::create_directory(path_);
    EXPECT_EQ(ReadConfigWord(path_.c_str()), kDefaultConfigWord);
}

TEST_F(ConfigFileTest, WordIsFourLittleEndianBytes) {
    ASSERT_EQ(WriteConfigWord(0x0045FF04u, path_.c_str()), 1);
    EXPECT_EQ(Stored(), std::string("\x04\xFF\x45\x00", 4));
    EXPECT_EQ(ReadConfigWord(path_.c_str()), 0x0045FF04u);
    // Bytes past the fourth are not part of the word.
    Store(std::string("\x00\x00\x09\x00\x77", 5));
    EXPECT_EQ(ReadConfigWord(path_.c_str()), 0x90000u);
    // A stored 0 reads back as 0: the start-up refuses it.
    Store(std::string("\x00\x00\x00\x00", 4));
    EXPECT_EQ(ReadConfigWord(path_.c_str()), 0u);
}

TEST_F(ConfigFileTest, CancelledDialogKeepsThePreviousWord) {
    ASSERT_EQ(WriteConfigWord(0x2600FFu, path_.c_str()), 1);
    EXPECT_EQ(WriteConfigWord(0, path_.c_str()), 0);
    EXPECT_EQ(ReadConfigWord(path_.c_str()), 0x2600FFu);
    // Nor a word without a display mode the start-up takes (the probe's bits alone, a window in hardware).
    EXPECT_EQ(WriteConfigWord(0x3, path_.c_str()), 0);
    EXPECT_EQ(WriteConfigWord(0xA0000, path_.c_str()), 0);
    EXPECT_EQ(ReadConfigWord(path_.c_str()), 0x2600FFu);
    EXPECT_FALSE(std::filesystem::exists(path_ + ".tmp"));
}

// What stands in the file's place and cannot be read as a file (another user's file, a pipe, a link to a
// device, a folder) is someone's doing: the sheet's word is not put in its place, and the failed write says
// why.
TEST_F(ConfigFileTest, WhatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
    } cases[] = {
        {"a pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"a link to a device", [](const std::string& p) { std::filesystem::create_symlink("/dev/null", p); }},
        {"a folder", [](const std::string& p) { std::filesystem::create_directory(p); }},
        {"a file whose open fails",
         [](const std::string& p) {
             std::ofstream(p, std::ios::binary) << std::string("\x00\x00\x05\x00", 4);
             shim::fail_next(shim::KernelCall::OpenStream, 1, ERROR_ACCESS_DENIED);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path_);
        c.make(path_);
        const auto kind = std::filesystem::symlink_status(path_).type();
        testing::internal::CaptureStderr();
        EXPECT_EQ(WriteConfigWord(0x9007Cu, path_.c_str()), 0);
        const std::string said = testing::internal::GetCapturedStderr();
        shim::clear_faults();
        EXPECT_NE(said.find("cannot be read, so it was not written over"), std::string::npos) << said;
        EXPECT_EQ(std::filesystem::symlink_status(path_).type(), kind);
    }
    EXPECT_EQ(Stored(), std::string("\x00\x00\x05\x00", 4));
    std::filesystem::remove_all(path_);
}

TEST(ConfigFlags, OptionGlobalsFollowTheDialogWord) {
    SetOptionGlobals(ConfigBit::Crowd | ConfigBit::Glass | ConfigBit::Perspective | ConfigBit::Music |
                     ConfigBit::Announcer | ConfigBit::LevelNormal);
    EXPECT_EQ(g_OptionCrowd, 1);
    EXPECT_EQ(g_OptionBoards, 0);
    EXPECT_EQ(g_OptionBenches, 0);
    EXPECT_EQ(g_OptionGlass, 1);
    EXPECT_EQ(g_OptionIceTextures, 0);
    EXPECT_EQ(g_OptionShadows, 0);
    EXPECT_EQ(g_OptionPerspective, 1);
    EXPECT_EQ(g_OptionSoundEffects, 0);
    EXPECT_EQ(g_OptionCrowdSound, 0);
    EXPECT_EQ(g_OptionMusic, 1);
    EXPECT_EQ(g_OptionOrgan, 0);
    EXPECT_EQ(g_OptionAnnouncer, 1);
    EXPECT_EQ(g_OptionSoundLevel, 2);

    // The last level bit that is set wins; none leaves the level alone.
    SetOptionGlobals(ConfigBit::LevelLimited | ConfigBit::LevelEnhanced);
    EXPECT_EQ(g_OptionSoundLevel, 3);
    SetOptionGlobals(ConfigBit::LevelLimited);
    EXPECT_EQ(g_OptionSoundLevel, 1);
    SetOptionGlobals(0x60000);
    EXPECT_EQ(g_OptionSoundLevel, 1);
}

} // namespace
