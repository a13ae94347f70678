#include "game3d/port_choice.h"

#include <cstdio>
#include <cstring>

#include "base/config_flags.h"

bool ChoosePort(uint32_t word, PortChoice* choice) {
    switch (word & ConfigBit::DisplayNibble) {
    case ConfigBit::FullScreenSoftware:
        *choice = {kPortModeCustom, 1, "system\\softraster.dll", true, false};
        return true;
    case ConfigBit::WindowSoftware:
        *choice = {kPortModeWindow, 0, "system\\softraster.dll", true, false};
        return true;
    case ConfigBit::FullScreenHardware:
        *choice = {kPortModeCustom, 1, "system\\d3draster.dll", false, true};
        return true;
    default:
        return false;
    }
}

tPortSettings MakePortSettings(HWND window, const PortChoice& choice) {
    tPortSettings settings{};
    settings.window = window;
    settings.mode = choice.mode;
    settings.width = 640;
    settings.height = 480;
    settings.depth = 16;
    settings.hardware = choice.hardware;
    settings.userFlag = 0;
    settings.driverPath[0] = '\0';
    return settings;
}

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

int SetDriverPath(tPortSettings* settings, const char* resolvedFile) {
    settings->driverPath[0] = '\0';
    const char* dot = std::strrchr(resolvedFile, '.');
    const char* slash = std::strrchr(resolvedFile, '\\');
    if (const char* other = std::strrchr(resolvedFile, '/'); other && (!slash || other > slash))
        slash = other;
    const size_t length =
        (dot && (!slash || dot > slash)) ? size_t(dot - resolvedFile) : std::strlen(resolvedFile);
    if (length == 0 || length >= sizeof settings->driverPath)
        return 0;
    std::memcpy(settings->driverPath, resolvedFile, length);
    settings->driverPath[length] = '\0';
    return 1;
}
