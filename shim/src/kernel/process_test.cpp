#include <gtest/gtest.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/crt.h"
#include "shim/machine/command_line.h"
#include "shim/machine/kernel_faults.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/winbase.h"

namespace {

using shim::test::ScopedCwd;
using shim::test::ScopedEnv;
using shim::test::ScratchTree;

// The child program (testdata/test_child.cpp) is built beside this program as shim_test_child.
constexpr const char* kChild = "shim_test_child.exe";

class ProcessTest : public ::testing::Test {
protected:
    ~ProcessTest() override { shim::clear_faults(); }
    ScopedEnv drives_{"SHIM_DRIVES", std::nullopt};
};

TEST_F(ProcessTest, ExitCodesCrossAsFull32BitValues) {
    struct Case {
        const char* how;
        const char* value;
        int32_t expected;
    };
    const Case cases[] = {
        {"exit", "-10", -10},
        {"exit", "0x400000", 0x400000},
        {"exit", "0", 0},
        {"cexit", "-5", -5},
        {"return", "-2", -2},
        {"return", "300", 300},
        {"exit", "0x7FFFFFFF", 0x7FFFFFFF},
        // A crash after the value was named is a crash, never the value.
        {"crashexit", "1", static_cast<int32_t>(0xC0000000u | SIGABRT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.how) + " " + c.value);
        EXPECT_EQ(static_cast<int32_t>(_spawnl(P_WAIT, kChild, kChild, c.how, c.value, nullptr)), c.expected);
    }

    // The same through CreateProcessA and the wait calls.
    char line[] = "shim_test_child.exe exit -10";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(static_cast<int32_t>(code), -10);
    EXPECT_EQ(WaitForSingleObject(info.hThread, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(info.hThread));
    EXPECT_TRUE(CloseHandle(info.hProcess));
    EXPECT_FALSE(GetExitCodeProcess(info.hProcess, &code));
}

// A program whose standard error (or any pipe) has lost its reader is told so by the failed write, never
// ended part-way through its work.
TEST(ClosedPipeTest, AWriteWithoutAReaderFailsAndTheProgramGoesOn) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const ssize_t written = write(ends[1], "x", 1);
        _exit(written == -1 && errno == EPIPE ? 0 : 1);
    }
    close(ends[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST_F(ProcessTest, WaitsTimeOutWhileTheChildRuns) {
    char line[] = "shim_test_child.exe wait";
    STARTUPINFOA startup{};
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    ASSERT_EQ(kill(static_cast<pid_t>(info.dwProcessId), SIGKILL), 0);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
    ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
    EXPECT_EQ(code, 0xC0000000u | SIGKILL); // a killed child reads as a failure, never as a plain value
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A child whose status another waiter took (a handler of the child signal, a library's own wait) ends with
// the value it reported, or, when it reported none, with a failure: never with a success nobody saw.
TEST_F(ProcessTest, AChildReapedElsewhereNeverReadsAsASuccessItDidNotReport) {
    struct Case {
        const char* line;
        bool wait_first; // the wait call sees it ended, else the exit-code call does
        DWORD expected;
    };
    const Case cases[] = {
        {"/bin/false", true, 0xC0000000u},
        {"/bin/false", false, 0xC0000000u},
        {"shim_test_child.exe exit 7", true, 7},
        {"shim_test_child.exe exit 7", false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.line) + (c.wait_first ? " (wait)" : " (exit code)"));
        std::string line = c.line;
        STARTUPINFOA startup{};
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                                   &startup, &info));
        int status = 0;
        ASSERT_EQ(waitpid(static_cast<pid_t>(info.dwProcessId), &status, 0),
                  static_cast<pid_t>(info.dwProcessId));
        if (c.wait_first) {
            EXPECT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
        }
        DWORD code = 0;
        ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
        EXPECT_EQ(code, c.expected);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}

TEST_F(ProcessTest, CommandLinesBecomeArgumentVectorsWithoutAShell) {
    ScratchTree tree;
    const std::string report = tree.path("report.txt");
    std::string line = std::string(kChild) + " report " + report + " \"two words\" a\\\\\\\"b ;touch " +
                       tree.path("hacked") + " $(id) \"\"";
    STARTUPINFOA startup{};
    PROCESS_INFORMATION info{};
    const std::string folder = "C:" + tree.root(); // the child's current directory, in Windows form
    ASSERT_TRUE(CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP,
                               nullptr, folder.c_str(), &startup, &info));
    WaitForSingleObject(info.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(info.hProcess, &code);
    EXPECT_EQ(code, 0u);
    CloseHandle(info.hProcess);
    CloseHandle(info.hThread);

    std::string root_windows = tree.root();
    for (auto& c : root_windows)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(tree.read("report.txt"), "arg shim_test_child.exe\narg report\narg " + report +
                                           "\narg two words\narg a\\\"b\narg ;touch\narg " +
                                           tree.path("hacked") + "\narg $(id)\narg \ncwd C:" + root_windows +
                                           "\nchannel hidden\n");
    EXPECT_FALSE(tree.exists("hacked"));
}

// A program's arguments, as the stand-in hands them over in a command line, split back into the same words
// whatever they hold: a newline separates words as a space does, so it is quoted as one.
TEST(CommandLineTest, JoinedWordsSplitBackUnchanged) {
    using Words = std::vector<std::string>;
    const Words cases[] = {
        {"game3d.exe"},
        {"C:\\Program Files\\game3d.exe", "-r0", ""},
        {"p", "two words", "tab\there", "line\nbreak", "carriage\rreturn", "\n"},
        {"p", "a\\\"b", "ends\\", "\\\\\"", "\"\"", "say \"hi\""},
        {"p", "\xC3\xA9t\xC3\xA9", "\\\\server\\share\\", "-d", ";touch x", "$(id)"},
    };
    for (const Words& words : cases) {
        const std::string line = shim::kernel::join_command_line(words);
        EXPECT_EQ(shim::kernel::split_command_line(line), words) << line;
    }
}

TEST_F(ProcessTest, ProgramsAreFoundBesideTheProgramOrByPath) {
    // ".\x.exe" is relative to the current directory.
    {
        ScopedCwd cwd(shim::kernel::program_folder());
        EXPECT_EQ(_spawnl(P_WAIT, ".\\SHIM_TEST_CHILD.EXE", ".\\SHIM_TEST_CHILD.EXE", "return", "3", nullptr),
                  3);
    }
    ScratchTree tree;
    ScopedCwd cwd(tree.root());
    errno = 0;
    EXPECT_EQ(_spawnl(P_NOWAIT, ".\\game3d.exe", ".\\game3d.exe", "-r0", nullptr), -1);
    EXPECT_EQ(errno, ENOENT);
    tree.file("notaprogram.exe", "text");
    EXPECT_EQ(_spawnl(P_NOWAIT, "notaprogram.exe", "notaprogram.exe", nullptr), -1);
    EXPECT_EQ(errno, ENOEXEC);
    EXPECT_EQ(_spawnl(7, kChild, kChild, nullptr), -1);
    EXPECT_EQ(errno, EINVAL);

    char line[] = "missing.exe arg";
    STARTUPINFOA startup{};
    PROCESS_INFORMATION info{};
    EXPECT_FALSE(
        CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    // A bare name is found beside the running program; P_NOWAIT hands back a process handle.
    const intptr_t handle = _spawnl(P_NOWAIT, kChild, kChild, "exit", "-10", nullptr);
    ASSERT_GT(handle, 0);
    EXPECT_EQ(WaitForSingleObject(reinterpret_cast<HANDLE>(handle), INFINITE), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeProcess(reinterpret_cast<HANDLE>(handle), &code);
    EXPECT_EQ(static_cast<int32_t>(code), -10);
    CloseHandle(reinterpret_cast<HANDLE>(handle));

    shim::fail_next(shim::KernelCall::CreateProcess, 1, ERROR_NOT_ENOUGH_MEMORY);
    EXPECT_EQ(_spawnl(P_WAIT, kChild, kChild, "return", "0", nullptr), -1);
    EXPECT_EQ(errno, ENOMEM);
}

TEST_F(ProcessTest, WinExecRunsProgramsAndShowsNotepadFiles) {
    EXPECT_GT(WinExec("shim_test_child.exe return 0", 10), 31u);
    EXPECT_EQ(WinExec("missing.exe", 10), ERROR_FILE_NOT_FOUND);

    // Headless, Notepad's file (the rest of its line, spaces and all) is printed.
    if (!shim::is_headless())
        GTEST_SKIP() << "needs the headless settings of the test runs";
    testing::internal::CaptureStdout();
    const UINT shown = WinExec("notepad.exe C:\\Program Files\\Ostrel Interactive\\FL98DEMO\\README.TXT", 10);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_GT(shown, 31u);
    EXPECT_EQ(out, "notepad: C:\\Program Files\\Ostrel Interactive\\FL98DEMO\\README.TXT\n");
}

// GCC names its sanitizers with macros, clang answers for them as features.
#if defined(__has_feature)
#define SANITIZED_BY_CLANG (__has_feature(address_sanitizer) || __has_feature(thread_sanitizer))
#else
#define SANITIZED_BY_CLANG 0
#endif

// A large block freed stays with the process for the next one, rather than going back to the system and
// being faulted in afresh.
TEST(ProcessHeapTest, KeepsLargeFreedBlocks) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || SANITIZED_BY_CLANG
    GTEST_SKIP() << "the sanitizer's allocator stands in for the heap";
#else
    constexpr size_t kBlock = 4 << 20;
    const size_t mappedBefore = mallinfo2().hblkhd;
    void* block = std::malloc(kBlock);
    ASSERT_NE(block, nullptr);
    std::memset(block, 1, kBlock);
    EXPECT_EQ(mallinfo2().hblkhd, mappedBefore) << "the block was mapped on its own";
    std::free(block);
    EXPECT_GE(mallinfo2().fordblks, kBlock) << "the freed block went back to the system";
#endif
}

// The reserve is marked for small pages, so a system that gives large pages to every mapping leaves it be.
TEST(ProcessHeapTest, ReserveAsksForNoLargePages) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || SANITIZED_BY_CLANG
    GTEST_SKIP() << "the sanitizer's allocator stands in for the heap";
#else
    void* block = std::malloc(1 << 20);
    ASSERT_NE(block, nullptr);
    const auto at = reinterpret_cast<uintptr_t>(block);
    std::ifstream maps("/proc/self/smaps");
    std::string line, flags;
    bool holds = false;
    while (std::getline(maps, line)) {
        uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " ", &from, &to) == 2)
            holds = from <= at && at < to;
        else if (holds && line.rfind("VmFlags:", 0) == 0)
            flags = line + " ";
    }
    std::free(block);
    EXPECT_NE(flags.find(" nh "), std::string::npos) << "the block's mapping: " << flags;
#endif
}

} // namespace
