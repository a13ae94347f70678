/*
 * Start-up checks and window creation, each returning false when the program cannot go on. The
 * first two tell the player why themselves; a failed window is reported only by the return value.
 */
#include "base/program_start.h"

#include "base/file_access.h"

bool RunningOnWindows95() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // A failed version query counts as another system, so it ends in the box too.
    if (GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return true;
    MessageBoxA(nullptr, kWin95Text, kWin95Caption, MB_OK);
    return false;
}

bool FindGameFiles(int anyDrive) {
    FileAccess::LocateCd(anyDrive);
    if (FileAccess::InstallFolderFits())
        return true;
    FileAccess::ShowFolderTooLong();
    return false;
}

bool OpenProgramWindow(HINSTANCE instance, int showCommand, const char* className, int icon,
                       WNDPROC procedure, DWORD style, HWND& window) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(icon));
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    windowClass.lpszClassName = className;
    // Fails when this process has already registered `className`, so a second call with the same
    // name returns false.
    if (!RegisterClassA(&windowClass))
        return false;
    // Messages such as WM_CREATE reach `procedure` before this call returns, while `window` still
    // holds its earlier value.
    window = CreateWindowExA(WS_EX_APPWINDOW, className, className, style, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                             480, nullptr, nullptr, instance, nullptr);
    if (!window)
        return false;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    SetFocus(window);
    return true;
}
