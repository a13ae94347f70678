#include "internal.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace shim {

// An unset variable and an empty one both give an empty string.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A null `b` matches nothing, not even an empty name.
bool same_name(std::string_view a, const char* b) {
    return b && same_name(a, std::string_view(b));
}

// The size test comes first so the subtraction cannot wrap: "SAVE.DAT" with ".dat" compares from 8
// - 4 = 4.
bool ends_with_name(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && same_name(s.substr(s.size() - suffix.size()), suffix);
}

std::string lower_name(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_headless() {
    // Decided at the first call; later environment changes have no effect.
    static const bool headless = [] {
        if (env("SHIM_HEADLESS") == "1")
            return true;
        return env("SDL_VIDEODRIVER") == "dummy";
    }();
    return headless;
}

void unimplemented(const char* what) {
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(lock);
    // `second` is true only for a new name, so each is told once.
    if (told.insert(what).second)
        std::fprintf(stderr, "shim: %s is not implemented by the stand-in\n", what);
}

bool sdl_init(uint32_t subsystem) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    // Every requested bit must be up already; returning here keeps SDL's per-subsystem reference
    // count from growing with repeated calls.
    if (SDL_WasInit(subsystem) == subsystem)
        return true;
    return SDL_InitSubSystem(subsystem) == 0;
}

} // namespace shim
