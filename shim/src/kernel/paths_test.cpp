#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>

#include "kernel/kernel_internal.h"
#include "shim/paths.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/winbase.h"

namespace {

using shim::test::ScopedCwd;
using shim::test::ScopedEnv;
using shim::test::ScratchTree;

class PathsTest : public ::testing::Test {
protected:
    PathsTest()
        : drives_("SHIM_DRIVES", "C=" + tree_.path("c") + ";d=" + tree_.path("d") + ":cdrom;" +
                                     "E=" + tree_.path("missing")),
          cwd_(tree_.root()) {
        tree_.file("c/Data/Sub/File.TXT", "x");
        tree_.file("c/Data/dup", "lower");
        tree_.file("c/Data/DUP", "upper");
        tree_.file("d/README.TXT", "readme");
        tree_.file("d/CD_ROM.TAG");
        std::filesystem::current_path(tree_.path("c/Data"));
    }
    ScratchTree tree_;
    ScopedEnv drives_;
    ScopedCwd cwd_;
};

TEST_F(PathsTest, MapsWindowsPathsCaseInsensitively) {
    struct Case {
        const char* windows;
        const char* host; // relative to the scratch root; null when the path cannot be mapped
        bool exists;
        bool parent_exists;
    };
    const Case cases[] = {
        {"C:\\data\\sub\\file.txt", "c/Data/Sub/File.TXT", true, true},
        {"c:/DATA/SUB/FILE.txt", "c/Data/Sub/File.TXT", true, true},
        {"sub\\file.txt", "c/Data/Sub/File.TXT", true, true},
        {".\\SUB\\..\\sub\\.\\file.txt", "c/Data/Sub/File.TXT", true, true},
        {"C:sub\\file.txt", "c/Data/Sub/File.TXT", true, true},
        {"\\data\\sub", "c/Data/Sub", true, true},
        {"..\\..\\..\\..\\data", "c/Data", true, true}, // ".." stops at the drive's root
        {"C:\\", "c", true, true},
        {"D:readme.txt", "d/README.TXT", true, true}, // current directory is not on D:
        {"D:\\cd_rom.tag", "d/CD_ROM.TAG", true, true},
        {"C:\\data\\New.txt", "c/Data/New.txt", false, true},
        {"C:\\data\\NewDir\\new.txt", "c/Data/NewDir/new.txt", false, false},
        {"C:\\data\\sub\\file.txt\\x", "c/Data/Sub/File.TXT/x", false, false},
        // Written as the disk holds them, wholly or up to the last name.
        {"C:\\Data\\Sub\\File.TXT", "c/Data/Sub/File.TXT", true, true},
        {"C:\\Data\\Sub\\file.txt", "c/Data/Sub/File.TXT", true, true},
        {"C:\\Data\\Sub\\New.txt", "c/Data/Sub/New.txt", false, true},
        {"C:\\Data\\Sub\\File.TXT\\x", "c/Data/Sub/File.TXT/x", false, false},
        {"C:\\Data\\Dup", "c/Data/DUP", true, true},
        {"dup", "c/Data/dup", true, true}, // an exact match wins
        {"DUP", "c/Data/DUP", true, true},
        {"Dup", "c/Data/DUP", true, true}, // otherwise the smallest name
        {"E:\\x", "missing/x", false, false},
        {"Q:\\x", nullptr, false, false},
        {"", nullptr, false, false},
        {"\\\\server\\share", nullptr, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.windows);
        auto r = shim::kernel::resolve(c.windows);
        EXPECT_EQ(r.host, c.host ? tree_.path(c.host) : std::string());
        EXPECT_EQ(r.exists, c.exists);
        EXPECT_EQ(r.parent_exists, c.parent_exists);
    }
    // A host path keeps its meaning and still finds names case-insensitively.
    EXPECT_EQ(shim::host_path((tree_.root() + "/C/DATA/sub").c_str()), tree_.path("c/Data/Sub"));
    // A path names something only in fewer than MAX_PATH characters as its drive names it, the current
    // folder (C:\Data\, 8 characters) counted in: longer, it names nothing.
    const std::string name(200, 'n');
    const struct {
        std::string windows;
        bool maps;
    } lengths[] = {
        {"C:\\" + name + "\\" + std::string(MAX_PATH - 205, 'x'), true},
        {"C:\\" + name + "\\" + std::string(MAX_PATH - 204, 'x'), false},
        {name + "\\" + std::string(MAX_PATH - 210, 'x'), true},
        {name + "\\" + std::string(MAX_PATH - 209, 'x'), false},
    };
    for (const auto& c : lengths)
        EXPECT_EQ(shim::host_path(c.windows.c_str()).empty(), !c.maps) << c.windows.size();
}

// A folder whose entries last changed long ago keeps its listing; entries added or removed later are still
// found, or no longer found, in any case.
TEST_F(PathsTest, ListingsOfStillFoldersFollowLaterChanges) {
    namespace fs = std::filesystem;
    const fs::path folder = tree_.path("c/Still");
    tree_.file("c/Still/Old.TXT", "old");
    const auto settle = [&] {
        fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
    };
    const auto exists = [](const char* name) { return shim::kernel::resolve(name).exists; };
    settle();
    EXPECT_TRUE(exists("C:\\STILL\\old.txt"));
    EXPECT_TRUE(exists("C:\\still\\OLD.txt")); // from the kept listing
    tree_.file("c/Still/New.TXT", "new");
    EXPECT_TRUE(exists("C:\\STILL\\NEW.txt"));
    settle();
    EXPECT_TRUE(exists("C:\\STILL\\new.txt"));
    fs::remove(folder / "Old.TXT");
    EXPECT_FALSE(exists("C:\\STILL\\OLD.txt"));
    settle();
    EXPECT_FALSE(exists("C:\\still\\old.TXT"));
    EXPECT_TRUE(exists("C:\\still\\new.TXT"));

    // A kept listing picks among names that differ only in case as a fresh look does.
    tree_.file("c/Still/dup", "lower");
    tree_.file("c/Still/DUP", "upper");
    settle();
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(shim::kernel::resolve("C:\\still\\dup").host, tree_.path("c/Still/dup"));
        EXPECT_EQ(shim::kernel::resolve("C:\\still\\DUP").host, tree_.path("c/Still/DUP"));
        EXPECT_EQ(shim::kernel::resolve("C:\\still\\Dup").host, tree_.path("c/Still/DUP"));
    }
}

TEST_F(PathsTest, GivesWindowsFormsOfHostPaths) {
    EXPECT_EQ(shim::windows_path(tree_.path("c/Data/Sub")), "C:\\Data\\Sub");
    EXPECT_EQ(shim::windows_path(tree_.path("c")), "C:\\");
    EXPECT_EQ(shim::windows_path(tree_.path("cd/x")), tree_.path("cd/x")); // not inside c/
    EXPECT_EQ(shim::windows_path("/elsewhere"), "/elsewhere");
    {
        // The deepest drive holding the path wins.
        ScopedEnv nested("SHIM_DRIVES", "C=" + tree_.path("c") + ";F=" + tree_.path("c/Data"));
        EXPECT_EQ(shim::windows_path(tree_.path("c/Data/Sub")), "F:\\Sub");
    }
    {
        // Without the setting, C: is the host's root.
        ScopedEnv none("SHIM_DRIVES", std::nullopt);
        EXPECT_EQ(shim::windows_path("/usr/lib"), "C:\\usr\\lib");
        EXPECT_EQ(shim::host_path("C:\\"), "/");
    }
}

TEST_F(PathsTest, CurrentDirectoryReadsBackInWindowsForm) {
    char buffer[MAX_PATH];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buffer, buffer), 7u);
    EXPECT_STREQ(buffer, "C:\\Data");

    // Too small: the size needed, with the NUL, and the buffer untouched.
    char small[7];
    std::memset(small, '#', sizeof small);
    EXPECT_EQ(GetCurrentDirectoryA(sizeof small, small), 8u);
    EXPECT_EQ(small[0], '#');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 8u);

    ASSERT_TRUE(SetCurrentDirectoryA("SUB"));
    GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "C:\\Data\\Sub");
    ASSERT_TRUE(SetCurrentDirectoryA("D:\\"));
    GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "D:\\");

    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nowhere"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\nowhere\\deeper"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(SetCurrentDirectoryA("D:\\readme.txt"));
    GetCurrentDirectoryA(sizeof buffer, buffer);
    EXPECT_STREQ(buffer, "D:\\");
}

TEST_F(PathsTest, ListsAndDescribesDrives) {
    char buffer[32];
    std::memset(buffer, '#', sizeof buffer);
    ASSERT_EQ(GetLogicalDriveStringsA(sizeof buffer, buffer), 12u);
    EXPECT_EQ(std::string(buffer, 13), std::string("C:\\\0D:\\\0E:\\\0\0", 13));
    EXPECT_EQ(GetLogicalDriveStringsA(12, buffer), 13u); // one short: the size needed
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 3) | (1u << 4));

    EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("d:"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA("D:\\"), DRIVE_CDROM);
    EXPECT_EQ(GetDriveTypeA(nullptr), DRIVE_FIXED);      // the current directory's drive
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR); // its folder is missing
    EXPECT_EQ(GetDriveTypeA("Q:\\"), DRIVE_NO_ROOT_DIR);
    EXPECT_EQ(GetDriveTypeA("C:\\Data\\"), DRIVE_NO_ROOT_DIR); // not a root

    DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &sectors, &bytes, &free_clusters, &clusters));
    EXPECT_EQ(bytes, 512u);
    EXPECT_GE(sectors, 1u);
    // The products a caller forms in 32 bits never overflow.
    EXPECT_LE(uint64_t{free_clusters} * sectors * bytes, 0x7FFFFFFFull);
    EXPECT_LE(uint64_t{clusters} * sectors * bytes, 0x7FFFFFFFull);
    EXPECT_LE(free_clusters, clusters);
    EXPECT_FALSE(GetDiskFreeSpaceA("Q:\\", &sectors, &bytes, &free_clusters, &clusters));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    // A CD is full: it takes nothing more, whatever room its host folder has.
    ASSERT_TRUE(GetDiskFreeSpaceA("D:\\", &sectors, &bytes, &free_clusters, &clusters));
    EXPECT_EQ(free_clusters, 0u);
    EXPECT_GT(clusters, 0u);
}

// What lies on the CD, however a path names it: the folders on the way count where their links lead, the
// entry itself where it is (removing a link on C: that leads onto the CD changes C: alone) unless it is to be
// written through.
TEST_F(PathsTest, APathLiesOnTheCdWhereverItsFoldersLead) {
    ASSERT_EQ(symlink(tree_.path("d").c_str(), tree_.path("c/ToCd").c_str()), 0);
    ASSERT_EQ(symlink(tree_.path("d/README.TXT").c_str(), tree_.path("c/Readme.lnk").c_str()), 0);
    const struct {
        std::string host;
        bool cd;
        bool contents = false;
    } cases[] = {
        {tree_.path("d"), true},
        {tree_.path("d/README.TXT"), true},
        {tree_.path("d/New/deeper.txt"), true},
        {tree_.path("c/../d/x"), true},
        {tree_.path("d/../c/x"), false},
        {"../../d/x", true}, // from c/Data
        {"Sub/File.TXT", false},
        {"Sub/File.TXT", false, true},
        {tree_.path("c/ToCd/x"), true},
        {tree_.path("c/ToCd/New/x"), true},
        {tree_.path("c/ToCd"), false},
        {tree_.path("c/Readme.lnk"), false},
        {tree_.path("c/Readme.lnk"), true, true},
        {tree_.path("missing/x"), false},
        {"/", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shim::kernel::on_cd(c.host, c.contents), c.cd) << c.host << " " << c.contents;
}

TEST_F(PathsTest, BadDriveEntriesAreSkipped) {
    ScopedEnv bad("SHIM_DRIVES", "C=" + tree_.path("c") + ";nonsense;1=/x;D=");
    char buffer[16];
    ASSERT_EQ(GetLogicalDriveStringsA(sizeof buffer, buffer), 4u);
    EXPECT_STREQ(buffer, "C:\\");
}

// A ';' of a folder's name is written twice; a single one still parts the entries, and so does the one
// after a name that ends in ';'.
TEST_F(PathsTest, AFolderNameMayHoldASemicolonWrittenTwice) {
    tree_.file("odd;name/f", "f");
    tree_.file("odd;name/x;/f", "f");
    const std::string odd = tree_.path("odd;;name");
    const struct {
        std::string setting;
        std::string hostOfFile; // where C:\f lands
    } cases[] = {
        {"C=" + odd + ";D=" + tree_.path("d") + ":cdrom", tree_.path("odd;name/f")},
        {"C=" + odd + "/x;;;D=" + tree_.path("d"), tree_.path("odd;name/x;/f")},
        {"D=" + tree_.path("d") + ";C=" + odd + "/x;;:cdrom", tree_.path("odd;name/x;/f")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        ScopedEnv drives("SHIM_DRIVES", c.setting);
        char buffer[16];
        ASSERT_EQ(GetLogicalDriveStringsA(sizeof buffer, buffer), 8u);
        EXPECT_STREQ(buffer, "C:\\");
        EXPECT_STREQ(buffer + 4, "D:\\");
        EXPECT_EQ(shim::host_path("C:\\f"), c.hostOfFile);
    }
}

// A drive can stand for a disk smaller than the host's; the CD mark goes with it in either order (and a CD
// has no room at all); an amount that is not one leaves the text part of the folder's name.
TEST_F(PathsTest, ADriveCanReportLessFreeSpaceThanItsDisk) {
    const struct {
        const char* options;
        bool found;
        uint64_t free; // what the drive reports at most
        UINT type;
    } cases[] = {
        {":free=1M", true, 1u << 20, DRIVE_FIXED},  {":free=0", true, 0, DRIVE_FIXED},
        {":cdrom", true, 0, DRIVE_CDROM}, // a CD is full
        {":cdrom:free=64K", true, 0, DRIVE_CDROM},  {":free=64K:cdrom", true, 0, DRIVE_CDROM},
        {":free=12X", false, 0, DRIVE_NO_ROOT_DIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        ScopedEnv small("SHIM_DRIVES", "F=" + tree_.path("c") + c.options);
        EXPECT_EQ(GetDriveTypeA("F:\\"), c.type);
        DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
        ASSERT_EQ(GetDiskFreeSpaceA("F:\\", &sectors, &bytes, &free_clusters, &clusters),
                  c.found ? TRUE : FALSE);
        if (!c.found)
            continue;
        const uint64_t cluster = uint64_t{sectors} * bytes;
        EXPECT_LE(free_clusters * cluster, c.free);
        EXPECT_GT(free_clusters * cluster + cluster, c.free);
    }
}

TEST_F(PathsTest, ModuleFileNameAndWindowsFolder) {
    ScopedEnv root("SHIM_DRIVES", std::nullopt);
    char buffer[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    ASSERT_GT(n, 3u);
    EXPECT_EQ(std::string(buffer, 3), "C:\\");
    EXPECT_EQ(shim::host_path(buffer), shim::kernel::program_path());

    // Cut to the buffer, terminated, and the buffer's size returned.
    char small[5];
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::string(small), std::string(buffer, 4));

    ScopedEnv windir("SHIM_WINDIR", tree_.path("win"));
    ASSERT_GT(GetWindowsDirectoryA(buffer, sizeof buffer), 0u);
    EXPECT_EQ(shim::host_path(buffer), tree_.path("win"));
    EXPECT_TRUE(tree_.exists("win"));
}

} // namespace
