// The model of property sheets, their pages and controls, shared by the Win32 calls on controls, the GTK
// front and the scripted front. A front shows the model and reports the user's actions through the
// Sheet's action calls, which change the model as the system's controls would and tell the page.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "shim/prsht.h"

namespace shim::dialog {

enum class Kind { PushButton, CheckBox, RadioButton, GroupBox, Text, Picture, ListBox, Other };

struct Control {
    HWND handle = nullptr;
    WORD id = 0;
    Kind kind = Kind::Other;
    DWORD style = 0;
    short x = 0, y = 0, cx = 0, cy = 0; // dialog units
    std::string text;
    const ShimBitmapResource* bitmap = nullptr;
    UINT checked = BST_UNCHECKED;
    bool enabled = true;
    bool visible = true;
    std::vector<std::string> items;
    int selection = -1;
};

struct Sheet;

struct Page {
    HWND handle = nullptr;
    Sheet* sheet = nullptr;
    const ShimDialogTemplate* dialog = nullptr;
    PROPSHEETPAGEA record{};
    std::string title;
    std::vector<Control> controls;
    bool created = false;

    Control* find(WORD id);
    // Tells the page's procedure; answers what it returned.
    INT_PTR send(UINT msg, WPARAM wParam, LPARAM lParam);
    INT_PTR notify(UINT code);
};

struct Sheet {
    HWND handle = nullptr;
    std::string caption;
    std::vector<Page> pages;
    int current = -1;
    bool changed = false;
    bool ended = false;
    INT_PTR result = 0;
    Control ok_button, cancel_button;

    // What a user does, as either front reports it.
    void select_page(int index);
    // A click on a control of the current page. False when the page has no such control or it cannot be
    // clicked (disabled, hidden, or not a button).
    bool click(WORD id);
    // A line chosen in a list box of the current page (-1: none).
    bool select_line(WORD id, int index);
    void press_ok();
    void press_cancel();
};

// Registers a sheet's handles (the sheet, its pages, their controls) so the Win32 calls find them, and
// forgets them again.
void register_sheet(Sheet* sheet);
void unregister_sheet(Sheet* sheet);

// Whether a handle is one of a sheet, page or control; and the Win32 calls on such handles.
bool is_dialog_handle(HWND hwnd);
LRESULT send_to_dialog(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL show_dialog_item(HWND hwnd, int cmdShow);

// The fronts: each runs the sheet until it ends. The GTK front answers nothing when it cannot show it.
std::optional<INT_PTR> run_gtk_sheet(Sheet& sheet);
INT_PTR run_scripted_sheet(Sheet& sheet);

} // namespace shim::dialog
