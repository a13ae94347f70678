// A library of the system under the stand-in (SDL, FreeType, GTK), opened at its first use instead of at the
// program's start: the dynamic loader maps it, and the dozens of libraries under it, only in a process that
// needs it. Its callers reach its functions through a table of function pointers filled by name.
#pragma once

#include <atomic>
#include <mutex>
#include <span>
#include <string>

namespace shim {

// One function of a library: its exported name and the table member (a function pointer) that receives it.
struct LazySymbol {
    const char* name;
    void* slot;
};

class LazyLibrary {
public:
    // `soname`: the versioned file name the loader looks for. `title`: how messages name the library.
    // `without`: what the program does without it, said with the failure. `global`: its symbols serve the
    // libraries it loads in turn (a toolkit's modules), as a library linked at start-up would.
    LazyLibrary(const char* soname, const char* title, const char* without, bool global,
                std::span<const LazySymbol> symbols);

    // Opens the library and fills the table, once for the whole process and from any thread; later calls
    // answer the first one's result. False, with one line on standard error, when it is not installed or
    // lacks one of the functions: the table is then left empty and the library closed again.
    bool load();

    // Whether load() succeeded; never opens the library itself.
    bool ready() const { return ready_.load(std::memory_order_acquire); }

    // Whether the library is mapped in the process, by this table or by anything else.
    bool in_process() const;

    const char* soname() const { return soname_; }

private:
    bool open_and_resolve();

    const char* soname_;
    const char* title_;
    const char* without_;
    bool global_;
    std::span<const LazySymbol> symbols_;
    std::once_flag once_;
    std::atomic<bool> ready_{false};
};

} // namespace shim
