#include "base/file_access.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/program_start.h"
#include "shim/testing/kernel_test_support.h"

namespace {

using shim::test::ScopedCwd;
using shim::test::ScopedEnv;
using shim::test::ScratchTree;

// What is left to read in a file the game opened, closing it; "<null>" where it could not be opened.
std::string Contents(std::FILE* f) {
    std::string text;
    if (!f)
        return "<null>";
    for (int c; (c = std::fgetc(f)) != EOF;)
        text.push_back(static_cast<char>(c));
    std::fclose(f);
    return text;
}

// Drive C holds the install directory \games\fl, D is the CD, E another drive.
class FileAccessTest : public ::testing::Test {
protected:
    FileAccessTest()
        : drives_("SHIM_DRIVES", "C=" + fs.path("c") + ";D=" + fs.path("d") + ":cdrom;E=" + fs.path("e")) {
        fs.folder("c/games/fl");
        fs.folder("d");
        fs.folder("e");
    }
    void StartIn(const std::string& folder) {
        cwd_.reset(); // back where the test began first, so that the end of the test returns there
        cwd_ = std::make_unique<ScopedCwd>(fs.path(folder));
        EXPECT_EQ(FileAccess::LocateCd(), 1);
    }
    // A folder `levels` deep below drive C's root, each folder's name 29 letters long, made.
    std::string DeepFolder(int levels) {
        std::string deep = "c";
        for (int i = 0; i < levels; ++i)
            deep += "/" + std::string(29, static_cast<char>('a' + i));
        fs.folder(deep);
        return deep;
    }
    ScratchTree fs;
    ScopedEnv drives_;
    std::unique_ptr<ScopedCwd> cwd_;
};

TEST_F(FileAccessTest, InstallDirectoryFirstThenTheCd) {
    fs.file("d/CD_ROM.TAG", "");
    fs.file("c/games/fl/PLYRDATA/team.tdb", "installed");
    fs.file("d/plyrdata/TEAM.TDB", "from cd");
    fs.file("d/Scripts/scripts.BIN", "scripts");
    StartIn("c/games/fl");
    EXPECT_TRUE(FileAccess::InstallFolderFits());
    EXPECT_EQ(FileAccess::installDrive, 'C');
    EXPECT_STREQ(FileAccess::installPath, "\\games\\fl\\");
    EXPECT_EQ(FileAccess::cdDrive, 'D');

    EXPECT_EQ(Contents(FileAccess::Open("plyrdata\\TEAM.TDB", "rb")), "installed");
    EXPECT_EQ(Contents(FileAccess::Open("scripts\\SCRIPTS.bin", "rb")), "scripts");
    EXPECT_EQ(FileAccess::Open("missing.dat", "rb"), nullptr);

    char out[FileAccess::kPathSize] = "junk";
    EXPECT_EQ(FileAccess::ResolvePath("plyrdata\\TEAM.TDB", out), 1);
    EXPECT_STREQ(out, "C:\\games\\fl\\plyrdata\\TEAM.TDB");
    EXPECT_EQ(FileAccess::ResolvePath("scripts\\SCRIPTS.bin", out), 1);
    EXPECT_STREQ(out, "D:\\scripts\\SCRIPTS.bin");
    EXPECT_EQ(Contents(FileAccess::OpenPath(out, "rb")), "scripts");
    EXPECT_EQ(FileAccess::ResolvePath("missing.dat", out), 0);
    EXPECT_STREQ(out, "");

    // The two places in the order they are tried, whether or not the file is there.
    EXPECT_EQ(FileAccess::FullForm("missing.dat", 0, out), 1);
    EXPECT_STREQ(out, "C:\\games\\fl\\missing.dat");
    EXPECT_EQ(FileAccess::FullForm("missing.dat", 1, out), 1);
    EXPECT_STREQ(out, "D:\\missing.dat");
}

TEST_F(FileAccessTest, WhichDriveIsTheCd) {
    struct Case {
        const char* markers; // drives whose root holds the marker
        const char* start;   // the current directory
        char install;
        char cd;
        int anyDrive = 1; // 0: only a CD-ROM drive's marker counts
    };
    const Case cases[] = {
        {"", "c/games/fl", 'C', 'C'},       // no CD: the install drive stands in
        {"de", "c/games/fl", 'C', 'D'},     // the first in the system's order wins
        {"ce", "c/games/fl", 'C', 'C'},     // also a drive listed before the CD
        {"d", "d", 'D', 'D'},               // started from the CD itself
        {"ce", "c/games/fl", 'C', 'C', 0},  // markers on hard disks alone find no CD
        {"cde", "c/games/fl", 'C', 'D', 0}, // the CD-ROM drive's marker, past a hard disk's
    };
    for (const Case& c : cases) {
        for (const char* d : {"c", "d", "e"})
            std::filesystem::remove(fs.path(std::string(d) + "/cd_rom.tag"));
        for (const char* m = c.markers; *m; ++m)
            fs.file(std::string(1, *m) + "/cd_rom.tag", "");
        cwd_.reset();
        cwd_ = std::make_unique<ScopedCwd>(fs.path(c.start));
        EXPECT_EQ(FileAccess::LocateCd(c.anyDrive), 1);
        EXPECT_EQ(FileAccess::installDrive, c.install) << c.markers << " " << c.start << " " << c.anyDrive;
        EXPECT_EQ(FileAccess::cdDrive, c.cd) << c.markers << " " << c.start << " " << c.anyDrive;
    }
}

// A program started in a folder too deep for its files to be named below it tells the player why and does
// not start; one in a folder that fits says nothing.
TEST_F(FileAccessTest, AFolderTooDeepForTheGamesFilesIsToldAndTheStartEnds) {
    const std::string deep = DeepFolder(8);
    fs.file("d/CD_ROM.TAG", "");
    for (const auto& [start, fits] : {std::pair<std::string, bool>{"c/games/fl", true}, {deep, false}}) {
        SCOPED_TRACE(start);
        cwd_.reset();
        cwd_ = std::make_unique<ScopedCwd>(fs.path(start));
        testing::internal::CaptureStderr();
        EXPECT_EQ(FindGameFiles(0), fits);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("The path of the game's folder is too long") != std::string::npos, !fits) << said;
        EXPECT_EQ(FileAccess::cdDrive, 'D');
    }
}

TEST_F(FileAccessTest, WithoutACdMissingFilesAreLookedForAtTheInstallDriveRoot) {
    fs.file("c/root.dat", "root");
    StartIn("c/games/fl");
    EXPECT_EQ(Contents(FileAccess::Open("root.dat", "rb")), "root");
}

TEST_F(FileAccessTest, WritingGoesToTheInstallDirectoryOnly) {
    fs.file("d/CD_ROM.TAG", "");
    fs.folder("c/games/fl/saves");
    fs.folder("d/nosuch");
    StartIn("c/games/fl");
    FILE* f = FileAccess::Open("SAVES\\game.cfg", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(FileAccess::Write("abc", 1, 3, f), 3u);
    EXPECT_EQ(FileAccess::Close(f), 0);
    EXPECT_EQ(fs.read("c/games/fl/saves/game.cfg"), "abc");
    // A folder missing from the install directory is not looked for elsewhere.
    EXPECT_EQ(FileAccess::Open("nosuch\\x.cfg", "wb"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(fs.path("d/nosuch/x.cfg")));
}

TEST_F(FileAccessTest, SizeAndSpans) {
    fs.file("c/games/fl/data.bin", "0123456789");
    StartIn("c/games/fl");
    EXPECT_EQ(FileAccess::FileSize("data.bin"), 10);
    char buffer[4] = {};
    EXPECT_EQ(FileAccess::ReadSpan("data.bin", buffer, 3, 4), 0);
    EXPECT_EQ(std::string(buffer, 4), "3456");

    // Missing files and short spans fail cleanly, with nothing left unset in the buffer.
    EXPECT_EQ(FileAccess::FileSize("none.bin"), -1);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(FileAccess::ReadSpan("none.bin", buffer, 0, 4), -1);
    EXPECT_EQ(std::string(buffer, 4), std::string(4, '\0'));
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(FileAccess::ReadSpan("data.bin", buffer, 8, 4), -1);
    EXPECT_EQ(std::string(buffer, 4), std::string("89\0\0", 4));
    EXPECT_EQ(FileAccess::ReadSpan("none.bin", buffer, 0, 0), -1);
}

TEST_F(FileAccessTest, StreamWrappersRefuseNullStreams) {
    char byte;
    EXPECT_EQ(FileAccess::Close(nullptr), EOF);
    EXPECT_EQ(FileAccess::Seek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(FileAccess::Read(&byte, 1, 1, nullptr), 0u);
    EXPECT_EQ(FileAccess::Write(&byte, 1, 1, nullptr), 0u);
    EXPECT_EQ(FileAccess::Tell(nullptr), -1);
    EXPECT_EQ(FileAccess::GetChar(nullptr), EOF);
}

TEST_F(FileAccessTest, PathsTooLongForTheBufferAreRefused) {
    // An install directory of about 240 characters: its full forms leave room only for short names.
    const std::string deep = DeepFolder(8);
    fs.file("d/CD_ROM.TAG", "");
    const std::string long_name(40, 'n');
    fs.file(deep + "/" + long_name, "deep");
    fs.file("d/" + long_name, "cd");
    StartIn(deep);
    ASSERT_EQ(FileAccess::installDrive, 'C');
    ASSERT_GT(std::strlen(FileAccess::installPath), 230u);
    EXPECT_FALSE(FileAccess::InstallFolderFits()) << "the game's deepest files would not fit";

    // The install form does not fit: only the CD's copy can be reached.
    EXPECT_EQ(Contents(FileAccess::Open(long_name.c_str(), "rb")), "cd");
    char out[FileAccess::kPathSize];
    EXPECT_EQ(FileAccess::ResolvePath(long_name.c_str(), out), 1);
    EXPECT_EQ(out[0], 'D');
    EXPECT_EQ(FileAccess::FullForm(long_name.c_str(), 0, out), 0);
    EXPECT_EQ(FileAccess::FullForm(long_name.c_str(), 1, out), 1);
    // Fits nowhere.
    const std::string huge(300, 'h');
    EXPECT_EQ(FileAccess::Open(huge.c_str(), "rb"), nullptr);
    EXPECT_EQ(FileAccess::ResolvePath(huge.c_str(), out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(FileAccess::FileSize(huge.c_str()), -1);
}

TEST_F(FileAccessTest, ACurrentDirectoryTooDeepLeavesOnlyTheCd) {
    const std::string deeper = DeepFolder(10);
    fs.file("d/CD_ROM.TAG", "");
    fs.file("d/x.dat", "cd");
    StartIn(deeper);
    EXPECT_FALSE(FileAccess::InstallFolderFits());
    EXPECT_EQ(FileAccess::installDrive, 0);
    EXPECT_EQ(FileAccess::cdDrive, 'D');
    EXPECT_EQ(Contents(FileAccess::Open("x.dat", "rb")), "cd");
    EXPECT_EQ(FileAccess::Open("x.dat", "wb"), nullptr);
}

} // namespace
