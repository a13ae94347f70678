// System queries: version, memory, processor, language, error mode, debugger output, thread priorities
// and the command line.
#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/machine/command_line.h"
#include "shim/winbase.h"

// A larger structure is accepted as well, but only the fields of the basic one are filled. A
// structure whose size field was not set beforehand is refused if that field is too small.
BOOL GetVersionExA(LPOSVERSIONINFOA info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOA)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    // Version 4.0 on this platform identifies Windows 95 to the caller, whatever the host runs.
    info->dwMajorVersion = 4;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 950;
    info->dwPlatformId = VER_PLATFORM_WIN32_WINDOWS;
    std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
    return TRUE;
}

void GlobalMemoryStatus(LPMEMORYSTATUS buffer) {
    if (!buffer)
        return;
    // What a 32-bit program of the time can be told: every amount fits a signed 32-bit value.
    constexpr uint64_t cap = 0x7FFFFFFFu;
    // Without the limit a cast would wrap: 5 GiB would become 1 GiB. With it, the caller gets
    // 2147483647.
    auto clamp = [cap](uint64_t v) { return static_cast<DWORD>(std::min(v, cap)); };
    // Zeroed first, so a failed sysinfo call yields zero amounts. The load below then avoids
    // dividing by a zero total.
    struct sysinfo si {};
    sysinfo(&si);
    // The unit is 64 bits wide so that the products below are too. A unit of 0 counts as 1.
    const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
    const uint64_t total = si.totalram * unit;
    const uint64_t available = (si.freeram + si.bufferram) * unit;
    const uint64_t swap_total = si.totalswap * unit;
    const uint64_t swap_free = si.freeswap * unit;
    buffer->dwLength = sizeof(MEMORYSTATUS);
    // Worked out from the amounts before clamping. With 2000 of 8000 available, 25 percent is free
    // and the load is 75.
    buffer->dwMemoryLoad =
        total ? static_cast<DWORD>(100 - std::min<uint64_t>(100, available * 100 / total)) : 0;
    buffer->dwTotalPhys = clamp(total);
    buffer->dwAvailPhys = clamp(available);
    buffer->dwTotalPageFile = clamp(total + swap_total);
    buffer->dwAvailPageFile = clamp(available + swap_free);
    buffer->dwTotalVirtual = static_cast<DWORD>(cap);
    buffer->dwAvailVirtual = static_cast<DWORD>(cap);
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwPageSize = static_cast<DWORD>(sysconf(_SC_PAGESIZE));
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    info->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFEFFFF);
    // sysconf returns -1 on failure, which becomes one processor. More than 32 are reported as 32,
    // as the mask has 32 bits.
    const long cpus = std::clamp(sysconf(_SC_NPROCESSORS_ONLN), 1L, 32L);
    info->dwNumberOfProcessors = static_cast<DWORD>(cpus);
    // Four processors give binary 1111, or 15. For 32 the shift would be as wide as a 32-bit type,
    // which is undefined, so the full mask is written out.
    info->dwActiveProcessorMask = cpus >= 32 ? 0xFFFFFFFFu : (DWORD_PTR{1} << cpus) - 1;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
    info->dwAllocationGranularity = 0x10000;
    info->wProcessorLevel = 5;
    info->wProcessorRevision = 0;
}

namespace {

// Compares only the beginning, in lower case: fr_CA.UTF-8 is French, while C or any other language
// becomes US English.
LANGID language_from(const std::string& text) {
    auto starts = [&](const char* prefix) { return text.rfind(prefix, 0) == 0; };
    if (starts("fr"))
        return LANG_ID_FRENCH;
    if (starts("de"))
        return LANG_ID_GERMAN;
    return LANG_ID_ENGLISH_US;
}

// The first setting that is not empty decides, even if its language is unknown: LC_ALL=es_ES with
// LANG=de_DE gives English, not German.
LANGID default_language() {
    std::string setting = shim::env("SHIM_LANG");
    if (!setting.empty())
        return language_from(setting);
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = shim::env(name);
        if (!value.empty())
            return language_from(value);
    }
    return LANG_ID_ENGLISH_US;
}

std::atomic<UINT> error_mode{0};

// Per thread, as the system keeps them; the host's scheduling is not touched.
thread_local int thread_priority = THREAD_PRIORITY_NORMAL;

} // namespace

LANGID GetSystemDefaultLangID() {
    return default_language();
}
LANGID GetUserDefaultLangID() {
    return default_language();
}

UINT SetErrorMode(UINT mode) {
    // Storing the new mode and fetching the old one is a single atomic step, so no change by
    // another thread is lost between them.
    return error_mode.exchange(mode);
}

void OutputDebugStringA(LPCSTR text) {
    if (!text)
        return;
    // Noted whether or not SHIM_DEBUG asks for printing.
    shim::note_debug_output(text);
    const std::string setting = shim::env("SHIM_DEBUG");
    if (!setting.empty() && setting != "0") {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
}

HANDLE GetCurrentThread() {
    // A fixed pseudo handle, the same in every thread, that stands for whichever thread uses it.
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}
DWORD GetCurrentThreadId() {
    return static_cast<DWORD>(gettid());
}

// Accepts the calling thread's pseudo handle only. Besides the range from lowest to highest, just
// the idle and time-critical values pass; 5, for instance, is refused.
BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (thread != GetCurrentThread()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const bool valid = (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
                       priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
    if (!valid) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    thread_priority = priority;
    return TRUE;
}

int GetThreadPriority(HANDLE thread) {
    if (thread != GetCurrentThread()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0x7FFFFFFF; // THREAD_PRIORITY_ERROR_RETURN
    }
    return thread_priority;
}

LPSTR GetCommandLineA() {
    // Built once, on the first call, and kept until the program ends, so the returned pointer
    // stays valid. All callers share this one writable buffer.
    static std::string line = [] {
        std::ifstream in("/proc/self/cmdline", std::ios::binary);
        std::string raw((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<std::string> words;
        size_t start = 0;
        // Arguments end in a NUL, so spaces inside them survive the split. An empty argument gives
        // an empty word, while the final NUL adds none.
        while (start < raw.size()) {
            size_t end = raw.find('\0', start);
            if (end == std::string::npos)
                end = raw.size();
            words.push_back(raw.substr(start, end - start));
            start = end + 1;
        }
        return shim::kernel::join_command_line(words);
    }();
    return line.data();
}
