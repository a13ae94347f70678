// Program Manager's execute strings carry outside text (setup's group and item names, the install folder):
// any string runs its commands or is refused, and every group and item it makes lies in the Start menu's
// folder of programs, each group one folder deep.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "shim/ddeml.h"

namespace {

namespace fs = std::filesystem;

fs::path s_root;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    s_root = fs::temp_directory_path() / ("fuzz_dde_" + std::to_string(getpid()));
    fs::remove_all(s_root);
    fs::create_directories(s_root / "c");
    setenv("SHIM_WINDIR", (s_root / "windows").c_str(), 1);
    setenv("XDG_DATA_HOME", (s_root / "data").c_str(), 1);
    setenv("SHIM_DRIVES", ("C=" + (s_root / "c").string()).c_str(), 1);
    std::atexit([] { fs::remove_all(s_root); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        std::abort();
    HSZ name = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
    HCONV conversation = DdeConnect(instance, name, name, nullptr);
    HDDEDATA handle = DdeCreateDataHandle(instance, data, static_cast<DWORD>(size), 0, nullptr, CF_TEXT, 0);
    DdeClientTransaction(reinterpret_cast<const BYTE*>(handle), static_cast<DWORD>(-1), conversation, nullptr,
                         CF_TEXT, XTYP_EXECUTE, 1000, nullptr);
    DdeFreeStringHandle(instance, name);
    DdeDisconnect(conversation);
    DdeUninitialize(instance);

    const fs::path programs = s_root / "windows" / "Start Menu" / "Programs";
    std::error_code error;
    for (const auto& e : fs::recursive_directory_iterator(s_root, error)) {
        const fs::path relative = fs::relative(e.path(), s_root);
        const std::string first = relative.begin()->string();
        if (first != "windows" && first != "data" && first != "c")
            std::abort();
        // Below the Start menu's programs: a group, or an item in one; above it, only the folders on its way.
        const fs::path below = fs::relative(e.path(), programs);
        const bool onTheWay = below.begin() != below.end() && *below.begin() == "..";
        if (first == "windows" && (onTheWay ? fs::relative(programs, e.path()).begin()->string() == ".."
                                            : std::distance(below.begin(), below.end()) > 2))
            std::abort();
    }
    fs::remove_all(s_root / "windows");
    fs::remove_all(s_root / "data");
    return 0;
}
