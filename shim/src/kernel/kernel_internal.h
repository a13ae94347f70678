// What the kernel parts of the stand-in (files, drives, libraries, processes, registry) share.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "shim/machine/kernel_faults.h"
#include "shim/machine/registry.h"
#include "shim/types.h"

namespace shim::kernel {

// ---- Errors ----

// The system's code for a host errno value.
DWORD error_from_errno(int error);
// SetLastError(error_from_errno(error)).
void set_errno_error(int error);

// True when a fault was armed for this call: the armed error is set as the last error and stored in
// *error when given.
bool take_fault(KernelCall call, DWORD* error = nullptr);

// ---- Handles ----

// Everything a HANDLE can point at. Handles are looked up in a table, so a stale or foreign value is
// refused instead of followed.
struct Object {
    virtual ~Object() = default;
};

HANDLE add_handle(std::shared_ptr<Object> object);
std::shared_ptr<Object> find_handle(HANDLE handle);
// Removes the handle; the object lives on while a caller still holds it.
std::shared_ptr<Object> remove_handle(HANDLE handle);

template <class T> std::shared_ptr<T> find_handle_as(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(find_handle(handle));
}

// Closing hooks of the areas that own handle kinds: true when the object was theirs and is now closed.
bool close_file_object(const std::shared_ptr<Object>& object);
bool close_process_object(const std::shared_ptr<Object>& object);

// ---- Drives and paths ----

struct Drive {
    char letter = 0;  // 'A'..'Z'
    std::string root; // absolute host folder, no trailing '/' except for "/" itself
    bool cdrom = false;
    std::optional<uint64_t> free_cap; // the most free space the drive reports (a small disk), if set
};

// The drive table from SHIM_DRIVES (re-read when the setting changes), in letter order.
std::vector<Drive> drives();
// The drive whose folder holds the host path (the deepest one), or null.
const Drive* drive_of(const std::vector<Drive>& table, const std::string& host_path);
// True when an entry at the host path would lie on a CD, which refuses every change: the stand-in's CD is a
// host folder that could be written, and a program must meet the pressed disc's refusal instead. The
// folders on the way count wherever their links lead, so no path form reaches the CD another way; the entry
// itself is followed too when it is opened to be written through (`contents`), not when it is replaced.
bool on_cd(const std::string& host_path, bool contents = false);

struct Resolved {
    std::string host;           // empty when the path cannot be mapped at all
    bool exists = false;        // every component was found
    bool parent_exists = false; // all but the last component were found and the parent is a folder
    bool drive_root = false;    // the path names a drive's root folder
};
Resolved resolve(const char* windows_path);

// The error a failed lookup of a missing path reports: not found, or path not found when a folder on the
// way is missing.
DWORD missing_error(const Resolved& resolved);

// The absolute path of the running program.
std::string program_path();
// The folder that holds the running program.
std::string program_folder();

// Copies text into a caller's buffer the way the system's string queries do: with room, copies it with its
// NUL and returns its length; without, writes nothing and returns the size needed (length + 1).
DWORD copy_out(const std::string& text, LPSTR buffer, DWORD size);

// Host file copy used by CopyFileA and the cross-device MoveFileA: contents and permission bits.
// exclusive fails when the target exists; otherwise the target is replaced in one step.
bool copy_host_file(const std::string& from, const std::string& to, bool exclusive);

} // namespace shim::kernel
