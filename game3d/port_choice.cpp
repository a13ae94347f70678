/*
 * Turns the display bits of a settings word into the record a render port is opened with. The
 * choice supplies the mode and hardware flag, and the driver path starts empty until a resolved
 * library file is copied in. When that path is refused as too long, its part below the program's
 * folder can be tried instead.
 */
#include "game3d/port_choice.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "base/config_flags.h"

bool ChoosePort(uint32_t word, PortChoice* choice) {
    // Only the nibble counts, so 0x640FF chooses the same as 0x60000. A refused word leaves the
    // choice unwritten.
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

int SetDriverPath(tPortSettings* settings, const char* resolvedFile) {
    settings->driverPath[0] = '\0';
    const char* dot = std::strrchr(resolvedFile, '.');
    const char* slash = std::strrchr(resolvedFile, '\\');
    // Either kind of slash may come last. A dot before it belongs to a folder, so
    // C:\ktx.98\softraster keeps all its 20 characters.
    if (const char* other = std::strrchr(resolvedFile, '/'); other && (!slash || other > slash))
        slash = other;
    const size_t length =
        (dot && (!slash || dot > slash)) ? size_t(dot - resolvedFile) : std::strlen(resolvedFile);
    // The length must stay below the field's size to leave room for the terminator.
    if (length == 0 || length >= sizeof settings->driverPath)
        return 0;
    std::memcpy(settings->driverPath, resolvedFile, length);
    settings->driverPath[length] = '\0';
    return 1;
}

const char* BelowProgramFolder(const char* resolvedFile, const char* programFile) {
    const char* slash = std::strrchr(programFile, '\\');
    if (!slash)
        return nullptr;
    const size_t folder = size_t(slash - programFile) + 1; // with its backslash
    // A path no longer than the folder has nothing below it, and the loop below may not read past
    // its end.
    if (std::strlen(resolvedFile) <= folder)
        return nullptr;
    for (size_t i = 0; i < folder; ++i)
        if (std::tolower(static_cast<unsigned char>(resolvedFile[i])) !=
            std::tolower(static_cast<unsigned char>(programFile[i])))
            return nullptr;
    // Points into the caller's resolved path, with its spelling kept.
    return resolvedFile + folder;
}
