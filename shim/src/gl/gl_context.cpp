#include "gl/gl_context.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "gl/gl_api.h"

namespace shim::gl {
namespace {

struct Context {
    EGLDisplay display = EGL_NO_DISPLAY;
    EGLContext context = EGL_NO_CONTEXT;
    std::string why;
    std::string renderer;
    std::string extensions;
    bool lost = false;
    // Asks whether the card was reset since; only for a context made to be told (else null).
    GLenum(GL_APIENTRYP resetStatus)() = nullptr;
};

bool has_extension(const char* list, const char* name) {
    if (!list)
        return false;
    const size_t length = std::strlen(name);
    for (const char* p = std::strstr(list, name); p; p = std::strstr(p + 1, name))
        if ((p == list || p[-1] == ' ') && (p[length] == ' ' || p[length] == '\0'))
            return true;
    return false;
}

// A display that needs no window system: Mesa's surfaceless platform where the client library offers it,
// else the default display.
EGLDisplay open_display() {
    const char* clientExtensions = api.eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (has_extension(clientExtensions, "EGL_MESA_platform_surfaceless"))
        return api.eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    return EGL_NO_DISPLAY;
}

void make(Context& c) {
    if (const char* setting = std::getenv("SHIM_GL"); setting && std::strcmp(setting, "off") == 0) {
        c.why = "SHIM_GL=off";
        return;
    }
    const char* why = nullptr;
    if (!load(&why)) {
        c.why = why;
        return;
    }
    c.display = open_display();
    EGLint major = 0, minor = 0;
    if (c.display == EGL_NO_DISPLAY || !api.eglInitialize(c.display, &major, &minor)) {
        c.why = "EGL has no display that works without a window";
        c.display = EGL_NO_DISPLAY;
        return;
    }
    const char* extensions = api.eglQueryString(c.display, EGL_EXTENSIONS);
    bool toldOfResets = false;
    if (!has_extension(extensions, "EGL_KHR_surfaceless_context") ||
        !has_extension(extensions, "EGL_KHR_no_config_context")) {
        c.why = "EGL cannot make a context without a window";
    } else if (!api.eglBindAPI(EGL_OPENGL_ES_API)) {
        c.why = "EGL offers no OpenGL ES";
    } else {
        // Told of a reset of the card where EGL can say so: a context lost that way draws nothing more.
        const bool robust = has_extension(extensions, "EGL_EXT_create_context_robustness");
        const EGLint told[] = {EGL_CONTEXT_MAJOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT,
                               EGL_LOSE_CONTEXT_ON_RESET_EXT, EGL_NONE};
        const EGLint plain[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_NONE};
        if (robust)
            c.context = api.eglCreateContext(c.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, told);
        if (c.context != EGL_NO_CONTEXT)
            toldOfResets = true;
        else
            c.context = api.eglCreateContext(c.display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, plain);
        if (c.context == EGL_NO_CONTEXT)
            c.why = "EGL cannot make an OpenGL ES 3 context";
        else if (!api.eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context))
            c.why = "the OpenGL ES 3 context cannot be made current";
    }
    if (!c.why.empty()) {
        if (c.context != EGL_NO_CONTEXT)
            api.eglDestroyContext(c.display, c.context);
        c.context = EGL_NO_CONTEXT;
        api.eglTerminate(c.display);
        c.display = EGL_NO_DISPLAY;
        return;
    }
    const auto* name = reinterpret_cast<const char*>(api.glGetString(GL_RENDERER));
    c.renderer = name ? name : "";
    const auto* glExtensions = reinterpret_cast<const char*>(api.glGetString(GL_EXTENSIONS));
    c.extensions = glExtensions ? glExtensions : "";
    if (toldOfResets) {
        const auto* version = reinterpret_cast<const char*>(api.glGetString(GL_VERSION));
        const char* query = has_extension(glExtensions, "GL_KHR_robustness")   ? "glGetGraphicsResetStatusKHR"
                            : has_extension(glExtensions, "GL_EXT_robustness") ? "glGetGraphicsResetStatusEXT"
                            : version && std::strstr(version, "OpenGL ES 3.2") ? "glGetGraphicsResetStatus"
                                                                               : nullptr;
        if (query)
            c.resetStatus = reinterpret_cast<GLenum(GL_APIENTRYP)()>(api.eglGetProcAddress(query));
    }
    // Asking whether there is a card must leave no context current: the window's own renderer makes its
    // GLX context current on this thread, and X refuses that while ours is.
    api.eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

Context& context() {
    static Context c;
    static std::once_flag once;
    std::call_once(once, [] { make(c); });
    return c;
}

// Nothing made in the context survives it: whoever drew there must draw elsewhere from now on.
void give_up(Context& c, const char* why) {
    if (c.context == EGL_NO_CONTEXT)
        return;
    api.eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    api.eglDestroyContext(c.display, c.context);
    c.context = EGL_NO_CONTEXT;
    c.lost = true;
    c.why = why;
    std::fprintf(stderr, "shim: %s; Direct3D's hardware device draws without the card from now on\n", why);
}

constexpr const char* kLost = "the OpenGL ES 3 context was lost (a power-management event took the card)";
constexpr const char* kReset = "the OpenGL ES 3 context was lost (the card was reset)";

} // namespace

bool available(const char** why) {
    Context& c = context();
    if (why)
        *why = c.why.c_str();
    return c.context != EGL_NO_CONTEXT;
}

bool make_current() {
    Context& c = context();
    if (c.context == EGL_NO_CONTEXT)
        return false;
    if (api.eglGetCurrentContext() == c.context) {
        if (c.resetStatus && c.resetStatus() != GL_NO_ERROR) {
            give_up(c, kReset);
            return false;
        }
        return true;
    }
    if (api.eglMakeCurrent(c.display, EGL_NO_SURFACE, EGL_NO_SURFACE, c.context) == EGL_TRUE)
        return true;
    if (api.eglGetError() == EGL_CONTEXT_LOST)
        give_up(c, kLost);
    return false;
}

bool lost() {
    return context().lost;
}

bool told_of_resets() {
    return context().resetStatus != nullptr;
}

void lose_context() {
    // A process that never drew on the card has no context to lose, and makes none for it.
    if (in_process())
        give_up(context(), kLost);
}

const char* renderer() {
    return context().renderer.c_str();
}

bool has_gl_extension(const char* name) {
    return has_extension(context().extensions.c_str(), name);
}

} // namespace shim::gl
