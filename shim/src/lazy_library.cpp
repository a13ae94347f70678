#include "lazy_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

// The sanitizer builds: the system's libraries opened here are not built with the sanitizers, and some of
// what they do looks like a fault of the program's. They synchronise their own threads with locks of their
// own, which ThreadSanitizer does not see: the allocator and string calls of fontconfig, GLib, GIO, GObject
// and the desktop settings' reader (dconf) from their worker threads, GTK's string calls on what the folder
// browser's listing thread handed it through GLib, and the fences between Mesa's software
// rasterizer (the OpenGL of a machine without a card) and its drawing threads, come out as races; GObject's
// type lock taken under its class lock (and the other way round, which it allows) as a lock-order inversion.
// With GObject's own calls left out, a lock it takes for GDK is seen given back by GDK alone. fontconfig
// keeps its caches, D-Bus the reply it read while SDL looked for a session bus, GTK's accessibility bridge
// the names it took while GTK started, and cairo what it learnt of a display of 256 colours once a dialog was
// drawn there, for the life of the process, which the leak check counts as lost; the bridge's are known only
// by GLib's allocator, and cairo's only by cairo itself, the one frame of theirs that the leak check's quick
// unwinding finds. Reports made inside them are left out, so that a whole program run under a sanitizer on a
// display reports what is the program's own; the program's code that they call back stays checked.
#if defined(__has_feature)
#define SHIM_CLANG_THREAD_SANITIZER __has_feature(thread_sanitizer)
#define SHIM_CLANG_ADDRESS_SANITIZER __has_feature(address_sanitizer)
#else
#define SHIM_CLANG_THREAD_SANITIZER 0
#define SHIM_CLANG_ADDRESS_SANITIZER 0
#endif
#if defined(__SANITIZE_THREAD__) || SHIM_CLANG_THREAD_SANITIZER
// Read by the sanitizer's runtime, a shared library in this build: it must see the program's definition.
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "called_from_lib:libfontconfig.so.1\n"
           "called_from_lib:libglib-2.0.so.0\n"
           "called_from_lib:libgio-2.0.so.0\n"
           "called_from_lib:libgobject-2.0.so.0\n"
           "called_from_lib:libdconfsettings.so\n"
           "called_from_lib:libgtk-3.so.0\n"
           "race:swrast_dri.so\n"
           "deadlock:libgobject-2.0.so.0\n"
           "mutex:libgdk-3.so.0\n";
}
#endif
#if defined(__SANITIZE_ADDRESS__) || SHIM_CLANG_ADDRESS_SANITIZER
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so.1\n"
           "leak:libdbus-1.so.3\n"
           "leak:libglib-2.0.so.0\n"
           "leak:libcairo.so.2\n";
}
#endif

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
