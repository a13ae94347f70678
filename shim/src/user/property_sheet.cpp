// Property sheets in wizard mode: a frame dialog around one page, with the wizard's buttons.
#include <vector>

#include "user/dialog_internal.h"
#include "shim/prsht.h"

namespace shim::dlg {
namespace {

// Room around the page, in dialog units: the title line above it, the buttons below.
constexpr short kMargin = 7;
constexpr short kTitle = 14;
constexpr short kButtons = 26;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr int kTitleId = 0x3020;

struct Sheet {
    HWND page = nullptr;
};

void notify(HWND sheet, HWND page, UINT code) {
    NMHDR header{sheet, 0, code};
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

INT_PTR SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Dialog* d = dialog_of(hwnd);
    HWND page = d && !d->pages.empty() ? d->pages.front() : nullptr;
    switch (msg) {
    case PSM_SETWIZBUTTONS: {
        EnableWindow(GetDlgItem(hwnd, IDC_WIZARD_BACK), (lParam & PSWIZB_BACK) != 0);
        const bool finish = (lParam & PSWIZB_FINISH) != 0;
        ShowWindow(GetDlgItem(hwnd, IDC_WIZARD_NEXT), finish ? SW_HIDE : SW_SHOWNA);
        ShowWindow(GetDlgItem(hwnd, IDC_WIZARD_FINISH), finish ? SW_SHOWNA : SW_HIDE);
        EnableWindow(GetDlgItem(hwnd, IDC_WIZARD_NEXT), (lParam & PSWIZB_NEXT) != 0);
        return 1;
    }
    case PSM_CHANGED:
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_WIZARD_FINISH:
            notify(hwnd, page, PSN_APPLY);
            EndDialog(hwnd, 1);
            return 1;
        case IDCANCEL:
            notify(hwnd, page, PSN_RESET);
            EndDialog(hwnd, 0);
            return 1;
        default:
            return 1; // one page: Back and Next lead nowhere
        }
    default:
        return 0;
    }
}

} // namespace
} // namespace shim::dlg

using namespace shim;
using namespace shim::dlg;

INT_PTR PropertySheetA(const PROPSHEETHEADERA* header) {
    if (!header || !(header->dwFlags & PSH_WIZARD) || !(header->dwFlags & PSH_PROPSHEETPAGE) || header->nPages < 1 ||
        !header->ppsp)
        return -1;
    const UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
    const PROPSHEETPAGEA& page = header->ppsp[start];
    const shim_resource::Entry* e = shim_resource::find(shim_resource::Kind::Dialog, page.pszTemplate);
    if (!e)
        return -1;
    const DLGTEMPLATE& pageTemplate = *static_cast<const DLGTEMPLATE*>(e->data);

    const short width = static_cast<short>(pageTemplate.cx + 2 * kMargin);
    const short height = static_cast<short>(pageTemplate.cy + kTitle + kButtons);
    const short row = static_cast<short>(height - kButtons + (kButtons - kButtonHeight) / 2);
    const char* title = (page.dwFlags & PSP_USETITLE) && page.pszTitle ? page.pszTitle : "";
    const std::vector<DLGITEMTEMPLATE> items = {
        {"STATIC", title, kTitleId, kMargin, 3, static_cast<short>(pageTemplate.cx), 10, WS_VISIBLE | SS_LEFT},
        {"BUTTON", "< &Back", IDC_WIZARD_BACK, static_cast<short>(width - 4 * kButtonWidth - 3 * kMargin), row,
         kButtonWidth, kButtonHeight, WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON},
        {"BUTTON", "&Next >", IDC_WIZARD_NEXT, static_cast<short>(width - 3 * kButtonWidth - 2 * kMargin), row,
         kButtonWidth, kButtonHeight, WS_VISIBLE | BS_PUSHBUTTON},
        {"BUTTON", "&Finish", IDC_WIZARD_FINISH, static_cast<short>(width - 3 * kButtonWidth - 2 * kMargin), row,
         kButtonWidth, kButtonHeight, BS_DEFPUSHBUTTON},
        {"BUTTON", "Cancel", IDCANCEL, static_cast<short>(width - kButtonWidth - kMargin), row, kButtonWidth,
         kButtonHeight, WS_VISIBLE | BS_PUSHBUTTON},
    };
    const DLGTEMPLATE frame{header->pszCaption, DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, 0, 0, width, height,
                            pageTemplate.font, pageTemplate.pointSize, items.data(), static_cast<int>(items.size())};
    HWND sheet = create_dialog(frame, header->hwndParent, nullptr, POINT{0, 0}, SheetProc, 0, true);
    if (!sheet)
        return -1;
    HWND pageWindow = create_dialog(pageTemplate, nullptr, sheet, POINT{dlu_x(kMargin), dlu_y(kTitle)},
                                    page.pfnDlgProc, reinterpret_cast<LPARAM>(&page), false);
    if (!pageWindow) {
        DestroyWindow(sheet);
        return -1;
    }
    ShowWindow(pageWindow, SW_SHOWNA);
    NMHDR active{sheet, 0, PSN_SETACTIVE};
    SendMessageA(pageWindow, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));
    return run_modal(sheet);
}
