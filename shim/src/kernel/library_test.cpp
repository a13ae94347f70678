#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "kernel/kernel_internal.h"
#include "shim/machine/kernel_faults.h"
#include "shim/paths.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/winbase.h"

namespace {

using shim::test::ScopedCwd;
using shim::test::ScopedEnv;

// The test library is built beside this program as shim_testlib.so.
class LibraryTest : public ::testing::Test {
protected:
    ScopedEnv drives_{"SHIM_DRIVES", std::nullopt}; // C: is the host's root
};

TEST_F(LibraryTest, FindsExportsByExactNameThroughTheTable) {
    // A Windows path with a ".dll" name in another case loads the ".so".
    const std::string path = shim::windows_path(shim::kernel::program_folder()) + "\\SHIM_TESTLIB.DLL";
    HMODULE library = LoadLibraryA(path.c_str());
    ASSERT_NE(library, nullptr) << path;

    using Create = int (*)(int**);
    auto create = reinterpret_cast<Create>(GetProcAddress(library, "?CreateCPlimDrv@@YAHPAPAVCPlimDrv@@@Z"));
    ASSERT_NE(create, nullptr);
    int* driver = nullptr;
    EXPECT_EQ(create(&driver), 1);
    EXPECT_NE(driver, nullptr);
    auto twice = reinterpret_cast<int (*)(int)>(GetProcAddress(library, "gfxiCreate"));
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice(21), 42);

    // Only names in the table: not the function's own symbol, not other visible symbols, not a near miss.
    for (const char* name :
         {"CreateTestDriver", "NotInTable", "gfxicreate", "?CreateCPlimDrv", "shim_export_list"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(GetProcAddress(library, name), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    }

    // Loading again gives the same module and keeps the state; each load is freed once.
    HMODULE again = LoadLibraryA("shim_testlib.dll"); // a bare name is found beside the program
    EXPECT_EQ(again, library);
    EXPECT_EQ(create(&driver), 2);
    EXPECT_EQ(GetModuleHandleA("Shim_TestLib.dll"), library);

    char name[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(library, name, sizeof name), 0u);
    EXPECT_EQ(shim::host_path(name), shim::kernel::program_folder() + "/shim_testlib.so");

    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_FALSE(FreeLibrary(library));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetModuleHandleA("shim_testlib.dll"), nullptr);
}

TEST_F(LibraryTest, MissingLibrariesAndTheProgramItself) {
    EXPECT_EQ(LoadLibraryA("no_such_driver.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA("C:\\nowhere\\softraster.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);

    // Relative to the current directory when not beside the program.
    ScopedCwd cwd("/");
    const std::string folder = shim::kernel::program_folder().substr(1);
    HMODULE library = LoadLibraryA((folder + "/shim_testlib.dll").c_str());
    EXPECT_NE(library, nullptr);
    FreeLibrary(library);

    shim::fail_next(shim::KernelCall::LoadLibrary, 1, ERROR_MOD_NOT_FOUND);
    EXPECT_EQ(LoadLibraryA("shim_testlib.dll"), nullptr);

    HMODULE self = GetModuleHandleA(nullptr);
    EXPECT_NE(self, nullptr);
    EXPECT_EQ(GetProcAddress(self, "gfxiCreate"), nullptr);
}

TEST_F(LibraryTest, ALibraryCutShortIsRefusedBeforeItIsMapped) {
    shim::test::ScratchTree tree;
    const std::string whole = shim::kernel::program_folder() + "/shim_testlib.so";
    std::ifstream in(whole, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Where the loadable segments end: the loader never reads the file's tail (symbols, debug information).
    Elf64_Ehdr header;
    ASSERT_GT(bytes.size(), sizeof header);
    std::memcpy(&header, bytes.data(), sizeof header);
    size_t loaded = 0;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, bytes.data() + header.e_phoff + i * sizeof segment, sizeof segment);
        if (segment.p_type == PT_LOAD)
            loaded = std::max<size_t>(loaded, segment.p_offset + segment.p_filesz);
    }
    ASSERT_GT(loaded, 200u); // a linker may pack a small library into less than a page
    for (size_t keep : {loaded - 1, loaded / 2, size_t(200), size_t(64), size_t(0)}) {
        SCOPED_TRACE(keep);
        tree.file("cut.so", bytes.substr(0, keep));
        EXPECT_EQ(LoadLibraryA(tree.path("cut.dll").c_str()), nullptr);
        EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
    }
    tree.file("text.so", "not a library at all");
    EXPECT_EQ(LoadLibraryA(tree.path("text.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_BAD_EXE_FORMAT);
}

TEST_F(LibraryTest, ALoadedLibraryCallsTheProgramsOwnFunctions) {
    ScopedEnv debug{"SHIM_DEBUG", "1"};
    HMODULE library = LoadLibraryA("shim_testlib.dll");
    ASSERT_NE(library, nullptr);
    auto say = reinterpret_cast<void (*)(const char*)>(GetProcAddress(library, "TestSay"));
    ASSERT_NE(say, nullptr);
    ::testing::internal::CaptureStderr();
    say("from the library\n");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "from the library\n");
    EXPECT_TRUE(FreeLibrary(library));
}

} // namespace
