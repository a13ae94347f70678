// The jersey composer's strings are outside bytes (a custom player's name and number, the team code and side
// from the rosters): whatever they hold, it composes a jersey or says why not, and writes only one file, into
// the output folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fuzz_fields.h"
#include "jersey_art.h"
#include "texpatch/jersey.h"

namespace {

namespace fs = std::filesystem;

fs::path s_root;
fs::path s_work;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The library's diagnostics would only slow the run.
    static FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    s_root = fs::temp_directory_path() / ("fuzz_jersey_" + std::to_string(getpid()));
    fs::remove_all(s_root);
    s_work = s_root / "work";
    fs::create_directories(s_work / "out");
    datagen::write_jersey_art(s_work / "art", datagen::read_league({FL_DATA_DIR, {}, {}}));
    std::atexit([] { fs::remove_all(s_root); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Team, side, name and number, apart at each NUL.
    std::vector<std::string> fields = FuzzFields(data, size, 4);
    const int result = texpatch((s_work / "art").c_str(), (s_work / "out").c_str(), fields[0].data(),
                                fields[1].data(), fields[2].c_str(), fields[3].c_str());
    if (result != 0 && result != 1)
        std::abort();
    size_t written = 0;
    for (const auto& entry : fs::directory_iterator(s_work / "out")) {
        ++written;
        if (!entry.is_regular_file() || entry.path().extension() != ".BMP")
            std::abort();
    }
    if (written != (result == 0 ? 1u : 0u))
        std::abort();
    size_t top = 0;
    for (const auto& entry : fs::directory_iterator(s_work)) {
        (void)entry;
        ++top;
    }
    if (top != 2)
        std::abort();
    fs::remove_all(s_work / "out");
    fs::create_directory(s_work / "out");
    return 0;
}
