// The dialog manager: dialogs built from the program's templates into a window and its controls, their
// dialog procedures, the controls' own state and messages, the modal loop, and the SHIM_ANSWERS steps of a
// headless run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>
#include <utility>

#include "shim/prsht.h"
#include "user/dialog_internal.h"
#include "user/system_texts.h"
#include "user/user_internal.h"

namespace shim::dlg {
namespace {

// The class name Windows itself uses for dialog boxes; hosted_by_dialogs compares against it.
constexpr char kDialogClass[] = "#32770";

// These maps own the records; elsewhere only handles and short-lived pointers are kept. Code that
// lets the program's procedure run must look its record up again afterwards, because forget_dialog
// may have erased it.
std::map<HWND, std::unique_ptr<Dialog>> g_dialogs;
std::map<HWND, std::unique_ptr<Control>> g_controls;
std::vector<HWND> g_order; // dialogs as they were made

// A headless modal dialog that its default button does not end gets Cancel, then ends by itself.
constexpr int kIdleStepsBeforeCancel = 200;
// Both limits apply to one counter in run_modal: idle turns 1 to 199 press the default button, 200
// to 399 press Cancel, and turn 400 ends the dialog with -1.
constexpr int kIdleStepsBeforeGivingUp = 400;

LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Called for each dialog made, but registers only once. The control classes share one window
// procedure, which tells them apart by the kind in their record.
void register_classes() {
    static bool done = false;
    if (done)
        return;
    done = true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DialogWindowProc;
    wc.lpszClassName = kDialogClass;
    RegisterClassA(&wc);
    wc.lpfnWndProc = ControlWindowProc;
    for (const char* name : {"BUTTON", "EDIT", "LISTBOX", "STATIC", "SysTabControl32"}) {
        wc.lpszClassName = name;
        RegisterClassA(&wc);
    }
}

// Only the automatic check box and radio styles get kinds of their own; other button styles, the
// default push button among them, count as push buttons. A static is a picture only if its type is
// SS_BITMAP.
ControlKind kind_of(const char* className, DWORD style) {
    if (same_name(className, "EDIT"))
        return ControlKind::Edit;
    if (same_name(className, "LISTBOX"))
        return ControlKind::ListBox;
    if (same_name(className, "SysTabControl32"))
        return ControlKind::Tabs;
    if (same_name(className, "STATIC"))
        return (style & SS_TYPEMASK) == SS_BITMAP ? ControlKind::Picture : ControlKind::Text;
    switch (style & BS_TYPEMASK) {
    case BS_AUTOCHECKBOX:
        return ControlKind::CheckBox;
    case BS_AUTORADIOBUTTON:
        return ControlKind::Radio;
    case BS_GROUPBOX:
        return ControlKind::GroupBox;
    default:
        return ControlKind::PushButton;
    }
}

// "&Browse..." as it reads: the mnemonic marks go.
std::string plain_label(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // A mark goes when another character follows it. Of a doubled mark the first stays and the
        // second goes, so "A && B" reads "A & B".
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] != '&')
            continue;
        out += text[i];
    }
    return out;
}

// The bitmap a picture static names in its template: "#104" for an id, else a name.
HBITMAP template_bitmap(const char* text) {
    if (!text || !*text)
        return nullptr;
    if (text[0] == '#')
        return load_bitmap(MAKEINTRESOURCEA(std::atoi(text + 1)), LR_LOADMAP3DCOLORS);
    return load_bitmap(text, LR_LOADMAP3DCOLORS);
}

// Controls of a dialog and of its pages.
std::vector<Control*> all_controls(Dialog& d) {
    // The dialog's own controls come first, then those of its pages in the order the pages were
    // added. The pointers hold only until one of these windows is destroyed.
    std::vector<Control*> out;
    for (HWND h : d.controls)
        if (Control* c = control_of(h))
            out.push_back(c);
    for (HWND p : d.pages)
        if (Dialog* page = dialog_of(p))
            for (Control* c : all_controls(*page))
                out.push_back(c);
    return out;
}

// A control by id or text; one that shows before one that does not (the pages of a sheet share ids).
Control* find_control(Dialog& d, const std::string& which) {
    const std::vector<Control*> controls = all_controls(d);
    char* end = nullptr;
    const long id = std::strtol(which.c_str(), &end, 10);
    // Only a text that is a number to its end is taken as an id: "12" is an id, "12 players" is a
    // label.
    const bool byId = end && *end == '\0' && !which.empty();
    // The second pass drops the visibility test, so a hidden control is still found when no
    // visible one fits.
    for (bool showing : {true, false})
        for (Control* c : controls) {
            if (showing && !shows(*c))
                continue;
            if (byId ? c->id == id : same_name(plain_label(c->text), plain_label(which)))
                return c;
        }
    // The system's own buttons answer to their English names in every language.
    static constexpr std::pair<SystemText, int> kSystemButtons[] = {
        {SystemText::Ok, IDOK},
        {SystemText::Cancel, IDCANCEL},
        {SystemText::Back, IDC_WIZARD_BACK},
        {SystemText::Next, IDC_WIZARD_NEXT},
        {SystemText::Finish, IDC_WIZARD_FINISH},
    };
    // Both the id and the present system text must fit, so a button that shares the id but carries
    // the program's own label is not taken for the system's.
    for (const auto& [text, buttonId] : kSystemButtons) {
        if (byId || !same_name(plain_label(system_text_english(text)), plain_label(which)))
            continue;
        for (Control* c : controls)
            if (c->id == buttonId && c->text == system_text(text))
                return c;
    }
    return nullptr;
}

void forget_dialog(HWND hwnd) {
    auto it = g_dialogs.find(hwnd);
    if (it == g_dialogs.end())
        return;
    // The record leaves the map before anything is torn down, so a lookup of this dialog during
    // the teardown finds nothing and a nested call returns early. The local pointer keeps the
    // lists alive until the end.
    std::unique_ptr<Dialog> d = std::move(it->second);
    g_dialogs.erase(it);
    std::erase(g_order, hwnd);
    if (d->front)
        front::close(*d);
    // A control's record is erased before its window is destroyed, so messages sent by the
    // destruction fall through to DefWindowProcA.
    for (HWND c : d->controls) {
        if (Control* control = control_of(c); control && control->image)
            DeleteObject(control->image);
        g_controls.erase(c);
        DestroyWindow(c);
    }
    for (HWND p : d->pages)
        DestroyWindow(p);
}

// The program's procedure sees each message first, and its nonzero result normally ends the
// matter. Messages that come before create_dialog has stored the record, or after forget_dialog
// has removed it, get the default handling.
LRESULT DialogWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Dialog* d = dialog_of(hwnd);
    if (!d)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    DLGPROC proc = d->proc;
    const INT_PTR handled = proc ? proc(hwnd, msg, wParam, lParam) : 0;
    // The procedure may have destroyed the dialog, so the old pointer cannot be used any more.
    d = dialog_of(hwnd);
    if (!d)
        return handled;
    // These three are bookkeeping the dialog manager depends on, so they are done whatever the
    // program's procedure returned. WM_DESTROY in particular has to free the record.
    switch (msg) {
    case WM_DESTROY:
        forget_dialog(hwnd);
        return 0;
    case DM_SETDEFID:
        d->default_id = static_cast<int>(wParam);
        return 1;
    case WM_SETTEXT:
        d->caption = lParam ? reinterpret_cast<const char*>(lParam) : "";
        return 1;
    default:
        break;
    }
    if (handled)
        return handled;
    switch (msg) {
    case WM_CLOSE:
        // The close box and Escape both mean Cancel to a dialog.
        PostMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
        return 0;
    // The empty pair marks the window as painted; without it WM_PAINT would keep coming back.
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// Holds the state of all control kinds in one place. Messages that arrive while CreateWindowExA is
// still running find no record yet and take the default path.
LRESULT ControlWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Control* c = control_of(hwnd);
    if (!c)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    switch (msg) {
    case WM_SETFOCUS:
        if (Dialog* d = dialog_of(c->dialog)) {
            d->focus = hwnd;
            // Counts each focus message, so setting the focus to the control that already has it
            // can still be noticed.
            ++d->focus_version;
        }
        return 0;
    case WM_SETTEXT: {
        std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
        // The limit binds text set by the program or a script too: with a limit of 5, "abcdefg" is
        // kept as "abcde".
        if (c->kind == ControlKind::Edit && c->limit > 0 && text.size() > static_cast<size_t>(c->limit))
            text.resize(static_cast<size_t>(c->limit));
        c->text = text;
        changed(*c);
        // The program's own change is told as the user's typing is: a dialog that follows its field learns
        // of both alike.
        if (c->kind == ControlKind::Edit)
            tell_text_changed(*c);
        return TRUE;
    }
    case WM_GETTEXT: {
        if (!lParam || wParam == 0)
            return 0;
        // wParam is the buffer size including the terminator: with size 4, "Hello" is copied as
        // "Hel" and 3 is returned.
        const size_t n = std::min(c->text.size(), static_cast<size_t>(wParam) - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), c->text.data(), n);
        reinterpret_cast<char*>(lParam)[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(c->text.size());
    case BM_GETCHECK:
        return c->check;
    case BM_SETCHECK:
        c->check = static_cast<int>(wParam);
        changed(*c);
        return 0;
    case EM_LIMITTEXT:
        // Zero asks for the widest limit, not for an empty field.
        c->limit = wParam ? static_cast<int>(wParam) : 0x7FFFFFFE;
        return 0;
    case EM_SETSEL:
        changed(*c);
        return 0;
    case LB_RESETCONTENT:
        c->items.clear();
        c->selection = -1;
        changed(*c);
        return 0;
    case LB_SETCURSEL: {
        // The cast lets a caller's -1 show as negative. It clears the selection, as does an index
        // past the end, and both return LB_ERR.
        const auto index = static_cast<INT_PTR>(wParam);
        c->selection =
            index >= 0 && static_cast<size_t>(index) < c->items.size() ? static_cast<int>(index) : -1;
        changed(*c);
        return c->selection >= 0 ? c->selection : LB_ERR;
    }
    case LB_GETCURSEL:
        return c->selection >= 0 ? c->selection : LB_ERR;
    case LB_GETTEXTLEN:
        return wParam < c->items.size() ? static_cast<LRESULT>(c->items[wParam].size()) : LB_ERR;
    case LB_FINDSTRING: {
        const std::string_view prefix = lParam ? reinterpret_cast<const char*>(lParam) : "";
        const size_t count = c->items.size();
        const auto after = static_cast<INT_PTR>(wParam);
        // The search starts on the line after wParam and wraps round, ending with that line
        // itself: with three items and wParam 1 the order is 2, 0, 1. With -1 it starts at the
        // top.
        const size_t start =
            after >= 0 && static_cast<size_t>(after) < count ? static_cast<size_t>(after) + 1 : 0;
        for (size_t k = 0; k < count; ++k) {
            const std::string& item = c->items[(start + k) % count];
            if (item.size() >= prefix.size() &&
                same_name(std::string_view(item).substr(0, prefix.size()), prefix))
                return static_cast<LRESULT>((start + k) % count);
        }
        return LB_ERR;
    }
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        const std::string item = lParam ? reinterpret_cast<const char*>(lParam) : "";
        const auto index = static_cast<INT_PTR>(wParam);
        size_t at = c->items.size();
        // Adding appends, and so does inserting at -1. An index equal to the count is allowed and
        // also means the end; anything larger is refused.
        if (msg == LB_INSERTSTRING && index >= 0) {
            if (static_cast<size_t>(index) > c->items.size())
                return LB_ERR;
            at = static_cast<size_t>(index);
        }
        c->items.insert(c->items.begin() + static_cast<std::ptrdiff_t>(at), item);
        changed(*c);
        return static_cast<LRESULT>(at);
    }
    case LB_GETCOUNT:
        return static_cast<LRESULT>(c->items.size());
    case LB_GETTEXT: {
        if (wParam >= c->items.size() || !lParam)
            return LB_ERR;
        const std::string& item = c->items[wParam];
        // Copies the terminator too and is told no buffer size, so the caller must provide one
        // byte more than LB_GETTEXTLEN reports.
        std::memcpy(reinterpret_cast<char*>(lParam), item.c_str(), item.size() + 1);
        return static_cast<LRESULT>(item.size());
    }
    case STM_SETIMAGE: {
        if (wParam != IMAGE_BITMAP)
            return 0;
        // The earlier bitmap is handed back, not deleted, so disposing of it is up to the sender.
        HBITMAP previous = c->image;
        c->image = reinterpret_cast<HBITMAP>(lParam);
        changed(*c);
        return reinterpret_cast<LRESULT>(previous);
    }
    default:
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
}

// One SHIM_ANSWERS action on a dialog.
void act(Dialog& d, const std::string& answer) {
    // The first word is the verb and the remainder its argument: "set 5 my name" gives "set" and
    // "5 my name". A step that cannot be carried out is reported on stderr and otherwise ignored.
    std::istringstream words(answer);
    std::string verb;
    words >> verb;
    std::string rest;
    std::getline(words, rest);
    // getline leaves the blanks that followed the verb. If there is nothing else, the search
    // yields npos and the whole text is cleared.
    rest.erase(0, rest.find_first_not_of(' '));
    if (same_name(verb, "pass"))
        return;
    if (same_name(verb, "click") || same_name(verb, "check") || same_name(verb, "uncheck")) {
        Control* c = find_control(d, rest);
        if (!c) {
            std::fprintf(stderr, "SHIM_ANSWERS: dialog \"%s\" has no control \"%s\"\n", d.caption.c_str(),
                         rest.c_str());
            return;
        }
        const bool wanted = !same_name(verb, "uncheck");
        // "check" and "uncheck" click only when the state differs, since a click on a box already
        // in the wanted state would turn it over.
        if (same_name(verb, "click") || (c->check != 0) != wanted)
            click(*c);
        return;
    }
    if (same_name(verb, "select")) {
        const size_t space = rest.find(' ');
        const std::string which = rest.substr(0, space);
        char* end = nullptr;
        // Lines count from 0, and -1 clears the selection. A missing line becomes -2, which the
        // range test below refuses. The list box name ends at the first blank, so a label of
        // several words cannot be used here.
        const long line = space == std::string::npos ? -2 : std::strtol(rest.c_str() + space + 1, &end, 10);
        Control* c = find_control(d, which);
        if (!c || c->kind != ControlKind::ListBox || line < -1 ||
            line >= static_cast<long>(c->items.size())) {
            std::fprintf(stderr, "SHIM_ANSWERS: dialog \"%s\" has no list box \"%s\" with line %ld\n",
                         d.caption.c_str(), which.c_str(), line);
            return;
        }
        // choose_line does not look at the enabled state itself, so a disabled list is left alone
        // here, as click does for buttons.
        if (IsWindowEnabled(c->hwnd))
            choose_line(*c, static_cast<int>(line));
        return;
    }
    if (same_name(verb, "page")) {
        for (Control* c : all_controls(d)) {
            if (c->kind != ControlKind::Tabs)
                continue;
            char* end = nullptr;
            const long number = std::strtol(rest.c_str(), &end, 10);
            // A page is named by its number, counted from 1, or by the text on its tab: "page 2"
            // chooses index 1.
            for (size_t i = 0; i < c->items.size(); ++i)
                if ((end && *end == '\0' && !rest.empty() && number == static_cast<long>(i) + 1) ||
                    same_name(c->items[i], rest)) {
                    choose_tab(*c, static_cast<int>(i));
                    return;
                }
        }
        std::fprintf(stderr, "SHIM_ANSWERS: dialog \"%s\" has no page \"%s\"\n", d.caption.c_str(),
                     rest.c_str());
        return;
    }
    if (same_name(verb, "set")) {
        const size_t space = rest.find(' ');
        const std::string which = rest.substr(0, space);
        // Only the first blank separates, so the text may contain more of them: "set 12 My game"
        // puts "My game" into control 12. Without a text the field is emptied.
        const std::string text = space == std::string::npos ? std::string() : rest.substr(space + 1);
        Control* c = find_control(d, which);
        if (!c || c->kind != ControlKind::Edit) {
            std::fprintf(stderr, "SHIM_ANSWERS: dialog \"%s\" has no edit field \"%s\"\n", d.caption.c_str(),
                         which.c_str());
            return;
        }
        // Goes through the control's own message, so the length limit and the EN_CHANGE notice
        // apply as they do for the program.
        SendMessageA(c->hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        return;
    }
    if (same_name(verb, "enter")) {
        Control* c = find_control(d, rest);
        if (!c) {
            std::fprintf(stderr, "SHIM_ANSWERS: dialog \"%s\" has no control \"%s\"\n", d.caption.c_str(),
                         rest.c_str());
            return;
        }
        // The argument names the control taken to have the focus when Enter is pressed, which
        // decides the button.
        if (Control* button = enter_button(d, c))
            click(*button);
        return;
    }
    std::fprintf(stderr,
                 "SHIM_ANSWERS: \"%s\" is no dialog step (click, check, uncheck, set, enter, select, page, "
                 "pass)\n",
                 answer.c_str());
}

// A button that exists is pressed through click, so a disabled one does nothing. The bare command
// is posted only when the dialog has no push button with this id, as when a dialog without a
// Cancel button is cancelled.
void press(Dialog& d, int id) {
    for (Control* c : all_controls(d))
        if (c->id == id && c->kind == ControlKind::PushButton) {
            click(*c);
            return;
        }
    PostMessageA(d.hwnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0);
}

} // namespace

Dialog* dialog_of(HWND hwnd) {
    auto it = g_dialogs.find(hwnd);
    return it == g_dialogs.end() ? nullptr : it->second.get();
}

Control* control_of(HWND hwnd) {
    auto it = g_controls.find(hwnd);
    return it == g_controls.end() ? nullptr : it->second.get();
}

// Lists dialogs in the order they were made and leaves out pages, which are reached through their
// sheet.
std::vector<Dialog*> top_dialogs() {
    std::vector<Dialog*> out;
    for (HWND h : g_order)
        if (Dialog* d = dialog_of(h); d && !d->parent)
            out.push_back(d);
    return out;
}

// To be called after each change to a control's state. A rising count lets a reader compare it
// with the value it last saw, with no flag to clear.
void changed(Control& c) {
    ++c.version;
}

// Climbs from the focused control's dialog to the outermost one, because a page sits inside a
// sheet and the sheet's default button is the one that counts. Only that dialog's own controls are
// searched.
Control* default_button(Dialog& d, const Control* focused) {
    Dialog* top = focused ? dialog_of(focused->dialog) : &d;
    while (top && top->parent)
        top = dialog_of(top->parent);
    if (!top)
        return nullptr;
    for (HWND h : top->controls)
        if (Control* c = control_of(h); c && c->id == top->default_id && c->kind == ControlKind::PushButton)
            return c;
    return nullptr;
}

// A focused push button takes Enter for itself; from other controls it goes to the default button.
Control* enter_button(Dialog& d, Control* focused) {
    if (focused && focused->kind == ControlKind::PushButton)
        return focused;
    return default_button(d, focused);
}

// Sent, not posted, so the dialog procedure has dealt with the change by the time this returns.
void tell_text_changed(const Control& c) {
    SendMessageA(c.dialog, WM_COMMAND, MAKEWPARAM(c.id, EN_CHANGE), reinterpret_cast<LPARAM>(c.hwnd));
}

// The check state changes at once while BN_CLICKED is only posted, so the dialog procedure already
// reads the new state when the notice arrives. A disabled control ignores the click.
void click(Control& c) {
    if (!IsWindowEnabled(c.hwnd))
        return;
    if (c.kind == ControlKind::CheckBox) {
        c.check = c.check ? 0 : 1;
        changed(c);
    } else if (c.kind == ControlKind::Radio) {
        // The radio buttons of a group (from one with WS_GROUP to the next) are checked one at a time.
        if (Dialog* d = dialog_of(c.dialog)) {
            auto self = std::find(d->controls.begin(), d->controls.end(), c.hwnd);
            auto first = self;
            // Walks back to the control that opens the group; the loop after it runs forward to
            // the next one that opens a group. With A (WS_GROUP), B, C, OK (WS_GROUP), a click on
            // C goes back to A, clears A and B if they are checked, and stops at OK.
            while (first != d->controls.begin() && !(control_of(*first)->style & WS_GROUP))
                --first;
            for (auto it = first; it != d->controls.end(); ++it) {
                Control* other = control_of(*it);
                if (it != first && (other->style & WS_GROUP))
                    break;
                if (other->kind == ControlKind::Radio && other->check) {
                    other->check = 0;
                    changed(*other);
                }
            }
        }
        c.check = 1;
        changed(c);
    }
    PostMessageA(c.dialog, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), reinterpret_cast<LPARAM>(c.hwnd));
}

// An index outside the list clears the selection. The dialog hears of the choice only if the list
// box has LBS_NOTIFY.
void choose_line(Control& c, int index) {
    c.selection = index >= 0 && static_cast<size_t>(index) < c.items.size() ? index : -1;
    changed(c);
    if (c.style & LBS_NOTIFY)
        PostMessageA(c.dialog, WM_COMMAND, MAKEWPARAM(c.id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(c.hwnd));
}

void choose_tab(Control& c, int index) {
    // Choosing the current tab again does nothing, so the dialog is not told of a change that did
    // not happen.
    if (index < 0 || static_cast<size_t>(index) >= c.items.size() || index == c.selection)
        return;
    c.selection = index;
    changed(c);
    NMHDR header{c.hwnd, static_cast<UINT_PTR>(c.id), kTabChanged};
    // Has to be sent and not posted: the header lives on this stack frame and is gone once the
    // function returns.
    SendMessageA(c.dialog, WM_NOTIFY, static_cast<WPARAM>(c.id), reinterpret_cast<LPARAM>(&header));
}

BaseUnits base_units() {
    return front::available() ? front::font_units() : BaseUnits{};
}

// A control on a hidden page still has its own visible flag set, so the dialog's flag has to be
// tested as well.
bool shows(const Control& c) {
    return IsWindowVisible(c.hwnd) && IsWindowVisible(c.dialog);
}

// The caption and the texts of all controls, pages included, form one text to match, so a script
// line can pick out a dialog by any of its wording. True means an entry was spent, even if act
// could not carry it out.
bool take_scripted_step(Dialog& d) {
    std::string texts = d.caption;
    for (Control* c : all_controls(d))
        texts += "\n" + c->text;
    const std::optional<std::string> answer = scripted_answer("dialog", {texts});
    if (!answer)
        return false;
    std::fprintf(stderr, "Dialog [%s]: %s\n", d.caption.c_str(), answer->c_str());
    act(d, *answer);
    return true;
}

HWND create_dialog(const DLGTEMPLATE& t, HWND owner, HWND parent, POINT origin, DLGPROC proc, LPARAM param,
                   bool modal) {
    register_classes();
    const int width = dlu_x(t.cx);
    const int height = dlu_y(t.cy);
    // A page takes only WS_CHILD, whatever its template says. Other dialogs keep their style but
    // start hidden, so that nothing shows before WM_INITDIALOG has filled the controls.
    const DWORD frame = parent ? WS_CHILD : (t.style & ~(WS_VISIBLE | WS_CHILD));
    HWND hwnd = CreateWindowExA(0, kDialogClass, t.caption ? t.caption : "", frame, dlu_x(t.x), dlu_y(t.y),
                                width, height, parent ? parent : owner, nullptr, nullptr, nullptr);
    if (!hwnd)
        return nullptr;
    auto d = std::make_unique<Dialog>();
    d->hwnd = hwnd;
    d->owner = owner;
    d->parent = parent;
    d->proc = proc;
    d->caption = t.caption ? t.caption : "";
    d->width = width;
    d->height = height;
    d->origin = origin;
    d->modal = modal;
    d->default_id = IDOK;
    // Remains usable after the owning pointer moves into the map, but only until the program's
    // procedure runs further down.
    Dialog* dialog = d.get();
    g_dialogs[hwnd] = std::move(d);
    g_order.push_back(hwnd);

    for (int i = 0; i < t.itemCount; ++i) {
        const DLGITEMTEMPLATE& item = t.items[i];
        auto c = std::make_unique<Control>();
        c->kind = kind_of(item.className, item.style);
        c->id = item.id;
        c->style = item.style;
        c->dialog = hwnd;
        // The far edges convert x + cx and y + cy as one sum, so two controls that touch in the
        // template get the same pixel edge whatever the rounding. The origin is added in pixels
        // after the conversion.
        c->rect = RECT{origin.x + dlu_x(item.x), origin.y + dlu_y(item.y), origin.x + dlu_x(item.x + item.cx),
                       origin.y + dlu_y(item.y + item.cy)};
        if (c->kind == ControlKind::Picture)
            c->image = template_bitmap(item.text);
        else
            c->text = item.text ? item.text : "";
        // Overrides the IDOK set above; if several buttons have the default style, the last one
        // wins.
        if (c->kind == ControlKind::PushButton && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            dialog->default_id = item.id;
        // Created hidden and shown only once its record is stored, so that ControlWindowProc can
        // find the record when the control is shown.
        HWND ch = CreateWindowExA(0, item.className, c->text.c_str(), WS_CHILD | (item.style & ~WS_VISIBLE),
                                  c->rect.left, c->rect.top, c->rect.right - c->rect.left,
                                  c->rect.bottom - c->rect.top, hwnd, nullptr, nullptr, nullptr);
        // A control whose window cannot be made is left out, and the dialog goes on without it.
        if (!ch)
            continue;
        c->hwnd = ch;
        c->dc.window = ch;
        g_controls[ch] = std::move(c);
        dialog->controls.push_back(ch);
        if (item.style & WS_VISIBLE)
            ShowWindow(ch, SW_SHOWNA);
    }
    if (parent)
        if (Dialog* sheet = dialog_of(parent))
            sheet->pages.push_back(hwnd);

    // The first control goes along in wParam, as WM_INITDIALOG expects, or null for a dialog
    // without controls. The procedure's return value is not used.
    HWND first = dialog->controls.empty() ? nullptr : dialog->controls.front();
    if (proc)
        proc(hwnd, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
    // WM_INITDIALOG may have destroyed the dialog, so it is looked up again, here and for the
    // result. Modal dialogs are left hidden for run_modal to show.
    if (dialog_of(hwnd) && (t.style & WS_VISIBLE) && !modal)
        ShowWindow(hwnd, parent ? SW_SHOWNA : SW_SHOW);
    return dialog_of(hwnd) ? hwnd : nullptr;
}

void require_display_for_dialogs() {
    // A dialog no one can see must not answer itself: its default button would choose for the player (a
    // launcher would start a game unseen). Only a headless run answers from its script.
    if (is_headless() || front::available())
        return;
    end_without_display("its dialog");
}

// Handles at most one message, so that the loop calling it can check after each whether the dialog
// has ended.
ModalTurn modal_turn() {
    MSG m;
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
        return ModalTurn::Idle;
    if (m.message == WM_QUIT) {
        // The quit message has been taken off the queue and is posted again, so that the program's
        // outer loop sees it too and can end.
        PostQuitMessage(static_cast<int>(m.wParam));
        return ModalTurn::Quit;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
    return ModalTurn::Dispatched;
}

// The short sleep keeps the waiting loop from using a whole processor when pump returns false.
void wait_on_display() {
    if (!front::pump())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Runs until EndDialog marks the dialog, the dialog is destroyed or the program quits; in the last
// two cases the result stays -1. The owner is disabled meanwhile, so that it takes no input.
INT_PTR run_modal(HWND hwnd) {
    Dialog* d = dialog_of(hwnd);
    if (!d)
        return -1;
    const HWND owner = d->owner;
    // Remembered so that an owner that was disabled before, for instance by another modal dialog,
    // is not enabled at the end.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner)
        EnableWindow(owner, FALSE);
    ShowWindow(hwnd, SW_SHOW);
    int idle = 0;
    INT_PTR result = -1;
    for (;;) {
        // Looked up afresh each round, because the message just dispatched may have destroyed the
        // dialog.
        d = dialog_of(hwnd);
        if (!d)
            break;
        if (d->ended) {
            result = d->result;
            break;
        }
        const ModalTurn turn = modal_turn();
        if (turn == ModalTurn::Quit)
            break;
        if (turn == ModalTurn::Dispatched)
            continue;
        if (front::available()) {
            wait_on_display();
            continue;
        }
        // Headless and waiting: the script's next step, else the default button.
        if (take_scripted_step(*d))
            continue;
        // Reached only when there is neither a message nor a script entry left. The count is never
        // set back, so a dialog that keeps producing messages still comes to its end.
        ++idle;
        if (idle < kIdleStepsBeforeCancel)
            press(*d, d->default_id);
        else if (idle < kIdleStepsBeforeGivingUp)
            press(*d, IDCANCEL);
        else
            EndDialog(hwnd, -1);
    }
    // The owner is enabled before the dialog goes, because Windows passes activation on to an
    // enabled window.
    if (owner && ownerWasEnabled)
        EnableWindow(owner, TRUE);
    if (IsWindow(hwnd))
        DestroyWindow(hwnd);
    return result;
}

void pump_dialogs() {
    if (g_order.empty())
        return; // programs without dialogs never start GTK
    const bool shown = front::available();
    for (Dialog* d : top_dialogs()) {
        // The handle is kept because opening the front may run program code that destroys the
        // dialog; it is looked up again before the sync.
        const HWND h = d->hwnd;
        const bool visible = IsWindowVisible(h);
        if (shown) {
            if (!d->front && visible)
                front::open(*d);
            if (Dialog* again = dialog_of(h); again && again->front)
                front::sync(*again);
        } else if (!d->modal && visible && !d->scripted) {
            // A modeless dialog gets one scripted step, when it is first seen visible. The mark is
            // set first, so a nested call during the step does not take a second. Modal dialogs
            // take theirs in run_modal.
            d->scripted = true;
            take_scripted_step(*d);
        }
    }
    if (shown)
        front::pump();
}

bool hosted_by_dialogs(LPCSTR className) {
    return className && same_name(className, kDialogClass);
}

// The context is part of the control's record, so the handle is good only as long as the control
// exists.
HDC control_dc(HWND hwnd) {
    Control* c = control_of(hwnd);
    return c ? handle_of(&c->dc) : nullptr;
}

} // namespace shim::dlg

using namespace shim;
using namespace shim::dlg;

// The instance is ignored, since templates are looked up in the program's own resource table. An
// unknown template gives null.
HWND CreateDialogParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const shim_resource::Entry* e = shim_resource::find(shim_resource::Kind::Dialog, templateName);
    if (!e)
        return nullptr;
    return create_dialog(*static_cast<const DLGTEMPLATE*>(e->data), owner, nullptr, POINT{0, 0}, proc, param,
                         false);
}

HWND CreateDialogA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return CreateDialogParamA(instance, templateName, owner, proc, 0);
}

INT_PTR DialogBoxParamA(HINSTANCE, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param) {
    const shim_resource::Entry* e = shim_resource::find(shim_resource::Kind::Dialog, templateName);
    if (!e)
        return -1;
    // Comes before the dialog is made, so the program's procedure never gets WM_INITDIALOG for a
    // dialog that could not be shown.
    require_display_for_dialogs();
    HWND hwnd = create_dialog(*static_cast<const DLGTEMPLATE*>(e->data), owner, nullptr, POINT{0, 0}, proc,
                              param, true);
    return hwnd ? run_modal(hwnd) : -1;
}

INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc) {
    return DialogBoxParamA(instance, templateName, owner, proc, 0);
}

// Only marks the dialog and stores the result; run_modal notices the mark on its next round and
// destroys the window. A modeless dialog is just hidden, and destroying it stays with the program.
BOOL EndDialog(HWND hwnd, INT_PTR result) {
    Dialog* d = dialog_of(hwnd);
    if (!d)
        return FALSE;
    d->ended = true;
    d->result = result;
    if (!d->modal)
        ShowWindow(hwnd, SW_HIDE);
    return TRUE;
}

// Searches the dialog's own controls, not those of its pages. If an id occurs twice, the first in
// template order is returned.
HWND GetDlgItem(HWND dialog, int id) {
    Dialog* d = dialog_of(dialog);
    if (!d)
        return nullptr;
    for (HWND h : d->controls)
        if (Control* c = control_of(h); c && c->id == id)
            return h;
    return nullptr;
}

int GetDlgCtrlID(HWND control) {
    Control* c = control_of(control);
    return c ? c->id : 0;
}

HWND GetParent(HWND hwnd) {
    if (Control* c = control_of(hwnd))
        return c->dialog;
    // A page answers with its sheet; a dialog that is no page answers with its owner, which may be
    // null.
    if (Dialog* d = dialog_of(hwnd))
        return d->parent ? d->parent : d->owner;
    return nullptr;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SetWindowTextA(c, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
    HWND c = GetDlgItem(dialog, id);
    if (!c) {
        // The buffer is emptied even when the control does not exist, so a caller that ignores the
        // result does not read stale text.
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(GetWindowTextA(c, buffer, size));
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND c = GetDlgItem(dialog, id);
    return c ? SendMessageA(c, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    // BM_SETCHECK answers 0, so the comma expression supplies the TRUE. Only this one control
    // changes; others in a radio group keep their state.
    return GetDlgItem(dialog, id) ? (SendDlgItemMessageA(dialog, id, BM_SETCHECK, check, 0), TRUE) : FALSE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

BOOL SetWindowTextA(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd))
        return FALSE;
    // A null text is passed on as an empty one.
    SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : ""));
    return TRUE;
}

int GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    // A dialog's caption is copied from its record, since DialogWindowProc does not answer
    // WM_GETTEXT itself. Size 4 turns "Setup" into "Set" and returns 3.
    if (Dialog* d = dialog_of(hwnd)) {
        const size_t n = std::min(d->caption.size(), static_cast<size_t>(size) - 1);
        std::memcpy(buffer, d->caption.data(), n);
        buffer[n] = '\0';
        return static_cast<int>(n);
    }
    return static_cast<int>(
        SendMessageA(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

// Returns whether the window was disabled before, not whether the call succeeded. A control's
// version goes up even if its state stays the same.
BOOL EnableWindow(HWND hwnd, BOOL enable) {
    const DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE));
    const BOOL wasDisabled = (style & WS_DISABLED) ? TRUE : FALSE;
    SetWindowLongA(hwnd, GWL_STYLE, static_cast<LONG>(enable ? style & ~WS_DISABLED : style | WS_DISABLED));
    if (Control* c = control_of(hwnd))
        changed(*c);
    return wasDisabled;
}

// Looks at the window's own flag only; a control in a disabled dialog still counts as enabled.
BOOL IsWindowEnabled(HWND hwnd) {
    return IsWindow(hwnd) && !(static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & WS_DISABLED);
}

// Also the window's own flag only. Use shows for a control, which takes its dialog into account.
BOOL IsWindowVisible(HWND hwnd) {
    return IsWindow(hwnd) && (static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)) & WS_VISIBLE);
}

ULONG_PTR SetClassLongPtrA(HWND, int, LONG_PTR) {
    return 0;
}
