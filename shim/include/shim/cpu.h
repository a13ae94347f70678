// Processor queries the game makes with x86 instructions: CPUID and the time-stamp counter.
//
// On x86 these run the instructions themselves. Elsewhere CPUID reads as absent (so no MMX and no CMOV)
// and the time-stamp counter is the host's monotonic clock in nanoseconds.
#pragma once

#include <cstdint>

namespace shim::cpu {

struct CpuidResult {
    uint32_t eax;
    uint32_t ebx;
    uint32_t ecx;
    uint32_t edx;
};

// Function 1, EDX.
constexpr uint32_t kFeatureCmov = 1u << 15;
constexpr uint32_t kFeatureMmx = 1u << 23;

// Whether CPUID can run: what 32-bit code learns by toggling the EFLAGS ID bit.
bool cpuid_present();
// CPUID with the given function (subfunction 0); all zero when CPUID is absent or the function is beyond
// the highest one the processor offers.
CpuidResult cpuid(uint32_t function);
// The 12-character vendor text of function 0 (e.g. "GenuineIntel") with its NUL; empty without CPUID.
void vendor(char out[13]);
bool has_mmx();
bool has_cmov();
// RDTSC; on the leaping clock (shim/machine/clock.h) a 300 MHz count of the program's time.
uint64_t read_time_stamp_counter();

} // namespace shim::cpu
