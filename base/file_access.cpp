/*
 * Turns names relative to the data root into full paths and opens them, in the install directory
 * first and then at the root of the CD. LocateCd fills the shared drive letters and install path,
 * and must run before any lookup by name. Open and ResolvePath build their candidates from that
 * state through the two form helpers, while FileSize and ReadSpan go through Open. The stream
 * wrappers and the two string helpers at the end use none of it.
 */
#include "base/file_access.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "base/system_language.h"
#include "shim/crt.h"
#include "shim/windows.h"

namespace FileAccess {

char installDrive = 0;
char installPath[256] = "\\";
char cdDrive = 0;

namespace {

constexpr char kCdMarker[] = "CD_ROM.TAG";
// The longest name the game opens below its folder ("SOUND\ANNOUNCE\GENERAL\generaln.anc", the jersey
// art), with room to spare.
constexpr size_t kLongestDataName = 40;

bool s_folderTooLong = false;

// The full form of `name` in the install directory; false when there is none or it does not fit.
bool InstallForm(const char* name, char (&out)[kPathSize]) {
    if (!installDrive || !name)
        return false;
    // snprintf returns the length the whole path needs, so 259 characters is the longest that fits
    // with its terminator; 260 or more is refused rather than cut short.
    int n = std::snprintf(out, kPathSize, "%c:%s%s", installDrive, installPath, name);
    return n > 0 && static_cast<size_t>(n) < kPathSize;
}

// The full form of `name` at the root of the CD.
bool CdForm(const char* name, char (&out)[kPathSize]) {
    if (!cdDrive || !name)
        return false;
    int n = std::snprintf(out, kPathSize, "%c:\\%s", cdDrive, name);
    return n > 0 && static_cast<size_t>(n) < kPathSize;
}

bool IsWritingMode(const char* mode) {
    // The plus sign makes "r+b" a writing mode too, while "rb" is not one.
    return std::strpbrk(mode, "wa+") != nullptr;
}

} // namespace

int LocateCd(int anyDrive) {
    installDrive = 0;
    std::strcpy(installPath, "\\");
    char current[256] = {};
    DWORD length = GetCurrentDirectoryA(sizeof current, current);
    // With 260 and 40, a folder path of 220 characters or more sets the flag. Up to 254 characters
    // the install form is still set up below, so short names can still be opened there.
    s_folderTooLong =
        length >= sizeof current - 1 || (current[1] == ':' && length + kLongestDataName >= kPathSize);
    // A current directory that does not fit, or lies under no drive, leaves no install form: data files are
    // then looked for on the CD only.
    if (length > 0 && length < sizeof current - 1 && current[1] == ':') {
        // _splitpath takes what follows the last backslash as a file name: without this step
        // "C:\games\fl" would give "\games\". The length limit above leaves room for the added
        // backslash and the terminator.
        if (current[length - 1] != '\\') {
            current[length] = '\\';
            current[length + 1] = '\0';
        }
        char dir[_MAX_DIR];
        _splitpath(current, nullptr, dir, nullptr, nullptr);
        installDrive = current[0];
        std::snprintf(installPath, sizeof installPath, "%s", dir);
    }

    // Stays in force when the drive list cannot be read or no marker is found; it is 0 when there
    // is no install drive either.
    cdDrive = installDrive;
    char roots[256];
    DWORD total = GetLogicalDriveStringsA(sizeof roots, roots);
    if (total == 0 || total >= sizeof roots)
        return 1;
    // The list is a run of null-terminated roots closed by an empty string, hence the step of
    // length plus one.
    for (const char* root = roots; *root; root += std::strlen(root) + 1) {
        char marker[kPathSize];
        int n = std::snprintf(marker, sizeof marker, "%c:\\%s", root[0], kCdMarker);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof marker)
            continue;
        if (!anyDrive) {
            const char drive[4] = {root[0], ':', '\\', '\0'};
            if (GetDriveTypeA(drive) != DRIVE_CDROM)
                continue;
        }
        // Opening the marker only proves that it is there; the first drive that has it ends the
        // search.
        if (FILE* f = shim_fopen(marker, "r")) {
            std::fclose(f);
            cdDrive = root[0];
            break;
        }
    }
    return 1;
}

bool InstallFolderFits() {
    return !s_folderTooLong;
}

void ShowFolderTooLong() {
    const char* text =
        "The path of the game's folder is too long for the game's files. Install the game in a "
        "folder with a shorter path.";
    switch (SystemLanguage()) {
    case Language::German:
        text = "Der Pfad des Spielverzeichnisses ist zu lang f\xFCr die Dateien des Spiels. Installieren Sie "
               "das Spiel in ein Verzeichnis mit k\xFCrzerem Pfad.";
        break;
    case Language::French:
        text =
            "Le chemin du dossier du jeu est trop long pour ses fichiers. Installez le jeu dans un dossier "
            "au chemin plus court.";
        break;
    case Language::English:
        break;
    }
    MessageBoxA(nullptr, text, nullptr, MB_OK | MB_ICONHAND);
}

FILE* OpenPath(const char* path, const char* mode) {
    if (!path || !mode)
        return nullptr;
    return shim_fopen(path, mode);
}

FILE* Open(const char* name, const char* mode) {
    if (!name || !mode)
        return nullptr;
    char path[kPathSize];
    // A path that does not fit is treated like a missing file, so a reader still gets the CD's
    // copy.
    if (InstallForm(name, path)) {
        if (FILE* f = shim_fopen(path, mode))
            return f;
    }
    // Files are written to the install directory only: without a CD the other form is the root of the
    // install drive, no place for the game's files.
    if (IsWritingMode(mode) || !CdForm(name, path))
        return nullptr;
    if (FILE* f = shim_fopen(path, mode))
        return f;
    return shim_fopen(path, mode); // a CD drive may need a second try to spin up
}

int FullForm(const char* name, int cd, char* out) {
    if (!out)
        return 0;
    // Built in a local buffer first, so the caller's buffer stays as it was when the result is 0.
    char path[kPathSize];
    if (!(cd ? CdForm(name, path) : InstallForm(name, path)))
        return 0;
    std::memcpy(out, path, std::strlen(path) + 1);
    return 1;
}

int ResolvePath(const char* name, char* out) {
    if (!out)
        return 0;
    out[0] = '\0';
    char path[kPathSize];
    for (int cd : {0, 1}) {
        if (!FullForm(name, cd, path))
            continue;
        // A place counts only if the file really opens there; the stream is closed again and the
        // caller opens the path itself.
        if (FILE* f = shim_fopen(path, "rb")) {
            std::fclose(f);
            std::memcpy(out, path, std::strlen(path) + 1);
            return 1;
        }
    }
    return 0;
}

// These wrappers let a null from Open be passed straight on; the C functions themselves do not
// accept null streams.
int Close(FILE* stream) {
    return stream ? std::fclose(stream) : EOF;
}

int Seek(FILE* stream, long offset, int origin) {
    return stream ? std::fseek(stream, offset, origin) : -1;
}

size_t Read(void* buffer, size_t size, size_t count, FILE* stream) {
    return stream && buffer ? std::fread(buffer, size, count, stream) : 0;
}

size_t Write(const void* buffer, size_t size, size_t count, FILE* stream) {
    return stream && buffer ? std::fwrite(buffer, size, count, stream) : 0;
}

long Tell(FILE* stream) {
    return stream ? std::ftell(stream) : -1;
}

int GetChar(FILE* stream) {
    return stream ? std::getc(stream) : EOF;
}

long FileSize(const char* name) {
    FILE* f = Open(name, "rb");
    if (!f)
        return -1;
    // A failed seek also gives -1, so that result does not always mean a missing file.
    long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
    std::fclose(f);
    return size;
}

int ReadSpan(const char* name, void* buffer, long offset, size_t length) {
    if (!buffer)
        return -1;
    size_t got = 0;
    // Kept apart from the byte count so that a zero-length read of a missing file fails, although
    // 0 bytes were wanted and 0 were got.
    bool read = false;
    if (FILE* f = offset >= 0 ? Open(name, "rb") : nullptr) {
        if (std::fseek(f, offset, SEEK_SET) == 0) {
            got = std::fread(buffer, 1, length, f);
            read = true;
        }
        std::fclose(f);
    }
    if (read && got == length)
        return 0;
    // Reading 4 bytes at offset 8 of a 10-byte file gets 2, so the last 2 are zeroed. If nothing
    // was opened, the whole buffer is.
    std::memset(static_cast<char*>(buffer) + got, 0, length - got);
    return -1;
}

} // namespace FileAccess

int NotepadCommand(char* out, size_t size, char cdDrive, char installDrive, const char* installPath) {
    int written;
    // Equal letters are what LocateCd leaves without a CD, but also what it gives when the marker
    // is on the install drive; both use the install folder.
    if (cdDrive == installDrive)
        written = std::snprintf(out, size, "notepad.exe \"%c:%sfeatures.txt\"", installDrive, installPath);
    else
        written = std::snprintf(out, size, "notepad.exe \"%c:\\features.txt\"", cdDrive);
    // A command that was cut off is emptied so it cannot be run by mistake; with size 0 there is
    // no character to clear.
    if (written < 0 || size_t(written) >= size) {
        if (size)
            out[0] = '\0';
        return 0;
    }
    return 1;
}

int DirectoryOf(const char* path, char* out, size_t size) {
    const char* slash = std::strrchr(path, '\\');
    // Either kind of slash may separate folders, and the later one in the path wins.
    if (const char* other = std::strrchr(path, '/'); other && (!slash || other > slash))
        slash = other;
    // For "C:\a\b.so" the slash is at index 4, so the 5 characters kept need a size of at least 6.
    if (!slash || size_t(slash - path) + 1 >= size)
        return 0;
    const size_t length = size_t(slash - path) + 1;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return 1;
}
