// Dialogs and their controls, and the GDI pictures that dialogs and windows show: what the installer and
// the launcher call.
//
// A dialog is built from a template among the program's resources (shim/resource.h) into a window with one
// child window a control, and runs a dialog procedure as the system's dialog manager does. With a display
// it is shown as a GTK window whose widgets follow the controls; headless (or when GTK cannot open the
// display) it is shown nowhere and answers from SHIM_ANSWERS, one line a step:
//
//     dialog | License        | click DENIED      (a button by its text or id; check boxes and radios toggle)
//     dialog | Game Directory | set 1044 D:\Games (an edit field's text; the dialog hears EN_CHANGE)
//     dialog | Game Directory | enter 1044        (Enter with the focus on a control: a push button presses
//                                                  itself, any other the default button of the dialog, a
//                                                  page's that of its sheet)
//     dialog | Copying        | pass              (a modeless dialog left alone)
//     dialog | Configuration  | select 1001 2     (a list box's line, counted from 0; it hears LBN_SELCHANGE)
//     dialog | Configuration  | page 2            (a property sheet's page by number or title)
//
// A control is looked for among those that show first, so that the pages of a sheet, each with controls of
// the same ids, are told apart by the one on top. Each step taken is told on standard error.
// The pattern is looked for in the dialog's caption and its controls' texts. A modal dialog that waits for
// input takes the next matching line, and presses its default button when there is none; a modeless dialog
// takes one matching line when it is first looked at.
#pragma once

#include "shim/resource.h"
#include "shim/types.h"
#include "shim/winuser.h"

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// ---- Styles ----

constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_CENTER = 0x0800;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_VSCROLL = 0x00200000;

constexpr DWORD BS_PUSHBUTTON = 0x0000;
constexpr DWORD BS_DEFPUSHBUTTON = 0x0001;
constexpr DWORD BS_AUTOCHECKBOX = 0x0003;
constexpr DWORD BS_AUTORADIOBUTTON = 0x0009;
constexpr DWORD BS_GROUPBOX = 0x0007;
constexpr DWORD BS_TYPEMASK = 0x000F;

constexpr DWORD SS_LEFT = 0x0000;
constexpr DWORD SS_CENTER = 0x0001;
constexpr DWORD SS_BITMAP = 0x000E;
constexpr DWORD SS_TYPEMASK = 0x001F;
constexpr DWORD SS_SUNKEN = 0x1000;

constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;

constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;

// ---- Messages ----

constexpr UINT WM_SETTEXT = 0x000C;
constexpr UINT WM_GETTEXT = 0x000D;
constexpr UINT WM_GETTEXTLENGTH = 0x000E;
constexpr UINT WM_SETICON = 0x0080;
constexpr UINT WM_NOTIFY = 0x004E;
constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_COMMAND = 0x0111; // wParam: control id low word, notification high word; lParam: control

#define MAKEWPARAM(low, high) (static_cast<WPARAM>(static_cast<DWORD>(MAKELONG(low, high))))

constexpr WORD BN_CLICKED = 0;     // when the user clicks the button; BM_SETCHECK tells nothing
constexpr WORD LBN_SELCHANGE = 1;  // from a list box with LBS_NOTIFY, when the user chooses a line
constexpr WORD EN_CHANGE = 0x0300; // sent (not posted) whenever the text changed, WM_SETTEXT's included

constexpr UINT EM_SETSEL = 0x00B1;
constexpr UINT EM_LIMITTEXT = 0x00C5;
constexpr UINT BM_GETCHECK = 0x00F0;
constexpr UINT BM_SETCHECK = 0x00F1;
constexpr UINT STM_SETIMAGE = 0x0172; // wParam: IMAGE_BITMAP; lParam: the picture; answers the one before
constexpr UINT LB_ADDSTRING = 0x0180;
constexpr UINT LB_INSERTSTRING = 0x0181; // wParam: the index, -1 for the end
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETCURSEL = 0x0186; // wParam: the line, -1 for none; answers it, or LB_ERR for none
constexpr UINT LB_GETCURSEL = 0x0188; // the chosen line, or LB_ERR
constexpr UINT LB_GETTEXT = 0x0189;
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_FINDSTRING = 0x018F; // wParam: the line before the first looked at (-1: from the top);
                                       // lParam: a prefix, case ignored; answers the line or LB_ERR
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr LRESULT LB_ERR = -1;

constexpr WPARAM BST_UNCHECKED = 0;
constexpr WPARAM BST_CHECKED = 1;

struct NMHDR {
    HWND hwndFrom;
    UINT_PTR idFrom;
    UINT code;
};

// ---- Dialogs ----

// Runs a modal dialog: its owner is disabled until EndDialog, whose result it answers (-1 when the template
// is missing).
INT_PTR DialogBoxParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
INT_PTR DialogBoxA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
// A modeless dialog; the program's own message loop runs it. Null when the template is missing.
HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc, LPARAM param);
HWND CreateDialogA(HINSTANCE instance, LPCSTR templateName, HWND owner, DLGPROC proc);
// Ends a modal dialog with the result; a modeless one is only hidden (DestroyWindow ends it).
BOOL EndDialog(HWND dialog, INT_PTR result);

HWND GetDlgItem(HWND dialog, int id);
int GetDlgCtrlID(HWND control);
HWND GetParent(HWND hwnd);
BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size);
LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL SetWindowTextA(HWND hwnd, LPCSTR text);
int GetWindowTextA(HWND hwnd, LPSTR buffer, int size);
BOOL EnableWindow(HWND hwnd, BOOL enable); // answers whether it was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);

constexpr int GCL_HICON = -14;
// Only the class icon is kept (and shown nowhere).
ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value);
#define SetClassLongA SetClassLongPtrA

// ---- Pictures (GDI) ----

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_LOADTRANSPARENT = 0x0020;
constexpr UINT LR_LOADMAP3DCOLORS = 0x1000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

// A bitmap resource of the program (an uncompressed BMP file of 1 to 32 bits) as a picture of its own; null
// when it is missing or cannot be read. LR_LOADMAP3DCOLORS maps the greys 128, 192 and 223 to the 3D colours;
// LR_LOADTRANSPARENT gives the first pixel's colour (and every pixel of it) the window colour.
HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);

struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};
int GetObjectA(HGDIOBJ object, int size, LPVOID out);
BOOL DeleteObject(HGDIOBJ object);

// Memory contexts draw into the picture selected into them; a control's context into the control's own
// picture (shown by the dialog); a window's context straight into the window.
HDC CreateCompatibleDC(HDC dc);
BOOL DeleteDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object); // answers the picture selected before

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086; // OR
constexpr DWORD SRCAND = 0x008800C6;
BOOL BitBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int sx, int sy, DWORD rop);
BOOL StretchBlt(HDC dc, int x, int y, int cx, int cy, HDC source, int sx, int sy, int scx, int scy,
                DWORD rop);
int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

constexpr int COLOR_MENU = 4;
constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_3DFACE = 15;
constexpr int COLOR_3DSHADOW = 16;
constexpr int COLOR_3DHILIGHT = 20;
constexpr int COLOR_3DLIGHT = 22;
DWORD GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);
