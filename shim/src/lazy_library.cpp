#include "lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace shim {

LazyLibrary::LazyLibrary(const char* soname, const char* title, const char* without, bool global,
                         std::span<const LazySymbol> symbols)
    : soname_(soname), title_(title), without_(without), global_(global), symbols_(symbols) {}

bool LazyLibrary::load() {
    std::call_once(once_, [this] { ready_.store(open_and_resolve(), std::memory_order_release); });
    return ready();
}

bool LazyLibrary::open_and_resolve() {
    // POSIX lets a function's address travel as a data pointer; the table's members are function pointers.
    static_assert(sizeof(void*) == sizeof(void (*)()));
    void* library = dlopen(soname_, RTLD_NOW | (global_ ? RTLD_GLOBAL : RTLD_LOCAL));
    if (!library) {
        std::fprintf(stderr, "shim: %s cannot be loaded (%s): %s\n", title_, dlerror(), without_);
        return false;
    }
    for (const LazySymbol& s : symbols_) {
        void* address = dlsym(library, s.name);
        if (!address) {
            std::fprintf(stderr, "shim: %s (%s) lacks %s: %s\n", title_, soname_, s.name, without_);
            for (const LazySymbol& clear : symbols_)
                std::memset(clear.slot, 0, sizeof(void*));
            dlclose(library);
            return false;
        }
        std::memcpy(s.slot, &address, sizeof address);
    }
    return true;
}

bool LazyLibrary::in_process() const {
    void* library = dlopen(soname_, RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

} // namespace shim
