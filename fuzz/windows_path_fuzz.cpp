// Windows paths come from outside (the registry's install folder, a typed folder, a command line, a
// shortcut): whatever the text, a path on a drive names a host file inside that drive's folder, or nothing.
// A path given as a host path ("/...") is the stand-in's own and is left out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shim/paths.h"

namespace {

namespace fs = std::filesystem;

fs::path s_root;
std::string s_drive;
fs::path s_inside; // the current directory of relative paths

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_root = fs::temp_directory_path() / ("fuzz_path_" + std::to_string(getpid()));
    fs::remove_all(s_root);
    // A drive with folders of other cases to be found, and a sibling folder whose name begins as the
    // drive's does, which no path on the drive may reach.
    fs::create_directories(s_root / "c" / "Program Files" / "FL98" / "DATA");
    fs::create_directories(s_root / "c2" / "secret");
    s_drive = (s_root / "c").string();
    setenv("SHIM_DRIVES", ("C=" + s_drive).c_str(), 1);
    s_inside = s_root / "c" / "Program Files";
    std::atexit([] { fs::remove_all(s_root); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    if (text.empty() || text[0] == '/')
        return 0;
    // In the drive's folder only while the path is taken, so that the fuzzer's own relative paths stay its.
    const fs::path outside = fs::current_path();
    fs::current_path(s_inside);
    const std::string host = shim::host_path(text.c_str());
    fs::current_path(outside);
    if (host.empty())
        return 0;
    if (host.compare(0, s_drive.size(), s_drive) != 0 ||
        (host.size() > s_drive.size() && host[s_drive.size()] != '/'))
        std::abort();
    // Nothing past the drive's folder climbs back out of it.
    for (size_t at = s_drive.size(); (at = host.find("/..", at)) != std::string::npos; at += 3)
        if (at + 3 == host.size() || host[at + 3] == '/')
            std::abort();
    return 0;
}
