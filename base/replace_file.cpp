#include "base/replace_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include "shim/paths.h"
#include "shim/windows.h"

ReplaceFile::~ReplaceFile() {
    Abandon();
}

bool ReplaceFile::Begin(const char* target) {
    Abandon();
    if (!target || !*target)
        return false;
    target_ = target;
    const size_t cut = target_.find_last_of("\\/");
    if (cut == target_.size() - 1)
        return false;
    const std::string folder = cut == std::string::npos ? "." : target_.substr(0, cut + 1);
    char temporary[MAX_PATH];
    if (GetTempFileNameA(folder.c_str(), "fl", 0, temporary) == 0)
        return false;
    temporary_ = temporary;
    temporaryHost_ = shim::host_path(temporary);
    // A file the game rewrites keeps who may read it.
    struct stat old {};
    if (stat(shim::host_path(target).c_str(), &old) == 0)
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
        written = written && fsync(fileno(stdio_)) == 0;
        written = std::fclose(stdio_) == 0 && written;
        stdio_ = nullptr;
    } else if (written) {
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
    if (!written ||
        !MoveFileExA(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        Abandon();
        return false;
    }
    temporary_.clear();
    temporaryHost_.clear();
    return true;
}

void ReplaceFile::Abandon() {
    if (stdio_) {
        std::fclose(stdio_);
        stdio_ = nullptr;
    }
    if (!temporary_.empty()) {
        DeleteFileA(temporary_.c_str());
        temporary_.clear();
        temporaryHost_.clear();
    }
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
