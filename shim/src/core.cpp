#include "internal.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace shim {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool is_headless() {
    static const bool headless = [] {
        if (env("SHIM_HEADLESS") == "1")
            return true;
        return env("SDL_VIDEODRIVER") == "dummy";
    }();
    return headless;
}

bool sdl_init(uint32_t subsystem) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (SDL_WasInit(subsystem) == subsystem)
        return true;
    return SDL_InitSubSystem(subsystem) == 0;
}

} // namespace shim
