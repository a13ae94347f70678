// setup's entry, its title window and the order of the installation.
#include <cstring>

#include "install/setup/setup.h"

// Runs the installation from behind a maximized title window. WinMain picks the language, turns
// away other platforms, works out the source folder, opens the window and pumps messages until the
// quit message. A one-second timer set in WM_CREATE starts RunInstallSequence, which goes through
// licence, wizard, copying, registry, Start menu and finish dialog, and a second timer then ends
// the run. These steps share g_Install, so the instance, the texts and the source folder have to
// be set before the window exists.
InstallState g_Install;

namespace {

constexpr UINT_PTR kStartTimer = 1;
constexpr UINT_PTR kCloseTimer = 2;
constexpr UINT kTimerMs = 1000;
constexpr DWORD kWindows95 = 1; // the platform id of the Windows 95 family

} // namespace

void RunInstallSequence(HWND titleWindow) {
    if (DialogBoxA(g_Install.instance, MAKEINTRESOURCEA(kLicenceDialog), titleWindow, LicenceProc) != 1)
        return;
    // The result is 64 bits wide so that -1 for a cancelled wizard stays apart from a 32-bit
    // component mask. Zero is a valid answer: an installation is already there.
    const int64_t wizard = RunInstallWizard(g_Install.instance, titleWindow, SetupBitflag::kAllComponents);
    if (wizard < 0)
        return;
    uint32_t components = static_cast<uint32_t>(wizard);
    if (InstallComponents(titleWindow, components) == -1) {
        RollbackInstall(components);
        g_Install.failed = true;
        return;
    }
    // Merged after the copy, so that a rollback gets just what this run asked for while the
    // registry records old and new together. With 0 from the wizard and existing flags 3, the
    // value written is 3.
    components |= g_Install.existingComponents;
    if (WriteRegistryEntries(components) != 0)
        g_Install.failed = true;
    else
        g_Install.installed = true;
    CreateStartMenuGroup();
    DialogBoxA(g_Install.instance, MAKEINTRESOURCEA(kFinishDialog), titleWindow, FinishProc);
}

LRESULT TitleWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_CREATE:
        PaintTitleBitmap(hwnd, kTitleBitmap);
        SetTimer(hwnd, kStartTimer, kTimerMs, nullptr);
        return 0;
    case WM_PAINT: {
        // BeginPaint and EndPaint mark the window as painted; without them Windows would keep
        // sending WM_PAINT. The picture is drawn afterwards through its own device context, over
        // the whole client area.
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        PaintTitleBitmap(hwnd, kTitleBitmap);
        return 0;
    }
    case WM_TIMER:
        if (wParam == kStartTimer) {
            // A timer repeats until it is killed. The dialogs of the sequence pump messages
            // themselves, so a timer left running would start a second installation inside the
            // first.
            KillTimer(hwnd, kStartTimer);
            RunInstallSequence(hwnd);
            SetTimer(hwnd, kCloseTimer, kTimerMs, nullptr);
        } else if (wParam == kCloseTimer) {
            KillTimer(hwnd, kCloseTimer);
            SendMessageA(hwnd, WM_DESTROY, 0, 0);
        }
        return 0;
    case WM_CLOSE:
        // Only the outside closes the title window (a signal, the session ending, Alt+F4); setup ends itself
        // by its timer. Closed so before the game was installed, the run failed.
        if (!g_Install.installed) {
            g_Install.failed = true;
            g_Install.endRequested = true;
        }
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

HWND CreateTitleWindow() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = TitleWindowProc;
    wc.hInstance = g_Install.instance;
    wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    wc.lpszClassName = SetupText(10);
    if (!RegisterClassA(&wc))
        return nullptr;
    HWND window = CreateWindowExA(0, SetupText(10), SetupText(10), WS_POPUP, 0, 0, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, g_Install.instance, nullptr);
    if (!window)
        return nullptr;
    g_Install.titleWindow = window;
    ShowWindow(window, SW_SHOWMAXIMIZED);
    UpdateWindow(window);
    return window;
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    g_Install.instance = instance;
    // The texts are loaded before the platform check so that its message box can already use them.
    switch (Launcher::ChooseLanguage(commandLine, &g_Install.systemLanguage)) {
    case Launcher::Language::German:
        SetupTextsGerman();
        break;
    case Launcher::Language::French:
        SetupTextsFrench();
        break;
    case Launcher::Language::English:
        SetupTextsEnglish();
        break;
    }
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version) || version.dwPlatformId != kWindows95) {
        MessageBoxA(nullptr, SetupText(21), SetupText(22), MB_OK);
        return 0;
    }

    char module[kPathSize] = {};
    GetModuleFileNameA(nullptr, module, sizeof module);
    const std::string file = module;
    const size_t cut = file.find_last_of("\\/");
    // "D:\SETUP\SETUP.EXE" gives "D:\SETUP"; a name without a separator gives an empty folder.
    g_Install.sourceFolder = cut == std::string::npos ? std::string() : file.substr(0, cut);

    if (!CreateTitleWindow())
        return 0;
    MSG msg;
    // GetMessageA returns 0 for the quit message and -1 for an error; the comparison ends the loop
    // on both.
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    // A script or a package manager that runs setup learns of a failure it has no eyes to see.
    return g_Install.failed ? 1 : 0;
}
