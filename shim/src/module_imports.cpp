// The library's side of its imports (see shim/module_imports.h): the functions a loaded library calls of
// the system, forwarding to the program's, which the loader hands over through shim_bind_imports. A library
// used without the loader (plain dlopen) writes its debug output nowhere and answers its boxes with OK.
#include "shim/module_imports.h"
#include "shim/winbase.h"
#include "shim/winuser.h"

namespace {

void (*gOutputDebugString)(LPCSTR) = nullptr;
int (*gMessageBox)(HWND, LPCSTR, LPCSTR, UINT) = nullptr;

template <class T> void Bind(shim_imports::Resolver resolve, const char* name, T& slot) {
    slot = reinterpret_cast<T>(resolve(name));
}

} // namespace

extern "C" [[gnu::visibility("default"), gnu::used]] void shim_bind_imports(shim_imports::Resolver resolve) {
    if (!resolve)
        return;
    Bind(resolve, "OutputDebugStringA", gOutputDebugString);
    Bind(resolve, "MessageBoxA", gMessageBox);
}

void OutputDebugStringA(LPCSTR text) {
    if (gOutputDebugString)
        gOutputDebugString(text);
}

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    return gMessageBox ? gMessageBox(owner, text, caption, type) : IDOK;
}
