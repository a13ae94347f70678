#define SHIM_GTK_NO_CALL_MACROS
#include "user/gtk_api.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace shim::gtk {

Api api;

namespace {

constexpr char kLibrary[] = "libgtk-3.so.0";

bool load_once() {
    // Global, as a linked library would be: the toolkit's own modules expect its symbols in the process.
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_GLOBAL);
    if (!library) {
        std::fprintf(stderr, "GTK cannot be loaded (%s): dialogs and message boxes answer as headless\n",
                     dlerror());
        return false;
    }
    bool complete = true;
#define SHIM_GTK_RESOLVE(name)                                                                               \
    api.name = reinterpret_cast<decltype(api.name)>(dlsym(library, #name));                                 \
    if (!api.name) {                                                                                         \
        std::fprintf(stderr, "GTK lacks %s: dialogs and message boxes answer as headless\n", #name);         \
        complete = false;                                                                                    \
    }
    SHIM_GTK_FUNCTIONS(SHIM_GTK_RESOLVE)
#undef SHIM_GTK_RESOLVE
    return complete;
}

} // namespace

bool load() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = load_once(); });
    return ready;
}

bool loaded() {
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_NOLOAD);
    if (!library)
        return false;
    dlclose(library);
    return true;
}

} // namespace shim::gtk
