#include "input/message_pump.h"

#include "shim/windows.h"

HWND MainWindow = nullptr;

int PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, MainWindow, 0, 0, PM_NOREMOVE)) {
        if (!GetMessageA(&message, MainWindow, 0, 0))
            return 0;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return 1;
}
