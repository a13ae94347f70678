// Reads arbitrary texts as the stand-in's word settings, each from its own field of the input (parted by zero
// bytes): SHIM_LANG, SHIM_D3D_DEVICES, SHIM_CAPTURE_EVERY and SHIM_EXIT_FD. Each gives one of its known
// answers whatever the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_fields.h"
#include "shim/machine/scripts.h"
#include "shim/windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> fields = FuzzFields(data, size, 4);

    // An empty SHIM_LANG gives way to the host's locale, which this target does not choose.
    setenv("SHIM_LANG", fields[0].empty() ? "en" : fields[0].c_str(), 1);
    const LANGID language = GetSystemDefaultLangID();
    if (language != LANG_ID_ENGLISH_US && language != LANG_ID_FRENCH && language != LANG_ID_GERMAN)
        std::abort();

    bool off = false;
    size_t words = 1;
    for (char c : fields[1])
        words += c == ',';
    if (shim::d3d_device_entries(fields[1], &off) > words)
        std::abort();

    const int every = shim::capture_interval(fields[2]);
    if (every < 1 || (every > 1 && std::strtol(fields[2].c_str(), nullptr, 10) != every))
        std::abort();

    const int fd = shim::exit_report_descriptor(fields[3]);
    if (fd != -1 && (fd < 3 || fd > 1 << 20 || std::strtol(fields[3].c_str(), nullptr, 10) != fd))
        std::abort();
    return 0;
}
