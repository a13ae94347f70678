/*
 * Sends diagnostic text to the debugger and, on a failed check, asks the user whether to go on.
 * All platform work goes through three replaceable function pointers, which start at the Win32
 * defaults.
 */
#include "engine/fatal_check.h"

#include <cstring>
#include <initializer_list>

#include "shim/winbase.h"
#include "shim/winuser.h"

namespace {

void DefaultDebugOutput(const char* text) {
    OutputDebugStringA(text);
}

bool DefaultFatalBox(const char* text) {
    // Any result but OK counts as Cancel, including the 0 that MessageBoxA gives when it cannot
    // show the box.
    return MessageBoxA(nullptr, text, "Error", MB_OKCANCEL | MB_ICONERROR | MB_DEFBUTTON2) == IDOK;
}

void DefaultFatalExit(int code) {
    ExitProcess(static_cast<UINT>(code));
}

DebugOutputFn s_debugOutput = DefaultDebugOutput;
FatalBoxFn s_fatalBox = DefaultFatalBox;
FatalExitFn s_fatalExit = DefaultFatalExit;

void Append(char* text, const char* s) {
    if (!s)
        return;
    size_t used = std::strlen(text);
    // One byte is kept for the terminator strncat adds. With 250 characters used, 5 more fit; at
    // 255 the room is 0 and nothing is added.
    size_t room = kFatalCheckTextSize - 1 - used;
    std::strncat(text, s, room);
}

} // namespace

void DebugPrint(const char* s1, const char* s2, const char* s3, const char* s4, const char* s5,
                const char* s6, const char* s7) {
    for (const char* s : {s1, s2, s3, s4, s5, s6, s7})
        if (s)
            s_debugOutput(s);
}

bool FatalCheck(bool condition, const char* s1, const char* s2, const char* s3, const char* s4,
                const char* s5) {
    if (condition)
        return true;
    char text[kFatalCheckTextSize] = {};
    for (const char* s : {s1, s2, s3, s4, s5})
        Append(text, s);
    if (!s_fatalBox(text))
        s_fatalExit(kFatalCheckExitCode);
    // Reached after OK, or when a replaced exit function returns.
    return false;
}

DebugOutputFn SetDebugOutput(DebugOutputFn fn) {
    DebugOutputFn old = s_debugOutput;
    s_debugOutput = fn ? fn : DefaultDebugOutput;
    return old;
}

FatalBoxFn SetFatalBox(FatalBoxFn fn) {
    FatalBoxFn old = s_fatalBox;
    s_fatalBox = fn ? fn : DefaultFatalBox;
    return old;
}

FatalExitFn SetFatalExit(FatalExitFn fn) {
    FatalExitFn old = s_fatalExit;
    s_fatalExit = fn ? fn : DefaultFatalExit;
    return old;
}
