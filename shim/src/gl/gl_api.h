// EGL and OpenGL ES 3, opened at their first use like SDL: a program that never draws with Direct3D on
// the graphics card never maps them (nor the driver libraries under them). The stand-in's sources include
// this header instead of the GL headers' prototypes; their calls go through the tables that load() fills.
#pragma once

#define EGL_NO_PROTOTYPES
// This and the define above it must come before the includes, because the Khronos headers test
// them while they are being read. They drop the function declarations but keep the constants, the
// handle types and the PFN...PROC pointer types that the lists below are built on. A source that
// calls glClear() directly then fails to compile instead of linking against the library. Including
// a GL header ahead of this one undoes that, since its include guard makes the second reading
// empty.
#define GL_GLES_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

namespace shim::gl {

// A list to be expanded with whatever macro is passed as X, which receives a function's name and
// its pointer type. It is expanded once for the members of Api and once for the symbol table in
// gl_api.cpp, so a line added here gives both and the two cannot drift apart. The name is also
// turned into the string that is looked up, so it must be spelled exactly as the library exports
// it, and nothing checks that the type beside it belongs to it. Every line but the last needs its
// backslash, and a // comment inside would swallow the lines after it.
#define SHIM_EGL_FUNCTIONS(X)                                                                                \
    X(eglBindAPI, PFNEGLBINDAPIPROC)                                                                         \
    X(eglCreateContext, PFNEGLCREATECONTEXTPROC)                                                             \
    X(eglDestroyContext, PFNEGLDESTROYCONTEXTPROC)                                                           \
    X(eglGetCurrentContext, PFNEGLGETCURRENTCONTEXTPROC)                                                     \
    X(eglGetError, PFNEGLGETERRORPROC)                                                                       \
    X(eglGetProcAddress, PFNEGLGETPROCADDRESSPROC)                                                           \
    X(eglGetPlatformDisplay, PFNEGLGETPLATFORMDISPLAYPROC)                                                   \
    X(eglInitialize, PFNEGLINITIALIZEPROC)                                                                   \
    X(eglMakeCurrent, PFNEGLMAKECURRENTPROC)                                                                 \
    X(eglQueryString, PFNEGLQUERYSTRINGPROC)                                                                 \
    X(eglTerminate, PFNEGLTERMINATEPROC)

// The same scheme for GL ES, with names looked up in libGLESv2.so.2. Some entries, such as
// glTexImage3D and glGenVertexArrays, came with ES 3.0, so a library that exports only ES 2 fails
// to load as a whole. For that reason a function that only some drivers have does not belong here:
// the reset status query is fetched in gl_context.cpp through eglGetProcAddress, after the
// extension strings or the version have shown that it exists. Having the pointers is not enough to
// draw: these calls also need a context current on the calling thread, which make_current() sees
// to.
#define SHIM_GLES_FUNCTIONS(X)                                                                               \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                                                               \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                                                                 \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                                                                     \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)                                                           \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)                                                         \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                                                                   \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)                                                           \
    X(glBlendFunc, PFNGLBLENDFUNCPROC)                                                                       \
    X(glBufferData, PFNGLBUFFERDATAPROC)                                                                     \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC)                                             \
    X(glClear, PFNGLCLEARPROC)                                                                               \
    X(glClearColor, PFNGLCLEARCOLORPROC)                                                                     \
    X(glClearDepthf, PFNGLCLEARDEPTHFPROC)                                                                   \
    X(glColorMask, PFNGLCOLORMASKPROC)                                                                       \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                                                               \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                                                               \
    X(glCreateShader, PFNGLCREATESHADERPROC)                                                                 \
    X(glCullFace, PFNGLCULLFACEPROC)                                                                         \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                                                               \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)                                                     \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                                                               \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)                                                   \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                                                                 \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                                                             \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)                                                     \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                                                                       \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                                                                       \
    X(glDisable, PFNGLDISABLEPROC)                                                                           \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                                                                     \
    X(glEnable, PFNGLENABLEPROC)                                                                             \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC)                                           \
    X(glFinish, PFNGLFINISHPROC)                                                                             \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC)                                           \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)                                                 \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                                                                     \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)                                                           \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)                                                         \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                                                                   \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)                                                           \
    X(glGetError, PFNGLGETERRORPROC)                                                                         \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)                                                       \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                                                                 \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)                                                         \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                                                                   \
    X(glGetString, PFNGLGETSTRINGPROC)                                                                       \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)                                                     \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                                                                   \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                                                                   \
    X(glReadPixels, PFNGLREADPIXELSPROC)                                                                     \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)                                                   \
    X(glScissor, PFNGLSCISSORPROC)                                                                           \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                                                                 \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                                                                     \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC)                                                                     \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                                                               \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                                                               \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC)                                                               \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                                                                       \
    X(glUniform2f, PFNGLUNIFORM2FPROC)                                                                       \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                                                                     \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)                                                   \
    X(glViewport, PFNGLVIEWPORTPROC)

// One pointer per listed function, named like the function itself, so a call reads
// api.glClear(...). The single instance has static storage and no initializer, so the pointers
// start out null and a call made before load() jumps to address zero. After a failed load() the
// table must not be relied on either: EGL is opened first, so its half can be filled while the GL
// ES half is not. gl_context.cpp keeps to this by giving up on the context when load() fails, and
// by testing for EGL_NO_CONTEXT before later calls through the table.
struct Api {
// Swaps the pair round into a declaration: X(glClear, PFNGLCLEARPROC) becomes `PFNGLCLEARPROC
// glClear;`. The semicolon has to come from this macro because the lists put nothing between their
// entries. The #undef afterwards keeps the helper from leaking into the sources that include this
// header.
#define SHIM_GL_MEMBER(name, type) type name;
    // No semicolon follows either expansion, as each member already ends with its own. Both lists
    // land in the same struct, so a function named twice, within one list or across the two, is a
    // duplicate member and stops the build.
    SHIM_EGL_FUNCTIONS(SHIM_GL_MEMBER)
    SHIM_GLES_FUNCTIONS(SHIM_GL_MEMBER)
#undef SHIM_GL_MEMBER
};

// EGL's and GL ES's functions; valid once load() has answered true.
extern Api api;

// Loads EGL and GL ES once; false, with the reason in `why`, when either is not installed or lacks a
// function.
bool load(const char** why);

// Whether EGL is mapped in the process (a test's check that a path did not load it).
bool in_process();

} // namespace shim::gl
