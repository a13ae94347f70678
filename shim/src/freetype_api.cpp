/*
 * Pairs each FreeType function's name with its slot in the api table, which load() fills from the
 * shared library; the call macros stay off because they would rewrite the member names in
 * &api.name.
 */
#define SHIM_FREETYPE_NO_CALL_MACROS
#include "freetype_api.h"

#include "lazy_library.h"

namespace shim::freetype {

Api api;

namespace {

#define SHIM_FREETYPE_SYMBOL(name) {#name, &api.name},
const LazySymbol s_symbols[] = {SHIM_FREETYPE_FUNCTIONS(SHIM_FREETYPE_SYMBOL)};
#undef SHIM_FREETYPE_SYMBOL

LazyLibrary s_library("libfreetype.so.6", "FreeType", "text on surfaces is not drawn", false, s_symbols);

} // namespace

bool load() {
    return s_library.load();
}

bool in_process() {
    return s_library.in_process();
}

} // namespace shim::freetype
