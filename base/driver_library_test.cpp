/*
 * Checks how driver names map to .so files and which of two folders a driver is taken from, using
 * a scratch tree that stands in for drive C.
 */
#include "base/driver_library.h"

#include <gtest/gtest.h>

#include <memory>

#include "shim/testing/kernel_test_support.h"

TEST(DriverLibrary, KnownLibrariesMapToThePlatformsFiles) {
    EXPECT_STREQ(DriverLibraryFile("system\\softraster.dll"), "softraster.so");
    EXPECT_STREQ(DriverLibraryFile("system\\d3draster.dll"), "d3draster.so");
    EXPECT_STREQ(DriverLibraryFile("system\\dsaudio.dll"), "dsaudio.so");
    EXPECT_EQ(DriverLibraryFile("system\\other.dll"), nullptr);
}

TEST(DriverLibrary, DriversAreFoundInTheInstalledSystemFolderFirst) {
    shim::test::ScratchTree fs;
    shim::test::ScopedEnv drives("SHIM_DRIVES", "C=" + fs.path("c"));
    fs.file("c/build/softraster.so", "beside the program");
    fs.file("c/build/d3draster.so", "beside the program");
    fs.file("c/build/SYSTEM/softraster.so", "installed");
    // LocateCd takes the install folder from the current directory and the drive mapping, so both
    // are set up before it runs.
    auto cwd = std::make_unique<shim::test::ScopedCwd>(fs.path("c/build"));
    FileAccess::LocateCd();

    char out[FileAccess::kPathSize];
    EXPECT_EQ(ResolveDriverLibrary("system\\softraster.dll", out), 1);
    EXPECT_STREQ(out, "C:\\build\\system\\softraster.so");
    EXPECT_EQ(ResolveDriverLibrary("system\\d3draster.dll", out), 1);
    EXPECT_STREQ(out, "C:\\build\\d3draster.so");
    // The previous lookup left a path in the buffer, so the empty string below shows that a failed
    // lookup clears it.
    EXPECT_EQ(ResolveDriverLibrary("system\\mmxmixer.dll", out), 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(ResolveDriverLibrary("system\\other.dll", out), 0);
}
