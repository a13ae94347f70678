// Property sheets, shown and answered as dialogs are (shim/windlg.h):
// - in wizard mode, one dialog page inside a frame with Back, Next, Finish and Cancel;
// - else a frame of tabs, one a page, with OK and Cancel. A page is made (WM_INITDIALOG) when it is first
//   chosen and hears PSN_SETACTIVE each time it is, PSN_KILLACTIVE when another is; OK tells the page on top
//   PSN_KILLACTIVE and every page made PSN_APPLY, Cancel tells them PSN_RESET.
// The frame's buttons answer to "click Finish", "click OK" and the like, its tabs to "page 2".
#pragma once

#include "shim/windlg.h"

struct PROPSHEETPAGEA;
using LPFNPSPCALLBACKA = UINT (*)(HWND, UINT, PROPSHEETPAGEA*);
using PFNPROPSHEETCALLBACK = int (*)(HWND, UINT, LPARAM);

struct PROPSHEETPAGEA {
    DWORD dwSize;
    DWORD dwFlags;
    HINSTANCE hInstance;
    LPCSTR pszTemplate;
    LPCSTR pszIcon;
    LPCSTR pszTitle;
    DLGPROC pfnDlgProc;
    LPARAM lParam;
    LPFNPSPCALLBACKA pfnCallback;
    UINT* pcRefParent;
};

struct PROPSHEETHEADERA {
    DWORD dwSize;
    DWORD dwFlags;
    HWND hwndParent;
    HINSTANCE hInstance;
    union {
        HICON hIcon; // with PSH_USEHICON
        LPCSTR pszIcon;
    };
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    const PROPSHEETPAGEA* ppsp;
    PFNPROPSHEETCALLBACK pfnCallback;
};

constexpr DWORD PSH_USEHICON = 0x0002;
constexpr DWORD PSH_USEICONID = 0x0004;
constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
constexpr DWORD PSH_WIZARD = 0x0020;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_USECALLBACK = 0x0100;
constexpr DWORD PSP_USEICONID = 0x0004;
constexpr DWORD PSP_USETITLE = 0x0008;

constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
constexpr UINT PSN_RESET = static_cast<UINT>(-203);

constexpr UINT PSM_CHANGED = WM_USER + 104;       // wParam: the page
constexpr UINT PSM_SETWIZBUTTONS = WM_USER + 112; // lParam: PSWIZB_*
constexpr LPARAM PSWIZB_BACK = 0x1;
constexpr LPARAM PSWIZB_NEXT = 0x2;
constexpr LPARAM PSWIZB_FINISH = 0x4;

// The frame's buttons.
constexpr int IDC_WIZARD_BACK = 0x3023;
constexpr int IDC_WIZARD_NEXT = 0x3024;
constexpr int IDC_WIZARD_FINISH = 0x3025;

// Runs the sheet (its pages given as records; a wizard shows the first). Finish or OK answers 1, Cancel 0;
// -1 when the sheet cannot be made (no pages, or a page without its template).
INT_PTR PropertySheetA(const PROPSHEETHEADERA* header);

#define PropSheet_SetWizButtons(sheet, flags) PostMessageA(sheet, PSM_SETWIZBUTTONS, 0, flags)
#define PropSheet_Changed(sheet, page) SendMessageA(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0)
