// The component copy from the CD into the install folder, and its rollback.
//
// Every folder and file the copy makes is noted; a failed or cancelled copy takes back exactly those, so
// that the install folder is left as it was, whatever the user had in it before.
#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "base/replace_file.h"
#include "base/system_language.h"
#include "install/setup/setup.h"
#include "shim/paths.h"

namespace {

constexpr size_t kChunk = 50000;
constexpr uint32_t kProgressWidth = 2016; // pixels of the progress bar
constexpr uint32_t kJerseyArtBytes = 61132;

uint32_t s_unreported = 0;

std::string Source(const std::string& part) {
    return g_Install.sourceFolder + "\\" + part;
}

std::string Target(const std::string& part) {
    return InstalledFile(part);
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void ShowCopyError(HWND owner) {
    MessageBoxA(owner, SetupText(11), SetupText(10), MB_OK | MB_ICONERROR);
}

// A copy of a single file that reports for itself and makes the whole installation fail.
bool CopyOne(HWND parent, const std::string& from, const std::string& to) {
    if (CopyFileChunked(from, to, nullptr))
        return true;
    ShowCopyError(parent);
    return false;
}

int Fail() {
    if (g_ProgressDialog) {
        DestroyWindow(g_ProgressDialog);
        g_ProgressDialog = nullptr;
    }
    return -1;
}

// The README of the system's language, in the command line's language English.
const char* ReadmeName() {
    switch (LanguageOf(g_Install.systemLanguage)) {
    case Language::French:
        return "README_F.TXT";
    case Language::German:
        return "README_D.TXT";
    case Language::English:
        break;
    }
    return "README_E.TXT";
}

// Deletes a folder's contents and the folder; a link is deleted, never followed.
bool DeleteHostTree(const std::string& host) {
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return std::remove(host.c_str()) == 0;
    std::vector<std::string> entries;
    if (DIR* dir = opendir(host.c_str())) {
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..")
                entries.push_back(host + "/" + name);
        }
        closedir(dir);
    }
    bool ok = true;
    for (const std::string& e : entries)
        ok = DeleteHostTree(e) && ok;
    return rmdir(host.c_str()) == 0 && ok;
}

// The folder a host path resolves to, links and all; empty when it is not there.
std::string RealFolder(const std::string& host) {
    char real[PATH_MAX];
    return !host.empty() && realpath(host.c_str(), real) ? std::string(real) : std::string();
}

} // namespace

HWND g_ProgressDialog = nullptr;

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/:") == std::string::npos &&
           name.find("..") == std::string::npos;
}

bool IsInsideInstallFolder(const std::string& path) {
    const std::string host = shim::host_path(path.c_str());
    const size_t cut = host.find_last_of('/');
    if (cut == std::string::npos || cut + 1 == host.size())
        return false;
    const std::string name = host.substr(cut + 1);
    if (name == "." || name == "..")
        return false;
    // The folder the file would land in, wherever its links lead, lies in the install folder.
    const std::string folder = RealFolder(host.substr(0, cut));
    const std::string root = RealFolder(shim::host_path(g_Install.installFolder.c_str()));
    if (folder.empty() || root.empty())
        return false;
    return folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                              (root.back() == '/' || folder[root.size()] == '/'));
}

int PumpMessages(HWND window) {
    MSG msg;
    while (window && PeekMessageA(&msg, window, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return 0;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 1;
}

int CreateDirectoryTree(const std::string& path) {
    if (path.empty() || Exists(path))
        return 1;
    const size_t cut = path.find_last_of('\\');
    if (cut != std::string::npos && cut > 0 && path[cut - 1] != ':')
        CreateDirectoryTree(path.substr(0, cut));
    if (CreateDirectoryA(path.c_str(), nullptr))
        g_Install.createdFolders.push_back(path);
    return 1;
}

int DeleteTree(const std::string& path) {
    if (path.empty())
        return -1;
    const std::string host = shim::host_path(path.c_str());
    struct stat st {};
    if (host.empty() || lstat(host.c_str(), &st) != 0)
        return 0;
    if (!S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode))
        return -1;
    DeleteHostTree(host);
    return 0;
}

int CopyFileChunked(const std::string& source, const std::string& destination, HWND copyDialog) {
    // Left unfilled: every byte written out was read into it first, and a copy of thousands of files would
    // clear it thousands of times.
    const std::unique_ptr<char[]> buffer(new char[kChunk + 1]);
    FILE* from = shim_fopen(source.c_str(), "rb");
    if (!from) {
        MessageBoxA(copyDialog, "couldn't open source", "Error", MB_OK);
        return 0;
    }
    // The file is written beside its place and put there whole: a reinstall that is stopped leaves the old
    // file as it was, and a link in the file's place is replaced, never written through.
    const bool existed = Exists(destination);
    ReplaceFile replacement;
    replacement.SetFlushed(false); // thousands of files: the system flushes them in its own time
    FILE* to = IsInsideInstallFolder(destination) && replacement.Begin(destination.c_str())
                   ? replacement.OpenStdio()
                   : nullptr;
    if (!to) {
        std::fclose(from);
        MessageBoxA(copyDialog, "couldn't open file for write", "Error", MB_OK);
        return 0;
    }
    // A new file can do what the CD's can (a program starts), and can be written, as a patched texture is.
    struct stat mode {};
    if (!existed && fstat(fileno(from), &mode) == 0)
        fchmod(fileno(to), (mode.st_mode & 0777) | S_IWUSR);
    const uint32_t step = RequiredBytes(0, 0) / kProgressWidth;
    while (!CopyCancelled()) {
        if (std::feof(from)) {
            if (g_ProgressDialog)
                SendMessageA(g_ProgressDialog, WM_COPY_BYTES, s_unreported, 0);
            s_unreported = 0;
            std::fclose(from);
            // A file that could not be written whole fails the copy, as a short read does.
            const bool written = replacement.Commit(true);
            if (!written)
                MessageBoxA(copyDialog, "Write error", "Error", MB_OK);
            else if (!existed)
                g_Install.createdFiles.push_back(destination);
            return written ? 1 : 0;
        }
        const size_t got = std::fread(buffer.get(), 1, kChunk, from);
        if (std::ferror(from)) {
            MessageBoxA(copyDialog, "Read error", "Error", MB_OK);
            std::fclose(from);
            return 0;
        }
        if (std::fwrite(buffer.get(), 1, got, to) != got) {
            MessageBoxA(copyDialog, "Write error", "Error", MB_OK);
            std::fclose(from);
            return 0;
        }
        if (copyDialog)
            SendMessageA(copyDialog, WM_COPY_BYTES, got, 0);
        if (g_ProgressDialog) {
            s_unreported += static_cast<uint32_t>(got);
            if (s_unreported > step) {
                SendMessageA(g_ProgressDialog, WM_COPY_BYTES, s_unreported, 0);
                s_unreported = 0;
            }
        }
        PumpMessages(copyDialog);
        PumpMessages(g_ProgressDialog);
        PumpMessages(g_Install.titleWindow);
    }
    if (g_ProgressDialog) {
        DestroyWindow(g_ProgressDialog);
        g_ProgressDialog = nullptr;
    }
    std::fclose(from);
    MessageBoxA(copyDialog, "Cancel was hit", "Error", MB_OK);
    return 0;
}

int CopyFolderFiles(const std::string& source, const std::string& destination, const char* pattern) {
    const auto nothingToCopy = [] {
        MessageBoxA(nullptr, SetupText(24), SetupText(26), MB_OK);
        return 0;
    };
    WIN32_FIND_DATAA found{};
    HANDLE find = FindFirstFileA((source + "\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return nothingToCopy();
    // Sub-folders are copied by steps of their own, or not at all; their sizes count all the same.
    std::vector<WIN32_FIND_DATAA> files;
    uint32_t total = 0;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            files.push_back(found);
        total += found.nFileSizeLow;
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // A folder with no file of its own (only sub-folders, or a folder in its one file's place) is a CD that
    // lacks what this step installs, as much as one where nothing matches.
    if (files.empty())
        return nothingToCopy();

    HWND dialog =
        CreateDialogA(g_Install.instance, MAKEINTRESOURCEA(kCopyDialog), nullptr, CopyAnimationProc);
    ShowWindow(dialog, SW_SHOW);
    SendMessageA(dialog, WM_COPY_TOTAL, total, 0);
    SendMessageA(dialog, WM_PAINT, 0, 0);
    int result = 1;
    for (const WIN32_FIND_DATAA& e : files) {
        const std::string name = e.cFileName;
        const std::string from = source + "\\" + name;
        // A listed name is one name: one that would lead into another folder makes the CD unfit to install.
        if (!IsPlainFileName(name) || !CopyFileChunked(from, destination + "\\" + name, dialog)) {
            MessageBoxA(dialog, (from + " Had an error").c_str(), "Error", MB_OK);
            result = 0;
            break;
        }
    }
    SendMessageA(dialog, WM_COPY_END, 0, 0);
    DestroyWindow(dialog);
    return result;
}

int InstallFolder(const char* folder) {
    const std::string from = Source(folder);
    const std::string to = Target(folder);
    CreateDirectoryTree(to);
    if (!CopyFolderFiles(from, to, "*.*")) {
        MessageBoxA(nullptr, (from + SetupText(11)).c_str(), SetupText(10), MB_OK | MB_ICONERROR);
        return -1;
    }
    return 0;
}

int CopyJerseyArtFolder(const char* sideFolder, HWND copyDialog) {
    CreateDirectoryTree(Target(sideFolder));
    for (const char* file : {"back.bmp", "numleft.bmp", "nummid.bmp", "numright.bmp"}) {
        const std::string part = std::string(sideFolder) + "\\" + file;
        if (!CopyFileChunked(Source(part), Target(part), copyDialog))
            return 0;
    }
    return 1;
}

int CopyJerseyArt() {
    HWND dialog =
        CreateDialogA(g_Install.instance, MAKEINTRESOURCEA(kCopyDialog), nullptr, CopyAnimationProc);
    ShowWindow(dialog, SW_SHOW);
    SendMessageA(dialog, WM_COPY_TOTAL, kJerseyArtBytes, 0);
    SendMessageA(dialog, WM_PAINT, 0, 0);
    for (const char* side : {"GART3\\JTR\\KRV\\HOME\\ART", "GART3\\JTR\\KRV\\AWAY\\ART",
                             "GART3\\JTR\\TVL\\HOME\\ART", "GART3\\JTR\\TVL\\AWAY\\ART"}) {
        if (!CopyJerseyArtFolder(side, dialog)) {
            DestroyWindow(dialog);
            return -1;
        }
    }
    CreateDirectoryTree(Target("GART3\\JTR"));
    for (const char* font : {"GART3\\JTR\\alphabet.bmp", "GART3\\JTR\\alphabt2.bmp"}) {
        const bool existed = Exists(Target(font));
        if (IsInsideInstallFolder(Target(font)) &&
            CopyFileA(Source(font).c_str(), Target(font).c_str(), FALSE) && !existed)
            g_Install.createdFiles.push_back(Target(font));
    }
    SendMessageA(dialog, WM_COPY_END, 0, 0);
    DestroyWindow(dialog);
    return 1;
}

int InstallComponents(HWND parent, uint32_t components) {
    if (components == 0)
        return 0;
    g_Install.createdFolders.clear();
    g_Install.createdFiles.clear();
    s_unreported = 0;
    CreateDirectoryTree(g_Install.installFolder);
    g_ProgressDialog =
        CreateDialogA(g_Install.instance, MAKEINTRESOURCEA(kProgressDialog), nullptr, ProgressProc);
    ShowWindow(g_ProgressDialog, SW_SHOW);
    SendMessageA(g_ProgressDialog, WM_COPY_TOTAL, RequiredBytes(components, 0), 0);
    SendMessageA(g_ProgressDialog, WM_PAINT, 0, 0);

    using namespace SetupBitflag;
    auto folders = [](std::initializer_list<const char*> list) {
        for (const char* f : list)
            if (InstallFolder(f) == -1)
                return false;
        return true;
    };
    if (components & kBase) {
        // The README goes straight to its name: an old README.TXT left by an earlier installation is
        // replaced.
        if (!CopyOne(parent, Source("ROOT\\LAUNCH.exe"), Target("LAUNCH.exe")) ||
            !CopyOne(parent, Source(ReadmeName()), Target("README.TXT")) || !folders({"SYSTEM"}))
            return Fail();
        CreateDirectoryTree(Target("SAVES"));
        CreateDirectoryTree(Target("SOUNDTMP"));
    }
    if ((components & kGame2D) && !CopyOne(parent, Source("ROOT\\game2d.exe"), Target("game2d.exe")))
        return Fail();
    if ((components & kGame3D) && !CopyOne(parent, Source("ROOT\\game3d.exe"), Target("game3d.exe")))
        return Fail();
    if ((components & kArt2D) && !folders({"GART"}))
        return Fail();
    if (components & kArt3D) {
        if (CopyJerseyArt() == -1)
            return Fail();
        if (!folders({"GART3\\OVL\\LINECHNG", "GART3\\OVL\\PAUSE", "GART3\\OVL\\REPLAY",
                      "GART3\\OVL\\SCORBORD", "GART3\\OVL\\SCORBORD\\LOGOS", "GART3\\OVL\\TEAMBARS",
                      "GART3\\ANM", "GART3\\CLG", "GART3\\CMN", "GART3\\JAW", "GART3\\JHM", "GART3\\STA"}))
            return Fail();
    }
    if ((components & kFrontEndArt) && !folders({"VORTA"}))
        return Fail();
    if ((components & kDatabases) && !folders({"PLYRDATA"}))
        return Fail();
    if ((components & kSoundData) && !folders({"SOUND\\DATA"}))
        return Fail();
    if ((components & kAnnouncer) && !folders({"SOUND\\ANNOUNCE\\GENERAL"}))
        return Fail();
    if ((components & kRinkMusic) && !folders({"SOUND\\MUSIC\\RINK"}))
        return Fail();
    if (components & kRest) {
        if (!folders({"SOUND\\MUSIC\\FRONTEND", "SOUND\\ANNOUNCE\\PLAYERS", "LAN", "SCRIPTS", "UTIL"}))
            return Fail();
        for (const char* file : {"features.txt", "CD_rom.tag", "uninstal.exe"})
            if (!CopyOne(parent, Source(file), Target(file)))
                return Fail();
    }
    if (g_ProgressDialog) {
        DestroyWindow(g_ProgressDialog);
        g_ProgressDialog = nullptr;
    }
    return 0;
}

int RollbackInstall(uint32_t) {
    for (auto it = g_Install.createdFiles.rbegin(); it != g_Install.createdFiles.rend(); ++it)
        DeleteFileA(it->c_str());
    // Folders were noted parents first: the deepest go first, each only when nothing else is in it.
    for (auto it = g_Install.createdFolders.rbegin(); it != g_Install.createdFolders.rend(); ++it)
        RemoveDirectoryA(it->c_str());
    g_Install.createdFiles.clear();
    g_Install.createdFolders.clear();
    return 0;
}
