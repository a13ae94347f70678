// Which wide instruction sets the processor offers and the system saves on a task switch (XCR0), for the
// stand-in's and the drivers' vector loops that choose once between their wide and plain forms.
//
// Header-only, so that a driver library asks the processor itself: the compiler's own query would bring a
// start-up routine into every library that asks CPUID a dozen times more, each costly under a hypervisor.
// Always inlined, so that a driver carries no symbol of the stand-in's; callers keep the answer in a static
// of their own: it does not change while the program runs.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace shim::cpu {

struct WideInstructions {
    bool avx2 = false;   // AVX2, BMI1 and BMI2, with the 256-bit registers saved
    bool avx512 = false; // AVX-512 F, DQ, BW and VL, with the 512-bit registers and masks saved
};

[[gnu::always_inline]] inline WideInstructions query_wide_instructions() {
    WideInstructions found;
#if defined(__x86_64__) || defined(__i386__)
    unsigned highest = 0, ebx = 0, ecx = 0, edx = 0;
    __cpuid(0, highest, ebx, ecx, edx);
    if (highest < 7)
        return found;
    unsigned eax = 0;
    __cpuid(1, eax, ebx, ecx, edx);
    if (!(ecx & bit_OSXSAVE))
        return found;
    unsigned saved = 0, savedHigh = 0;
    __asm__ volatile("xgetbv" : "=a"(saved), "=d"(savedHigh) : "c"(0));
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    const unsigned avx2 = bit_AVX2 | bit_BMI | bit_BMI2;
    const unsigned avx512 = bit_AVX512F | bit_AVX512DQ | bit_AVX512BW | bit_AVX512VL;
    found.avx2 = (saved & 0x06) == 0x06 && (ebx & avx2) == avx2;
    found.avx512 = (saved & 0xE6) == 0xE6 && (ebx & avx512) == avx512;
#endif
    return found;
}

} // namespace shim::cpu
