// SHIM_DESKTOP is outside bytes: any text gives a display mode the stand-in can make, or none.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "shim/machine/scripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int width = -1, height = -1, bits = -1;
    if (!shim::desktop_mode(std::string_view(reinterpret_cast<const char*>(data), size), &width, &height,
                            &bits))
        return width == -1 && height == -1 && bits == -1 ? 0 : (std::abort(), 0);
    if (width < 1 || width > 16384 || height < 1 || height > 16384 ||
        (bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32))
        std::abort();
    return 0;
}
