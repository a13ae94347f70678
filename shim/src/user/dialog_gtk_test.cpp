// The dialogs' GTK front on an X server of the test's own (Xvfb), driven by real X key and pointer events:
// Enter presses the default button that the dialog names when Enter comes, also one named after the dialog
// opened, by a page of a wizard, and hidden.
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "shim/prsht.h"
#include "shim/testing/own_x_server.h"
#include "user/dialog_internal.h"

namespace {

constexpr int kEdit = 11;
constexpr int kNull = 20;

// A folder field whose change makes a hidden button the default, so that Enter in the field presses that
// button rather than the one the dialog opened with; the dialog has OK for its default, the page leaves it
// to the wizard's Finish.
const DLGITEMTEMPLATE kDialogItems[] = {
    {"EDIT", "", kEdit, 10, 10, 120, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
    {"BUTTON", "OK", IDOK, 10, 40, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "NULL BUTTON", kNull, 70, 40, 50, 12, BS_PUSHBUTTON},
};
const DLGTEMPLATE kDialog{"Folder", DS_MODALFRAME | WS_CAPTION, 0, 0, 140, 60, "Helv", 8, kDialogItems, 3};
SHIM_DIALOG_RESOURCE(400, kDialog)
const DLGITEMTEMPLATE kPageItems[] = {
    {"EDIT", "", kEdit, 10, 10, 120, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
    {"BUTTON", "NULL BUTTON", kNull, 70, 40, 50, 12, BS_PUSHBUTTON},
};
const DLGTEMPLATE kPage{"Folder", WS_CAPTION, 0, 0, 200, 60, "Helv", 8, kPageItems, 2};
SHIM_DIALOG_RESOURCE(401, kPage)

// What the dialog and the thread that plays the user tell each other.
struct Exchange {
    std::mutex lock;
    std::condition_variable told;
    HWND top = nullptr;
    RECT edit{};
    bool changed = false;
    std::string pressed;
};
Exchange* g_exchange = nullptr;

void Tell(bool Exchange::*flag, const char* pressed = nullptr) {
    std::lock_guard hold(g_exchange->lock);
    if (flag)
        g_exchange->*flag = true;
    if (pressed)
        g_exchange->pressed = pressed;
    g_exchange->told.notify_all();
}

void Press(HWND dialog, const char* what) {
    Tell(nullptr, what);
    // A page ends its wizard as Cancel would, so that only the page says what was pressed.
    if (HWND sheet = GetParent(dialog))
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    else
        EndDialog(dialog, 1);
}

INT_PTR FolderProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG: {
        std::lock_guard hold(g_exchange->lock);
        g_exchange->top = GetParent(dialog) ? GetParent(dialog) : dialog;
        g_exchange->edit = shim::dlg::control_of(GetDlgItem(dialog, kEdit))->rect;
        return 1;
    }
    case WM_NOTIFY: {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == PSN_SETACTIVE)
            PropSheet_SetWizButtons(GetParent(dialog), PSWIZB_FINISH);
        if (code == PSN_APPLY)
            Tell(nullptr, "finish");
        return 1;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == kEdit && HIWORD(wParam) == EN_CHANGE) {
            SendMessageA(dialog, DM_SETDEFID, kNull, 0);
            Tell(&Exchange::changed);
        } else if (LOWORD(wParam) == kNull) {
            Press(dialog, "null");
        } else if (LOWORD(wParam) == IDOK) {
            Press(dialog, "ok");
        }
        return 1;
    default:
        return 0;
    }
}

void Tap(Display* x, KeySym key) {
    const KeyCode code = XKeysymToKeycode(x, key);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    XFlush(x);
}

// The user: a click into the folder field, a letter typed when asked (and the dialog's word that it took
// it), then Enter. A dialog that never shows, never hears of the letter or presses nothing is cancelled.
void PlayUser(Display* x, const std::string& title, bool type) {
    Exchange& e = *g_exchange;
    auto cancel = [&] {
        std::lock_guard hold(e.lock);
        if (e.top)
            PostMessageA(e.top, WM_COMMAND, IDCANCEL, 0);
    };
    const Window w = shim::test::wait_for_window(x, title);
    if (!w)
        return cancel();
    RECT edit;
    {
        std::lock_guard hold(e.lock);
        edit = e.edit;
    }
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(x, -1, left + (edit.left + edit.right) / 2, top + (edit.top + edit.bottom) / 2, 0);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    auto heard = [&](auto what) {
        std::unique_lock hold(e.lock);
        return e.told.wait_for(hold, std::chrono::seconds(30), what);
    };
    if (type) {
        Tap(x, XK_x);
        if (!heard([&] { return e.changed; }))
            return cancel();
    }
    Tap(x, XK_Return);
    if (!heard([&] { return !e.pressed.empty(); }))
        cancel();
}

INT_PTR RunWizard() {
    PROPSHEETPAGEA page{sizeof(PROPSHEETPAGEA),
                        PSP_USETITLE,
                        nullptr,
                        MAKEINTRESOURCEA(401),
                        nullptr,
                        "Folder",
                        FolderProc,
                        0,
                        nullptr,
                        nullptr};
    PROPSHEETHEADERA header{sizeof(PROPSHEETHEADERA),
                            PSH_PROPSHEETPAGE | PSH_WIZARD,
                            nullptr,
                            nullptr,
                            {nullptr},
                            "Setup",
                            1,
                            0,
                            &page,
                            nullptr};
    return PropertySheetA(&header);
}

TEST(DialogFront, EnterPressesTheDefaultButtonTheDialogNamesWhenEnterComes) {
    shim::test::OwnXServer server;
    if (server.display().empty())
        GTEST_SKIP() << "no Xvfb to show a dialog on";
    setenv("DISPLAY", server.display().c_str(), 1);
    if (!shim::dlg::front::available())
        GTEST_SKIP() << "no GTK to show a dialog with";
    Display* x = XOpenDisplay(server.display().c_str());
    ASSERT_NE(x, nullptr);
    XSelectInput(x, DefaultRootWindow(x), SubstructureNotifyMask);

    const struct {
        const char* name;
        bool wizard;
        bool type; // a letter typed into the field: the hidden button becomes the default
        const char* pressed;
    } cases[] = {
        {"dialog as opened", false, false, "ok"},
        {"dialog after the field changed", false, true, "null"},
        {"wizard page as opened", true, false, "finish"},
        {"wizard page after the field changed", true, true, "null"},
    };
    for (const auto& c : cases) {
        Exchange exchange;
        g_exchange = &exchange;
        std::thread user(PlayUser, x, c.wizard ? "Setup" : "Folder", c.type);
        if (c.wizard)
            RunWizard();
        else
            DialogBoxParamA(nullptr, MAKEINTRESOURCEA(400), nullptr, FolderProc, 0);
        user.join();
        EXPECT_EQ(exchange.pressed, c.pressed) << c.name;
        g_exchange = nullptr;
    }
    XCloseDisplay(x);
}

} // namespace
