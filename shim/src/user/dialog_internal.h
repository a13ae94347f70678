// What the dialog manager, its GTK front, the property sheet and the GDI pictures share.
//
// The dialog manager keeps the state of every dialog and control itself (texts, checks, list items, the
// pictures drawn into controls); the GTK front only shows that state and reports the user's clicks and
// typing back as the messages a control would send. Dialogs run on the thread that made them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "internal.h"
#include "shim/windlg.h"

namespace shim::dlg {

// 0x00RRGGBB pixels, rows from the top.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    Picture() = default;
    Picture(int w, int h, uint32_t fill = 0)
        : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
    uint32_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
};

// Tabs: a property sheet's row of tabs ("SysTabControl32"), its items the pages' titles.
enum class ControlKind { PushButton, CheckBox, Radio, GroupBox, Edit, ListBox, Text, Picture, Tabs };

struct Control {
    HWND hwnd = nullptr;
    HWND dialog = nullptr;
    int id = 0;
    ControlKind kind = ControlKind::Text;
    DWORD style = 0;
    RECT rect{}; // pixels, in the client area of the dialog's top-level window
    std::string text;
    int check = 0;
    std::vector<std::string> items;
    int selection = -1; // the chosen line of a list box, the chosen tab
    int limit = 0;
    HBITMAP image = nullptr;         // what an SS_BITMAP static shows
    std::shared_ptr<Picture> canvas; // what was drawn into a picture control through its context
    DeviceContext dc;                // that context
    unsigned version = 0;            // counts changes, so the front redraws only what changed
    void* widget = nullptr;          // the front's widget
    unsigned shown_version = ~0u;
};

struct Dialog {
    HWND hwnd = nullptr;
    HWND owner = nullptr;
    HWND parent = nullptr; // a page: its sheet
    DLGPROC proc = nullptr;
    std::string caption;
    int width = 0; // client size in pixels
    int height = 0;
    POINT origin{}; // where a page sits in its sheet's client area
    std::vector<HWND> controls;
    int default_id = 0;
    bool modal = false;
    bool ended = false;
    INT_PTR result = 0;
    bool scripted = false; // a modeless dialog has taken its answer
    void* front = nullptr; // the front's window
    std::vector<HWND> pages;
    HWND focus = nullptr;       // the control the program last gave the focus
    unsigned focus_version = 0; // counts those SetFocus calls, so the front moves its focus once each
    unsigned shown_focus_version = 0;
};

Dialog* dialog_of(HWND hwnd);
Control* control_of(HWND hwnd);
// Every dialog that is not a page, in the order they were made.
std::vector<Dialog*> top_dialogs();

// What a dialog unit is in pixels: a quarter of its font's average letter (A-Z a-z) across, an eighth of its
// height down, so that a dialog drawn in a wider font grows with it and its texts keep their room.
struct BaseUnits {
    int x = 6;  // the average letter's width
    int y = 13; // the font's height
};
// The units of the font the dialogs are drawn in: the front's, measured once, when they show on a display;
// headless, the 8-point system font's 6 x 13.
BaseUnits base_units();
inline int dlu_x(int units) {
    return units * base_units().x / 4;
}
inline int dlu_y(int units) {
    return units * base_units().y / 8;
}

// Builds the dialog (and runs WM_INITDIALOG); null when the template is missing.
HWND create_dialog(const DLGTEMPLATE& templ, HWND owner, HWND parent, POINT origin, DLGPROC proc,
                   LPARAM param, bool modal);
// A modal dialog is about to be made: without a display to show it on (and not headless) the program says
// so and ends with 1, as it does for its windows.
void require_display_for_dialogs();
// Runs a modal dialog's loop until EndDialog; its result.
INT_PTR run_modal(HWND dialog);
// A control's state changed: the front shows it at its next look.
void changed(Control& c);
// The push button that Enter presses with the focus on the control (null: on none): the default button of
// the outermost dialog around it, as the system's dialog manager asks the dialog it runs for, so that Enter
// on a sheet's page presses the sheet's Finish or Next even where the page named a default of its own
// (DM_SETDEFID); null when that dialog names none of its push buttons.
Control* default_button(Dialog& d, const Control* focused);
// What Enter presses with the focus on the control: a push button itself, else the default button.
Control* enter_button(Dialog& d, Control* focused);
// An edit control's text changed, by the user or the program: its dialog hears EN_CHANGE before the change
// returns, as the system's control sends it.
void tell_text_changed(const Control& c);
// A click on a button as the user would make it: checks toggle, then WM_COMMAND goes to the dialog.
void click(Control& c);
// A line of a list box chosen as the user would choose it (-1: none); a list box with LBS_NOTIFY tells its
// dialog (LBN_SELCHANGE).
void choose_line(Control& c, int index);
// A tab chosen as the user would choose it: its dialog hears TCN_SELCHANGE.
void choose_tab(Control& c, int index);
constexpr UINT kTabChanged = static_cast<UINT>(-551); // TCN_SELCHANGE
// Whether the control shows: it and its dialog (a page of a sheet may be hidden) are visible.
bool shows(const Control& c);

// The SHIM_ANSWERS step for a dialog (see windlg.h): applied to the dialog, or nothing when no line matched.
// True when a line was taken.
bool take_scripted_step(Dialog& d);

// ---- GTK front ----
namespace front {
// True when dialogs are shown on a display.
bool available();
void open(Dialog& d);
void sync(Dialog& d);
void close(Dialog& d);
// Runs the display's pending events; true when there were any.
bool pump();
// The colour the front fills its dialogs with (0xRRGGBB), where it shows them: the system's 3D face.
std::optional<uint32_t> face_colour();
// The dialog units of the font the front draws with, measured at its first call.
BaseUnits font_units();
// The dialog units of a font, named as Pango names it ("DejaVu Sans 8"); the front's own when null.
BaseUnits units_of_font(const char* font);
// The folder browser: a Windows path, or nothing when the user cancelled.
std::optional<std::string> choose_folder(const std::string& title);
} // namespace front

// ---- Pictures ----

// The picture behind a bitmap handle, or null.
Picture* picture_of(HBITMAP bitmap);
// A picture of the program's bitmap resource; null when it is missing or unreadable.
HBITMAP load_bitmap(LPCSTR name, UINT flags);
// The colour of a brush (stock or system colour), when it is one.
std::optional<COLORREF> brush_colour(HBRUSH brush);

} // namespace shim::dlg
