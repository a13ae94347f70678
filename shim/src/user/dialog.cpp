// Property sheets and dialog controls: the resources a program declares, the model of a sheet's pages and
// controls, the Win32 calls that read and change them, and PropertySheetA, which hands the sheet to the
// GTK front or, headless, to the scripted one.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

#include "user/dialog_internal.h"
#include "internal.h"
#include "shim/winbase.h"

namespace shim_resource {
namespace {

std::vector<const ShimDialogTemplate*>& dialogs() {
    static auto* list = new std::vector<const ShimDialogTemplate*>();
    return *list;
}
std::vector<const ShimBitmapResource*>& bitmaps() {
    static auto* list = new std::vector<const ShimBitmapResource*>();
    return *list;
}

// A resource name is an id (MAKEINTRESOURCE) or, as the system also allows, "#id".
std::optional<WORD> resource_id(LPCSTR name) {
    const auto value = reinterpret_cast<uintptr_t>(name);
    if (value != 0 && value <= 0xFFFF)
        return static_cast<WORD>(value);
    if (name && name[0] == '#')
        return static_cast<WORD>(std::atoi(name + 1));
    return std::nullopt;
}

} // namespace

Registrar::Registrar(const ShimDialogTemplate& dialog) {
    dialogs().push_back(&dialog);
}
Registrar::Registrar(const ShimBitmapResource& bitmap) {
    bitmaps().push_back(&bitmap);
}

} // namespace shim_resource

namespace {

template <typename Resource> const Resource* find_resource(const std::vector<const Resource*>& list, LPCSTR name) {
    const std::optional<WORD> id = shim_resource::resource_id(name);
    if (id)
        for (const Resource* r : list)
            if (r->id == *id)
                return r;
    return nullptr;
}

} // namespace

const ShimDialogTemplate* FindDialogResource(LPCSTR name) {
    return find_resource(shim_resource::dialogs(), name);
}

const ShimBitmapResource* FindBitmapResource(LPCSTR name) {
    return find_resource(shim_resource::bitmaps(), name);
}

namespace shim::dialog {
namespace {

// What a handle stands for.
struct Target {
    Sheet* sheet = nullptr;
    Page* page = nullptr;
    Control* control = nullptr;
};

std::recursive_mutex g_lock;
std::map<HWND, Target> g_handles;
// Apart from the windows' handles, which count up from far below.
uintptr_t g_next_handle = 0x7D000000;

HWND new_handle() {
    return reinterpret_cast<HWND>(g_next_handle++);
}

std::optional<Target> target(HWND hwnd) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    auto it = g_handles.find(hwnd);
    if (it == g_handles.end())
        return std::nullopt;
    return it->second;
}

Control* control_of(HWND dialog, int id) {
    const std::optional<Target> t = target(dialog);
    if (!t)
        return nullptr;
    if (t->page)
        return t->page->find(static_cast<WORD>(id));
    if (t->sheet && !t->control) {
        if (id == IDOK)
            return &t->sheet->ok_button;
        if (id == IDCANCEL)
            return &t->sheet->cancel_button;
    }
    return nullptr;
}

Kind kind_of(const ShimDialogItem& item) {
    if (same_name(item.className, "BUTTON")) {
        switch (item.style & BS_TYPEMASK) {
        case BS_PUSHBUTTON:
        case BS_DEFPUSHBUTTON:
            return Kind::PushButton;
        case BS_AUTOCHECKBOX:
            return Kind::CheckBox;
        case BS_AUTORADIOBUTTON:
            return Kind::RadioButton;
        case BS_GROUPBOX:
            return Kind::GroupBox;
        default:
            return Kind::Other;
        }
    }
    if (same_name(item.className, "STATIC"))
        return (item.style & SS_TYPEMASK) == SS_BITMAP ? Kind::Picture : Kind::Text;
    if (same_name(item.className, "LISTBOX"))
        return Kind::ListBox;
    return Kind::Other;
}

size_t copy_text(const std::string& text, char* out, size_t size) {
    if (!out || size == 0)
        return 0;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n;
}

LRESULT list_message(Control& c, UINT msg, WPARAM wParam, LPARAM lParam) {
    const auto count = static_cast<int>(c.items.size());
    const auto index = static_cast<int>(static_cast<intptr_t>(wParam));
    switch (msg) {
    case LB_ADDSTRING:
        c.items.emplace_back(lParam ? reinterpret_cast<const char*>(lParam) : "");
        return count;
    case LB_RESETCONTENT:
        c.items.clear();
        c.selection = -1;
        return 0;
    case LB_SETCURSEL:
        c.selection = index >= 0 && index < count ? index : -1;
        return c.selection >= 0 ? c.selection : LB_ERR;
    case LB_GETCURSEL:
        return c.selection >= 0 ? c.selection : LB_ERR;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXTLEN:
        return index >= 0 && index < count ? static_cast<LRESULT>(c.items[index].size()) : LB_ERR;
    case LB_GETTEXT:
        if (index < 0 || index >= count || !lParam)
            return LB_ERR;
        std::memcpy(reinterpret_cast<char*>(lParam), c.items[index].c_str(), c.items[index].size() + 1);
        return static_cast<LRESULT>(c.items[index].size());
    case LB_FINDSTRING: {
        const std::string_view prefix = lParam ? reinterpret_cast<const char*>(lParam) : "";
        const int start = index >= -1 && index < count ? index : -1;
        for (int k = 1; k <= count; ++k) {
            const int i = (start + k) % count;
            if (c.items[i].size() >= prefix.size() && same_name(std::string_view(c.items[i]).substr(0, prefix.size()), prefix))
                return i;
        }
        return LB_ERR;
    }
    default:
        return 0;
    }
}

} // namespace

Control* Page::find(WORD id) {
    for (Control& c : controls)
        if (c.id == id)
            return &c;
    return nullptr;
}

INT_PTR Page::send(UINT msg, WPARAM wParam, LPARAM lParam) {
    return record.pfnDlgProc ? record.pfnDlgProc(handle, msg, wParam, lParam) : 0;
}

INT_PTR Page::notify(UINT code) {
    NMHDR header{sheet->handle, 0, code};
    return send(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&header));
}

void Sheet::select_page(int index) {
    if (index < 0 || index >= static_cast<int>(pages.size()) || index == current)
        return;
    if (current >= 0)
        pages[current].notify(PSN_KILLACTIVE);
    current = index;
    Page& p = pages[index];
    if (!p.created) {
        p.created = true;
        const HWND first = p.controls.empty() ? nullptr : p.controls.front().handle;
        p.send(WM_INITDIALOG, reinterpret_cast<WPARAM>(first), reinterpret_cast<LPARAM>(&p.record));
    }
    p.notify(PSN_SETACTIVE);
}

bool Sheet::click(WORD id) {
    if (current < 0)
        return false;
    Page& p = pages[current];
    Control* c = p.find(id);
    if (!c || !c->enabled || !c->visible)
        return false;
    switch (c->kind) {
    case Kind::CheckBox:
        c->checked = c->checked == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED;
        break;
    case Kind::RadioButton: {
        // The group runs from the control that starts it (WS_GROUP, or the first) to the next that starts
        // one; the other auto radio buttons in it are unchecked.
        const auto at = static_cast<size_t>(c - p.controls.data());
        size_t first = at, last = at + 1;
        while (first > 0 && !(p.controls[first].style & WS_GROUP))
            --first;
        while (last < p.controls.size() && !(p.controls[last].style & WS_GROUP))
            ++last;
        for (size_t i = first; i < last; ++i)
            if (p.controls[i].kind == Kind::RadioButton)
                p.controls[i].checked = BST_UNCHECKED;
        c->checked = BST_CHECKED;
        break;
    }
    case Kind::PushButton:
        break;
    default:
        return false;
    }
    p.send(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(c->handle));
    return true;
}

bool Sheet::select_line(WORD id, int index) {
    if (current < 0)
        return false;
    Page& p = pages[current];
    Control* c = p.find(id);
    if (!c || c->kind != Kind::ListBox || !c->enabled || !c->visible || index < -1 ||
        index >= static_cast<int>(c->items.size()))
        return false;
    c->selection = index;
    if (c->style & LBS_NOTIFY)
        p.send(WM_COMMAND, MAKEWPARAM(id, LBN_SELCHANGE), reinterpret_cast<LPARAM>(c->handle));
    return true;
}

void Sheet::press_ok() {
    if (current >= 0)
        pages[current].notify(PSN_KILLACTIVE);
    for (Page& p : pages)
        if (p.created)
            p.notify(PSN_APPLY);
    ended = true;
    result = 1;
}

void Sheet::press_cancel() {
    for (Page& p : pages)
        if (p.created)
            p.notify(PSN_RESET);
    ended = true;
    result = 0;
}

void register_sheet(Sheet* sheet) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    g_handles[sheet->handle] = {sheet, nullptr, nullptr};
    g_handles[sheet->ok_button.handle] = {sheet, nullptr, &sheet->ok_button};
    g_handles[sheet->cancel_button.handle] = {sheet, nullptr, &sheet->cancel_button};
    for (Page& p : sheet->pages) {
        g_handles[p.handle] = {sheet, &p, nullptr};
        for (Control& c : p.controls)
            g_handles[c.handle] = {sheet, &p, &c};
    }
}

void unregister_sheet(Sheet* sheet) {
    std::lock_guard<std::recursive_mutex> guard(g_lock);
    std::erase_if(g_handles, [sheet](const auto& entry) { return entry.second.sheet == sheet; });
}

bool is_dialog_handle(HWND hwnd) {
    return target(hwnd).has_value();
}

LRESULT send_to_dialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const std::optional<Target> t = target(hwnd);
    if (!t)
        return 0;
    if (t->control) {
        Control& c = *t->control;
        switch (msg) {
        case BM_GETCHECK:
            return c.checked;
        case BM_SETCHECK:
            c.checked = static_cast<UINT>(wParam);
            return 0;
        case WM_SETTEXT:
            c.text = lParam ? reinterpret_cast<const char*>(lParam) : "";
            return TRUE;
        case WM_GETTEXT:
            return static_cast<LRESULT>(copy_text(c.text, reinterpret_cast<char*>(lParam), wParam));
        default:
            return c.kind == Kind::ListBox ? list_message(c, msg, wParam, lParam) : 0;
        }
    }
    if (t->page)
        return t->page->send(msg, wParam, lParam);
    if (msg == PSM_CHANGED)
        t->sheet->changed = true;
    return 0;
}

BOOL show_dialog_item(HWND hwnd, int cmdShow) {
    const std::optional<Target> t = target(hwnd);
    if (!t || !t->control)
        return FALSE;
    const bool was = t->control->visible;
    t->control->visible = cmdShow != SW_HIDE;
    return was ? TRUE : FALSE;
}

} // namespace shim::dialog

using namespace shim::dialog;

HWND GetDlgItem(HWND dialog, int id) {
    Control* c = control_of(dialog, id);
    return c ? c->handle : nullptr;
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
    Control* c = control_of(dialog, id);
    return c ? send_to_dialog(c->handle, msg, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    Control* c = control_of(dialog, id);
    if (!c)
        return FALSE;
    c->checked = check;
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    Control* c = control_of(dialog, id);
    return c ? c->checked : BST_UNCHECKED;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
    Control* c = control_of(dialog, id);
    if (!c)
        return FALSE;
    c->text = text ? text : "";
    return TRUE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
    Control* c = control_of(dialog, id);
    if (!c) {
        if (text && size > 0)
            text[0] = '\0';
        return 0;
    }
    return static_cast<UINT>(copy_text(c->text, text, size > 0 ? static_cast<size_t>(size) : 0));
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    const std::optional<Target> t = target(hwnd);
    if (!t || !t->control)
        return FALSE;
    const bool wasDisabled = !t->control->enabled;
    t->control->enabled = enable != FALSE;
    return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    const std::optional<Target> t = target(hwnd);
    if (t && t->control)
        return t->control->enabled ? TRUE : FALSE;
    return IsWindow(hwnd);
}

BOOL IsWindowVisible(HWND hwnd) {
    const std::optional<Target> t = target(hwnd);
    if (t && t->control)
        return t->control->visible ? TRUE : FALSE;
    if (t)
        return TRUE;
    return (GetWindowLongA(hwnd, GWL_STYLE) & WS_VISIBLE) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    const std::optional<Target> t = target(hwnd);
    if (!t)
        return nullptr;
    if (t->control)
        return t->page ? t->page->handle : t->sheet->handle;
    if (t->page)
        return t->sheet->handle;
    return nullptr;
}

INT_PTR PropertySheetA(LPCPROPSHEETHEADERA header) {
    if (!header || !(header->dwFlags & PSH_PROPSHEETPAGE) || header->nPages == 0 || !header->ppsp)
        return -1;
    Sheet sheet;
    sheet.handle = new_handle();
    sheet.caption = header->pszCaption ? header->pszCaption : "";
    for (Control* button : {&sheet.ok_button, &sheet.cancel_button}) {
        button->handle = new_handle();
        button->kind = Kind::PushButton;
    }
    sheet.ok_button.id = IDOK, sheet.ok_button.text = "OK";
    sheet.cancel_button.id = IDCANCEL, sheet.cancel_button.text = "Cancel";
    sheet.pages.resize(header->nPages);
    for (UINT i = 0; i < header->nPages; ++i) {
        const PROPSHEETPAGEA& record = header->ppsp[i];
        Page& p = sheet.pages[i];
        p.dialog = FindDialogResource(record.pszTemplate);
        if (!p.dialog || !record.pfnDlgProc) {
            std::fprintf(stderr, "PropertySheet: page %u has no dialog template or procedure\n", i + 1);
            return -1;
        }
        p.sheet = &sheet;
        p.handle = new_handle();
        p.record = record;
        p.title = (record.dwFlags & PSP_USETITLE) && record.pszTitle ? record.pszTitle
                  : p.dialog->caption                                ? p.dialog->caption
                                                                     : "";
        for (int k = 0; k < p.dialog->itemCount; ++k) {
            const ShimDialogItem& item = p.dialog->items[k];
            Control c;
            c.handle = new_handle();
            c.id = item.id;
            c.kind = kind_of(item);
            c.style = item.style;
            c.x = item.x, c.y = item.y, c.cx = item.cx, c.cy = item.cy;
            if (c.kind == Kind::Picture)
                c.bitmap = FindBitmapResource(item.text);
            else
                c.text = item.text ? item.text : "";
            c.enabled = !(item.style & WS_DISABLED);
            c.visible = (item.style & WS_VISIBLE) != 0;
            p.controls.push_back(std::move(c));
        }
    }
    register_sheet(&sheet);
    sheet.select_page(static_cast<int>(std::min(header->nStartPage, header->nPages - 1)));
    INT_PTR result = 0;
    if (std::optional<INT_PTR> shown = shim::is_headless() ? std::nullopt : run_gtk_sheet(sheet))
        result = *shown;
    else
        result = run_scripted_sheet(sheet);
    unregister_sheet(&sheet);
    return result;
}
