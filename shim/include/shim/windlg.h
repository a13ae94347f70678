// Dialogs as property-sheet pages use them: dialog procedures and their messages, the controls of a page
// (buttons, check boxes, radio buttons, group boxes, texts, pictures and list boxes) and the calls that
// read and change them, and the dialog templates and bitmaps a program declares as its resources.
//
// Controls live in the stand-in's own model, which both the GTK front and the scripted front of a property
// sheet (shim/prsht.h) show and change; the calls below work on that model wherever the sheet is shown.
#pragma once

#include <cstdint>

#include "shim/types.h"
#include "shim/winuser.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// ---- Messages ----

constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_NOTIFY = 0x004E;      // wParam: the control id; lParam: an NMHDR
constexpr UINT WM_INITDIALOG = 0x0110;  // wParam: the control to focus; lParam: the creation parameter
constexpr UINT WM_COMMAND = 0x0111;     // wParam: notification code (high word) and control id (low word);
                                        // lParam: the control

#define MAKEWPARAM(low, high)                                                                                \
    (static_cast<WPARAM>(static_cast<DWORD>(static_cast<WORD>(low)) | static_cast<DWORD>(static_cast<WORD>(high)) << 16))

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};
using LPNMHDR = NMHDR*;

// ---- Control classes and styles ----

constexpr DWORD WS_GROUP = 0x00020000;   // the control starts a group (radio buttons, tab order)
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_VSCROLL = 0x00200000;

constexpr DWORD BS_PUSHBUTTON = 0x0;
constexpr DWORD BS_DEFPUSHBUTTON = 0x1;
constexpr DWORD BS_AUTOCHECKBOX = 0x3;
constexpr DWORD BS_GROUPBOX = 0x7;
constexpr DWORD BS_AUTORADIOBUTTON = 0x9;
constexpr DWORD BS_TYPEMASK = 0xF;

constexpr DWORD SS_LEFT = 0x0;
constexpr DWORD SS_CENTER = 0x1;
constexpr DWORD SS_BITMAP = 0xE;
constexpr DWORD SS_TYPEMASK = 0x1F;
constexpr DWORD SS_SUNKEN = 0x1000;

constexpr DWORD LBS_NOTIFY = 0x1;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x100;

// Notification codes of WM_COMMAND.
constexpr WORD BN_CLICKED = 0;
constexpr WORD LBN_SELCHANGE = 1;

// ---- Buttons ----

constexpr UINT BST_UNCHECKED = 0;
constexpr UINT BST_CHECKED = 1;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;

BOOL CheckDlgButton(HWND dialog, int id, UINT check);
// The button's check state: 0, 1, or 2 (indeterminate, which only a program sets).
UINT IsDlgButtonChecked(HWND dialog, int id);

// ---- List boxes ----

constexpr LRESULT LB_ERR = -1;
constexpr UINT LB_ADDSTRING = 0x0180;    // lParam: the text -> its index
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186;    // wParam: index, -1 for none -> the index, LB_ERR for none or beyond
constexpr UINT LB_GETCURSEL = 0x0188;    // -> the selected index, LB_ERR for none
constexpr UINT LB_GETTEXT = 0x0189;      // wParam: index; lParam: a buffer long enough -> the length
constexpr UINT LB_GETTEXTLEN = 0x018A;   // wParam: index -> the length
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_FINDSTRING = 0x018F;   // wParam: search after this index (-1: all); lParam: a prefix, case
                                         // ignored -> the first line beginning with it, LB_ERR for none

// ---- Any control ----

HWND GetDlgItem(HWND dialog, int id);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size);
// Returns whether the control was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
// A page's parent is its property sheet; a control's is its page or sheet; windows have none.
HWND GetParent(HWND hwnd);

// ---- Resources ----

// One control of a dialog template, as a resource script gives it: class ("BUTTON", "STATIC", "LISTBOX"),
// text, id, style (WS_VISIBLE and WS_CHILD are implied; WS_DISABLED starts it disabled) and the rectangle
// in dialog units. A picture (SS_BITMAP) names its bitmap resource by `text` = MAKEINTRESOURCE(id).
struct ShimDialogItem {
    const char* className;
    const char* text;
    WORD id;
    DWORD style;
    short x, y, cx, cy;
};

// A dialog template: its resource id, size in dialog units, caption and font, and its controls in order.
struct ShimDialogTemplate {
    WORD id;
    short cx, cy;
    const char* caption;
    WORD pointSize;
    const char* font;
    const ShimDialogItem* items;
    int itemCount;
};

// A bitmap resource: its size and a painter that fills 0x00RRGGBB pixels, row by row from the top.
struct ShimBitmapResource {
    WORD id;
    int width, height;
    void (*paint)(uint32_t* pixels, int width, int height);
};

// Adds resources to the program's own. In a source of the program, at namespace scope:
//     SHIM_RESOURCE(kVideoPageTemplate)
namespace shim_resource {
struct Registrar {
    explicit Registrar(const ShimDialogTemplate& dialog);
    explicit Registrar(const ShimBitmapResource& bitmap);
};
} // namespace shim_resource
#define SHIM_RESOURCE_JOIN2(a, b) a##b
#define SHIM_RESOURCE_JOIN(a, b) SHIM_RESOURCE_JOIN2(a, b)
#define SHIM_RESOURCE(object)                                                                                \
    static const shim_resource::Registrar SHIM_RESOURCE_JOIN(shim_resource_, __LINE__)(object);

// The resource of that id, or null.
const ShimDialogTemplate* FindDialogResource(LPCSTR name);
const ShimBitmapResource* FindBitmapResource(LPCSTR name);
