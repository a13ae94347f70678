// Property sheets: a modal window of pages, each a dialog template with its own dialog procedure, and the
// sheet's OK and Cancel buttons.
//
// With a display the sheet is a GTK dialog: a notebook of the pages with OK and Cancel. Headless (or when
// GTK cannot open the display) the sheet follows the "propertysheet" lines of the SHIM_ANSWERS file whose
// pattern is found in the sheet's caption or the current page's title, one action a line:
//
//     propertysheet | *  | page 2          the second page (or: page Game Options, by its title)
//     propertysheet | *  | click 1045      a click on a control of the current page
//     propertysheet | *  | select 1001 2   the third line of a list box
//     propertysheet | *  | OK              (or Cancel) ends the sheet
//
// With no line left, the sheet is closed with OK, as Enter would. Each action goes to standard error.
//
// The pages hear what they would on the system: WM_INITDIALOG when a page is first shown, then
// PSN_SETACTIVE; PSN_KILLACTIVE when another page is chosen; WM_COMMAND for clicks (auto check boxes and
// auto radio buttons change first) and list selections (with LBS_NOTIFY); on OK, PSN_KILLACTIVE to the
// current page and PSN_APPLY to every page that was shown; on Cancel, PSN_RESET to them.
#pragma once

#include "shim/types.h"
#include "shim/windlg.h"

// Notification codes of WM_NOTIFY.
constexpr UINT PSN_FIRST = 0u - 200u;
constexpr UINT PSN_SETACTIVE = PSN_FIRST - 0;
constexpr UINT PSN_KILLACTIVE = PSN_FIRST - 1;
constexpr UINT PSN_APPLY = PSN_FIRST - 2;
constexpr UINT PSN_RESET = PSN_FIRST - 3;

// A page tells its sheet that it has changes (wParam: the page).
constexpr UINT PSM_CHANGED = WM_USER + 104;

constexpr DWORD PSP_DEFAULT = 0x0;
constexpr DWORD PSP_USEHICON = 0x2;
constexpr DWORD PSP_USEICONID = 0x4;
constexpr DWORD PSP_USETITLE = 0x8;

struct PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate; // MAKEINTRESOURCE(id) of a dialog template resource
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszTitle; // with PSP_USETITLE; else the template's caption
    DLGPROC pfnDlgProc;
    LPARAM lParam;
};
using LPCPROPSHEETPAGEA = const PROPSHEETPAGEA*;

constexpr DWORD PSH_DEFAULT = 0x0;
constexpr DWORD PSH_USEHICON = 0x2;
constexpr DWORD PSH_PROPSHEETPAGE = 0x8; // the pages are given as PROPSHEETPAGEA records
constexpr DWORD PSH_NOAPPLYNOW = 0x80;   // no Apply button

struct PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon;
        LPCSTR pszIcon;
    };
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    LPCPROPSHEETPAGEA ppsp;
};
using LPCPROPSHEETHEADERA = const PROPSHEETHEADERA*;

// Modal. 1 when the sheet was closed with OK, 0 with Cancel (or closed otherwise), -1 when it could not be
// made (no pages, a page without a template or procedure).
INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header);
