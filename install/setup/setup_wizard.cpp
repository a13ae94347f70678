// The licence, the install-folder wizard with its drive-space lines and disk-space gate, and the finish
// dialog.
#include <cstdio>
#include <cstring>

#include "install/setup/setup.h"
#include "shim/dsetup.h"

namespace {

// Leads the user through the licence, the choice of a folder and the finish dialog, and supplies
// path and drive helpers. RunInstallWizard first looks in the registry for an installation and
// shows its one-page wizard when it finds none. The page writes the folder, cluster size and free
// space into g_Install, and the loop then weighs them against RequiredBytes. A folder from the
// registry, the edit field or the folder browser goes through PlainFolder before it is stored in
// g_Install.
constexpr size_t kLicenceChunk = 80;
constexpr size_t kLicenceLineSize = 259;
constexpr double kBytesPerMB = 1048576.0;
constexpr double kSpareMB = 12.0; // what should stay free after the installation
constexpr DWORD kFolderLimit = 260;

// The components the wizard's page asks for.
uint32_t s_components = SetupBitflag::kAllComponents;

// Looks in the whole path, not just its last part, and for these two spellings: "C:\FL98\Demo"
// counts, while "C:\Fl98" does not and gets another "fl98" below it.
bool NamesTheGame(const std::string& folder) {
    return folder.find("fl98") != std::string::npos || folder.find("FL98") != std::string::npos;
}

// Setting the text also raises EN_CHANGE, so the page handles it like an edit by the user. The
// selection lets the next key typed replace the whole folder.
void PutFolder(HWND page) {
    SetDlgItemTextA(page, kIdFolderEdit, g_Install.installFolder.c_str());
    SendDlgItemMessageA(page, kIdFolderEdit, EM_SETSEL, 0, -1);
}

// Relies on the form PlainFolder gives: "C:\Games\fl98" becomes "C:\". An empty folder gives an
// empty root.
std::string DriveRoot(const std::string& folder) {
    return folder.substr(0, 3);
}

std::string FormatMB(double megabytes) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MB", megabytes);
    return text;
}

INT_PTR ShowWizard(HINSTANCE instance, HWND parent) {
    PROPSHEETPAGEA page{};
    page.dwSize = sizeof page;
    page.dwFlags = PSP_USEICONID | PSP_USETITLE;
    page.hInstance = instance;
    page.pszTemplate = MAKEINTRESOURCEA(kDirectoryPage);
    page.pszIcon = MAKEINTRESOURCEA(kPageIcon);
    page.pszTitle = SetupText(32);
    page.pfnDlgProc = DirectoryPageProc;
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // With PSH_PROPSHEETPAGE the sheet reads its pages from the structure in ppsp and not from
    // page handles. The sheet is modal, so page and header may live on the stack.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_WIZARD | PSH_USEICONID | PSH_USECALLBACK;
    header.hwndParent = parent;
    header.hInstance = instance;
    header.pszIcon = MAKEINTRESOURCEA(kSheetIcon);
    header.pszCaption = SetupText(10);
    header.nPages = 1;
    header.nStartPage = 0;
    header.ppsp = &page;
    header.pfnCallback = WizardCallback;
    return PropertySheetA(&header);
}

// The installation the registry tells of, when its folder is there.
bool ReadInstallation() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SetupKey::kProduct, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    // One byte longer than the size given to the query. A registry string may be stored without
    // its closing zero, and the spare byte then ends it.
    char folder[kPathSize + 1] = {};
    DWORD size = kPathSize;
    DWORD type = 0;
    if (RegQueryValueExA(key, SetupKey::kInstallDir, nullptr, &type, reinterpret_cast<BYTE*>(folder),
                         &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        folder[0] = '\0';
    uint32_t flags = 0;
    const bool damaged = SetupKey::ReadSetupBitflag(key, flags) == SetupKey::FlagsFound::Damaged;
    RegCloseKey(key);
    // The registry is outside input as much as a typed folder: one that is no folder under a drive's root
    // tells of no installation, and the wizard offers the default.
    const std::string plain = PlainFolder(folder);
    // Stored even when the folder proves to be gone, so that the wizard offers it again. If it is
    // empty, the page puts in the default.
    g_Install.installFolder = plain;
    // A key whose folder is gone tells of no installation: the game is installed anew (into that folder).
    const DWORD attributes = plain.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(plain.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    g_Install.existingComponents = flags;
    g_Install.existingFlagsDamaged = damaged;
    return true;
}

} // namespace

// Brings a folder into the one form the rest relies on: drive, backslash, then names joined by
// single backslashes, with none at the end except for a bare root. "c:/games//x/../fl98/" becomes
// "c:\games\fl98". An empty result means that the text is no absolute folder on a drive.
std::string PlainFolder(const std::string& text) {
    if (text.size() < 3 || !std::isalpha(static_cast<unsigned char>(text[0])) || text[1] != ':' ||
        (text[2] != '\\' && text[2] != '/'))
        return std::string();
    // A character no folder name may hold: a quote would also end the folder's quoted place in the
    // Start-menu commands, and the items would name something else.
    for (size_t i = 3; i < text.size(); ++i)
        if (static_cast<unsigned char>(text[i]) < 0x20 || std::strchr("<>:\"|?*", text[i]))
            return std::string();
    std::vector<std::string> parts;
    std::string part;
    auto take = [&] {
        if (part == "..") {
            // A ".." at the root has nothing to take away and is dropped, so the path cannot climb
            // above the drive.
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        part.clear();
    };
    for (size_t i = 3; i < text.size(); ++i) {
        if (text[i] == '\\' || text[i] == '/')
            take();
        else
            part += text[i];
    }
    // Takes the last name, which has no separator after it. After a trailing separator the part is
    // empty and adds nothing.
    take();
    std::string out = text.substr(0, 2) + "\\";
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i ? "\\" : "") + parts[i];
    return out;
}

// The current line is carried from one chunk to the next, so where the 80-byte cuts fall does not
// change the result. "A\r\n\r\nB" gives "A", " " and "B": an empty line is kept as a single space.
std::vector<std::string> LicenceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (size_t at = 0; at < text.size(); at += kLicenceChunk) {
        for (char c : text.substr(at, kLicenceChunk)) {
            if (c == '\n') {
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                lines.push_back(line.empty() ? " " : line);
                line.clear();
                continue;
            }
            // Splits a long line into rows of 259 characters: 600 without a line feed become 259,
            // 259 and 82.
            if (line.size() == kLicenceLineSize) {
                lines.push_back(line);
                line.clear();
            }
            line += c;
        }
    }
    // The last line is shown even without a line feed after it.
    if (!line.empty() && line != "\r")
        lines.push_back(line);
    return lines;
}

// Ends with 1 for agreement and 0 for refusal; RunInstallSequence goes on with 1 alone. Closing
// the box by its caption arrives as IDCANCEL and so counts as refusal.
INT_PTR LicenceProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        // The licence is opened by its bare name below, so the current folder has to be the one
        // setup was started from.
        SetCurrentDirectoryA(g_Install.sourceFolder.c_str());
        SendDlgItemMessageA(dialog, kIdLicenceList, LB_RESETCONTENT, 0, 0);
        FILE* file = shim_fopen("license.txt", "rt");
        // Without the file the list stays empty, but the dialog still opens and can be answered.
        if (!file)
            return 1;
        std::string text;
        char chunk[kLicenceChunk];
        size_t got = 0;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            text.append(chunk, got);
        std::fclose(file);
        const std::vector<std::string> lines = LicenceLines(text);
        for (size_t i = 0; i < lines.size(); ++i)
            SendDlgItemMessageA(dialog, kIdLicenceList, LB_INSERTSTRING, i,
                                reinterpret_cast<LPARAM>(lines[i].c_str()));
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK)
            EndDialog(dialog, 1);
        else if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 0);
        return 1;
    default:
        return 0;
    }
}

// The component mask is not used; the cluster size alone picks the figure. It rises with the
// cluster because a file fills its last cluster only in part: 4 KB clusters need 52748288 bytes, 8
// KB already 56918016 and 32 KB 63930368.
uint32_t RequiredBytes(uint32_t, int clusterKB) {
    if (clusterKB <= 0)
        return 51515903;
    if (clusterKB <= 4)
        return 52748288;
    if (clusterKB <= 16)
        return 56918016;
    return 63930368;
}

double GetDriveFreeMB(const std::string& folder) {
    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    // A drive that cannot be read counts as having no free space, so the check in RunInstallWizard
    // turns it down.
    if (!GetDiskFreeSpaceA(DriveRoot(folder).c_str(), &sectors, &bytes, &freeClusters, &total))
        return 0;
    // The first factor is made a double so that the product does not wrap at 32 bits. 200000
    // clusters of 64 sectors with 512 bytes are 6553600000 bytes, or 6250 MB.
    return static_cast<double>(freeClusters) * sectors * bytes / kBytesPerMB;
}

int GetClusterSizeKB(const std::string& folder) {
    DWORD sectors = 0, bytes = 0, freeClusters = 0, total = 0;
    if (!GetDiskFreeSpaceA(DriveRoot(folder).c_str(), &sectors, &bytes, &freeClusters, &total)) {
        char text[256] = {};
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, GetLastError(), 0,
                       text, sizeof text, nullptr);
        MessageBoxA(nullptr, text, "GetLastError", MB_OK | MB_ICONINFORMATION);
        // After a failure the answer is 32 KB, which leads RequiredBytes to its largest figure.
        return 32;
    }
    // 64 sectors of 512 bytes give 32. A cluster below 1 KB gives 0, which RequiredBytes puts in
    // its lowest step.
    return static_cast<int>(sectors * bytes / 1024);
}

int GetDirectXVersion() {
    DWORD version = 0;
    DWORD revision = 0;
    if (!DirectXSetupGetVersion(&version, &revision))
        return 0;
    char detected[64];
    std::snprintf(detected, sizeof detected, "DirectX version:%d was detected on your system",
                  static_cast<int>(version & 0xFFFF));
    // The low word holds the release: 0x00040005 gives 5. Zero is kept for no DirectX, and
    // SetDirectoryPageTexts shows its warning on it.
    return static_cast<int>(version & 0xFFFF);
}

namespace {

// Adds a backslash only where one is needed: "C:\" and "fl98" give "C:\fl98". An empty path gives
// the part alone.
std::string JoinedPath(std::string path, const std::string& part) {
    if (!path.empty() && path.back() != '\\' && path.back() != '/')
        path += '\\';
    return path + part;
}

} // namespace

bool AppendPathPart(std::string& path, const char* part) {
    std::string longer = JoinedPath(path, part);
    // The length must leave room for the closing zero in a buffer of kPathSize. On failure the
    // path keeps its old value.
    if (longer.size() >= kPathSize)
        return false;
    path = longer;
    return true;
}

std::string InstalledFile(const std::string& name) {
    return JoinedPath(g_Install.installFolder, name);
}

// The shell allocated the item, so it has to go back to the shell's own allocator and not to
// delete or free. The allocator is a counted interface and is released as well.
void FreeShellItem(LPITEMIDLIST item) {
    LPMALLOC allocator = nullptr;
    if (SHGetMalloc(&allocator) == 0 && allocator) {
        allocator->Free(item);
        allocator->Release();
    }
}

// A false flag leaves the box as it is; it does not clear it.
void SetCheckBox(HWND dialog, int control, bool flag) {
    if (flag)
        SendDlgItemMessageA(dialog, control, BM_SETCHECK, BST_CHECKED, 0);
}

bool IsCheckBoxChecked(HWND dialog, int control) {
    return SendDlgItemMessageA(dialog, control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

// Shows what g_Install holds and measures nothing itself, so callers refresh the free space after
// a change of folder and before this call.
void ShowDriveSpace(HWND page) {
    const uint32_t required = RequiredBytes(s_components, g_Install.clusterKB);
    char line[512];
    std::snprintf(line, sizeof line, SetupText(43), FormatMB(required / kBytesPerMB).c_str());
    SetDlgItemTextA(page, kIdRequiredLine, line);
    std::snprintf(line, sizeof line, SetupText(42), DriveRoot(g_Install.installFolder).c_str(),
                  FormatMB(g_Install.freeMB).c_str());
    SetDlgItemTextA(page, kIdFreeLine, line);
}

void SetDirectoryPageTexts(HWND page) {
    SetDlgItemTextA(page, kIdInstalledNotice, SetupText(33));
    SetDlgItemTextA(page, kIdFolderPrompt, SetupText(34));
    SetDlgItemTextA(page, kIdBrowse, SetupText(35));
    SetDlgItemTextA(page, kIdFolderGroup, SetupText(36));
    SetDlgItemTextA(page, kIdDirectXNote, SetupText(39));
    SetDlgItemTextA(page, kIdDirectXMissing, SetupText(40));
    SetDlgItemTextA(page, kIdSpaceGroup, SetupText(41));
    ShowWindow(GetDlgItem(page, kIdDirectXMissing), GetDirectXVersion() == 0 ? SW_SHOW : SW_HIDE);
}

// Turns the typed folder into the stored one and writes a changed result back to the field. It
// gives 0 when it fell back to the default folder and 1 otherwise; a disabled field is left alone
// and also gives 1.
int ValidateInstallDir(HWND page) {
    HWND edit = GetDlgItem(page, kIdFolderEdit);
    if (!IsWindowEnabled(edit))
        return 1;
    char typed[kFolderLimit + 1] = {};
    GetDlgItemTextA(page, kIdFolderEdit, typed, sizeof typed);
    const std::string folder = PlainFolder(typed);
    char previous[kPathSize] = {};
    GetCurrentDirectoryA(sizeof previous, previous);
    // Changing to the drive's root tests whether the drive exists and can be read. On success the
    // earlier current folder is put back below; on failure it was not left.
    if (folder.empty() || !SetCurrentDirectoryA(DriveRoot(folder).c_str())) {
        g_Install.installFolder = kDefaultInstallDir;
        PutFolder(page);
        return 0;
    }
    SetCurrentDirectoryA(previous);
    g_Install.installFolder = folder;
    if (NamesTheGame(folder)) {
        // The field is rewritten when the plain form differs from what was typed, so that the user
        // sees the folder in use.
        if (folder != typed)
            PutFolder(page);
        return 1;
    }
    // "C:\Games" becomes "C:\Games\fl98". If that would be too long, the folder stays as it was
    // typed.
    AppendPathPart(g_Install.installFolder, "fl98");
    PutFolder(page);
    return 1;
}

int WizardCallback(HWND, UINT, LPARAM) {
    return 0;
}

INT_PTR DirectoryPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        SetDirectoryPageTexts(page);
        s_components = SetupBitflag::kAllComponents;
        SendDlgItemMessageA(page, kIdFolderEdit, EM_LIMITTEXT, kFolderLimit, 0);
        // A folder is kept from the registry or from an earlier round of the wizard, so the
        // default does not replace the user's choice when the page opens again.
        if (g_Install.installFolder.empty())
            g_Install.installFolder = kDefaultInstallDir;
        g_Install.freeMB = GetDriveFreeMB(g_Install.installFolder);
        ShowWindow(GetDlgItem(page, kIdInstalledNotice), SW_HIDE);
        PutFolder(page);
        SetFocus(GetDlgItem(page, kIdFolderEdit));
        ShowDriveSpace(page);
        // Zero tells the dialog manager that the focus has been set here; otherwise it would move
        // it to a control of its own choosing.
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == PSN_SETACTIVE) {
            PropSheet_SetWizButtons(GetParent(page), PSWIZB_FINISH);
        } else if (header->code == PSN_APPLY) {
            ValidateInstallDir(page);
            // The cluster size is measured at this point and not while the folder is edited. It
            // follows ValidateInstallDir because that call may have changed the drive.
            g_Install.clusterKB = GetClusterSizeKB(g_Install.installFolder);
            g_Install.freeMB = GetDriveFreeMB(g_Install.installFolder);
            ShowDriveSpace(page);
        }
        return 1;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kIdFolderEdit:
            if (HIWORD(wParam) == EN_CHANGE) {
                // From the first change on, Enter presses the hidden null button, which checks the
                // folder and refreshes the drive lines.
                SendMessageA(page, DM_SETDEFID, kIdNullButton, 0);
                PropSheet_Changed(GetParent(page), page);
            }
            return 1;
        case kIdNullButton:
            PropSheet_SetWizButtons(GetParent(page), PSWIZB_FINISH);
            ValidateInstallDir(page);
            g_Install.freeMB = GetDriveFreeMB(g_Install.installFolder);
            ShowDriveSpace(page);
            PropSheet_Changed(GetParent(page), page);
            return 1;
        case kIdBrowse: {
            BROWSEINFOA info{};
            info.hwndOwner = page;
            info.ulFlags = BIF_RETURNONLYFSDIRS;
            LPITEMIDLIST item = SHBrowseForFolderA(&info);
            if (!item)
                return 1;
            // Stays empty if the item has no path. The folder is then "fl98", which has no drive,
            // so ValidateInstallDir puts the default in its place.
            char chosen[kPathSize] = {};
            SHGetPathFromIDListA(item, chosen);
            std::string folder = chosen;
            if (!NamesTheGame(folder))
                AppendPathPart(folder, "fl98");
            SetDlgItemTextA(page, kIdFolderEdit, folder.c_str());
            FreeShellItem(item);
            ValidateInstallDir(page);
            g_Install.freeMB = GetDriveFreeMB(g_Install.installFolder);
            ShowDriveSpace(page);
            return 1;
        }
        default:
            return 0;
        }
    default:
        return 0;
    }
}

// Gives -1 when the user gives up, 0 when an installation is already there, and otherwise the
// components to install. The page is shown again until the space suffices, the user accepts the
// shortage, or the user cancels.
int64_t RunInstallWizard(HINSTANCE instance, HWND parent, uint32_t components) {
    s_components = components;
    if (ReadInstallation())
        return 0;
    // ReadInstallation sets these two just when it succeeds, so they are cleared here for a fresh
    // installation.
    g_Install.existingComponents = 0;
    g_Install.existingFlagsDamaged = false;
    for (;;) {
        if (ShowWizard(instance, parent) <= 0)
            return -1;
        const double need = RequiredBytes(s_components, g_Install.clusterKB) / kBytesPerMB;
        if (need > g_Install.freeMB) {
            MessageBoxA(parent, SetupText(27), SetupText(29), MB_OK | MB_ICONEXCLAMATION);
            continue;
        }
        // With 16 KB clusters the need is about 54.3 MB. 50 MB free is refused above, 60 MB leads
        // to this question because 54.3 + 12 is more, and 70 MB passes without one.
        if (need + kSpareMB > g_Install.freeMB) {
            const int answer =
                MessageBoxA(parent, SetupText(28), SetupText(29), MB_YESNOCANCEL | MB_ICONEXCLAMATION);
            if (answer == IDYES)
                return s_components;
            if (answer == IDCANCEL)
                return -1;
            // No goes back to the wizard, which opens with the folder chosen before.
            continue;
        }
        return s_components;
    }
}

INT_PTR FinishProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowTextA(dialog, SetupText(44));
        SetDlgItemTextA(dialog, kIdFinishResult,
                        (std::string(SetupText(45)) + g_Install.installFolder).c_str());
        SetDlgItemTextA(dialog, kIdFinishInfo, SetupText(46));
        SetDlgItemTextA(dialog, kIdFinishReadme, SetupText(47));
        SetCheckBox(dialog, kIdFinishReadme, true);
        return 1;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            // Notepad takes the rest of its line as one file name: the folder can name nothing else.
            if (IsCheckBoxChecked(dialog, kIdFinishReadme))
                WinExec(("notepad.exe " + InstalledFile("README.TXT")).c_str(), SW_SHOWNORMAL);
            EndDialog(dialog, 1);
        } else if (LOWORD(wParam) == IDCANCEL) {
            // Leaving by the caption ends the dialog without opening the README, even if its box
            // is still ticked.
            EndDialog(dialog, 0);
        }
        return 1;
    default:
        return 0;
    }
}

void PaintTitleBitmap(HWND window, const char* bitmapName) {
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(g_Install.instance, bitmapName, IMAGE_BITMAP, 0, 0,
                                                     LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS));
    // Without the bitmap the window keeps its grey background and setup goes on.
    if (!bitmap)
        return;
    BITMAP size{};
    GetObjectA(bitmap, sizeof size, &size);
    RECT client{};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, size.bmWidth, size.bmHeight, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a device context, so the old object
    // goes back first, then the contexts are given up, and the bitmap is deleted last.
    SelectObject(memory, previous);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    DeleteObject(bitmap);
}
