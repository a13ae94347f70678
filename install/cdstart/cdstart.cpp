// cdstart: the CD's start program. It finds the installation in the registry and starts launch in the
// install folder, or setup from the current directory (the CD) when the game is not installed. It never
// waits for what it starts.
#include <cerrno>
#include <string>

#include "base/setup_key.h"
#include "install/common/launcher.h"
#include "shim/windows.h"

namespace {

constexpr char kOtherError[] = "cdstart cannot tell what went wrong.";
constexpr DWORD kPathSize = 260;

void Start(const std::string& program) {
    if (_spawnl(P_NOWAIT, program.c_str(), program.c_str(), nullptr) == -1)
        Launcher::ShowSpawnError(errno, kOtherError);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    HKEY key = nullptr;
    // The key setup writes: a game that setup installed is found.
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SetupKey::kProduct, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) {
        Start(std::string(".\\") + "setup.exe");
        return -1;
    }
    char folder[kPathSize] = {};
    DWORD size = sizeof folder - 1;
    DWORD type = 0;
    if (RegQueryValueExA(key, SetupKey::kInstallDir, nullptr, &type, reinterpret_cast<BYTE*>(folder),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        folder[0] = '\0';
    folder[sizeof folder - 1] = '\0';
    RegCloseKey(key);
    // No folder read: "\launch.exe" would be the drive root's, a program the installation never named.
    if (!folder[0]) {
        Launcher::ShowSpawnError(ENOENT, kOtherError);
        return -1;
    }
    SetCurrentDirectoryA(folder);
    Start(std::string(folder) + "\\launch.exe");
    return -1;
}

int main() {
    return WinMain(GetModuleHandleA(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT);
}
