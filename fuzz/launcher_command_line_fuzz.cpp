// The command line of setup, launch and cdstart is outside text (a shortcut, the CD's autorun, a user): any
// text picks a language by its first character alone, and only an empty one asks the system.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "install/common/launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string line(reinterpret_cast<const char*>(data), size);
    line = line.substr(0, line.find('\0'));
    constexpr unsigned kUntouched = 0xFFFFFFFFu;
    unsigned system = kUntouched;
    const Launcher::Language language = Launcher::ChooseLanguage(line.c_str(), &system);
    if (line.empty() != (system != kUntouched))
        std::abort();
    if (!line.empty() && Launcher::ChooseLanguage(line.substr(0, 1).c_str()) != language)
        std::abort();
    return 0;
}
