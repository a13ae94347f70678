/*
 * Turns an HRESULT into text and reports it in one of three ways: a fatal report that ends the
 * process, a message box, or a line of debug output. All three go through FormatD3DResult, which
 * asks D3DErrorText for the wording. The fatal path starts in CheckD3D, which stores the result in
 * g_D3D.lastResult. ReportD3DFailure then reads it back from there, so the result has to be stored
 * before the report is asked for.
 */
#include "render/d3d/d3d_errors.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "display/ddraw_display.h"
#include "render/d3d/d3d_library.h"
#include "shim/winbase.h"
#include "shim/winuser.h"

namespace {

struct D3DResultName {
    HRESULT result;
    const char* text;
};

#define D3D_RESULT(name)                                                                                     \
    { name, #name }
// Direct3D's own results answer with their names.
constexpr D3DResultName kD3DResults[] = {
    D3D_RESULT(D3DERR_BADMAJORVERSION),         D3D_RESULT(D3DERR_BADMINORVERSION),
    D3D_RESULT(D3DERR_EXECUTE_CREATE_FAILED),   D3D_RESULT(D3DERR_EXECUTE_DESTROY_FAILED),
    D3D_RESULT(D3DERR_EXECUTE_LOCK_FAILED),     D3D_RESULT(D3DERR_EXECUTE_UNLOCK_FAILED),
    D3D_RESULT(D3DERR_EXECUTE_LOCKED),          D3D_RESULT(D3DERR_EXECUTE_NOT_LOCKED),
    D3D_RESULT(D3DERR_EXECUTE_FAILED),          D3D_RESULT(D3DERR_EXECUTE_CLIPPED_FAILED),
    D3D_RESULT(D3DERR_TEXTURE_NO_SUPPORT),      D3D_RESULT(D3DERR_TEXTURE_CREATE_FAILED),
    D3D_RESULT(D3DERR_TEXTURE_DESTROY_FAILED),  D3D_RESULT(D3DERR_TEXTURE_LOCK_FAILED),
    D3D_RESULT(D3DERR_TEXTURE_UNLOCK_FAILED),   D3D_RESULT(D3DERR_TEXTURE_LOAD_FAILED),
    D3D_RESULT(D3DERR_TEXTURELOCKED),           D3D_RESULT(D3DERR_TEXTURE_NOT_LOCKED),
    D3D_RESULT(D3DERR_MATRIX_CREATE_FAILED),    D3D_RESULT(D3DERR_MATRIX_DESTROY_FAILED),
    D3D_RESULT(D3DERR_MATRIX_SETDATA_FAILED),   D3D_RESULT(D3DERR_SETVIEWPORTDATA_FAILED),
    D3D_RESULT(D3DERR_MATERIAL_CREATE_FAILED),  D3D_RESULT(D3DERR_MATERIAL_DESTROY_FAILED),
    D3D_RESULT(D3DERR_MATERIAL_SETDATA_FAILED), D3D_RESULT(D3DERR_LIGHT_SET_FAILED),
};
#undef D3D_RESULT
// Ties the table to its 26 entries, so that one added or dropped by accident stops the build.
static_assert(sizeof(kD3DResults) / sizeof(kD3DResults[0]) == 26);

constexpr size_t kMessageSize = 256;

} // namespace

// A linear search by value. A result of 0 is not in the table either, so it also goes to the
// display's table, or to the fixed text when no display is set.
const char* D3DErrorText(HRESULT result) {
    for (const D3DResultName& r : kD3DResults)
        if (r.result == result)
            return r.text;
    // Every other result is DirectDraw's, or none: the display object's table knows them.
    if (g_D3D.display)
        return g_D3D.display->ErrorText(result);
    return "Unrecognized error value.";
}

void FormatD3DResult(char* buffer, size_t size, HRESULT result) {
    // The shifts work on an unsigned copy, because a failed HRESULT is negative and would drag its
    // sign bit along. For example, 0x80004005 gives code 16389, facility 0 and severity 1.
    const auto bits = static_cast<uint32_t>(result);
    std::snprintf(buffer, size, "%s\nCode: %d, facility: %d, severity: %d", D3DErrorText(result),
                  static_cast<int>(bits & 0xFFFF), static_cast<int>((bits >> 16) & 0x1FFF),
                  static_cast<int>(bits >> 31));
}

void D3DFatalError(tDDraw* display, const char* message, HRESULT result) {
    OutputDebugStringA("D3D FATAL ERROR\n");
    // The flip comes before any further reporting, so that the GDI surface is the one on the
    // screen. Without a display or a DirectDraw object the step is left out.
    if (display)
        if (IDirectDraw* dd = display->GetDirectDraw())
            dd->FlipToGDISurface();
    // The 16 extra bytes hold the "D3D: '" prefix and the closing quote and newline around a
    // message of full length.
    char line[kMessageSize + 16];
    std::snprintf(line, sizeof line, "D3D: '%s'\n", message ? message : "");
    OutputDebugStringA(line);
    char text[kMessageSize];
    FormatD3DResult(text, sizeof text, result);
    std::snprintf(line, sizeof line, "%s\n", text);
    OutputDebugStringA(line);
    OutputDebugStringA("IMMEDIATE EXIT\n");
    // The run time's normal exit: the program's exit handlers run and carry the whole code.
    std::exit(kD3DFatalExitCode);
}

int ReportD3DFailure(const char* text1, const char* text2, const char* text3, const char* text4) {
    if (g_D3D.lastResult == 0)
        return 1;
    // The parts are joined without separators. Each strncat gets the room still left less one byte
    // for the terminator, so a long message is cut at 255 characters.
    char message[kMessageSize];
    message[0] = '\0';
    for (const char* part : {text1, text2, text3, text4})
        if (part)
            std::strncat(message, part, sizeof message - std::strlen(message) - 1);
    D3DFatalHandler handler = g_D3D.fatalHandler ? g_D3D.fatalHandler : D3DFatalError;
    handler(g_D3D.display, message, g_D3D.lastResult);
    // A handler that came back (a test's) leaves the failure to the caller.
    return 0;
}

// A success is stored too, which clears an earlier failure. The return value is 1 on success, and
// 0 when a replaced handler came back.
int CheckD3D(HRESULT result, const char* message) {
    g_D3D.lastResult = result;
    return ReportD3DFailure(message);
}

void ShowD3DError(HRESULT result) {
    char text[kMessageSize];
    FormatD3DResult(text, sizeof text, result);
    OutputDebugStringA(text);
    MessageBoxA(nullptr, text, "Direct3D Error", MB_OK | MB_ICONHAND);
}

void TraceD3DError(HRESULT result) {
    char text[kMessageSize];
    FormatD3DResult(text, sizeof text, result);
    OutputDebugStringA(text);
}
