/*
 * Fills the shared table of SDL pointers through one LazyLibrary; the macro must precede the
 * header, or api.name would expand into invalid syntax.
 */
#define SHIM_SDL_NO_CALL_MACROS
#include "sdl_api.h"

#include "lazy_library.h"

namespace shim::sdl {

Api api;

namespace {

#define SHIM_SDL_SYMBOL(name) {#name, &api.name},
// Static storage, because LazyLibrary keeps only a span over it.
const LazySymbol s_symbols[] = {SHIM_SDL_FUNCTIONS(SHIM_SDL_SYMBOL)};
#undef SHIM_SDL_SYMBOL

LazyLibrary s_library("libSDL2-2.0.so.0", "SDL", "no window, sound device or joystick can be opened", false,
                      s_symbols);

} // namespace

bool load() {
    return s_library.load();
}

bool ready() {
    return s_library.ready();
}

bool in_process() {
    return s_library.in_process();
}

const char* error() {
    return ready() ? api.SDL_GetError() : "SDL cannot be loaded";
}

} // namespace shim::sdl
