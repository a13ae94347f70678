/*
 * Checks what the system calls report to a program: OS version, language, memory, processor, error
 * mode, debug output, priorities and command line, plus the arguments a program entry passes on.
 * The tests compare results with fixed values, or with bounds where the host machine decides the
 * answer. Several of them touch state that outlives a single call, namely environment variables,
 * the process error mode and the thread's priority. They put it back through ScopedEnv or a
 * closing call, because later tests run in the same process.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "shim/cpu.h"
#include "shim/program_entry.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/winbase.h"

namespace {

using shim::test::ScopedEnv;

TEST(SystemTest, ReportsTheWindows95Family) {
    OSVERSIONINFOA info{};
    EXPECT_FALSE(GetVersionExA(&info)); // the caller must give the record's size
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    // The platform field is what tells Windows 95 from Windows NT 4.0, since both report version
    // 4.0.
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(info.dwMajorVersion, 4u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
}

TEST(SystemTest, LanguageFromSettingOrLocale) {
    struct Case {
        const char* shim_lang;
        const char* lc_all;
        const char* lang;
        LANGID expected;
    };
    const Case cases[] = {
        {"en", nullptr, "fr_FR.UTF-8", LANG_ID_ENGLISH_US}, // the setting wins
        {"fr", nullptr, nullptr, LANG_ID_FRENCH},
        {"de", nullptr, nullptr, LANG_ID_GERMAN},
        {nullptr, nullptr, "fr_FR.UTF-8", LANG_ID_FRENCH},
        {nullptr, "de_AT.UTF-8", "fr_FR.UTF-8", LANG_ID_GERMAN},
        {nullptr, nullptr, "C.UTF-8", LANG_ID_ENGLISH_US},
        {nullptr, nullptr, "it_IT", LANG_ID_ENGLISH_US},
        {nullptr, nullptr, nullptr, LANG_ID_ENGLISH_US},
    };
    // A null pointer must become nullopt here, because building a std::string from null is
    // undefined.
    auto opt = [](const char* v) { return v ? std::optional<std::string>(v) : std::nullopt; };
    // Cleared for the whole test so that a value in the caller's environment cannot decide a row.
    ScopedEnv messages("LC_MESSAGES", std::nullopt);
    for (const auto& c : cases) {
        // These settings change on each pass within one process, so an answer remembered from the
        // first row would fail the later ones.
        ScopedEnv a("SHIM_LANG", opt(c.shim_lang));
        ScopedEnv b("LC_ALL", opt(c.lc_all));
        ScopedEnv d("LANG", opt(c.lang));
        EXPECT_EQ(GetSystemDefaultLangID(), c.expected);
        EXPECT_EQ(GetUserDefaultLangID(), c.expected);
    }
    // PRIMARYLANGID keeps the low ten bits and drops the sublanguage: 0x040C, the French of
    // France, gives 0x0C, which is 12.
    EXPECT_EQ(PRIMARYLANGID(LANG_ID_FRENCH), 12);
    EXPECT_EQ(PRIMARYLANGID(LANG_ID_GERMAN), 7);
    EXPECT_EQ(PRIMARYLANGID(LANG_ID_ENGLISH_US), 9);
}

TEST(SystemTest, MemoryAndProcessorFitThe32BitRecords) {
    MEMORYSTATUS status;
    // Filled with ones so that a field the call leaves unwritten stands out: an untouched
    // dwMemoryLoad would read 0xFFFFFFFF and fail the limit of 100.
    std::memset(&status, 0xFF, sizeof status);
    GlobalMemoryStatus(&status);
    // Eight fields of four bytes each; sizes as wide as a 64-bit host's pointers would make the
    // record larger.
    EXPECT_EQ(status.dwLength, 32u);
    EXPECT_GT(status.dwTotalPhys, 0u);
    // The largest value that stays positive when a program stores it in a signed 32-bit integer.
    EXPECT_LE(status.dwTotalPhys, 0x7FFFFFFFu);
    EXPECT_LE(status.dwAvailPhys, status.dwTotalPhys);
    EXPECT_LE(status.dwMemoryLoad, 100u);

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_EQ(info.dwProcessorType, PROCESSOR_INTEL_PENTIUM);
    EXPECT_EQ(info.wProcessorLevel, 5);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);

    // Twelve characters of vendor name and the closing zero.
    char name[13];
    shim::cpu::vendor(name);
#if defined(__x86_64__)
    EXPECT_TRUE(shim::cpu::cpuid_present());
    EXPECT_EQ(std::strlen(name), 12u);
    // Every x86-64 processor has both.
    EXPECT_TRUE(shim::cpu::has_mmx());
    EXPECT_TRUE(shim::cpu::has_cmov());
    EXPECT_NE(shim::cpu::cpuid(1).edx & shim::cpu::kFeatureMmx, 0u);
    // A function past the highest the processor offers reads all zero.
    const uint32_t highest = shim::cpu::cpuid(0).eax;
    EXPECT_GE(highest, 1u);
    // Intel processors answer a basic function past the highest with the data of the highest one,
    // so the zeros depend on a range check in cpuid() itself.
    const shim::cpu::CpuidResult beyond = shim::cpu::cpuid(highest + 1);
    EXPECT_EQ(beyond.eax | beyond.ebx | beyond.ecx | beyond.edx, 0u);
#endif
    EXPECT_NE(shim::cpu::read_time_stamp_counter(), 0u);
}

TEST(SystemTest, ErrorModeDebugOutputAndThreadPriorities) {
    const UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOALIGNMENTFAULTEXCEPT);
    // SetErrorMode returns the mode it replaces, so this one call both reads back the flags and
    // restores the earlier mode.
    EXPECT_EQ(SetErrorMode(before), SEM_FAILCRITICALERRORS | SEM_NOALIGNMENTFAULTEXCEPT);

    {
        ScopedEnv debug("SHIM_DEBUG", std::nullopt);
        testing::internal::CaptureStderr();
        OutputDebugStringA("DDraw: quiet\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
    {
        ScopedEnv debug("SHIM_DEBUG", "1");
        testing::internal::CaptureStderr();
        OutputDebugStringA("DDraw: shown\n");
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "DDraw: shown\n");
    }

    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL));
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
    // Matches no thread priority, so a thread that never stored its answer would be noticed. The
    // join makes the read below free of a race.
    int other = -99;
    std::thread([&] { other = GetThreadPriority(GetCurrentThread()); }).join();
    EXPECT_EQ(other, THREAD_PRIORITY_NORMAL); // each thread has its own
    EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), 99));
    EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL));

    EXPECT_TRUE(SetPriorityClass(GetCurrentProcess(), NORMAL_PRIORITY_CLASS));
    const std::string line = GetCommandLineA();
    EXPECT_NE(line.find("shim_kernel_test"), std::string::npos);
}

// The programs' entries hand WinMain the words after the program's name as they came: joined by one space,
// neither quoted nor split again, so a word with a space in it reads as two.
TEST(SystemTest, ProgramEntryHandsWinMainTheWordsAfterTheName) {
    struct Case {
        std::vector<const char*> argv;
        const char* line;
    };
    const Case cases[] = {
        {{"game"}, ""},
        {{"game", "-w"}, "-w"},
        {{"game", "a b", "c"}, "a b c"},
        {{"game", "", "x", ""}, " x "},
        {{"game", "\"q\""}, "\"q\""},
    };
    // Static, because a lambda passed as a plain function pointer cannot capture locals.
    static std::string s_seen;
    static HINSTANCE s_instance;
    static int s_show;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<char*> argv;
        for (const char* word : c.argv)
            argv.push_back(const_cast<char*>(word));
        // Reset for each row, so a callback that never ran is not mistaken for an empty line or
        // for the row before.
        s_seen = "unset";
        const int result =
            shim::run_win_main(static_cast<int>(argv.size()), argv.data(),
                               [](HINSTANCE instance, HINSTANCE previous, LPSTR line, int show) {
                                   s_seen = line;
                                   s_instance = instance;
                                   s_show = show;
                                   // A non-null previous instance turns the result into -1 and
                                   // fails the row. The other value does not fit in a byte, so a
                                   // result cut down to an exit status would show as 0xF3.
                                   return previous ? -1 : 0x7FFFFFF3;
                               });
        EXPECT_EQ(result, 0x7FFFFFF3);
        EXPECT_EQ(s_seen, c.line);
        EXPECT_EQ(s_instance, GetModuleHandleA(nullptr));
        EXPECT_EQ(s_show, SW_SHOWDEFAULT);
    }
}

} // namespace
