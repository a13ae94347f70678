#include "shim/new_file.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "kernel/kernel_internal.h"
#include "shim/machine/kernel_faults.h"

namespace shim {
namespace {

std::atomic<bool> s_refuse_unnamed{false};
std::atomic<void (*)()> s_new_file_hook{nullptr};
std::atomic<unsigned> s_new_file_count{0};

// The names new files take while they have one: the prefix, one to four hex digits, ".tmp".
bool is_new_file_name(const char* name, const std::string& prefix) {
    const size_t length = std::strlen(name);
    const size_t digits = length - prefix.size() - 4;
    if (length < prefix.size() + 5 || digits > 4 || std::strncmp(name, prefix.c_str(), prefix.size()) != 0 ||
        std::strcmp(name + length - 4, ".tmp") != 0)
        return false;
    for (size_t i = prefix.size(); i + 4 < length; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

void flock_waiting(int fd, int how) {
    while (flock(fd, how) != 0 && errno == EINTR) {
    }
}

// New files of killed writers: each maker holds a lock on its file for as long as it lives, so a file
// nobody holds is nobody's. Called holding the folder's own lock alone, which a maker holds (shared) from
// making its named file until it has locked it: a file made but not yet locked is never met here.
void sweep_killed_writers_files(int folder, const std::string& prefix) {
    const int listing = dup(folder);
    DIR* dir = listing < 0 ? nullptr : fdopendir(listing);
    if (!dir) {
        if (listing >= 0)
            close(listing);
        return;
    }
    while (dirent* e = readdir(dir)) {
        if (!is_new_file_name(e->d_name, prefix))
            continue;
        const int fd = openat(folder, e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(folder, e->d_name, 0);
        close(fd);
    }
    closedir(dir);
}

std::string numbered_name(const std::string& prefix, unsigned n) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%X", n & 0xFFFF);
    return prefix + digits + ".tmp";
}

std::string new_file_path(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace

void refuse_unnamed_files(bool refuse) {
    s_refuse_unnamed = refuse;
}

void on_new_file_made(void (*hook)()) {
    s_new_file_hook = hook;
}

NewFile::~NewFile() {
    discard();
}

bool NewFile::create(const std::string& folder, const char* prefix, unsigned mode) {
    discard();
    if (kernel::on_cd(folder + "/" + prefix)) {
        errno = EROFS;
        return false;
    }
    const int folder_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_fd < 0)
        return false;
    // Where the folder cannot be locked (a file system without locks) nobody sweeps it either; one where
    // another writer is making its new file is swept at a later write.
    const bool alone = flock(folder_fd, LOCK_EX | LOCK_NB) == 0;
    if (alone)
        sweep_killed_writers_files(folder_fd, prefix);
    folder_ = folder;
    prefix_ = prefix;
    // Where the file system can, the new file has no name until it is whole: a writer that is killed leaves
    // nothing behind.
    if (!s_refuse_unnamed)
        fd_ = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd_ >= 0) {
        flock_waiting(fd_, LOCK_EX);
        path_ = "/proc/self/fd/" + std::to_string(fd_);
        close(folder_fd);
        return true;
    }
    // Shared from here on: makers of new files there do not wait for each other.
    flock_waiting(folder_fd, LOCK_SH);
    unsigned n = (static_cast<unsigned>(getpid()) * 2654435761u ^ s_new_file_count++) & 0xFFFF;
    for (int tries = 0; tries < 0x10000 && fd_ < 0; ++tries, n = (n + 1) & 0xFFFF) {
        const std::string name = numbered_name(prefix_, n);
        fd_ = openat(folder_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd_ >= 0)
            name_ = name;
        else if (errno != EEXIST)
            break;
    }
    if (fd_ >= 0) {
        if (void (*hook)() = s_new_file_hook)
            hook();
        flock_waiting(fd_, LOCK_EX);
        path_ = new_file_path(folder_, name_);
    }
    close(folder_fd);
    return fd_ >= 0;
}

bool NewFile::give_name() {
    if (fd_ < 0)
        return false;
    if (!name_.empty())
        return true;
    // A name of the sweep's form; the lock already covers it.
    unsigned n = (static_cast<unsigned>(getpid()) * 2654435761u ^ s_new_file_count++) & 0xFFFF;
    for (int tries = 0; tries < 0x10000; ++tries, n = (n + 1) & 0xFFFF) {
        const std::string name = numbered_name(prefix_, n);
        const std::string named = new_file_path(folder_, name);
        if (linkat(AT_FDCWD, path_.c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            name_ = name;
            path_ = named;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

void NewFile::release() {
    if (fd_ >= 0)
        close(fd_);
    fd_ = -1;
    name_.clear();
    path_.clear();
}

void NewFile::discard() {
    if (fd_ >= 0 && !name_.empty())
        unlink(path_.c_str());
    release();
}

bool write_file_whole(const std::string& file, const std::string& bytes, const char* prefix, unsigned mode) {
    const size_t slash = file.find_last_of('/');
    NewFile whole;
    bool ok =
        whole.create(slash == std::string::npos ? std::string(".") : file.substr(0, slash + 1), prefix, mode);
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(whole.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        done += ok ? static_cast<size_t>(n) : 0;
    }
    ok = ok && fsync(whole.fd()) == 0 && whole.give_name() && rename(whole.path().c_str(), file.c_str()) == 0;
    const int error = errno;
    if (ok)
        whole.release();
    else
        whole.discard();
    errno = error;
    return ok;
}

} // namespace shim
