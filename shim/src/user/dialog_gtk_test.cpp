// The dialogs' GTK front on an X server of the test's own (Xvfb), driven by real X key and pointer events:
// Enter presses the default button that the dialog names when Enter comes, also one named after the dialog
// opened, by a page of a wizard, and hidden.
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "shim/prsht.h"
#include "shim/shlobj.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/testing/one_page_wizard.h"
#include "shim/testing/own_x_server.h"
#include "shim/windows.h"
#include "user/dialog_internal.h"
#include "user/gtk_api.h"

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
    RECT radio{};
    bool changed = false;
    bool programmed = false;
    std::string pressed;
    std::vector<std::string> heard;
    std::vector<std::string> shown;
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

// Records what the dialog saw of its controls at a step the test asked for.
void Show(const std::string& seen) {
    std::lock_guard hold(g_exchange->lock);
    g_exchange->shown.push_back(seen);
    g_exchange->told.notify_all();
}

// Records what a control told its dialog; OK and Cancel end it.
INT_PTR Hear(HWND dialog, WPARAM wParam) {
    {
        std::lock_guard hold(g_exchange->lock);
        g_exchange->heard.push_back(std::to_string(LOWORD(wParam)) + " told " +
                                    std::to_string(HIWORD(wParam)));
        g_exchange->told.notify_all();
    }
    if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)
        EndDialog(dialog, LOWORD(wParam));
    return 1;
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

void Tap(Display* x, KeySym key, bool shifted = false) {
    const KeyCode shift = XKeysymToKeycode(x, XK_Shift_L);
    const KeyCode code = XKeysymToKeycode(x, key);
    if (shifted)
        XTestFakeKeyEvent(x, shift, True, CurrentTime);
    XTestFakeKeyEvent(x, code, True, CurrentTime);
    XTestFakeKeyEvent(x, code, False, CurrentTime);
    if (shifted)
        XTestFakeKeyEvent(x, shift, False, CurrentTime);
    XFlush(x);
}

// The dialog's top window, as its procedure recorded it on opening.
HWND DialogTop() {
    std::lock_guard hold(g_exchange->lock);
    return g_exchange->top;
}

// What a user who meets no dialog, or no answer from it, does: cancels it, so that the test goes on.
void CancelDialog() {
    std::lock_guard hold(g_exchange->lock);
    if (g_exchange->top)
        PostMessageA(g_exchange->top, WM_COMMAND, IDCANCEL, 0);
}

// Waits, within a guard, for the dialog to tell what the user waits for.
template <class Told> bool Heard(Told told) {
    std::unique_lock hold(g_exchange->lock);
    return g_exchange->told.wait_for(hold, std::chrono::seconds(30), told);
}

// A click into the middle of a control of the window.
void ClickInto(Display* x, Window w, RECT Exchange::*control) {
    RECT place;
    {
        std::lock_guard hold(g_exchange->lock);
        place = g_exchange->*control;
    }
    int left = 0, top = 0;
    Window child = 0;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), 0, 0, &left, &top, &child);
    XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
    XTestFakeMotionEvent(x, -1, left + (place.left + place.right) / 2, top + (place.top + place.bottom) / 2,
                         0);
    XTestFakeButtonEvent(x, 1, True, CurrentTime);
    XTestFakeButtonEvent(x, 1, False, CurrentTime);
    XFlush(x);
}

// The user: a click into the folder field, a letter typed when asked (and the dialog's word that it took
// it), then Enter.
void PlayUser(Display* x, const std::string& title, bool type) {
    const Window w = shim::test::wait_for_window(x, title);
    if (!w)
        return CancelDialog();
    ClickInto(x, w, &Exchange::edit);
    if (type) {
        Tap(x, XK_x);
        if (!Heard([] { return g_exchange->changed; }))
            return CancelDialog();
    }
    Tap(x, XK_Return);
    if (!Heard([] { return !g_exchange->pressed.empty(); }))
        CancelDialog();
}

INT_PTR RunWizard() {
    return shim::test::OnePageWizard(401, "Folder", FolderProc, "Setup").Run();
}

// One X server for every test: the toolkit opens its display once a process.
class DialogFront : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        server = new shim::test::OwnXServer;
        if (server->display().empty())
            return;
        setenv("DISPLAY", server->display().c_str(), 1);
        if (!shim::dlg::front::available())
            return;
        x = XOpenDisplay(server->display().c_str());
        if (x)
            shim::test::watch_top_level_windows(x);
    }
    static void TearDownTestSuite() {
        if (x)
            XCloseDisplay(x);
        x = nullptr;
        delete server;
        server = nullptr;
    }
    void SetUp() override {
        if (server->display().empty())
            GTEST_SKIP() << "no Xvfb to show a dialog on";
        if (!shim::dlg::front::available())
            GTEST_SKIP() << "no GTK to show a dialog with";
        ASSERT_NE(x, nullptr);
    }
    static inline shim::test::OwnXServer* server = nullptr;
    static inline Display* x = nullptr;
};

TEST_F(DialogFront, EnterPressesTheDefaultButtonTheDialogNamesWhenEnterComes) {
    const struct {
        const char* name;
        bool wizard;
        bool type; // a letter typed into the field: the hidden button becomes the default
        const char* pressed;
    } cases[] = {
        {"dialog as opened", false, false, "ok"},
        {"dialog after the field changed", false, true, "null"},
        {"wizard page as opened", true, false, "finish"},
        {"wizard page after the field changed", true, true, "finish"},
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
}

// ---- What the controls tell ----

constexpr int kBox = 12, kFirstRadio = 13, kSecondRadio = 14, kLines = 15;
constexpr UINT kChangeAll = WM_USER + 100;
const DLGITEMTEMPLATE kNoticeItems[] = {
    {"EDIT", "", kEdit, 10, 10, 120, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
    {"BUTTON", "Box", kBox, 10, 28, 60, 10, WS_VISIBLE | BS_AUTOCHECKBOX},
    {"BUTTON", "A", kFirstRadio, 10, 40, 30, 10, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
    {"BUTTON", "B", kSecondRadio, 50, 40, 30, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"LISTBOX", "", kLines, 10, 52, 120, 30, WS_VISIBLE | LBS_NOTIFY | WS_GROUP},
    {"BUTTON", "OK", IDOK, 10, 88, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
const DLGTEMPLATE kNotices{"Notices", DS_MODALFRAME | WS_CAPTION, 0, 0, 140, 108, "Helv", 8, kNoticeItems, 6};
SHIM_DIALOG_RESOURCE(402, kNotices)

// Every control changed by the program while the dialog opens and again while it shows; every notice the
// dialog hears is kept, with the field's text as the dialog reads it then.
INT_PTR NoticeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    auto set = [dialog](const char* text, UINT box, UINT first, int line) {
        SetDlgItemTextA(dialog, kEdit, text);
        CheckDlgButton(dialog, kBox, box);
        CheckDlgButton(dialog, kFirstRadio, first);
        CheckDlgButton(dialog, kSecondRadio, first == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
        SendDlgItemMessageA(dialog, kLines, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    };
    switch (msg) {
    case WM_INITDIALOG: {
        for (const char* line : {"one", "two"})
            SendDlgItemMessageA(dialog, kLines, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        set("ab", BST_CHECKED, BST_CHECKED, 1);
        std::lock_guard hold(g_exchange->lock);
        g_exchange->top = dialog;
        g_exchange->edit = shim::dlg::control_of(GetDlgItem(dialog, kEdit))->rect;
        g_exchange->radio = shim::dlg::control_of(GetDlgItem(dialog, kSecondRadio))->rect;
        return 1;
    }
    case kChangeAll:
        set("abc", BST_UNCHECKED, BST_UNCHECKED, 0);
        Tell(&Exchange::programmed);
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        std::string heard = std::to_string(id) + " told " + std::to_string(HIWORD(wParam));
        if (id == kEdit && HIWORD(wParam) == EN_CHANGE) {
            char text[64];
            GetDlgItemTextA(dialog, kEdit, text, sizeof text);
            heard = std::string("field changed to ") + text;
        }
        {
            std::lock_guard hold(g_exchange->lock);
            g_exchange->heard.push_back(heard);
        }
        if (id == IDOK || id == IDCANCEL) {
            Tell(nullptr, id == IDOK ? "ok" : "cancel");
            EndDialog(dialog, id);
        }
        return 1;
    }
    default:
        return 0;
    }
}

// The user, once the program has changed every control on the shown dialog: a click into the field, End,
// two letters typed, the whole text selected and typed over, a click on the radio button the program
// checked, then Enter.
void TypeIntoTheField(Display* x) {
    const Window w = shim::test::wait_for_window(x, "Notices");
    if (!w)
        return CancelDialog();
    const HWND top = DialogTop();
    PostMessageA(top, kChangeAll, 0, 0);
    if (!Heard([] { return g_exchange->programmed; }))
        return CancelDialog();
    ClickInto(x, w, &Exchange::edit);
    Tap(x, XK_End);
    Tap(x, XK_x);
    Tap(x, XK_y);
    Tap(x, XK_Home, true);
    Tap(x, XK_z);
    ClickInto(x, w, &Exchange::radio);
    Tap(x, XK_Return);
    if (!Heard([] { return !g_exchange->pressed.empty(); }))
        CancelDialog();
}

// The shown dialog hears of the field's every change once, the program's own included, of no change the
// program makes to a button or a list, and of a click on a radio button that is checked already.
TEST_F(DialogFront, TheProgramsChangesAreToldAsTheSystemTellsThemAndTypingOncePerChange) {
    Exchange exchange;
    g_exchange = &exchange;
    std::thread user(TypeIntoTheField, x);
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(402), nullptr, NoticeProc, 0);
    user.join();
    g_exchange = nullptr;
    EXPECT_EQ(exchange.heard, (std::vector<std::string>{"field changed to ab", "field changed to abc",
                                                        "field changed to abcx", "field changed to abcxy",
                                                        "field changed to z", "14 told 0", "1 told 0"}));
}

// ---- What a radio group shows ----

constexpr int kHome = 16, kAway = 17;
constexpr UINT kRadioStep = WM_USER + 101;
const DLGITEMTEMPLATE kRadioItems[] = {
    {"BUTTON", "Home", kHome, 10, 10, 60, 10, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
    {"BUTTON", "Away", kAway, 10, 24, 60, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"BUTTON", "OK", IDOK, 10, 40, 50, 14, WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON},
};
const DLGTEMPLATE kRadios{"Radios", DS_MODALFRAME | WS_CAPTION, 0, 0, 140, 60, "Helv", 8, kRadioItems, 3};
SHIM_DIALOG_RESOURCE(403, kRadios)

enum class User { Nothing, ClickAway, Space };

// What the program checks (id, BM_SETCHECK's state) or the user does, and which button then shows checked.
// The focus starts on Home, the first control: a group with none checked takes it as any other.
const struct RadioStep {
    const char* name;
    std::vector<std::pair<int, UINT>> checks;
    User user;
    const char* shown;
} kRadioSteps[] = {
    {"opened with none checked", {}, User::Nothing, "none"},
    {"Home checked by the program", {{kHome, BST_CHECKED}}, User::Nothing, "Home"},
    {"Home unchecked by the program", {{kHome, BST_UNCHECKED}}, User::Nothing, "none"},
    {"Space on Home, which has the focus", {}, User::Space, "Home"},
    {"Home unchecked again", {{kHome, BST_UNCHECKED}}, User::Nothing, "none"},
    {"Away clicked by the user", {}, User::ClickAway, "Away"},
    {"Home checked beside Away", {{kHome, BST_CHECKED}}, User::Nothing, "Home"},
    {"Home unchecked, Away still checked", {{kHome, BST_UNCHECKED}}, User::Nothing, "Away"},
};

std::string ShownRadios(HWND dialog) {
    shim::dlg::front::sync(*shim::dlg::dialog_of(dialog));
    std::string shown;
    for (int id : {kHome, kAway}) {
        auto* widget = static_cast<GtkWidget*>(shim::dlg::control_of(GetDlgItem(dialog, id))->widget);
        if (gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)))
            shown += std::string(shown.empty() ? "" : "+") + (id == kHome ? "Home" : "Away");
    }
    return shown.empty() ? "none" : shown;
}

INT_PTR RadioProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        std::lock_guard hold(g_exchange->lock);
        g_exchange->top = dialog;
        g_exchange->radio = shim::dlg::control_of(GetDlgItem(dialog, kAway))->rect;
        return 1;
    }
    case kRadioStep: {
        for (const auto& [id, check] : kRadioSteps[wParam].checks)
            CheckDlgButton(dialog, id, check);
        Show(ShownRadios(dialog));
        return 1;
    }
    case WM_COMMAND:
        return Hear(dialog, wParam);
    default:
        return 0;
    }
}

// The user clicks or types when a step asks, and the dialog looks at its buttons after each step; then OK.
void PlayRadioSteps(Display* x) {
    const Window w = shim::test::wait_for_window(x, "Radios");
    if (!w)
        return CancelDialog();
    const HWND top = DialogTop();
    size_t told = 0;
    for (size_t i = 0; i < std::size(kRadioSteps); ++i) {
        if (kRadioSteps[i].user == User::ClickAway) {
            ClickInto(x, w, &Exchange::radio);
        } else if (kRadioSteps[i].user == User::Space) {
            XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
            Tap(x, XK_space);
        }
        if (kRadioSteps[i].user != User::Nothing) {
            ++told;
            if (!Heard([told] { return g_exchange->heard.size() >= told; }))
                return CancelDialog();
        }
        PostMessageA(top, kRadioStep, i, 0);
        if (!Heard([i] { return g_exchange->shown.size() > i; }))
            return CancelDialog();
    }
    PostMessageA(top, WM_COMMAND, IDOK, 0);
}

// A group may have none of its buttons checked, and shows it so; the program's checks tell the dialog
// nothing, the user's click on a button, or Space on it, checks it and tells.
TEST_F(DialogFront, ARadioGroupShowsTheChecksTheProgramLeft) {
    Exchange exchange;
    g_exchange = &exchange;
    std::thread user(PlayRadioSteps, x);
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(403), nullptr, RadioProc, 0);
    user.join();
    g_exchange = nullptr;
    ASSERT_EQ(exchange.shown.size(), std::size(kRadioSteps));
    for (size_t i = 0; i < std::size(kRadioSteps); ++i)
        EXPECT_EQ(exchange.shown[i], kRadioSteps[i].shown) << kRadioSteps[i].name;
    EXPECT_EQ(exchange.heard, (std::vector<std::string>{"16 told 0", "17 told 0", "1 told 0"}));
}

// ---- Where the keys go ----

constexpr int kBrowse = 18;
const DLGITEMTEMPLATE kFocusPageItems[] = {
    {"BUTTON", "Browse", kBrowse, 10, 5, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {"EDIT", "C:\\Games", kEdit, 10, 30, 120, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
    {"BUTTON", "NULL BUTTON", kNull, 70, 50, 50, 12, BS_PUSHBUTTON},
};
const DLGTEMPLATE kFocusPage{"Folder", WS_CAPTION, 0, 0, 200, 70, "Helv", 8, kFocusPageItems, 3};
SHIM_DIALOG_RESOURCE(404, kFocusPage)

// A folder page that gives its field the focus with the whole text selected, below a button that a
// toolkit's own choice of the first control would focus.
INT_PTR FocusedFieldProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetFocus(GetDlgItem(dialog, kEdit));
        SendDlgItemMessageA(dialog, kEdit, EM_SETSEL, 0, -1);
    } else if (msg == WM_COMMAND && (LOWORD(wParam) == kBrowse || LOWORD(wParam) == kNull)) {
        char text[64];
        GetDlgItemTextA(dialog, kEdit, text, sizeof text);
        Press(dialog, (std::string(LOWORD(wParam) == kBrowse ? "browse" : "null") + " with " + text).c_str());
        return 1;
    } else if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY) {
        char text[64];
        GetDlgItemTextA(dialog, kEdit, text, sizeof text);
        Tell(nullptr, (std::string("finish with ") + text).c_str());
        return 1;
    }
    return FolderProc(dialog, msg, wParam, lParam);
}

// The user types at once, without a click: a letter, then Enter.
void TypeAtOnce(Display* x) {
    const Window w = shim::test::wait_for_window(x, "Setup");
    if (!w)
        return CancelDialog();
    XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
    Tap(x, XK_x);
    Tap(x, XK_Return);
    if (!Heard([] { return !g_exchange->pressed.empty(); }))
        CancelDialog();
}

// The keys reach the control that the program gave the focus, a field over its selected text.
TEST_F(DialogFront, TypingGoesToTheFieldTheProgramFocused) {
    Exchange exchange;
    g_exchange = &exchange;
    std::thread user(TypeAtOnce, x);
    shim::test::OnePageWizard(404, "Folder", FocusedFieldProc, "Setup").Run();
    user.join();
    g_exchange = nullptr;
    EXPECT_EQ(exchange.pressed, "finish with x");
}

// ---- A list that takes the focus ----

constexpr int kLicence = 19;
constexpr UINT kLookAtTheList = WM_USER + 102;
const DLGITEMTEMPLATE kLicenceItems[] = {
    {"LISTBOX", "", kLicence, 10, 10, 120, 40, WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP},
    {"BUTTON", "OK", IDOK, 10, 60, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
const DLGTEMPLATE kLicenceDialog{
    "Licence", DS_MODALFRAME | WS_CAPTION, 0, 0, 140, 80, "Helv", 8, kLicenceItems, 2};
SHIM_DIALOG_RESOURCE(405, kLicenceDialog)

// The line the program reads and the lines the list shows chosen.
std::string ListState(HWND dialog) {
    shim::dlg::front::pump();
    auto* widget = static_cast<GtkWidget*>(shim::dlg::control_of(GetDlgItem(dialog, kLicence))->widget);
    auto* view = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(widget), "shim-list"));
    const int shown =
        gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)));
    return "line " + std::to_string(SendDlgItemMessageA(dialog, kLicence, LB_GETCURSEL, 0, 0)) + ", " +
           std::to_string(shown) + " shown";
}

INT_PTR LicenceProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        for (const char* line : {"LICENCE", "", "Free to copy."})
            SendDlgItemMessageA(dialog, kLicence, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        {
            std::lock_guard hold(g_exchange->lock);
            g_exchange->top = dialog;
        }
        return 1;
    case kLookAtTheList:
        Show(ListState(dialog));
        return 1;
    case WM_COMMAND:
        return Hear(dialog, wParam);
    default:
        return 0;
    }
}

// The user gives the dialog the keys (its list has the focus), looks, presses Down, looks again.
void FocusTheListThenDown(Display* x) {
    const Window w = shim::test::wait_for_window(x, "Licence");
    if (!w)
        return CancelDialog();
    const HWND top = DialogTop();
    XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
    XSync(x, False);
    PostMessageA(top, kLookAtTheList, 0, 0);
    if (!Heard([] { return g_exchange->shown.size() >= 1; }))
        return CancelDialog();
    Tap(x, XK_Down);
    XSync(x, False);
    if (!Heard([] { return !g_exchange->heard.empty(); }))
        return CancelDialog();
    PostMessageA(top, kLookAtTheList, 0, 0);
    if (!Heard([] { return g_exchange->shown.size() >= 2; }))
        return CancelDialog();
    PostMessageA(top, WM_COMMAND, IDOK, 0);
}

// A list that takes the focus shows no line chosen and tells of none, as the system's list box; a key
// chooses one.
TEST_F(DialogFront, AListTakingTheFocusChoosesNoLine) {
    Exchange exchange;
    g_exchange = &exchange;
    std::thread user(FocusTheListThenDown, x);
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(405), nullptr, LicenceProc, 0);
    user.join();
    g_exchange = nullptr;
    ASSERT_EQ(exchange.shown.size(), 2u);
    EXPECT_EQ(exchange.shown[0], "line -1, 0 shown");
    EXPECT_NE(exchange.shown[1], "line -1, 0 shown");
    EXPECT_EQ(exchange.heard, (std::vector<std::string>{"19 told 1", "1 told 0"}));
}

// ---- What the texts are given ----

// The pixel size of a text in a font, laid out as the front lays out a label.
std::pair<int, int> TextSize(const char* font, const char* text) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* label = gtk_label_new("");
    gtk_container_add(GTK_CONTAINER(window), label);
    PangoLayout* layout = gtk_widget_create_pango_layout(label, text);
    PangoFontDescription* description = pango_font_description_from_string(font);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);
    std::pair<int, int> size;
    pango_layout_get_pixel_size(layout, &size.first, &size.second);
    g_object_unref(layout);
    gtk_widget_destroy(window);
    return size;
}

// A dialog unit is a quarter of the font's average letter across and an eighth of its height down: in a
// font of fixed pitch every letter is the average, and a font twice the size has units twice the size.
TEST_F(DialogFront, DialogUnitsFollowTheFontTheyAreMeasuredIn) {
    for (const char* font : {"DejaVu Sans Mono 8", "DejaVu Sans Mono 12", "DejaVu Sans Mono 20"}) {
        const auto [letter, height] = TextSize(font, "M");
        const shim::dlg::BaseUnits units = shim::dlg::front::units_of_font(font);
        EXPECT_EQ(units.x, letter) << font;
        EXPECT_EQ(units.y, height) << font;
    }
    const shim::dlg::BaseUnits small = shim::dlg::front::units_of_font("DejaVu Sans 8");
    const shim::dlg::BaseUnits large = shim::dlg::front::units_of_font("DejaVu Sans 16");
    EXPECT_NEAR(large.x, 2 * small.x, 1);
    EXPECT_NEAR(large.y, 2 * small.y, 1);
    // The dialogs are laid out in the units of the font they are drawn in.
    const shim::dlg::BaseUnits drawn = shim::dlg::front::font_units();
    EXPECT_EQ(drawn.x, small.x);
    EXPECT_EQ(drawn.y, small.y);
    EXPECT_EQ(shim::dlg::dlu_x(40), 10 * drawn.x);
    EXPECT_EQ(shim::dlg::dlu_y(16), 2 * drawn.y);
}

// The longest texts of the configuration sheet and the launcher in French and German, in the places their
// dialogs give them: a check box in its group, a sunken line with a long processor name, and a note of three
// lines above a group.
const DLGITEMTEMPLATE kWordyItems[] = {
    {"BUTTON", "Objets Dessiner", 21, 10, 59, 133, 115, WS_VISIBLE | BS_GROUPBOX},
    {"BUTTON", "Dessiner les textures de la glace", 22, 20, 74, 120, 10, WS_VISIBLE | BS_AUTOCHECKBOX},
    {"BUTTON", "Effects des sons ON(en fonction)", 23, 20, 89, 120, 10, WS_VISIBLE | BS_AUTOCHECKBOX},
    {"BUTTON",
     "3D-KONFIGURATION \xDC"
     "BERSPRINGEN",
     26, 20, 104, 118, 10, WS_VISIBLE | BS_AUTOCHECKBOX},
    {"STATIC", "Votre Processeur est: Pentium Pro 2096 MHz", 24, 158, 138, 129, 10,
     WS_VISIBLE | SS_CENTER | SS_SUNKEN},
    {"STATIC",
     "DER SYSTEM TEST HAT ERGEBEN, DA\xDF SIE DIE FOLGENDEN KOMPONENTEN EINSCHALTEN K\xD6NNEN, OHNE DA\xDF "
     "DER "
     "BILDAUFBAU DADURCH LANGSAMER WIRD.",
     25, 10, 34, 277, 23, WS_VISIBLE | SS_LEFT},
};
const DLGTEMPLATE kWordy{
    "Wordy", DS_MODALFRAME | WS_CAPTION | WS_VISIBLE, 0, 0, 300, 180, "Helv", 8, kWordyItems, 6};
SHIM_DIALOG_RESOURCE(406, kWordy)

INT_PTR WordyProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

TEST_F(DialogFront, LongTextsKeepInsideTheirBoxes) {
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(406), nullptr, WordyProc, 0);
    ASSERT_NE(dialog, nullptr);
    shim::dlg::front::open(*shim::dlg::dialog_of(dialog));
    for (const DLGITEMTEMPLATE& item : kWordyItems) {
        if (item.id == 21)
            continue; // the group: its title is short
        const shim::dlg::Control* c = shim::dlg::control_of(GetDlgItem(dialog, item.id));
        ASSERT_NE(c, nullptr);
        auto* widget = static_cast<GtkWidget*>(c->widget);
        ASSERT_NE(widget, nullptr);
        const int width = c->rect.right - c->rect.left;
        int least = 0, natural = 0;
        gtk_widget_get_preferred_width(widget, &least, &natural);
        EXPECT_LE(natural, width) << item.text;
        gtk_widget_get_preferred_height_for_width(widget, width, &least, &natural);
        EXPECT_LE(natural, c->rect.bottom - c->rect.top) << item.text;
    }
    DestroyWindow(dialog);
}

// A list box's lines are as tall as a line of its font, as the system draws them: the configuration sheet's
// list of display modes, three lines high, shows its three modes whole.
const DLGITEMTEMPLATE kModeListItems[] = {
    {"LISTBOX", "", 31, 10, 10, 118, 30,
     WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL | WS_BORDER | WS_TABSTOP | LBS_NOINTEGRALHEIGHT},
};
const DLGTEMPLATE kModeList{
    "Modes", DS_MODALFRAME | WS_CAPTION | WS_VISIBLE, 0, 0, 140, 50, "Helv", 8, kModeListItems, 1};
SHIM_DIALOG_RESOURCE(407, kModeList)

TEST_F(DialogFront, ListLinesAreAsTallAsALineOfTheirFont) {
    HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(407), nullptr, WordyProc, 0);
    ASSERT_NE(dialog, nullptr);
    const char* const modes[] = {"   ( 640x480), 16 bpp", "   ( 800x600), 16 bpp", "   (1024x768), 16 bpp"};
    for (const char* mode : modes)
        SendDlgItemMessageA(dialog, 31, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
    shim::dlg::front::open(*shim::dlg::dialog_of(dialog));
    const shim::dlg::Control* c = shim::dlg::control_of(GetDlgItem(dialog, 31));
    ASSERT_NE(c, nullptr);
    auto* view = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(c->widget), "shim-list"));
    ASSERT_NE(view, nullptr);
    int least = 0, natural = 0;
    gtk_widget_get_preferred_height(view, &least, &natural);
    const int line = shim::dlg::front::font_units().y;
    EXPECT_EQ(natural, 3 * line);
    // Its frame's edges and the three lines keep inside the box.
    EXPECT_LE(natural + 2, c->rect.bottom - c->rect.top);
    DestroyWindow(dialog);
}

// ---- A list's chosen line in view ----

constexpr UINT kMeasureTheLine = WM_USER + 103;
constexpr int kModeCount = 6;

// A toolkit call the stand-in itself makes no use of, from the toolkit it loaded for the process.
template <typename F> F* Gtk(const char* name) {
    auto* f = reinterpret_cast<F*>(dlsym(RTLD_DEFAULT, name));
    if (!f)
        ADD_FAILURE() << "no " << name;
    return f;
}

// The configuration sheet's list of modes with the line the program chose (the test's parameter): the lines
// the list shows of it, in pixels, as "whole", "cut" or "hidden".
INT_PTR ChosenModeProc(HWND dialog, UINT msg, WPARAM, LPARAM param) {
    switch (msg) {
    case WM_INITDIALOG: {
        const char* const modes[kModeCount] = {"   ( 320x200), 16 bpp", "   ( 320x240), 16 bpp",
                                               "   ( 400x300), 16 bpp", "   ( 512x384), 16 bpp",
                                               "   ( 640x480), 16 bpp", "   ( 800x600), 16 bpp"};
        for (const char* mode : modes)
            SendDlgItemMessageA(dialog, 31, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
        SendDlgItemMessageA(dialog, 31, LB_SETCURSEL, static_cast<WPARAM>(param), 0);
        std::lock_guard hold(g_exchange->lock);
        g_exchange->top = dialog;
        return 1;
    }
    case kMeasureTheLine: {
        shim::dlg::front::pump();
        const shim::dlg::Control* c = shim::dlg::control_of(GetDlgItem(dialog, 31));
        auto* view = static_cast<GtkTreeView*>(g_object_get_data(G_OBJECT(c->widget), "shim-list"));
        const int chosen = static_cast<int>(SendDlgItemMessageA(dialog, 31, LB_GETCURSEL, 0, 0));
        GtkTreePath* path = gtk_tree_path_new_from_indices(chosen, -1);
        GdkRectangle line{}; // 0 is the top of what the list shows
        gtk_tree_view_get_background_area(view, path, nullptr, &line);
        gtk_tree_path_free(path);
        // What the list shows of its lines: its box on the dialog, within the frame's edges.
        const int shown = c->rect.bottom - c->rect.top - 2;
        const bool whole = line.height > 0 && line.y >= 0 && line.y + line.height <= shown;
        const bool hidden = line.y + line.height <= 0 || line.y >= shown;
        // The lines start at the top edge, so the top line is whole too; the scroll bar is drawn beside them,
        // not over them only while the pointer moves.
        const bool topWhole = line.height > 0 && line.y % line.height == 0;
        auto* bar = Gtk<GtkWidget*(GtkScrolledWindow*)>("gtk_scrolled_window_get_vscrollbar")(
            GTK_SCROLLED_WINDOW(c->widget));
        const bool barShown = bar && Gtk<gboolean(GtkWidget*)>("gtk_widget_get_mapped")(bar) &&
                              Gtk<int(GtkWidget*)>("gtk_widget_get_allocated_width")(bar) > 0 &&
                              !Gtk<gboolean(GtkScrolledWindow*)>("gtk_scrolled_window_get_overlay_scrolling")(
                                  GTK_SCROLLED_WINDOW(c->widget));
        Show(std::string(whole    ? "whole"
                         : hidden ? "hidden"
                                  : "cut at " + std::to_string(line.y) + "+" + std::to_string(line.height) +
                                        " of " + std::to_string(shown)) +
             (topWhole ? "" : ", top line cut at " + std::to_string(line.y)) + (barShown ? "" : ", no bar"));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
        return 1;
    }
    case WM_COMMAND:
        EndDialog(dialog, 1);
        return 1;
    default:
        return 0;
    }
}

// The user looks once the dialog is on the display.
void LookAtTheModes(Display* x) {
    if (!shim::test::wait_for_window(x, "Modes"))
        return CancelDialog();
    PostMessageA(DialogTop(), kMeasureTheLine, 0, 0);
    if (!Heard([] { return !g_exchange->shown.empty(); }))
        CancelDialog();
}

// The list of modes, three lines and a little high, shows the line the program chose whole wherever it lies,
// as the system's list box scrolls it into view: by whole lines, with its scroll bar.
TEST_F(DialogFront, AListShowsItsChosenLineWhole) {
    for (int chosen : {0, 2, 3, 4, kModeCount - 1}) {
        Exchange exchange;
        g_exchange = &exchange;
        std::thread user(LookAtTheModes, x);
        DialogBoxParamA(nullptr, MAKEINTRESOURCEA(407), nullptr, ChosenModeProc, chosen);
        user.join();
        g_exchange = nullptr;
        ASSERT_EQ(exchange.shown.size(), 1u) << "line " << chosen;
        EXPECT_EQ(exchange.shown[0], "whole") << "line " << chosen;
    }
}

// A program another started by its Windows path (as the launchers start the games and setup) shows its
// windows and boxes under its file name, the name a window manager groups and finds them by.
TEST_F(DialogFront, AStartedProgramsWindowsGoByItsFileName) {
    shim::test::ScratchTree tree("dialog_gtk_test");
    tree.folder("Some Games");
    std::filesystem::copy_file(TEST_CHILD, tree.path("Some Games/Child.exe"));
    shim::test::ScopedEnv drives("SHIM_DRIVES", "C=" + tree.root());
    char line[] = "\"C:\\Some Games\\Child.exe\" windows";
    STARTUPINFOA start{};
    start.cb = sizeof start;
    PROCESS_INFORMATION child{};
    ASSERT_TRUE(CreateProcessA(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &child));
    std::map<std::string, std::string> classes; // by title: the name and the class of WM_CLASS
    XEvent e;
    for (int maps = 0; classes.size() < 2 && maps < 100 && shim::test::next_event(x, MapNotify, &e); ++maps) {
        const std::string title = shim::test::title_of(x, e.xmap.window);
        XClassHint hint{};
        if ((title != "Child window" && title != "Child box") || !XGetClassHint(x, e.xmap.window, &hint))
            continue;
        classes[title] = std::string(hint.res_name) + " " + hint.res_class;
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    kill(static_cast<pid_t>(child.dwProcessId), SIGKILL);
    EXPECT_EQ(WaitForSingleObject(child.hProcess, 30000), WAIT_OBJECT_0);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    ASSERT_EQ(classes.size(), 2u);
    EXPECT_EQ(classes["Child window"].substr(0, 10), "Child.exe ");
    EXPECT_EQ(classes["Child box"].substr(0, 10), "Child.exe ");
}

// ---- Pictures on the dialog's ground ----

// A 16 x 16 picture of 24 bits on the classic face grey (its first pixel), a black square in the middle.
std::vector<unsigned char> FacePicture() {
    constexpr int kSide = 16;
    std::vector<unsigned char> b = {'B', 'M', 0, 0,     0, 0, 0, 0, 0, 0,  54, 0, 0, 0, 40, 0, 0, 0, kSide,
                                    0,   0,   0, kSide, 0, 0, 0, 1, 0, 24, 0,  0, 0, 0, 0,  0, 0, 0, 0};
    b.resize(54, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            const unsigned char v = (x >= 4 && x < 12 && y >= 4 && y < 12) ? 0 : 192;
            b.insert(b.end(), {v, v, v});
        }
    b[2] = static_cast<unsigned char>(b.size());
    b[3] = static_cast<unsigned char>(b.size() >> 8);
    return b;
}
const std::vector<unsigned char> kFacePicture = FacePicture();
SHIM_BITMAP_RESOURCE("FACEPIC", kFacePicture.data(), kFacePicture.size())

constexpr int kPicture = 30;
const DLGITEMTEMPLATE kPictureItems[] = {
    {"STATIC", "", kPicture, 60, 10, 20, 20, WS_VISIBLE | SS_BITMAP},
    {"BUTTON", "Cancel", IDCANCEL, 60, 40, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
};
const DLGTEMPLATE kPictureDialog{
    "Picture", DS_MODALFRAME | WS_CAPTION, 0, 0, 120, 60, "Helv", 8, kPictureItems, 2};
SHIM_DIALOG_RESOURCE(408, kPictureDialog)

INT_PTR PictureProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // As the launcher shows its turning puck: the picture's ground takes the dialog's face.
        HANDLE image = LoadImageA(GetModuleHandleA(nullptr), "FACEPIC", IMAGE_BITMAP, 0, 0,
                                  LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT);
        SendDlgItemMessageA(dialog, kPicture, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
        std::lock_guard hold(g_exchange->lock);
        g_exchange->top = dialog;
        g_exchange->edit = shim::dlg::control_of(GetDlgItem(dialog, kPicture))->rect;
        return 1;
    }
    if (msg == WM_COMMAND)
        return Hear(dialog, wParam);
    return 0;
}

// The colour of a window's pixel, as the X server shows it.
unsigned long PixelAt(Display* x, Window w, int left, int top) {
    XImage* image = XGetImage(x, w, left, top, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return ~0UL;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
}

// A picture's face-grey ground is shown in the colour the dialog around it is filled with, not a grey square
// on a lighter dialog.
TEST_F(DialogFront, APicturesGroundIsTheDialogsFace) {
    Exchange exchange;
    g_exchange = &exchange;
    unsigned long square = ~0UL, ground = ~0UL, dialog = ~0UL;
    std::thread user([&] {
        const Window w = shim::test::wait_for_window(x, "Picture");
        if (w) {
            RECT place;
            {
                std::lock_guard hold(g_exchange->lock);
                place = g_exchange->edit;
            }
            // Drawn once the black square is there on a ground and the dialog is filled (the window starts
            // black).
            for (int tries = 0; tries < 3000 && (square != 0 || ground == 0 || dialog == 0); ++tries) {
                square = PixelAt(x, w, place.left + 8, place.top + 8);
                ground = PixelAt(x, w, place.left + 1, place.top + 1);
                dialog = PixelAt(x, w, place.left - 6, place.top + 1);
                std::this_thread::yield();
            }
        }
        CancelDialog();
    });
    DialogBoxParamA(nullptr, MAKEINTRESOURCEA(408), nullptr, PictureProc, 0);
    user.join();
    g_exchange = nullptr;
    ASSERT_TRUE(square == 0 && ground != 0 && dialog != 0) << "the picture never showed";
    EXPECT_EQ(ground, dialog) << std::hex << ground << " on " << dialog;
}

// ---- A message box ----

// The colour the screen shows at a point of a window, as the player sees it: a window's own picture may lie
// apart from the screen (in a pixmap of its own) where the window is on a visual other than the screen's.
unsigned long ScreenPixelAt(Display* x, Window w, int left, int top) {
    int onRootX = 0, onRootY = 0;
    Window child = 0;
    XTranslateCoordinates(x, w, DefaultRootWindow(x), left, top, &onRootX, &onRootY, &child);
    return PixelAt(x, DefaultRootWindow(x), onRootX, onRootY);
}

// A tick of the box's thread; a user who finds no box asks it to end, as the session's end closes the box.
void CALLBACK TellTick(HWND, UINT, UINT_PTR, DWORD) {
    bool givenUp = false;
    {
        std::lock_guard hold(g_exchange->lock);
        givenUp = g_exchange->pressed == "nothing";
    }
    if (givenUp)
        PostQuitMessage(0);
    Tell(&Exchange::changed);
}

// A box shows on the screen what it draws, and while it waits for its answer the program goes on under it,
// as under the system's box: the thread's timers tick and its windows paint.
TEST_F(DialogFront, ABoxShowsOnTheScreenAndTheProgramGoesOnUnderIt) {
    Exchange exchange;
    g_exchange = &exchange;
    unsigned long drawn = 0, shown = 0;
    bool ticked = false;
    std::thread user([&] {
        const Window w = shim::test::wait_for_window(x, "Box on the screen");
        if (!w)
            return Tell(nullptr, "nothing");
        // Drawn once the window is filled (it starts black); shown once the screen shows it as well.
        for (int tries = 0; tries < 3000 && (drawn == 0 || shown != drawn); ++tries) {
            drawn = PixelAt(x, w, 2, 2);
            shown = ScreenPixelAt(x, w, 2, 2);
            std::this_thread::yield();
        }
        ticked = Heard([] { return g_exchange->changed; });
        XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
        Tap(x, XK_Return);
    });
    const UINT_PTR timer = SetTimer(nullptr, 0, 10, TellTick);
    const int answer = MessageBoxA(nullptr, "Go on?", "Box on the screen", MB_OKCANCEL);
    KillTimer(nullptr, timer);
    user.join();
    MSG quit;
    PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
    g_exchange = nullptr;
    EXPECT_EQ(answer, IDOK);
    ASSERT_NE(drawn, 0u) << "the box never drew itself";
    EXPECT_EQ(shown, drawn) << "the screen shows " << std::hex << shown << " where the box drew " << drawn;
    EXPECT_TRUE(ticked) << "no timer ticked while the box waited";
}

// ---- The folder browser ----

// The browser on the display, left by Escape, answers no folder and leaves the name as it was; it shows again
// for the next ask. Its toolkit runs threads of its own beside the program's.
TEST_F(DialogFront, TheFolderBrowserLeftByEscapeAnswersNoFolder) {
    for (int ask = 0; ask < 2; ++ask) {
        bool shown = false;
        std::thread user([&] {
            if (const Window w = shim::test::wait_for_window(x, "Pick the folder")) {
                shown = true;
                XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
            }
            Tap(x, XK_Escape);
        });
        BROWSEINFOA info{};
        info.lpszTitle = "Pick the folder";
        char name[260] = "as it was";
        info.pszDisplayName = name;
        EXPECT_EQ(SHBrowseForFolderA(&info), nullptr) << "ask " << ask;
        user.join();
        EXPECT_TRUE(shown) << "ask " << ask;
        EXPECT_STREQ(name, "as it was") << "ask " << ask;
    }
}

// The browser opens on drive C: (the installation's, wherever the program runs from), and Enter there takes
// the folder shown, not one of the folders in it. A browser that let Enter pass is left by Escape.
TEST_F(DialogFront, TheFolderBrowserOpensOnDriveCAndEnterTakesIt) {
    shim::test::ScratchTree tree("folder_browser");
    tree.folder("c/Games");
    tree.folder("c/WINDOWS");
    tree.folder("elsewhere");
    shim::test::ScopedEnv drives("SHIM_DRIVES", "C=" + tree.path("c"));
    shim::test::ScopedCwd cwd(tree.path("elsewhere"));
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    std::thread user([&] {
        if (const Window w = shim::test::wait_for_window(x, "Pick the folder"))
            XSetInputFocus(x, w, RevertToPointerRoot, CurrentTime);
        Tap(x, XK_Return);
        std::unique_lock hold(lock);
        if (!answered.wait_for(hold, std::chrono::seconds(30), [&] { return done; }))
            Tap(x, XK_Escape);
    });
    BROWSEINFOA info{};
    info.lpszTitle = "Pick the folder";
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    {
        std::lock_guard hold(lock);
        done = true;
        answered.notify_all();
    }
    user.join();
    ASSERT_NE(item, nullptr) << "Enter took no folder";
    char chosen[260] = {};
    ASSERT_TRUE(SHGetPathFromIDListA(item, chosen));
    std::free(item);
    EXPECT_STREQ(chosen, "C:\\");
}

} // namespace
