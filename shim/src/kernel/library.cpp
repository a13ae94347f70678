// Dynamic libraries: "name.dll" loads "name.so"; exports come from the library's own export table.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/export.h"
#include "shim/paths.h"
#include "shim/winbase.h"

namespace {

// One record per library the loader holds, however often it was loaded. The record's address
// serves as the HMODULE, so it is allocated on its own and must not move.
struct Library {
    void* handle = nullptr; // null for the running program
    std::string path;       // host path
    // Kept equal to the loads dlopen has counted for us: each successful LoadLibraryA adds one and
    // each FreeLibrary takes one away.
    int references = 0;
    // Head of a linked list supplied by the library itself, null when it offers none. It must not
    // be used after the last dlclose.
    const shim_export::Entry* exports = nullptr;
};

// Guards libraries() and the records in it.
std::mutex library_lock;
// Only its address matters, as the module value of the running program. It is not entered in
// libraries(), so FreeLibrary refuses it.
Library main_module;
std::unordered_map<HMODULE, Library*>& libraries() {
    static auto* table = new std::unordered_map<HMODULE, Library*>();
    return *table;
}

// The value is only compared or used as a key, not followed, so a stale HMODULE from a caller is
// simply not found.
HMODULE handle_of(Library* library) {
    return reinterpret_cast<HMODULE>(library);
}

// "x\softraster.dll" -> "x\softraster.so"; a name without an extension gets ".so", as the system adds ".dll".
std::string host_library_name(const std::string& name) {
    const size_t slash = name.find_last_of("\\/");
    // The extension test looks at the last name alone, so the dot in "v1.2\driver" is not taken
    // for one and the result is "v1.2\driver.so".
    const std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
    if (shim::ends_with_name(name, ".dll"))
        return name.substr(0, name.size() - 4) + ".so";
    if (last.find('.') == std::string::npos)
        return name + ".so";
    return name;
}

// A drive letter counts even without a separator after it, as in "C:driver.dll". Anchored names
// are not looked for beside the program.
bool is_anchored(const std::string& name) {
    return (!name.empty() && (name[0] == '\\' || name[0] == '/')) || (name.size() >= 2 && name[1] == ':');
}

std::string library_file_name(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Whether a file is a whole shared object of this machine: the loader maps its segments straight from the
// file, and a segment that runs past a cut-short file faults (SIGBUS) on first touch instead of failing the
// load. The ELF header, the program headers and every loadable segment must lie within the file's bytes.
bool whole_shared_object(const std::string& host, std::string& why) {
    // O_NONBLOCK keeps the open from waiting when the name is a pipe, which the plain-file test
    // then turns away.
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    Elf64_Ehdr header;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    // From here an empty reason means no check has failed yet; the later checks fill it only while
    // it is empty, so the first failure is the one reported.
    why = ok ? "" : "not a plain file";
    ok = ok && pread(fd, &header, sizeof header, 0) == ssize_t(sizeof header) &&
         std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
         header.e_type == ET_DYN && header.e_phentsize == sizeof(Elf64_Phdr);
    if (!ok && why.empty())
        why = "not a shared object of this machine";
    const uint64_t size = ok ? uint64_t(st.st_size) : 0;
    // Compared by subtraction so that large header values cannot wrap around: with 1000 bytes and
    // e_phoff 900, 100 remain, which hold one 56-byte program header but not two.
    ok = ok && header.e_phoff <= size &&
         uint64_t(header.e_phnum) * sizeof(Elf64_Phdr) <= size - header.e_phoff;
    for (int i = 0; ok && i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        ok = pread(fd, &segment, sizeof segment, off_t(header.e_phoff + i * sizeof segment)) ==
             ssize_t(sizeof segment);
        // Only the bytes stored in the file count; a segment may be larger in memory, where the
        // rest is zero-filled. In a 4096-byte file, offset 4000 with 96 bytes passes and with 97
        // fails.
        ok = ok && (segment.p_type != PT_LOAD ||
                    (segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset));
    }
    if (!ok && why.empty())
        why = "cut short";
    close(fd);
    return ok;
}

} // namespace

// Tries the candidates in order and lets the first existing file decide: if that one is damaged or
// will not load, the call fails without trying the next.
HMODULE LoadLibraryA(LPCSTR libFileName) {
    // take_fault has already set the last error.
    if (shim::kernel::take_fault(shim::KernelCall::LoadLibrary))
        return nullptr;
    if (!libFileName || !*libFileName) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    const std::string name = host_library_name(libFileName);
    std::vector<std::string> candidates;
    // "softraster.dll" is tried as softraster.so in the program's folder first, then relative to
    // the current directory.
    if (!is_anchored(name))
        candidates.push_back(shim::kernel::program_folder() + "/" + name);
    candidates.push_back(name);

    for (const auto& candidate : candidates) {
        auto r = shim::kernel::resolve(candidate.c_str());
        if (r.host.empty() || !r.exists)
            continue;
        if (std::string why; !whole_shared_object(r.host, why)) {
            std::fprintf(stderr, "shim: LoadLibraryA(\"%s\"): %s: %s\n", libFileName, r.host.c_str(),
                         why.c_str());
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        // RTLD_NOW makes a missing function fail the load here, not at its first call later;
        // RTLD_LOCAL keeps the library's symbols from satisfying those of libraries loaded
        // afterwards.
        void* handle = dlopen(r.host.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            std::fprintf(stderr, "shim: LoadLibraryA(\"%s\"): %s\n", libFileName, dlerror());
            SetLastError(ERROR_BAD_EXE_FORMAT);
            return nullptr;
        }
        std::lock_guard<std::mutex> guard(library_lock);
        for (auto& [module, library] : libraries()) {
            // dlopen returns the same handle for a library it already holds, so this recognises it
            // even when it was reached by another path.
            if (library->handle == handle) {
                // Already loaded: dlopen counted it once more, and so do we.
                ++library->references;
                return module;
            }
        }
        auto* library = new Library;
        library->handle = handle;
        library->path = r.host;
        library->references = 1;
        using ListFunction = const shim_export::Entry* (*)();
        // A library without this function still loads, but GetProcAddress then finds nothing in
        // it. The function runs with library_lock held, so it must not call back into the module
        // functions here.
        if (auto list = reinterpret_cast<ListFunction>(dlsym(handle, "shim_export_list")))
            library->exports = list();
        libraries()[handle_of(library)] = library;
        return handle_of(library);
    }
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // Ordinals (values below 64K in place of a name) are not offered.
    if (!procName || reinterpret_cast<uintptr_t>(procName) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(library_lock);
    auto it = libraries().find(module);
    if (it == libraries().end()) {
        // The running program is a valid module that offers no exports, so the name is reported
        // missing; for an unknown module the handle itself is at fault.
        SetLastError(module == handle_of(&main_module) ? ERROR_PROC_NOT_FOUND : ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Names match exactly, case included, and the first match wins. A null list ends the loop at
    // once.
    for (const shim_export::Entry* e = it->second->exports; e; e = e->next)
        if (std::strcmp(e->name, procName) == 0)
            return e->address;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module) {
    std::lock_guard<std::mutex> guard(library_lock);
    auto it = libraries().find(module);
    if (it == libraries().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    Library* library = it->second;
    // Called on every free, not just the last, to undo the one dlopen made by each load. After two
    // loads the first free leaves the record with one reference and the second deletes it.
    dlclose(library->handle);
    if (--library->references == 0) {
        libraries().erase(it);
        delete library;
    }
    return TRUE;
}

// Adds no reference, so the result must not be passed to FreeLibrary on its own account.
HMODULE GetModuleHandleA(LPCSTR moduleName) {
    if (!moduleName)
        return handle_of(&main_module);
    // Records hold host paths, so the asked name gets the same ".dll" to ".so" change before file
    // names are compared without regard to case.
    const std::string wanted = library_file_name(host_library_name(moduleName));
    std::lock_guard<std::mutex> guard(library_lock);
    for (auto& [module, library] : libraries())
        if (shim::same_name(library_file_name(library->path), wanted))
            return module;
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    std::string path;
    if (!module || module == handle_of(&main_module)) {
        path = shim::kernel::program_path();
    } else {
        // The path is copied under the lock, since another thread's FreeLibrary may delete the
        // record once it is released.
        std::lock_guard<std::mutex> guard(library_lock);
        auto it = libraries().find(module);
        if (it == libraries().end()) {
            SetLastError(ERROR_MOD_NOT_FOUND);
            return 0;
        }
        path = it->second->path;
    }
    const std::string shown = shim::windows_path(path);
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // A 10-character path needs a size of 11 and returns 10. With size 8 the caller gets 7
    // characters and a NUL, and the result 8, equal to the size, tells that the path was cut.
    if (shown.size() + 1 > size) {
        // The system's rule: as much as fits, terminated, and the buffer size as the result.
        shown.copy(fileName, size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    shown.copy(fileName, shown.size());
    fileName[shown.size()] = '\0';
    return static_cast<DWORD>(shown.size());
}
