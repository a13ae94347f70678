/*
 * Ties the header's function lists to two lazily opened libraries: each list becomes a table of
 * symbol names and slots in the shared `api`, and load() opens EGL before GL ES, stopping at the
 * first that fails.
 */
#include "gl/gl_api.h"

#include "lazy_library.h"

namespace shim::gl {

Api api;

namespace {

// X(glClear, ...) becomes {"glClear", &api.glClear}, the comma separating array entries.
#define SHIM_GL_SYMBOL(name, type) {#name, &api.name},
const LazySymbol s_eglSymbols[] = {SHIM_EGL_FUNCTIONS(SHIM_GL_SYMBOL)};
const LazySymbol s_glesSymbols[] = {SHIM_GLES_FUNCTIONS(SHIM_GL_SYMBOL)};
#undef SHIM_GL_SYMBOL

constexpr const char* kWithout = "Direct3D has no hardware device";
LazyLibrary s_egl("libEGL.so.1", "EGL", kWithout, false, s_eglSymbols);
LazyLibrary s_gles("libGLESv2.so.2", "OpenGL ES", kWithout, false, s_glesSymbols);

} // namespace

bool load(const char** why) {
    if (!s_egl.load()) {
        *why = "EGL (libEGL.so.1) cannot be loaded";
        return false;
    }
    if (!s_gles.load()) {
        *why = "OpenGL ES (libGLESv2.so.2) cannot be loaded";
        return false;
    }
    return true;
}

bool in_process() {
    return s_egl.in_process();
}

} // namespace shim::gl
