#include "base/replace_file.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "shim/crt.h"
#include "shim/paths.h"
#include "shim/windows.h"

namespace {

// The new files' names while they have one begin so: a killed writer's are swept by this prefix.
constexpr char kPrefix[] = "fl";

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
    // A file the game rewrites keeps who may read it. Its mode is given at the commit: a writer that opens
    // the new file by its path could not, were it read-only already. Only a plain file's permissions are
    // kept: what stands there otherwise (a link to a device anyone may write, a pipe) would hand its mode to
    // the new file, and set-id bits have no place on a data file.
    struct stat old {};
    const bool plain = stat(shim::host_path(target).c_str(), &old) == 0 && S_ISREG(old.st_mode);
    keptMode_ = plain ? int(old.st_mode & 0777) : -1;
    if (!file_.create(folderHost, kPrefix, keptMode_ >= 0 ? 0600 : 0666))
        return false;
    folder_ = folder;
    temporaryHost_ = file_.path();
    return true;
}

FILE* ReplaceFile::OpenStdio() {
    if (temporaryHost_.empty() || stdio_)
        return nullptr;
    stdio_ = std::fopen(temporaryHost_.c_str(), "wb");
    return stdio_;
}

bool ReplaceFile::Commit(bool written, long expectedSize) {
    if (temporaryHost_.empty())
        return false;
    if (written && keptMode_ >= 0)
        fchmod(file_.fd(), mode_t(keptMode_));
    if (stdio_) {
        written = std::fflush(stdio_) == 0 && !std::ferror(stdio_) && written;
        written = written && (!flushed_ || fsync(fileno(stdio_)) == 0);
        written = std::fclose(stdio_) == 0 && written;
        stdio_ = nullptr;
    } else if (written && flushed_) {
        // Written through a path of its own: the file it reached is the one this writer holds.
        written = fsync(file_.fd()) == 0;
    }
    if (written && expectedSize >= 0) {
        struct stat st {};
        written = fstat(file_.fd(), &st) == 0 && st.st_size == expectedSize;
    }
    written = written && file_.give_name();
    if (!written || !MoveFileExA((folder_ + file_.name()).c_str(), target_.c_str(),
                                 MOVEFILE_REPLACE_EXISTING | (flushed_ ? MOVEFILE_WRITE_THROUGH : 0))) {
        Abandon();
        return false;
    }
    temporaryHost_.clear();
    file_.release();
    return true;
}

void ReplaceFile::Abandon() {
    if (stdio_) {
        std::fclose(stdio_);
        stdio_ = nullptr;
    }
    temporaryHost_.clear();
    file_.discard();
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

bool ThereButCannotBeRead(const char* path) {
    if (FILE* file = shim_fopen(path, "rb")) {
        std::fclose(file);
        return false;
    }
    struct stat st {};
    return stat(shim::host_path(path).c_str(), &st) == 0;
}
