#include "base/replace_file.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shim/paths.h"
#include "shim/windows.h"

namespace {

constexpr char kPrefix[] = "fl";

// A name the new files take while they have a name: the prefix, one to four hex digits, ".tmp".
bool IsTemporaryName(const char* name) {
    const size_t length = std::strlen(name);
    if (length < 7 || length > 10 || std::strncmp(name, kPrefix, 2) != 0 ||
        std::strcmp(name + length - 4, ".tmp") != 0)
        return false;
    for (size_t i = 2; i + 4 < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// New files left behind by a writer that was killed, in the folder (host path): each writer holds a lock
// on its new file for as long as it lives, so a file nobody holds is nobody's.
void SweepStaleTemporaries(const std::string& folderHost) {
    DIR* dir = opendir(folderHost.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir)) {
        if (!IsTemporaryName(e->d_name))
            continue;
        const std::string path = folderHost + "/" + e->d_name;
        const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlink(path.c_str());
        close(fd);
    }
    closedir(dir);
}

std::string FolderOf(const std::string& target) {
    const size_t cut = target.find_last_of("\\/");
    return cut == std::string::npos ? ".\\" : target.substr(0, cut + 1);
}

} // namespace

ReplaceFile::~ReplaceFile() {
    Abandon();
}

bool ReplaceFile::Begin(const char* target) {
    Abandon();
    if (!target || !*target)
        return false;
    target_ = target;
    if (target_.find_last_of("\\/") == target_.size() - 1)
        return false;
    const std::string folder = FolderOf(target_);
    const std::string folderHost = shim::host_path(folder.c_str());
    if (folderHost.empty())
        return false;
    SweepStaleTemporaries(folderHost);
    // A file the game rewrites keeps who may read it.
    struct stat old {};
    const bool existed = stat(shim::host_path(target).c_str(), &old) == 0;
    // Where the file system can, the new file has no name until it is whole: a writer that is killed
    // leaves nothing behind.
    held_ =
        open(folderHost.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, existed ? (old.st_mode & 07777) : 0666);
    if (held_ >= 0) {
        if (existed)
            fchmod(held_, old.st_mode & 07777);
        folder_ = folder;
        temporaryHost_ = "/proc/self/fd/" + std::to_string(held_);
        temporary_ = temporaryHost_;
        unnamed_ = true;
        flock(held_, LOCK_EX);
        return true;
    }
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), kPrefix, 0, temporary) == 0)
        return false;
    folder_ = folder;
    temporary_ = temporary;
    temporaryHost_ = shim::host_path(temporary);
    held_ = open(temporaryHost_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (held_ >= 0)
        flock(held_, LOCK_EX);
    if (existed)
        chmod(temporaryHost_.c_str(), old.st_mode & 07777);
    return true;
}

FILE* ReplaceFile::OpenStdio() {
    if (temporary_.empty() || stdio_)
        return nullptr;
    stdio_ = std::fopen(temporaryHost_.c_str(), "wb");
    return stdio_;
}

bool ReplaceFile::Commit(bool written, long expectedSize) {
    if (temporary_.empty())
        return false;
    if (stdio_) {
        written = std::fflush(stdio_) == 0 && !std::ferror(stdio_) && written;
        written = written && (!flushed_ || fsync(fileno(stdio_)) == 0);
        written = std::fclose(stdio_) == 0 && written;
        stdio_ = nullptr;
    } else if (written && unnamed_) {
        written = !flushed_ || fsync(held_) == 0;
    } else if (written && flushed_) {
        // Written by a writer of its own: its bytes still have to reach the disk before the rename.
        HANDLE file = CreateFileA(temporary_.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        written = file != INVALID_HANDLE_VALUE && FlushFileBuffers(file);
        if (file != INVALID_HANDLE_VALUE)
            written = CloseHandle(file) && written;
    }
    if (written && expectedSize >= 0) {
        struct stat st {};
        written = stat(temporaryHost_.c_str(), &st) == 0 && st.st_size == expectedSize;
    }
    if (written && unnamed_)
        written = NameUnnamed();
    if (!written || !MoveFileExA(temporary_.c_str(), target_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | (flushed_ ? MOVEFILE_WRITE_THROUGH : 0))) {
        Abandon();
        return false;
    }
    temporary_.clear();
    temporaryHost_.clear();
    Release();
    return true;
}

bool ReplaceFile::NameUnnamed() {
    // A name of the sweep's form, for the moment before the rename; the lock still covers it.
    const std::string folderHost = shim::host_path(folder_.c_str());
    unsigned n = (static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(held_)) & 0xFFFF;
    for (int tries = 0; tries < 0x10000; ++tries, n = (n + 1) & 0xFFFF) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%X.tmp", kPrefix, n);
        if (linkat(AT_FDCWD, temporaryHost_.c_str(), AT_FDCWD, (folderHost + "/" + name).c_str(),
                   AT_SYMLINK_FOLLOW) == 0) {
            unnamed_ = false;
            temporary_ = folder_ + name;
            temporaryHost_ = folderHost + "/" + name;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void ReplaceFile::Release() {
    if (held_ >= 0)
        close(held_);
    held_ = -1;
    unnamed_ = false;
}

void ReplaceFile::Abandon() {
    if (stdio_) {
        std::fclose(stdio_);
        stdio_ = nullptr;
    }
    if (!temporary_.empty() && !unnamed_)
        DeleteFileA(temporary_.c_str());
    temporary_.clear();
    temporaryHost_.clear();
    Release();
}

bool ReplaceFileWhole(const char* path, const void* bytes, size_t size) {
    if ((size && !bytes) || size > 0x7FFFFFFF)
        return false;
    ReplaceFile replacement;
    if (!replacement.Begin(path))
        return false;
    HANDLE file = CreateFileA(replacement.Path().c_str(), GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    bool ok = file != INVALID_HANDLE_VALUE;
    DWORD written = 0;
    ok = ok && (size == 0 || (WriteFile(file, bytes, DWORD(size), &written, nullptr) && written == size));
    if (file != INVALID_HANDLE_VALUE)
        ok = CloseHandle(file) && ok;
    return replacement.Commit(ok);
}
