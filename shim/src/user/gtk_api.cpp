#define SHIM_GTK_NO_CALL_MACROS
#include "user/gtk_api.h"

#include "lazy_library.h"

namespace shim::gtk {

Api api;

namespace {

#define SHIM_GTK_SYMBOL(name) {#name, &api.name},
const LazySymbol s_symbols[] = {SHIM_GTK_FUNCTIONS(SHIM_GTK_SYMBOL)};
#undef SHIM_GTK_SYMBOL

// Global, as a linked library would be: the toolkit's own modules expect its symbols in the process.
LazyLibrary s_library("libgtk-3.so.0", "GTK", "dialogs and message boxes answer as headless", true, s_symbols);

} // namespace

bool load() {
    return s_library.load();
}

bool in_process() {
    return s_library.in_process();
}

} // namespace shim::gtk
