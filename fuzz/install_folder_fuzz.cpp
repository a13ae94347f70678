// The install folder is outside text (typed in setup's wizard, or read back from the registry): whatever it
// holds, setup takes it as a folder below a drive's root with nothing that climbs or stays in place, or as
// no folder at all, and reading its own answer gives the same answer. Below the drive no character a folder
// name may not hold is left: a quote would end the folder's quoted place in the Start menu's commands.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "install/setup/setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    text = text.substr(0, text.find('\0'));
    const std::string folder = PlainFolder(text);
    if (folder.empty())
        return 0;
    if (folder.size() < 3 || !std::isalpha(static_cast<unsigned char>(folder[0])) || folder[1] != ':' ||
        folder[2] != '\\' || folder.size() > text.size() || folder.find('/') != std::string::npos)
        std::abort();
    const std::string below = folder.substr(3);
    for (const char c : below)
        if (static_cast<unsigned char>(c) < 0x20 || std::string("<>:\"|?*").find(c) != std::string::npos)
            std::abort();
    if (!below.empty() && (below.back() == '\\' || below.find("\\\\") != std::string::npos))
        std::abort();
    for (const std::string part : {".", ".."})
        if (("\\" + below + "\\").find("\\" + part + "\\") != std::string::npos)
            std::abort();
    if (PlainFolder(folder) != folder)
        std::abort();
    return 0;
}
