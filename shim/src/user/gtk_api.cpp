#define SHIM_GTK_NO_CALL_MACROS
#include "user/gtk_api.h"

#include <cstdlib>

#include "internal.h"
#include "lazy_library.h"

namespace shim::gtk {

Api api;

namespace {

#define SHIM_GTK_SYMBOL(name) {#name, &api.name},
const LazySymbol s_symbols[] = {SHIM_GTK_FUNCTIONS(SHIM_GTK_SYMBOL)};
#undef SHIM_GTK_SYMBOL

// Global, as a linked library would be: the toolkit's own modules expect its symbols in the process. Made at
// its first use: Notepad's stand-in window opens it before the program's static objects are built.
LazyLibrary& library() {
    static LazyLibrary gtk("libgtk-3.so.0", "GTK", "dialogs and message boxes answer as headless", true,
                           s_symbols);
    return gtk;
}

// The toolkit draws no GL here, and with GL on it puts its windows on a visual of its choosing, not the
// screen's own: an X server without a compositor then leaves a window it maps black on the screen (its
// picture only in its own pixmap) until it moves. Said as the process starts, before any thread of it can be
// reading the environment.
__attribute__((constructor(101))) void keep_the_toolkit_off_gl() {
    setenv("GDK_GL", "disable", 1);
}

} // namespace

bool load() {
    return library().load();
}

bool init() {
    if (!load())
        return false;
    api.g_set_prgname(program_file_name().c_str());
    return api.gtk_init_check(nullptr, nullptr);
}

bool in_process() {
    return library().in_process();
}

} // namespace shim::gtk
