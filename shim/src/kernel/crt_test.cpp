/*
 * Checks the C run-time helpers through their public functions, comparing results with fixed
 * expected values. The random, text and path tests work on literals and local buffers alone, while
 * the last one builds a scratch folder tree, maps drives onto it and moves the current directory
 * about. The random generator's state is shared by the whole process, so the test that uses it
 * seeds it before each sequence it checks.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "shim/crt.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/winbase.h"

namespace {

using shim::test::ScopedCwd;
using shim::test::ScopedEnv;
using shim::test::ScratchTree;

TEST(CrtTest, RandGivesTheSystemSequence) {
    crt_srand(1);
    const int seed_one[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int expected : seed_one)
        EXPECT_EQ(crt_rand(), expected);
    crt_srand(0);
    // From state 0 the next state is just the increment, 2531011, whose upper half is 38.
    EXPECT_EQ(crt_rand(), 38);
    EXPECT_EQ(crt_rand(), 7719);
    // Every result is 15 bits, whatever the seed.
    crt_srand(0xFFFFFFFFu);
    for (int i = 0; i < 1000; ++i) {
        const int r = crt_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, CRT_RAND_MAX);
    }
}

TEST(CrtTest, CaseInsensitiveComparesAndNumbers) {
    EXPECT_EQ(_stricmp("SAVES\\frstlin.CFG", "saves\\FRSTLIN.cfg"), 0);
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_GT(_stricmp("abcd", "ABC"), 0);
    EXPECT_LT(_stricmp("", "a"), 0);
    // Compared lower-cased, as on the system: '_' (0x5F) sorts before 'a' (0x61), though after 'A'.
    EXPECT_LT(_stricmp("_", "A"), 0);
    // The first four characters, "FL98", match; the fifth compares 'd' with 'x' and differs.
    EXPECT_EQ(_strnicmp("FL98DEMO", "fl98xyz", 4), 0);
    EXPECT_NE(_strnicmp("FL98DEMO", "fl98xyz", 5), 0);
    EXPECT_EQ(stricmp("Game", "GAME"), 0);
    char text[] = "Mixed Case";
    EXPECT_STREQ(_strupr(text), "MIXED CASE");
    EXPECT_STREQ(_strlwr(text), "mixed case");

    struct Case {
        int value;
        int radix;
        const char* text;
    };
    // Zero must still give one digit, -10 shows a sign in radix 10 only, and the lowest int has no
    // positive counterpart in an int.
    const Case cases[] = {
        {0, 10, "0"},          {-10, 10, "-10"}, {0x400000, 10, "4194304"},           {255, 16, "ff"},
        {-10, 16, "fffffff6"}, {5, 2, "101"},    {-2147483647 - 1, 10, "-2147483648"}};
    for (const auto& c : cases) {
        char buffer[34];
        EXPECT_STREQ(_itoa(c.value, buffer, c.radix), c.text);
        EXPECT_STREQ(_ltoa(c.value, buffer, c.radix), c.text);
    }
}

TEST(CrtTest, SplitsAndMakesPaths) {
    struct Case {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    // These cover a folder without a name, a relative path without a drive, forward slashes with
    // dots in both folder and name, a drive alone and an empty path.
    const Case cases[] = {
        {"C:\\Games\\FL98\\", "C:", "\\Games\\FL98\\", "", ""},
        {"C:\\Games\\FL98\\game3d.exe", "C:", "\\Games\\FL98\\", "game3d", ".exe"},
        {"plyrdata\\TEAM.TDB", "", "plyrdata\\", "TEAM", ".TDB"},
        {"a.b/c.d.e", "", "a.b/", "c.d", ".e"},
        {"D:", "D:", "", "", ""},
        {"", "", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path, drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive);
        EXPECT_STREQ(dir, c.dir);
        EXPECT_STREQ(fname, c.fname);
        EXPECT_STREQ(ext, c.ext);
    }
    _splitpath("C:\\x\\y.z", nullptr, nullptr, nullptr, nullptr); // any output may be left out

    // A folder longer than its buffer is cut, not written past.
    const std::string deep = "C:\\" + std::string(400, 'd') + "\\name.ext";
    // The extra bytes stay '#' unless the function writes past _MAX_DIR, so an overrun shows up as
    // a failed check.
    char dir[_MAX_DIR + 8];
    std::memset(dir, '#', sizeof dir);
    _splitpath(deep.c_str(), nullptr, dir, nullptr, nullptr);
    EXPECT_EQ(std::strlen(dir), static_cast<size_t>(_MAX_DIR - 1));
    EXPECT_EQ(dir[_MAX_DIR], '#');

    char path[_MAX_PATH];
    _makepath(path, "C", "\\Games\\FL98", "game3d", "exe");
    EXPECT_STREQ(path, "C:\\Games\\FL98\\game3d.exe");
    _makepath(path, nullptr, nullptr, "data", ".hcf");
    EXPECT_STREQ(path, "data.hcf");
    _makepath(path, "C:", std::string(400, 'd').c_str(), "x", nullptr);
    EXPECT_EQ(std::strlen(path), static_cast<size_t>(_MAX_PATH - 1));
}

TEST(CrtTest, CurrentDriveAndDirectory) {
    ScratchTree tree;
    tree.folder("c/Games");
    tree.folder("e/util");
    // The locals are destroyed in reverse order, so `cwd` and then `drives` go before the tree
    // they refer to.
    ScopedEnv drives("SHIM_DRIVES", "C=" + tree.path("c") + ";E=" + tree.path("e") + ":cdrom");
    ScopedCwd cwd(tree.path("c/Games"));
    EXPECT_EQ(_getdrive(), 3);
    char saved[256];
    ASSERT_NE(_getcwd(saved, sizeof saved), nullptr);
    EXPECT_STREQ(saved, "C:\\Games");
    char tiny[4];
    // "C:\Games" needs nine bytes with its terminator, so four must fail.
    EXPECT_EQ(_getcwd(tiny, sizeof tiny), nullptr);

    // Drive 5 is E:. The change lands in its root, which is why the relative "util" is found next.
    EXPECT_EQ(_chdrive(5), 0);
    EXPECT_EQ(_chdir("util"), 0);
    char now[256];
    EXPECT_STREQ(_getcwd(now, sizeof now), "E:\\util");
    EXPECT_EQ(_chdrive(26), -1); // no Z:
    EXPECT_EQ(_chdir("missing"), -1);

    // Back to where it was, drive first, as the configuration sheet does.
    EXPECT_EQ(_chdrive(saved[0] - 'A' + 1), 0);
    // The drive change alone reaches only the root of C:, so the saved path is needed to get back
    // into Games.
    EXPECT_EQ(_chdir(saved), 0);
    EXPECT_STREQ(_getcwd(now, sizeof now), "C:\\Games");
}

} // namespace
