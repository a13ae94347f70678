#include "base/driver_library.h"

#include <cstdio>
#include <cstring>

const char* DriverLibraryFile(const char* library) {
    static const struct {
        const char* library;
        const char* file;
    } kLibraries[] = {
        {"system\\softraster.dll", "softraster.so"},
        {"system\\d3draster.dll", "d3draster.so"},
        {"system\\dsaudio.dll", "dsaudio.so"},
        {"system\\mmxmixer.dll", "mmxmixer.so"},
    };
    for (const auto& entry : kLibraries)
        if (std::strcmp(entry.library, library) == 0)
            return entry.file;
    return nullptr;
}

int ResolveDriverLibrary(const char* library, char (&out)[FileAccess::kPathSize]) {
    out[0] = '\0';
    const char* file = DriverLibraryFile(library);
    if (!file)
        return 0;
    // An installed game has its drivers in the SYSTEM folder the installer made; a build tree has them
    // beside the program.
    char inSystem[FileAccess::kPathSize];
    std::snprintf(inSystem, sizeof inSystem, "system\\%s", file);
    return FileAccess::ResolvePath(inSystem, out) || FileAccess::ResolvePath(file, out);
}
