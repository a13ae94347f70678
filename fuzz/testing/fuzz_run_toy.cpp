// A target for the fuzz step's own test: an input beginning "DEEP" reaches code no other input reaches, and
// aborts when FUZZ_RUN_TOY_FAILS is set, as an earlier find would once a change broke the reader.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
volatile int s_deep = 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size >= 4 && std::memcmp(data, "DEEP", 4) == 0) {
        s_deep = s_deep + 1;
        if (std::getenv("FUZZ_RUN_TOY_FAILS"))
            std::abort();
    }
    return 0;
}
