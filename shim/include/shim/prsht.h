// Property sheets in wizard mode: one dialog page inside a frame with Back, Next, Finish and Cancel, shown
// and answered as dialogs are (shim/windlg.h). The frame's buttons answer to "click Finish" and the like.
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
    LPCSTR pszIcon;
    LPCSTR pszCaption;
    UINT nPages;
    UINT nStartPage;
    const PROPSHEETPAGEA* ppsp;
    PFNPROPSHEETCALLBACK pfnCallback;
};

constexpr DWORD PSH_USEICONID = 0x0004;
constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
constexpr DWORD PSH_WIZARD = 0x0020;
constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
constexpr DWORD PSH_USECALLBACK = 0x0100;
constexpr DWORD PSP_USEICONID = 0x0004;
constexpr DWORD PSP_USETITLE = 0x0008;

constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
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

// Runs the sheet (wizard mode; its pages given as records, the first page shown). Finish tells the page
// PSN_APPLY and answers 1; Cancel tells it PSN_RESET and answers 0; -1 when it cannot be made.
INT_PTR PropertySheetA(const PROPSHEETHEADERA* header);

#define PropSheet_SetWizButtons(sheet, flags) PostMessageA(sheet, PSM_SETWIZBUTTONS, 0, flags)
#define PropSheet_Changed(sheet, page) SendMessageA(sheet, PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0)
