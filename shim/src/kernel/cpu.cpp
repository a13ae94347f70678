// CPUID and RDTSC through the compiler's intrinsics.
#include "shim/cpu.h"

#include <chrono>
#include <cstring>

#include "internal.h"
#include "shim/machine/clock.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <x86intrin.h>
#define SHIM_HAVE_X86 1
#endif

namespace shim::cpu {

#ifdef SHIM_HAVE_X86
namespace {

// Where a hypervisor answers CPUID, each instruction costs microseconds, and the start-up asks the same
// functions again and again: the highest function and functions 0 and 1 are asked of the processor once,
// their answers do not change while the program runs.
struct BasicFunctions {
    uint32_t highest = 0;
    CpuidResult function0{0, 0, 0, 0};
    CpuidResult function1{0, 0, 0, 0};
};

const BasicFunctions& basic_functions() {
    static const BasicFunctions known = [] {
        BasicFunctions b;
        __cpuid(0, b.function0.eax, b.function0.ebx, b.function0.ecx, b.function0.edx);
        b.highest = b.function0.eax;
        if (b.highest >= 1)
            __cpuid(1, b.function1.eax, b.function1.ebx, b.function1.ecx, b.function1.edx);
        return b;
    }();
    return known;
}

} // namespace
#endif

bool cpuid_present() {
#ifdef SHIM_HAVE_X86
    return basic_functions().highest != 0;
#else
    return false;
#endif
}

CpuidResult cpuid(uint32_t function) {
    CpuidResult r{0, 0, 0, 0};
#ifdef SHIM_HAVE_X86
    const BasicFunctions& known = basic_functions();
    if (function == 0)
        return known.highest ? known.function0 : r;
    if (function == 1)
        return known.highest >= 1 ? known.function1 : r;
    if (!__get_cpuid(function, &r.eax, &r.ebx, &r.ecx, &r.edx))
        r = CpuidResult{0, 0, 0, 0};
#else
    (void)function;
#endif
    return r;
}

void vendor(char out[13]) {
    std::memset(out, 0, 13);
    if (!cpuid_present())
        return;
    const CpuidResult r = cpuid(0);
    // The vendor text is EBX, EDX, ECX in that order.
    std::memcpy(out, &r.ebx, 4);
    std::memcpy(out + 4, &r.edx, 4);
    std::memcpy(out + 8, &r.ecx, 4);
}

bool has_mmx() {
    return cpuid(1).edx & kFeatureMmx;
}
bool has_cmov() {
    return cpuid(1).edx & kFeatureCmov;
}

// On the leaping clock the processor runs at 300 MHz of the program's time, so that a speed measured
// against the clock comes out the same in every run.
constexpr uint64_t kLeapCyclesPerMs = 300000;

uint64_t read_time_stamp_counter() {
    if (shim::clock::is_leaping())
        return static_cast<uint64_t>(shim::program_clock_ms()) * kLeapCyclesPerMs;
#ifdef SHIM_HAVE_X86
    return __rdtsc();
#else
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
#endif
}

} // namespace shim::cpu
