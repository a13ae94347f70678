// The registry file is outside bytes: any text either parses or is refused, and what parses is written
// back in a form that parses to the same thing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shim/machine/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string once;
    if (!shim::kernel::reformat_registry_text(text, once))
        return 0;
    std::string twice;
    if (!shim::kernel::reformat_registry_text(once, twice) || twice != once)
        std::abort();
    return 0;
}
