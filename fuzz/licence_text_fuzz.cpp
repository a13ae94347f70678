// The CD's licence text and setup's command line are outside bytes: any text gives list-box lines that are
// never empty, never hold a line feed and never run past the list's line size, and a language.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "install/common/launcher.h"
#include "install/setup/setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    constexpr size_t kLineSize = 259;
    size_t feeds = 0;
    for (char c : text)
        feeds += c == '\n';
    const auto lines = LicenceLines(text);
    if (lines.size() > feeds + size / kLineSize + 1)
        std::abort();
    for (const std::string& line : lines)
        if (line.empty() || line.size() > kLineSize || line.find('\n') != std::string::npos)
            std::abort();
    const Launcher::Language language = Launcher::ChooseLanguage(text.c_str());
    if (language != Launcher::Language::English && language != Launcher::Language::French &&
        language != Launcher::Language::German)
        std::abort();
    return 0;
}
