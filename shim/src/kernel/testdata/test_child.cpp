// A child program for the process tests.
//   exit N     ExitProcess(N)          cexit N   exit(N)          return N   return N from main
//   crashexit N  exit(N), then a crash in the last exit handler (after the stand-in's own)
//   wait       blocks until killed
//   report F   writes its arguments, current directory and exit channel setting to F, one per line
//   windows    shows a window "Child window" and a message box "Child box" on it, until killed
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shim/windows.h"

namespace {

bool s_crashAtExit = false;

void CrashIfAsked() {
    if (s_crashAtExit)
        std::abort();
}

// Registered before every constructor of default priority, the stand-in's among them, so it runs last.
[[gnu::constructor(101)]] void RegisterCrashAtExit() {
    std::atexit(CrashIfAsked);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 1;
    const char* mode = argv[1];
    const int value = argc > 2 ? static_cast<int>(std::strtol(argv[2], nullptr, 0)) : 0;
    if (!std::strcmp(mode, "exit"))
        ExitProcess(static_cast<UINT>(value));
    if (!std::strcmp(mode, "cexit"))
        std::exit(value);
    if (!std::strcmp(mode, "crashexit")) {
        s_crashAtExit = true;
        std::exit(value);
    }
    if (!std::strcmp(mode, "return"))
        return value;
    if (!std::strcmp(mode, "wait")) {
        for (;;)
            pause();
    }
    if (!std::strcmp(mode, "report") && argc > 2) {
        FILE* f = std::fopen(argv[2], "w");
        if (!f)
            return 2;
        for (int i = 0; i < argc; ++i)
            std::fprintf(f, "arg %s\n", argv[i]);
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(sizeof cwd, cwd);
        std::fprintf(f, "cwd %s\n", cwd);
        std::fprintf(f, "channel %s\n", std::getenv("SHIM_EXIT_FD") ? "visible" : "hidden");
        std::fclose(f);
        return 0;
    }
    if (!std::strcmp(mode, "windows")) {
        WNDCLASSA type{};
        type.lpfnWndProc = DefWindowProcA;
        type.lpszClassName = "child";
        RegisterClassA(&type);
        HWND window = CreateWindowExA(0, "child", "Child window", WS_OVERLAPPEDWINDOW, 0, 0, 160, 120,
                                      nullptr, nullptr, nullptr, nullptr);
        ShowWindow(window, SW_SHOW);
        MessageBoxA(window, "Child box", "Child box", MB_OK);
        for (;;)
            pause();
    }
    return 1;
}
