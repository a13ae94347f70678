// Property sheets: in wizard mode a frame dialog around one page with the wizard's buttons, else a frame of
// tabs with OK and Cancel whose pages are made as they are first chosen.
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "shim/prsht.h"
#include "user/dialog_internal.h"
#include "user/system_texts.h"

namespace shim::dlg {
namespace {

// Room around the page, in dialog units: the title line above it, the buttons below.
constexpr short kMargin = 7;
// In the wizard the page begins right below this line's height, and the button row takes up the
// room under the page.
constexpr short kTitle = 14;
constexpr short kButtons = 26;
constexpr short kButtonWidth = 50;
constexpr short kButtonHeight = 14;
constexpr int kTitleId = 0x3020;

// Room around the tabs, in dialog units.
constexpr short kTabsHeight = 14; // the row of tabs above a page
// Added on the left, right and bottom of the page; above it the row of tabs takes this place.
constexpr short kTabsInset = 4;   // the tab frame around a page
constexpr int kTabsId = 0x3021;

// The header can live on the stack because SendMessageA returns only after the page has handled
// the message.
void notify(HWND sheet, HWND page, UINT code) {
    NMHDR header{sheet, 0, code};
    SendMessageA(page, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

// Dialog procedure of the wizard's frame: 1 means the message was handled, 0 leaves it to the
// default handling. The page is looked up for each message and is null while the frame has none.
INT_PTR SheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    Dialog* d = dialog_of(hwnd);
    HWND page = d && !d->pages.empty() ? d->pages.front() : nullptr;
    switch (msg) {
    case PSM_SETWIZBUTTONS: {
        EnableWindow(GetDlgItem(hwnd, IDC_WIZARD_BACK), (lParam & PSWIZB_BACK) != 0);
        // Next and Finish lie on the same spot, so exactly one of them is shown. With PSWIZB_BACK
        // | PSWIZB_FINISH, Back is enabled, Next is hidden and disabled, and Finish takes its
        // place.
        const bool finish = (lParam & PSWIZB_FINISH) != 0;
        ShowWindow(GetDlgItem(hwnd, IDC_WIZARD_NEXT), finish ? SW_HIDE : SW_SHOWNA);
        ShowWindow(GetDlgItem(hwnd, IDC_WIZARD_FINISH), finish ? SW_SHOWNA : SW_HIDE);
        EnableWindow(GetDlgItem(hwnd, IDC_WIZARD_NEXT), (lParam & PSWIZB_NEXT) != 0);
        // Enter goes on as the button shown for going on: Finish or Next, never the one hidden.
        if (d)
            d->default_id = finish ? IDC_WIZARD_FINISH : IDC_WIZARD_NEXT;
        return 1;
    }
    case PSM_CHANGED:
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_WIZARD_FINISH:
            // The page is told before the dialog ends, while its window and controls can still be
            // read. The sheet's result is 1 here and 0 for Cancel.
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

// A sheet of tabs: its page records and templates, and the pages made so far.
struct TabbedSheet {
    // Copies of the caller's records. Each page gets the address of its record when it is made, so
    // this vector must not grow after that. The three vectors share one index.
    std::vector<PROPSHEETPAGEA> records;
    std::vector<const DLGTEMPLATE*> templates;
    std::vector<HWND> pages; // null until first chosen
    // Stays -1 until the first choose_page, which therefore has no old page to leave.
    int current = -1;
    POINT origin{}; // of every page, in the frame's client area
};

// Owns the state of the sheets now running, by frame window, so that TabbedSheetProc can find it.
// RunTabbedSheet adds the entry and removes it after the modal loop.
std::map<HWND, std::unique_ptr<TabbedSheet>> g_tabbed;

// Leaves the old page, moves the tab, makes the new page if needed, then shows it and tells it
// that it is active. Both a click on a tab and the start of the sheet come through here.
void choose_page(HWND frame, TabbedSheet& sheet, int index) {
    if (index < 0 || index >= static_cast<int>(sheet.pages.size()) || index == sheet.current)
        return;
    if (sheet.current >= 0) {
        notify(frame, sheet.pages[sheet.current], PSN_KILLACTIVE);
        ShowWindow(sheet.pages[sheet.current], SW_HIDE);
    }
    // Set before the tab control is touched: should that lead to another tab notification, the
    // index equals the current one and the call returns at once.
    sheet.current = index;
    // After a click the tab control already has the new selection; only a choice made by code,
    // such as the start page, has to move it.
    if (Control* tabs = control_of(GetDlgItem(frame, kTabsId)); tabs && tabs->selection != index) {
        tabs->selection = index;
        changed(*tabs);
    }
    // A page is made once and afterwards only hidden and shown, so what was entered on it survives
    // a change of tabs. It receives its record as the initial parameter.
    if (!sheet.pages[index])
        sheet.pages[index] = create_dialog(*sheet.templates[index], nullptr, frame, sheet.origin,
                                           sheet.records[index].pfnDlgProc,
                                           reinterpret_cast<LPARAM>(&sheet.records[index]), false);
    if (!sheet.pages[index])
        return;
    ShowWindow(sheet.pages[index], SW_SHOWNA);
    notify(frame, sheet.pages[index], PSN_SETACTIVE);
}

INT_PTR TabbedSheetProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The frame is entered in the map only after it was created, so messages sent during its
    // creation find nothing here and get the default handling.
    auto it = g_tabbed.find(hwnd);
    if (it == g_tabbed.end())
        return 0;
    TabbedSheet& sheet = *it->second;
    switch (msg) {
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code == kTabChanged)
            if (Control* tabs = control_of(header->hwndFrom))
                choose_page(hwnd, sheet, tabs->selection);
        return 1;
    }
    case PSM_CHANGED:
        return 1;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // The current page is told that it is being left before any page is told to apply.
            // Pages never chosen have no window and are passed over.
            if (sheet.current >= 0)
                notify(hwnd, sheet.pages[sheet.current], PSN_KILLACTIVE);
            for (HWND page : sheet.pages)
                if (page)
                    notify(hwnd, page, PSN_APPLY);
            EndDialog(hwnd, 1);
            return 1;
        case IDCANCEL:
            for (HWND page : sheet.pages)
                if (page)
                    notify(hwnd, page, PSN_RESET);
            EndDialog(hwnd, 0);
            return 1;
        default:
            return 1;
        }
    default:
        return 0;
    }
}

INT_PTR RunTabbedSheet(const PROPSHEETHEADERA& header) {
    auto sheet = std::make_unique<TabbedSheet>();
    short pageWidth = 0, pageHeight = 0;
    for (UINT i = 0; i < header.nPages; ++i) {
        const PROPSHEETPAGEA& record = header.ppsp[i];
        const shim_resource::Entry* e = shim_resource::find(shim_resource::Kind::Dialog, record.pszTemplate);
        // Returns before any window exists, so nothing has to be undone.
        if (!e)
            return -1;
        const auto* templ = static_cast<const DLGTEMPLATE*>(e->data);
        sheet->records.push_back(record);
        sheet->templates.push_back(templ);
        // The frame must hold every page, so width and height are taken separately: pages of
        // 200x100 and 180x120 units give 200x120.
        pageWidth = std::max(pageWidth, templ->cx);
        pageHeight = std::max(pageHeight, templ->cy);
    }
    sheet->pages.assign(header.nPages, nullptr);

    // For a 200x120 page the tab control is 208x138 units and the frame 222 wide. The buttons
    // start at 7 + 138 + 7 = 152, and the frame is 152 + 14 + 7 = 173 high. OK then lies at 108
    // and Cancel at 165, with 7 units between them.
    const short tabsWidth = static_cast<short>(pageWidth + 2 * kTabsInset);
    const short tabsHeight = static_cast<short>(pageHeight + kTabsHeight + kTabsInset);
    const short width = static_cast<short>(tabsWidth + 2 * kMargin);
    const short row = static_cast<short>(kMargin + tabsHeight + kMargin);
    const short height = static_cast<short>(row + kButtonHeight + kMargin);
    const std::vector<DLGITEMTEMPLATE> items = {
        {"SysTabControl32", "", kTabsId, kMargin, kMargin, tabsWidth, tabsHeight, WS_VISIBLE | WS_TABSTOP},
        {"BUTTON", system_text(SystemText::Ok), IDOK,
         static_cast<short>(width - 2 * kButtonWidth - 2 * kMargin), row, kButtonWidth, kButtonHeight,
         WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
        {"BUTTON", system_text(SystemText::Cancel), IDCANCEL,
         static_cast<short>(width - kButtonWidth - kMargin), row, kButtonWidth, kButtonHeight,
         WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    };
    // The first page's font serves the whole frame. There is one, since PropertySheetA turns away
    // a header without pages.
    const DLGTEMPLATE& first = *sheet->templates.front();
    const DLGTEMPLATE frame{header.pszCaption,
                            DS_MODALFRAME | WS_CAPTION | WS_SYSMENU,
                            0,
                            0,
                            width,
                            height,
                            first.font,
                            first.pointSize,
                            items.data(),
                            static_cast<int>(items.size())};
    // In units this is (11, 21): margin and inset from the left, margin and tab row from the top.
    sheet->origin = POINT{dlu_x(kMargin + kTabsInset), dlu_y(kMargin + kTabsHeight)};
    HWND hwnd = create_dialog(frame, header.hwndParent, nullptr, POINT{0, 0}, TabbedSheetProc, 0, true);
    if (!hwnd)
        return -1;
    if (Control* tabs = control_of(GetDlgItem(hwnd, kTabsId))) {
        for (UINT i = 0; i < header.nPages; ++i) {
            const PROPSHEETPAGEA& record = sheet->records[i];
            // The record's title counts only with its flag set and a non-null pointer; next comes
            // the template's caption, then an empty text.
            const char* title = (record.dwFlags & PSP_USETITLE) && record.pszTitle ? record.pszTitle
                                : sheet->templates[i]->caption ? sheet->templates[i]->caption
                                                               : "";
            tabs->items.push_back(title);
        }
        changed(*tabs);
    }
    // Taken before the pointer moves into the map; the object itself stays where it is, so the
    // reference remains good.
    TabbedSheet& state = *sheet;
    g_tabbed[hwnd] = std::move(sheet);
    // A start page past the end becomes the last one: 9 of 3 pages gives index 2. The subtraction
    // cannot wrap, as there is at least one page.
    choose_page(hwnd, state, static_cast<int>(std::min(header.nStartPage, header.nPages - 1)));
    const INT_PTR result = run_modal(hwnd);
    // Only now may the state go, because the pages were given pointers into its records.
    g_tabbed.erase(hwnd);
    return result;
}

} // namespace
} // namespace shim::dlg

using namespace shim;
using namespace shim::dlg;

// Returns -1 when the header is unusable, a template is not found or a window cannot be made;
// otherwise the result of the modal loop. The flag is required because ppsp is read as an array of
// page records.
INT_PTR PropertySheetA(const PROPSHEETHEADERA* header) {
    if (!header || !(header->dwFlags & PSH_PROPSHEETPAGE) || header->nPages < 1 || !header->ppsp)
        return -1;
    require_display_for_dialogs();
    if (!(header->dwFlags & PSH_WIZARD))
        return RunTabbedSheet(*header);
    // The wizard shows this one page only. A start index out of range falls back to the first
    // page, whereas the tabs go to the last.
    const UINT start = header->nStartPage < header->nPages ? header->nStartPage : 0;
    const PROPSHEETPAGEA& page = header->ppsp[start];
    const shim_resource::Entry* e = shim_resource::find(shim_resource::Kind::Dialog, page.pszTemplate);
    if (!e)
        return -1;
    const DLGTEMPLATE& pageTemplate = *static_cast<const DLGTEMPLATE*>(e->data);

    // For a 300x120 page the frame is 314x160 units and the buttons start at 160 - 26 + 6 = 140,
    // centred in their strip. Back lies at 93, Next and Finish at 150 and Cancel at 257.
    const short width = static_cast<short>(pageTemplate.cx + 2 * kMargin);
    const short height = static_cast<short>(pageTemplate.cy + kTitle + kButtons);
    const short row = static_cast<short>(height - kButtons + (kButtons - kButtonHeight) / 2);
    const char* title = (page.dwFlags & PSP_USETITLE) && page.pszTitle ? page.pszTitle : "";
    // Back starts disabled and Finish hidden, which holds until a PSM_SETWIZBUTTONS message
    // changes it.
    const std::vector<DLGITEMTEMPLATE> items = {
        {"STATIC", title, kTitleId, kMargin, 3, static_cast<short>(pageTemplate.cx), 10,
         WS_VISIBLE | SS_LEFT},
        {"BUTTON", system_text(SystemText::Back), IDC_WIZARD_BACK,
         static_cast<short>(width - 4 * kButtonWidth - 3 * kMargin), row, kButtonWidth, kButtonHeight,
         WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON},
        {"BUTTON", system_text(SystemText::Next), IDC_WIZARD_NEXT,
         static_cast<short>(width - 3 * kButtonWidth - 2 * kMargin), row, kButtonWidth, kButtonHeight,
         WS_VISIBLE | BS_PUSHBUTTON},
        {"BUTTON", system_text(SystemText::Finish), IDC_WIZARD_FINISH,
         static_cast<short>(width - 3 * kButtonWidth - 2 * kMargin), row, kButtonWidth, kButtonHeight,
         BS_DEFPUSHBUTTON},
        {"BUTTON", system_text(SystemText::Cancel), IDCANCEL,
         static_cast<short>(width - kButtonWidth - kMargin), row, kButtonWidth, kButtonHeight,
         WS_VISIBLE | BS_PUSHBUTTON},
    };
    const DLGTEMPLATE frame{header->pszCaption,
                            DS_MODALFRAME | WS_CAPTION | WS_SYSMENU,
                            0,
                            0,
                            width,
                            height,
                            pageTemplate.font,
                            pageTemplate.pointSize,
                            items.data(),
                            static_cast<int>(items.size())};
    HWND sheet = create_dialog(frame, header->hwndParent, nullptr, POINT{0, 0}, SheetProc, 0, true);
    if (!sheet)
        return -1;
    HWND pageWindow = create_dialog(pageTemplate, nullptr, sheet, POINT{dlu_x(kMargin), dlu_y(kTitle)},
                                    page.pfnDlgProc, reinterpret_cast<LPARAM>(&page), false);
    // The frame already exists at this point and has to be destroyed, or it would outlive the
    // failed call.
    if (!pageWindow) {
        DestroyWindow(sheet);
        return -1;
    }
    ShowWindow(pageWindow, SW_SHOWNA);
    // Sent before the modal loop starts, so a page that sets the wizard's buttons in answer has
    // them right before the user can act.
    NMHDR active{sheet, 0, PSN_SETACTIVE};
    SendMessageA(pageWindow, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&active));
    return run_modal(sheet);
}
