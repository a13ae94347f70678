// d3draster's three reports of a failed Direct3D call: the fatal one that ends the process, the message box
// after a failed render-state execution, and the debug-output line of texture failures that are not fatal.
#pragma once

#include "shim/d3d.h"

class tDDraw;

// 1 when the library's last result is 0; otherwise joins the non-null texts into the message and calls the
// fatal handler with the library's display, which does not return.
int ReportD3DFailure(const char* text1, const char* text2 = nullptr, const char* text3 = nullptr,
                     const char* text4 = nullptr);
// Stores a result as the library's last and reports it when it is a failure: the form of every fatal call.
int CheckD3D(HRESULT result, const char* message);

// The fatal report: debug lines, a flip to the GDI surface, and the process's end with exit code -10.
[[noreturn]] void D3DFatalError(tDDraw* display, const char* message, HRESULT result);
// The "Direct3D Error" box; returns when it is closed.
void ShowD3DError(HRESULT result);
// The same text to the debug output only.
void TraceD3DError(HRESULT result);
// The text of a result: Direct3D's own by their names, DirectDraw's from the display object's table.
const char* D3DErrorText(HRESULT result);
// "text\nCode: %d, facility: %d, severity: %d" of a result, into a buffer of `size` bytes.
void FormatD3DResult(char* buffer, size_t size, HRESULT result);
