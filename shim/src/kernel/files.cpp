// File handles, folder listings and whole-file operations over the mapped paths.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <mutex>

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/new_file.h"
#include "shim/winbase.h"
#include "shim/wintime.h"

namespace shim::kernel {
namespace {

struct FileObject : Object {
    int fd = -1;
    DWORD access = 0;
    DWORD share = 0;
    dev_t device = 0;
    ino_t inode = 0;
    // The file pointer is the handle's own: reads and writes go to it with pread and pwrite, so moving it,
    // which a block reader does before every run of blocks, asks the system nothing.
    std::mutex position_lock;
    int64_t position = 0;
    ~FileObject() override;
};

// Open files of this process, for the sharing rules. Guarded by share_lock.
std::mutex share_lock;
std::vector<FileObject*>& open_files() {
    static auto* files = new std::vector<FileObject*>();
    return *files;
}

FileObject::~FileObject() {
    {
        std::lock_guard<std::mutex> guard(share_lock);
        auto& files = open_files();
        files.erase(std::remove(files.begin(), files.end(), this), files.end());
    }
    if (fd >= 0)
        close(fd);
}

bool share_conflict(dev_t device, ino_t inode, DWORD access, DWORD share) {
    for (const FileObject* f : open_files()) {
        if (f->device != device || f->inode != inode)
            continue;
        if ((access & GENERIC_READ) && !(f->share & FILE_SHARE_READ))
            return true;
        if ((access & GENERIC_WRITE) && !(f->share & FILE_SHARE_WRITE))
            return true;
        if ((f->access & GENERIC_READ) && !(share & FILE_SHARE_READ))
            return true;
        if ((f->access & GENERIC_WRITE) && !(share & FILE_SHARE_WRITE))
            return true;
    }
    return false;
}

struct FindObject : Object {
    std::mutex lock;
    std::vector<WIN32_FIND_DATAA> entries;
    size_t next = 0;
};

FILETIME file_time(const timespec& t) {
    // 100-nanosecond steps since 1601-01-01.
    constexpr int64_t epoch_offset = 11644473600LL;
    const uint64_t ticks = static_cast<uint64_t>(t.tv_sec + epoch_offset) * 10000000ull +
                           static_cast<uint64_t>(t.tv_nsec) / 100u;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

// The attributes of a host entry, from lstat and, for links, what they point at. A file on the CD is
// read-only whatever its host mode, as the disc refuses every write to it.
DWORD attributes_of(const std::string& host, struct stat* info) {
    struct stat st;
    if (lstat(host.c_str(), &st) != 0)
        return INVALID_FILE_ATTRIBUTES;
    DWORD link = 0;
    if (S_ISLNK(st.st_mode)) {
        struct stat target;
        if (stat(host.c_str(), &target) == 0) {
            st = target;
            if (S_ISDIR(st.st_mode))
                link = FILE_ATTRIBUTE_REPARSE_POINT;
        }
    }
    if (info)
        *info = st;
    if (S_ISDIR(st.st_mode))
        return FILE_ATTRIBUTE_DIRECTORY | link;
    return (st.st_mode & S_IWUSR) && !on_cd(host, true) ? FILE_ATTRIBUTE_NORMAL : FILE_ATTRIBUTE_READONLY;
}

bool wildcard_match(const char* pattern, const char* name) {
    // Iterative match with one backtrack point for the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || std::tolower(static_cast<unsigned char>(*pattern)) ==
                                          std::tolower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

// The system's matching: "*.*" takes every name, and "name.*" also takes "name" without an extension.
bool name_matches(const std::string& pattern, const std::string& name) {
    if (wildcard_match(pattern.c_str(), name.c_str()))
        return true;
    if (pattern.size() >= 2 && pattern.compare(pattern.size() - 2, 2, ".*") == 0 &&
        name.find('.') == std::string::npos)
        return wildcard_match(pattern.substr(0, pattern.size() - 2).c_str(), name.c_str());
    return false;
}

bool fill_find_data(const std::string& folder, const std::string& name, WIN32_FIND_DATAA& data) {
    if (name.size() >= MAX_PATH)
        return false;
    struct stat st;
    DWORD attributes = attributes_of(folder == "/" ? "/" + name : folder + "/" + name, &st);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    std::memset(&data, 0, sizeof data);
    data.dwFileAttributes = attributes;
    data.ftCreationTime = file_time(st.st_ctim);
    data.ftLastAccessTime = file_time(st.st_atim);
    data.ftLastWriteTime = file_time(st.st_mtim);
    const uint64_t size = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? 0 : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size);
    name.copy(data.cFileName, name.size());
    return true;
}

bool is_dot_name(const std::string& name) {
    return name == "." || name == "..";
}

// Refuses a change to a CD as the disc does, setting the system's error: true when the path lies on one.
bool refused_on_cd(const std::string& host, bool contents = false) {
    if (!on_cd(host, contents))
        return false;
    SetLastError(ERROR_ACCESS_DENIED);
    return true;
}

} // namespace

bool close_file_object(const std::shared_ptr<Object>& object) {
    return std::dynamic_pointer_cast<FileObject>(object) != nullptr;
}

bool copy_host_file(const std::string& from, const std::string& to, bool exclusive) {
    int in = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        set_errno_error(errno);
        return false;
    }
    struct stat st;
    if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    const mode_t mode = st.st_mode & 0777;
    if (exclusive && access(to.c_str(), F_OK) == 0) {
        close(in);
        SetLastError(ERROR_FILE_EXISTS);
        return false;
    }
    // Written beside the target and given its name only when whole: a copy that fails or is killed never
    // leaves half a file there, and what a killed copy leaves beside it the next copy there sweeps.
    const size_t slash = to.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : to.substr(0, slash + 1);
    const std::string prefix = to.substr(slash == std::string::npos ? 0 : slash + 1) + ".";
    NewFile copy;
    if (!copy.create(folder, prefix.c_str(), 0600)) {
        const int e = errno;
        close(in);
        set_errno_error(e);
        return false;
    }
    bool ok = true;
    int failure = 0;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ok = false;
            failure = errno;
            break;
        }
        if (n == 0)
            break;
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(copy.fd(), buffer.data() + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                ok = false;
                failure = errno;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    close(in);
    auto step = [&](bool done) {
        if (ok && !done) {
            ok = false;
            failure = errno;
        }
    };
    // The copy may do what its source may; a file system without modes keeps its own.
    fchmod(copy.fd(), mode);
    if (ok)
        step(copy.give_name());
    if (ok && exclusive) {
        // The name is taken only where there is none: a file that came meanwhile stays.
        if (renameat2(AT_FDCWD, copy.path().c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
            if (errno != EINVAL && errno != ENOSYS)
                step(false);
            else
                step(link(copy.path().c_str(), to.c_str()) == 0);
        } else {
            copy.release();
        }
    } else if (ok) {
        step(rename(copy.path().c_str(), to.c_str()) == 0);
        if (ok)
            copy.release();
    }
    copy.discard();
    if (!ok) {
        SetLastError(failure == EEXIST ? ERROR_FILE_EXISTS : error_from_errno(failure));
        return false;
    }
    return true;
}

} // namespace shim::kernel

using namespace shim::kernel;

HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE) {
    if (take_fault(shim::KernelCall::CreateFile))
        return INVALID_HANDLE_VALUE;
    Resolved r = resolve(fileName);
    if (r.host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    struct stat st;
    const bool exists = r.exists && stat(r.host.c_str(), &st) == 0;
    // The game's files are plain files. A folder, a FIFO or a device in a file's place is refused: reading
    // a FIFO would wait for a writer that never comes, and a device never ends.
    if (exists && !S_ISREG(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (creationDisposition) {
    case CREATE_NEW:
        if (exists) {
            SetLastError(ERROR_FILE_EXISTS);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        flags |= O_CREAT | O_TRUNC;
        break;
    case OPEN_ALWAYS:
        flags |= O_CREAT;
        break;
    case OPEN_EXISTING:
        break;
    case TRUNCATE_EXISTING:
        if (!(desiredAccess & GENERIC_WRITE)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        flags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (!exists && (creationDisposition == OPEN_EXISTING || creationDisposition == TRUNCATE_EXISTING ||
                    !r.parent_exists)) {
        SetLastError(r.parent_exists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // Past the checks above, a file that is not there is one to make; CREATE_ALWAYS empties one that is.
    const bool changes = (desiredAccess & GENERIC_WRITE) || !exists || creationDisposition == CREATE_ALWAYS;
    if (changes && refused_on_cd(r.host, true))
        return INVALID_HANDLE_VALUE;
    const bool read = desiredAccess & GENERIC_READ;
    const bool write = desiredAccess & GENERIC_WRITE;
    flags |= read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;

    auto file = std::make_shared<FileObject>();
    file->access = desiredAccess & (GENERIC_READ | GENERIC_WRITE);
    file->share = shareMode;
    {
        // Checked and registered under one lock, so two opens cannot both pass the sharing test.
        std::lock_guard<std::mutex> guard(share_lock);
        if (exists && share_conflict(st.st_dev, st.st_ino, file->access, shareMode)) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return INVALID_HANDLE_VALUE;
        }
        file->fd = open(r.host.c_str(), flags, 0666);
        if (file->fd < 0) {
            const int e = errno;
            SetLastError(e == EEXIST ? ERROR_FILE_EXISTS : error_from_errno(e));
            return INVALID_HANDLE_VALUE;
        }
        struct stat opened;
        if (fstat(file->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
            // Swapped for something else since the look above. The number is given back now, and no longer
            // the object's: its destructor would close it again, perhaps as another thread's new file.
            close(file->fd);
            file->fd = -1;
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        file->device = opened.st_dev;
        file->inode = opened.st_ino;
        fcntl(file->fd, F_SETFL, flags & ~O_NONBLOCK); // of `flags`, only O_NONBLOCK is a status flag
        open_files().push_back(file.get());
    }
    const bool existed_before =
        exists && (creationDisposition == CREATE_ALWAYS || creationDisposition == OPEN_ALWAYS);
    SetLastError(existed_before ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return add_handle(file);
}

namespace {

std::shared_ptr<FileObject> file_of(HANDLE handle) {
    auto file = find_handle_as<FileObject>(handle);
    if (!file)
        SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// What ReadFile and WriteFile ask before they move a byte: an open file, no overlapped request, memory
// for the bytes, no fault the test set for `call`, and the handle's `access`. Null, with the last error
// set, where one is missing.
std::shared_ptr<FileObject> file_to_move(HANDLE handle, const void* buffer, DWORD bytes,
                                         LPOVERLAPPED overlapped, shim::KernelCall call, DWORD access) {
    auto file = file_of(handle);
    if (!file)
        return nullptr;
    if (overlapped || (!buffer && bytes)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (take_fault(call))
        return nullptr;
    if (!(file->access & access)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}

// Moves `bytes` at the handle's file pointer, a run at a time through `move` (pread or pwrite), going on
// after an interrupted call, until all are moved or a run moves none; `done` counts what has moved and the
// pointer follows it. 0, or the errno of the run that failed.
template <class Move> int move_at_pointer(FileObject& file, DWORD bytes, DWORD& done, Move move) {
    std::lock_guard<std::mutex> moving(file.position_lock);
    while (done < bytes) {
        ssize_t n = move(file.fd, done, bytes - done, file.position);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        done += static_cast<DWORD>(n);
        file.position += n;
    }
    return 0;
}

} // namespace

BOOL ReadFile(HANDLE handle, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead, LPOVERLAPPED overlapped) {
    if (bytesRead)
        *bytesRead = 0;
    auto file =
        file_to_move(handle, buffer, bytesToRead, overlapped, shim::KernelCall::ReadFile, GENERIC_READ);
    if (!file)
        return FALSE;
    auto* out = static_cast<char*>(buffer);
    DWORD done = 0;
    const int failed =
        move_at_pointer(*file, bytesToRead, done, [out](int fd, DWORD at, DWORD count, int64_t offset) {
            return pread(fd, out + at, count, offset);
        });
    if (bytesRead)
        *bytesRead = done;
    if (failed) {
        SetLastError(ERROR_READ_FAULT);
        return FALSE;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE handle, LPCVOID buffer, DWORD bytesToWrite, LPDWORD bytesWritten,
               LPOVERLAPPED overlapped) {
    if (bytesWritten)
        *bytesWritten = 0;
    auto file =
        file_to_move(handle, buffer, bytesToWrite, overlapped, shim::KernelCall::WriteFile, GENERIC_WRITE);
    if (!file)
        return FALSE;
    const auto* in = static_cast<const char*>(buffer);
    DWORD done = 0;
    const int failed =
        move_at_pointer(*file, bytesToWrite, done, [in](int fd, DWORD at, DWORD count, int64_t offset) {
            return pwrite(fd, in + at, count, offset);
        });
    if (bytesWritten)
        *bytesWritten = done;
    // A run the system takes none of fails the write, as a failed one does: asked again, it could take none
    // for ever.
    if (failed || done < bytesToWrite) {
        SetLastError(error_from_errno(failed) == ERROR_DISK_FULL ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
        return FALSE;
    }
    return TRUE;
}

DWORD SetFilePointer(HANDLE handle, LONG distance, PLONG distanceHigh, DWORD moveMethod) {
    auto file = file_of(handle);
    if (!file)
        return INVALID_SET_FILE_POINTER;
    int64_t offset =
        distanceHigh
            ? static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                   static_cast<uint32_t>(distance))
            : static_cast<int64_t>(distance);
    std::lock_guard<std::mutex> moving(file->position_lock);
    int64_t base = 0;
    if (moveMethod == FILE_CURRENT) {
        base = file->position;
    } else if (moveMethod == FILE_END) {
        struct stat st;
        base = fstat(file->fd, &st) == 0 ? st.st_size : -1;
    } else if (moveMethod != FILE_BEGIN) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (base < 0) {
        set_errno_error(errno);
        return INVALID_SET_FILE_POINTER;
    }
    const int64_t target = base + offset;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    file->position = target;
    if (distanceHigh)
        *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    // A position whose low half equals the failure value is told apart by a clear last error.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(target);
}

DWORD GetFileSize(HANDLE handle, LPDWORD fileSizeHigh) {
    auto file = file_of(handle);
    if (!file)
        return INVALID_FILE_SIZE;
    struct stat st;
    if (fstat(file->fd, &st) != 0) {
        set_errno_error(errno);
        return INVALID_FILE_SIZE;
    }
    const auto size = static_cast<uint64_t>(st.st_size);
    if (fileSizeHigh)
        *fileSizeHigh = static_cast<DWORD>(size >> 32);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(size);
}

BOOL FlushFileBuffers(HANDLE handle) {
    auto file = file_of(handle);
    if (!file)
        return FALSE;
    if (fsync(file->fd) != 0) {
        set_errno_error(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL SetEndOfFile(HANDLE handle) {
    auto file = file_of(handle);
    if (!file)
        return FALSE;
    std::lock_guard<std::mutex> moving(file->position_lock);
    if (ftruncate(file->fd, file->position) != 0) {
        set_errno_error(errno);
        return FALSE;
    }
    return TRUE;
}

namespace {

// Resolves a path that must exist, setting the system's error when it does not.
bool resolve_existing(LPCSTR path, Resolved& r) {
    r = resolve(path);
    if (r.host.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    if (!r.exists) {
        SetLastError(missing_error(r));
        return false;
    }
    return true;
}

// The two ends of a copy or a move: a file or folder that exists, and a name in a folder that exists.
// False, with the system's error set, when either is missing.
bool resolve_ends(LPCSTR existing, LPCSTR wanted, Resolved& from, Resolved& to) {
    if (!resolve_existing(existing, from))
        return false;
    to = resolve(wanted);
    if (to.host.empty() || !to.parent_exists) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    return true;
}

bool is_real_directory(const std::string& host) {
    struct stat st;
    return lstat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

BOOL DeleteFileA(LPCSTR fileName) {
    Resolved r;
    if (!resolve_existing(fileName, r) || refused_on_cd(r.host))
        return FALSE;
    if (is_real_directory(r.host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (unlink(r.host.c_str()) != 0) {
        set_errno_error(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    Resolved from, to;
    if (!resolve_ends(existingFileName, newFileName, from, to) || refused_on_cd(to.host))
        return FALSE;
    if (to.exists && failIfExists) {
        SetLastError(ERROR_FILE_EXISTS);
        return FALSE;
    }
    if (to.exists && is_real_directory(to.host)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    return copy_host_file(from.host, to.host, failIfExists) ? TRUE : FALSE;
}

BOOL MoveFileExA(LPCSTR existingFileName, LPCSTR newFileName, DWORD flags) {
    if (!(flags & MOVEFILE_REPLACE_EXISTING)) {
        if (!MoveFileA(existingFileName, newFileName))
            return FALSE;
    } else {
        Resolved from, to;
        if (!resolve_ends(existingFileName, newFileName, from, to) || refused_on_cd(from.host) ||
            refused_on_cd(to.host))
            return FALSE;
        if ((to.exists && is_real_directory(to.host)) || is_real_directory(from.host)) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
        if (rename(from.host.c_str(), to.host.c_str()) != 0) {
            const int e = errno;
            if (e != EXDEV || !(flags & MOVEFILE_COPY_ALLOWED)) {
                set_errno_error(e);
                return FALSE;
            }
            if (!copy_host_file(from.host, to.host, false))
                return FALSE;
            unlink(from.host.c_str());
        }
    }
    if (flags & MOVEFILE_WRITE_THROUGH) {
        // The rename is on the disk once the folder that holds the new name is.
        Resolved to = resolve(newFileName);
        const std::string folder = to.host.substr(0, to.host.rfind('/') + 1);
        const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            fsync(fd);
            close(fd);
        }
    }
    return TRUE;
}

UINT GetTempFileNameA(LPCSTR pathName, LPCSTR prefixString, UINT unique, LPSTR tempFileName) {
    if (!pathName || !tempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string folder = pathName;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/')
        folder += '\\';
    const std::string prefix = std::string(prefixString ? prefixString : "").substr(0, 3);
    auto name_of = [&](UINT n) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "%X", n & 0xFFFF);
        return folder + prefix + hex + ".tmp";
    };
    if (unique != 0) {
        const std::string name = name_of(unique);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        std::memcpy(tempFileName, name.c_str(), name.size() + 1);
        return unique & 0xFFFF;
    }
    // A folder of the CD takes no name at all: the walk below would meet the refusal 65535 times over.
    if (refused_on_cd(resolve(folder.c_str()).host))
        return 0;
    // Start from a number of this process and moment, then walk on: each name is tried with CREATE_NEW.
    UINT n = (UINT(getpid()) * 2654435761u ^ UINT(GetTickCount())) & 0xFFFF;
    for (int tries = 0; tries < 0x10000; ++tries, n = (n + 1) & 0xFFFF) {
        if (n == 0)
            continue;
        const std::string name = name_of(n);
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        HANDLE file =
            CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            std::memcpy(tempFileName, name.c_str(), name.size() + 1);
            return n;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS &&
            GetLastError() != ERROR_ACCESS_DENIED)
            return 0;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

BOOL MoveFileA(LPCSTR existingFileName, LPCSTR newFileName) {
    Resolved from, to;
    if (!resolve_ends(existingFileName, newFileName, from, to) || refused_on_cd(from.host) ||
        refused_on_cd(to.host))
        return FALSE;
    std::string target = to.host;
    if (to.exists) {
        struct stat a, b;
        const bool same = lstat(from.host.c_str(), &a) == 0 && lstat(to.host.c_str(), &b) == 0 &&
                          a.st_dev == b.st_dev && a.st_ino == b.st_ino;
        if (!same) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        // A change of case only: give the entry the new spelling.
        std::string name = newFileName;
        size_t cut = name.find_last_of("\\/");
        if (cut != std::string::npos)
            name = name.substr(cut + 1);
        target = to.host.substr(0, to.host.rfind('/') + 1) + name;
        if (rename(from.host.c_str(), target.c_str()) != 0) {
            set_errno_error(errno);
            return FALSE;
        }
        return TRUE;
    }
    if (renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
        return TRUE;
    int e = errno;
    if (e == EINVAL || e == ENOSYS) {
        // File systems without no-replace renames: the target was checked above.
        if (rename(from.host.c_str(), target.c_str()) == 0)
            return TRUE;
        e = errno;
    }
    if (e == EXDEV) {
        if (is_real_directory(from.host)) {
            SetLastError(ERROR_NOT_SAME_DEVICE);
            return FALSE;
        }
        if (!copy_host_file(from.host, target, true))
            return FALSE;
        if (unlink(from.host.c_str()) != 0) {
            const int u = errno;
            unlink(target.c_str());
            set_errno_error(u);
            return FALSE;
        }
        return TRUE;
    }
    SetLastError(e == EEXIST ? ERROR_ALREADY_EXISTS : error_from_errno(e));
    return FALSE;
}

BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
    Resolved r = resolve(pathName);
    if (r.host.empty() || (!r.exists && !r.parent_exists)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (refused_on_cd(r.host))
        return FALSE;
    if (r.exists) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (mkdir(r.host.c_str(), 0777) != 0) {
        set_errno_error(errno);
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryA(LPCSTR pathName) {
    Resolved r;
    if (!resolve_existing(pathName, r) || refused_on_cd(r.host))
        return FALSE;
    if (!is_real_directory(r.host)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    if (r.drive_root) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (rmdir(r.host.c_str()) != 0) {
        const int e = errno;
        SetLastError(e == ENOTEMPTY || e == EEXIST ? ERROR_DIR_NOT_EMPTY : error_from_errno(e));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
    Resolved r;
    if (!resolve_existing(fileName, r))
        return INVALID_FILE_ATTRIBUTES;
    DWORD attributes = attributes_of(r.host, nullptr);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        set_errno_error(errno);
    return attributes;
}

HANDLE FindFirstFileA(LPCSTR fileName, LPWIN32_FIND_DATAA findData) {
    if (!fileName || !findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = fileName;
    std::string folder;
    std::string pattern;
    const size_t cut = path.find_last_of("\\/");
    if (cut != std::string::npos) {
        folder = path.substr(0, cut + 1);
        pattern = path.substr(cut + 1);
    } else if (path.size() >= 2 && path[1] == ':') {
        folder = path.substr(0, 2);
        pattern = path.substr(2);
    } else {
        folder = ".";
        pattern = path;
    }
    if (pattern.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    Resolved r = resolve(folder.c_str());
    if (r.host.empty() || !r.exists || !is_real_directory(r.host)) {
        struct stat st;
        // A link to a folder lists what it points at.
        if (r.host.empty() || stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
    }
    DIR* dir = opendir(r.host.c_str());
    if (!dir) {
        set_errno_error(errno);
        return INVALID_HANDLE_VALUE;
    }
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        std::string name = e->d_name;
        if (is_dot_name(name) && r.drive_root)
            continue;
        if (name_matches(pattern, name))
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const bool da = is_dot_name(a), db = is_dot_name(b);
        if (da != db)
            return da;
        const std::string la = shim::lower_name(a), lb = shim::lower_name(b);
        return la != lb ? la < lb : a < b;
    });
    auto find = std::make_shared<FindObject>();
    for (const auto& name : names) {
        WIN32_FIND_DATAA data;
        if (fill_find_data(r.host, name, data))
            find->entries.push_back(data);
    }
    if (find->entries.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    *findData = find->entries[0];
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return add_handle(find);
}

BOOL FindNextFileA(HANDLE handle, LPWIN32_FIND_DATAA findData) {
    auto find = find_handle_as<FindObject>(handle);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!findData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(find->lock);
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *findData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE handle) {
    if (!find_handle_as<FindObject>(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    remove_handle(handle);
    return TRUE;
}
