#include "engine/entity.h"

uint32_t NameKey(const char* name) {
    uint32_t h = 0;
    if (!name)
        return h;
    for (const char* p = name; *p; ++p) {
        // The characters are signed bytes: one above 0x7F subtracts.
        int32_t c = static_cast<signed char>(*p); // NOLINT(bugprone-signed-char-misuse)
        h = (h << 4) + static_cast<uint32_t>(c);
        uint32_t g = h & 0xF0000000u;
        if (g)
            h = h ^ (g >> 24) ^ g;
    }
    return h;
}
