// The registry entries of the installation and its Start-menu group.
#include <cstring>

#include "install/setup/setup.h"

namespace {

// Records the installation in the registry and builds its Start-menu group. WriteRegistryEntries
// stores version, folder and component flags under the product's key, adds the uninstall entry,
// and reports failure by -1. CreateStartMenuGroup asks Program Manager over DDE for two groups and
// three items, then moves the product's group folder beneath the publisher's. Both take the folder
// from g_Install.installFolder, which therefore has to be settled before either is called.
constexpr char kPublisherGroup[] = "OSTREL INTERACTIVE";
constexpr char kProductGroup[] = "KTX Frostline tm 98 DEMO";
constexpr char kVersion[] = "2.00";
constexpr DWORD kPathValueSize = 260;
constexpr DWORD kDdeTimeoutMs = 10000;

bool SetString(HKEY key, const char* name, const std::string& value, DWORD size) {
    // Written with the length the value's buffer has: the text, its zero and what follows in the buffer.
    std::string buffer = value.substr(0, size - 1);
    // With a size of 260, a text of 20 characters is followed by 240 zero bytes, and one of 300
    // was cut to 259 above. The last byte is zero in both cases, so the value reads back as a
    // terminated string.
    buffer.resize(size, '\0');
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(buffer.data()), size) ==
           ERROR_SUCCESS;
}

// Opens the key if it exists and creates it otherwise. A null result means failure; a key that is
// returned belongs to the caller, who closes it.
HKEY CreateKey(const char* path) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, const_cast<char*>(SetupKey::kClass),
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                        &disposition) != ERROR_SUCCESS)
        return nullptr;
    return key;
}

std::string QuotedPath(const char* file) {
    return "\"" + InstalledFile(file) + "\"";
}

bool Execute(DWORD instance, HCONV conversation, const std::string& command) {
    HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<const BYTE*>(command.c_str()),
                                        static_cast<DWORD>(command.size() + 1), 0, nullptr, CF_TEXT, 0);
    // The length -1 tells DDEML that the first argument is a data handle and not a pointer to
    // bytes. The call is synchronous and waits up to 10000 ms for the answer.
    return DdeClientTransaction(reinterpret_cast<const BYTE*>(data), static_cast<DWORD>(-1), conversation,
                                nullptr, CF_TEXT, XTYP_EXECUTE, kDdeTimeoutMs, nullptr) != nullptr;
}

} // namespace

int WriteRegistryEntries(uint32_t components) {
    HKEY key = CreateKey(SetupKey::kProduct);
    if (!key) {
        MessageBoxA(nullptr, SetupText(19), SetupText(18), MB_OK);
        return -1;
    }
    bool written = RegSetValueExA(key, SetupKey::kVersion, 0, REG_SZ, reinterpret_cast<const BYTE*>(kVersion),
                                  sizeof kVersion) == ERROR_SUCCESS;
    // The call stands left of the &&, so the folder is written even when the version failed, and
    // one failure is still remembered to the end.
    written = SetString(key, SetupKey::kInstallDir, g_Install.installFolder, kPathValueSize) && written;
    // Over an installation whose flags could not be read, nothing is known to write in their place.
    const DWORD flags = components;
    if (!(components == 0 && g_Install.existingFlagsDamaged))
        written = RegSetValueExA(key, SetupKey::kSetupBitflag, 0, REG_DWORD,
                                 reinterpret_cast<const BYTE*>(&flags), sizeof flags) == ERROR_SUCCESS &&
                  written;
    RegCloseKey(key);

    // The uninstall entry does not count towards the result: the outcome rests on the three
    // product values.
    if (HKEY uninstall = CreateKey(SetupKey::kUninstall)) {
        RegSetValueExA(uninstall, SetupKey::kDisplayName, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(kProductGroup), sizeof kProductGroup);
        SetString(uninstall, SetupKey::kUninstallString, InstalledFile("UNINSTAL.EXE"), kPathValueSize);
        RegCloseKey(uninstall);
    }
    // A value that could not be written leaves an installation that launch and cdstart cannot find.
    if (!written) {
        MessageBoxA(nullptr, SetupText(19), SetupText(18), MB_OK);
        return -1;
    }
    return 0;
}

int CreateStartMenuGroup() {
    DWORD instance = 0;
    if (DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0) != DMLERR_NO_ERROR)
        return 0;
    // Program Manager answers to the same name as service and as topic, so one string handle
    // serves for both.
    HSZ progman = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
    HCONV conversation = progman ? DdeConnect(instance, progman, progman, nullptr) : nullptr;
    // CreateGroup also makes its group the active one, and AddItem adds to the active group. The
    // product's group must therefore come last, or the items would land in the publisher's.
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

    // The product's group goes under the publisher's. A second installation finds it there already: its
    // items, just made for this run's folder, take the places of the old ones.
    char windows[kPathSize] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    const std::string programs = std::string(windows) + "\\Start Menu\\Programs\\";
    const std::string product = programs + kProductGroup;
    const std::string placed = programs + kPublisherGroup + "\\" + kProductGroup;
    // The move takes the whole folder at once, but it fails when the target exists. Then the new
    // items are moved one by one over the old ones.
    if (!MoveFileA(product.c_str(), placed.c_str())) {
        WIN32_FIND_DATAA found{};
        HANDLE find = FindFirstFileA((product + "\\*.*").c_str(), &found);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                const std::string name = found.cFileName;
                if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsPlainFileName(name))
                    MoveFileExA((product + "\\" + name).c_str(), (placed + "\\" + name).c_str(),
                                MOVEFILE_REPLACE_EXISTING);
            } while (FindNextFileA(find, &found));
            // Closed before the tree is deleted, because an open search keeps a hold on the
            // folder.
            FindClose(find);
        }
        DeleteTree(product);
    }
    return 1;
}
