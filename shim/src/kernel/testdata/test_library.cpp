// A tiny library for the loader tests: two exports in its table, one visible function that is not.
#include "shim/export.h"
#include "shim/winbase.h"

namespace {
int created = 0;
}

extern "C" int CreateTestDriver(int** driver) {
    static int object = 0;
    *driver = &object;
    return ++created;
}
SHIM_EXPORT("?CreateCPlimDrv@@YAHPAPAVCPlimDrv@@@Z", CreateTestDriver)

extern "C" int TestTwice(int value) {
    return value * 2;
}
SHIM_EXPORT("gfxiCreate", TestTwice)

// Visible to the host's loader, but not in the table: never found by GetProcAddress.
extern "C" [[gnu::visibility("default")]] int NotInTable() {
    return 7;
}

// Writes through the program's debug output: the library's import of it is bound at load.
extern "C" void TestSay(const char* text) {
    OutputDebugStringA(text);
}
SHIM_EXPORT("TestSay", TestSay)
