#include "engine/resource_driver.h"

#include <array>

namespace {

// Built at compile time, so it is ready before any static object can ask for it.
constexpr std::array<uint8_t, 256> kIdentity = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        t[i] = static_cast<uint8_t>(i);
    return t;
}();

} // namespace

gfxiDevice* tResourceDriver::device = nullptr;
gfxiRenderContext* tResourceDriver::renderContext = nullptr;
const uint8_t* tResourceDriver::remapRed = kIdentity.data();
const uint8_t* tResourceDriver::remapGreen = kIdentity.data();
const uint8_t* tResourceDriver::remapBlue = kIdentity.data();

const uint8_t* tResourceDriver::IdentityRemap() { return kIdentity.data(); }
