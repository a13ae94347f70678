// Last error, the handle table and armed faults, shared by the kernel calls.
#include <cerrno>
#include <map>
#include <mutex>
#include <unordered_map>

#include "kernel/kernel_internal.h"
#include "shim/winbase.h"

namespace {

// The last error is per thread, as on the system.
thread_local DWORD last_error = 0;

// Guards handle_table(). The helpers below take it themselves and it is not recursive, so they
// must not be called with it held.
std::mutex handle_lock;
// Allocated on first use and not deleted, so handles can still be looked up while static objects
// are destroyed at exit.
std::unordered_map<HANDLE, std::shared_ptr<shim::kernel::Object>>& handle_table() {
    static auto* table = new std::unordered_map<HANDLE, std::shared_ptr<shim::kernel::Object>>();
    return *table;
}

// An armed failure: how many more calls fail, and with which error. An entry whose count has run
// down to zero stays in the table and counts as unarmed.
struct Fault {
    int count = 0;
    DWORD error = 0;
};
std::mutex fault_lock;
std::map<shim::KernelCall, Fault>& fault_table() {
    static auto* table = new std::map<shim::KernelCall, Fault>();
    return *table;
}

} // namespace

DWORD GetLastError() {
    return last_error;
}
void SetLastError(DWORD error) {
    last_error = error;
}

// Removes the handle before closing the object, so of two threads closing the same value only one
// gets the object, and the closing hooks run without handle_lock. The process and thread values
// are answered first, without touching the table.
BOOL CloseHandle(HANDLE object) {
    if (object == GetCurrentProcess() || object == GetCurrentThread())
        return TRUE;
    auto removed = shim::kernel::remove_handle(object);
    if (!removed) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (shim::kernel::close_file_object(removed) || shim::kernel::close_process_object(removed))
        return TRUE;
    // Search handles close with FindClose only; put it back untouched.
    std::lock_guard<std::mutex> guard(handle_lock);
    // The key stays right because it is the object's address, and removed has kept the object
    // alive in the meantime.
    handle_table().emplace(object, std::move(removed));
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

namespace shim {

// Replaces what was armed for this call instead of adding to it: arming 3 and then 1 leaves one
// failure, and a count of 0 disarms it.
void fail_next(KernelCall call, int count, DWORD error) {
    std::lock_guard<std::mutex> guard(fault_lock);
    fault_table()[call] = Fault{count, error};
}

void clear_faults() {
    std::lock_guard<std::mutex> guard(fault_lock);
    fault_table().clear();
    // The new-file switches are reset here too, so one call ends every kind of simulated failure
    // set through these functions.
    refuse_unnamed_files(false);
    on_new_file_made(nullptr);
}

} // namespace shim

namespace shim::kernel {

bool take_fault(KernelCall call, DWORD* error) {
    std::lock_guard<std::mutex> guard(fault_lock);
    auto it = fault_table().find(call);
    if (it == fault_table().end() || it->second.count <= 0)
        return false;
    // Each hit uses up one failure: with a count of 2 the first two calls return true and the
    // third returns false, leaving the last error alone.
    --it->second.count;
    SetLastError(it->second.error);
    if (error)
        *error = it->second.error;
    return true;
}

DWORD error_from_errno(int error) {
    switch (error) {
    case 0:
        return ERROR_SUCCESS;
    // The host gives ENOENT for a missing folder on the way as well as for a missing last name;
    // missing_error tells the two apart from a resolved path.
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
        return ERROR_ACCESS_DENIED;
    case EEXIST:
        return ERROR_ALREADY_EXISTS;
    case ENOTEMPTY:
        return ERROR_DIR_NOT_EMPTY;
    case EMFILE:
    case ENFILE:
        return ERROR_TOO_MANY_OPEN_FILES;
    case ENOMEM:
        return ERROR_NOT_ENOUGH_MEMORY;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: // past the file-size limit: the program tells it and keeps its old file, as on a full disk
        return ERROR_DISK_FULL;
    case ENAMETOOLONG:
        return ERROR_FILENAME_EXCED_RANGE;
    case EXDEV:
        return ERROR_NOT_SAME_DEVICE;
    case EBADF:
        return ERROR_INVALID_HANDLE;
    case EINVAL:
        return ERROR_INVALID_PARAMETER;
    case ENOEXEC:
        return ERROR_BAD_EXE_FORMAT;
    case EIO:
        return ERROR_READ_FAULT;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// Takes the value as an argument, so a caller can save errno before cleanup that might change it.
void set_errno_error(int error) {
    SetLastError(error_from_errno(error));
}

HANDLE add_handle(std::shared_ptr<Object> object) {
    // The handle is the object's address, read before the move below empties the pointer. The
    // table's share of ownership keeps that address from being reused while the handle is listed.
    HANDLE handle = object.get();
    std::lock_guard<std::mutex> guard(handle_lock);
    handle_table().emplace(handle, std::move(object));
    return handle;
}

// Returns a share of the object, so it stays valid for the caller even if another thread removes
// the handle right after.
std::shared_ptr<Object> find_handle(HANDLE handle) {
    std::lock_guard<std::mutex> guard(handle_lock);
    auto it = handle_table().find(handle);
    return it == handle_table().end() ? nullptr : it->second;
}

std::shared_ptr<Object> remove_handle(HANDLE handle) {
    std::lock_guard<std::mutex> guard(handle_lock);
    auto it = handle_table().find(handle);
    if (it == handle_table().end())
        return nullptr;
    // Moved out before the erase, so the object outlives its table entry and, if this was the last
    // share, is destroyed by the caller outside handle_lock.
    auto object = std::move(it->second);
    handle_table().erase(it);
    return object;
}

DWORD copy_out(const std::string& text, LPSTR buffer, DWORD size) {
    // With a buffer given, a result below size means the text was copied: "C:\" with size 4
    // returns 3, while with size 3 it returns 4 and writes nothing.
    if (!buffer || text.size() + 1 > size)
        return static_cast<DWORD>(text.size() + 1);
    text.copy(buffer, text.size());
    buffer[text.size()] = '\0';
    return static_cast<DWORD>(text.size());
}

} // namespace shim::kernel
