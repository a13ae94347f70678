// The registry entries of the installation and its Start-menu group.
#include <cstring>

#include "install/setup/setup.h"

namespace {

constexpr char kPublisherGroup[] = "OSTREL INTERACTIVE";
constexpr char kProductGroup[] = "KTX Frostline tm 98 DEMO";
constexpr char kVersion[] = "2.00";
constexpr DWORD kPathValueSize = 260;
constexpr DWORD kDdeTimeoutMs = 10000;

void SetString(HKEY key, const char* name, const std::string& value, DWORD size) {
    // Written with the length the value's buffer has: the text, its zero and what follows in the buffer.
    std::string buffer = value.substr(0, size - 1);
    buffer.resize(size, '\0');
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(buffer.data()), size);
}

HKEY CreateKey(const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, const_cast<char*>(SetupKey::kClass), REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

std::string QuotedPath(const char* file) {
    std::string path = "\"" + g_Install.installFolder;
    if (!g_Install.installFolder.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + file + "\"";
}

bool Execute(DWORD instance, HCONV conversation, const std::string& command) {
    HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<const BYTE*>(command.c_str()),
                                        static_cast<DWORD>(command.size() + 1), 0, nullptr, CF_TEXT, 0);
    return DdeClientTransaction(reinterpret_cast<const BYTE*>(data), static_cast<DWORD>(-1), conversation, nullptr,
                                CF_TEXT, XTYP_EXECUTE, kDdeTimeoutMs, nullptr) != nullptr;
}

} // namespace

int WriteRegistryEntries(uint32_t components) {
    HKEY key = CreateKey(SetupKey::kProduct);
    if (!key) {
        MessageBoxA(nullptr, SetupText(19), SetupText(18), MB_OK);
        return -1;
    }
    RegSetValueExA(key, SetupKey::kVersion, 0, REG_SZ, reinterpret_cast<const BYTE*>(kVersion), sizeof kVersion);
    SetString(key, SetupKey::kInstallDir, g_Install.installFolder, kPathValueSize);
    const DWORD flags = components;
    RegSetValueExA(key, SetupKey::kSetupBitflag, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), sizeof flags);
    RegCloseKey(key);

    if (HKEY uninstall = CreateKey(SetupKey::kUninstall)) {
        RegSetValueExA(uninstall, SetupKey::kDisplayName, 0, REG_SZ, reinterpret_cast<const BYTE*>(kProductGroup),
                       sizeof kProductGroup);
        SetString(uninstall, SetupKey::kUninstallString, g_Install.installFolder + "\\UNINSTAL.EXE", kPathValueSize);
        RegCloseKey(uninstall);
    }
    return 0;
}

int CreateStartMenuGroup() {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return 0;
    HSZ progman = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
    HCONV conversation = progman ? DdeConnect(instance, progman, progman, nullptr) : nullptr;
    for (const char* group : {kPublisherGroup, kProductGroup})
        if (!Execute(instance, conversation, std::string("[CreateGroup(") + group + ")]"))
            MessageBoxA(nullptr, SetupText(23), SetupText(24), MB_OK);
    Execute(instance, conversation, "[AddItem(" + QuotedPath("LAUNCH.exe") + "," + kProductGroup + ")]");
    Execute(instance, conversation, "[AddItem(" + QuotedPath("README.TXT") + ",README.TXT)]");
    Execute(instance, conversation,
            "[AddItem(" + QuotedPath("Uninstal.exe") + ",Uninstall " + std::string(kProductGroup) + ")]");
    if (progman)
        DdeFreeStringHandle(instance, progman);
    if (conversation)
        DdeDisconnect(conversation);
    DdeUninitialize(instance);

    // The product's group goes under the publisher's; a second installation finds it there already.
    char windows[kPathSize] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string programs = std::string(windows) + "\\Start Menu\\Programs\\";
    const std::string product = programs + kProductGroup;
    if (!MoveFileA(product.c_str(), (programs + kPublisherGroup + "\\" + kProductGroup).c_str()))
        DeleteTree(product);
    return 1;
}
