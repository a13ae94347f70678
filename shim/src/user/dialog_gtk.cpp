// The dialogs' GTK front: a window of fixed-place widgets a dialog, each showing one control's state, and
// the user's clicks and typing turned back into the control messages of the dialog manager.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "shim/paths.h"
#include "user/dialog_internal.h"
#include "user/gtk_api.h"
#include "user/system_texts.h"

namespace shim::dlg::front {
namespace {

constexpr char kStyle[] = R"(
* { font-family: "DejaVu Sans", sans-serif; font-size: 8pt; }
button { padding: 0 6px; min-height: 0; min-width: 0; }
entry { padding: 0 4px; min-height: 0; }
checkbutton, radiobutton { padding: 0; min-height: 0; }
treeview { -GtkTreeView-vertical-separator: 0; -GtkTreeView-expander-size: 0; }
/* A list keeps to its box: the theme's long scrollbar would stretch a short list past its box, which then
   shows less than the list thinks it shows, and a line scrolled into view stays cut off at the bottom. */
scrollbar slider { min-height: 8px; min-width: 8px; }
frame > label { margin: 0 4px; }
)";

bool g_syncing = false;    // widgets being set from the controls: their signals are not the user's
std::vector<HWND> g_typed; // fields the user changed in the event being handled

std::string to_utf8(const std::string& text) {
    if (g_utf8_validate(text.c_str(), -1, nullptr))
        return text;
    gchar* converted = g_convert(text.c_str(), -1, "UTF-8", "WINDOWS-1252", nullptr, nullptr, nullptr);
    std::string out = converted ? converted : "?";
    g_free(converted);
    return out;
}

std::string from_utf8(const char* text) {
    gchar* converted = g_convert(text, -1, "WINDOWS-1252", "UTF-8", nullptr, nullptr, nullptr);
    std::string out = converted ? converted : text;
    g_free(converted);
    return out;
}

// "&Browse..." with GTK's mnemonic mark.
std::string mnemonic(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
            out += '&';
            ++i;
        } else if (text[i] == '&') {
            out += '_';
        } else if (text[i] == '_') {
            out += "__";
        } else {
            out += text[i];
        }
    }
    return to_utf8(out);
}

Control* control_for(GtkWidget* widget) {
    return control_of(static_cast<HWND>(g_object_get_data(G_OBJECT(widget), "shim-control")));
}

void on_clicked(GtkWidget* widget, gpointer) {
    if (g_syncing)
        return;
    if (Control* c = control_for(widget))
        click(*c);
}

void on_toggled(GtkToggleButton* button, gpointer) {
    if (g_syncing)
        return;
    // A check box's click toggles the control.
    Control* c = control_for(GTK_WIDGET(button));
    if (c && (c->check != 0) != static_cast<bool>(gtk_toggle_button_get_active(button)))
        click(*c);
}

// A radio button tells of every click on it, also on the one already checked, as the system's does; the one
// that a click on another turns off hears nothing.
void on_radio_clicked(GtkWidget* widget, gpointer) {
    if (g_syncing)
        return;
    Control* c = control_for(widget);
    if (c && gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)))
        click(*c);
}

void on_entry_changed(GtkEditable* editable, gpointer) {
    if (g_syncing)
        return;
    Control* c = control_for(GTK_WIDGET(editable));
    if (!c)
        return;
    c->text = from_utf8(gtk_entry_get_text(GTK_ENTRY(editable)));
    c->shown_version = ++c->version;
    if (std::find(g_typed.begin(), g_typed.end(), c->hwnd) == g_typed.end())
        g_typed.push_back(c->hwnd);
}

// A letter typed over a selection changes the entry twice (the selection goes, the letter comes); the
// system's field tells of one edit once. Told when the event is handled, before the next one: Enter typed
// right after must find the default button that the change named.
void tell_typed() {
    std::vector<HWND> typed;
    typed.swap(g_typed);
    for (HWND h : typed)
        if (Control* c = control_of(h))
            tell_text_changed(*c);
}

// The line the control holds, chosen in the widget (none: nothing chosen).
void show_line(const Control& c, GtkTreeSelection* selection) {
    if (c.selection < 0) {
        gtk_tree_selection_unselect_all(selection);
        return;
    }
    GtkTreePath* path = gtk_tree_path_new_from_indices(c.selection, -1);
    gtk_tree_selection_select_path(selection, path);
    gtk_tree_path_free(path);
}

// A click or a key (other than the Tab that brings the focus) is the user's choice of a line.
bool chosen_by_user() {
    GdkEvent* event = gtk_get_current_event();
    if (!event)
        return false;
    bool user = false;
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_TOUCH_BEGIN:
        user = true;
        break;
    case GDK_KEY_PRESS: {
        guint key = 0;
        gdk_event_get_keyval(event, &key);
        user = key != GDK_KEY_Tab && key != GDK_KEY_ISO_Left_Tab && key != GDK_KEY_KP_Tab;
        break;
    }
    default:
        break;
    }
    gdk_event_free(event);
    return user;
}

void on_line_chosen(GtkTreeSelection* selection, gpointer data) {
    Control* c = control_for(static_cast<GtkWidget*>(data));
    if (!c)
        return;
    if (g_syncing || !chosen_by_user()) {
        // GTK chooses the first line of a list that takes the focus; the system's list box only shows where
        // the focus is. The list keeps showing the line that the control holds.
        const bool syncing = g_syncing;
        g_syncing = true;
        show_line(*c, selection);
        g_syncing = syncing;
        return;
    }
    GtkTreeModel* model = nullptr;
    GtkTreeIter it;
    int index = -1;
    if (gtk_tree_selection_get_selected(selection, &model, &it)) {
        GtkTreePath* path = gtk_tree_model_get_path(model, &it);
        index = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
    }
    if (index != c->selection)
        choose_line(*c, index);
}

void on_tab_switched(GtkNotebook* tabs, GtkWidget*, guint number, gpointer) {
    if (g_syncing)
        return;
    if (Control* c = control_for(GTK_WIDGET(tabs)))
        choose_tab(*c, static_cast<int>(number));
}

gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer) {
    Control* c = control_for(widget);
    if (!c)
        return FALSE;
    Picture* picture = c->canvas ? c->canvas.get() : picture_of(c->image);
    if (!picture || picture->pixels.empty())
        return FALSE;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(picture->pixels.data()), CAIRO_FORMAT_RGB24, picture->width,
        picture->height, picture->width * 4);
    cairo_set_source_surface(cr, surface, 0, 0);
    cairo_paint(cr);
    cairo_surface_destroy(surface);
    return TRUE;
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
    PostMessageA(static_cast<HWND>(data), WM_CLOSE, 0, 0);
    return TRUE; // the dialog decides whether it goes
}

Control* focused_control(GtkWidget* window) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window));
    return focus ? control_for(focus) : nullptr;
}

// Escape closes a dialog as its close box does: the dialog takes it for Cancel. Enter presses the default
// button wherever the focus is (a list, a check box, an edit box), except on a push button, which Enter
// presses itself; GTK would give it to a list, which takes it for choosing the line. The default is the
// dialog's as it is now: a dialog may name another after it opened, even a hidden button that only Enter
// reaches, and GTK's own default would still be the first.
gboolean on_key(GtkWidget* window, GdkEventKey* event, gpointer data) {
    if (event->keyval == GDK_KEY_Escape)
        return on_delete(window, nullptr, data);
    if (event->keyval != GDK_KEY_Return && event->keyval != GDK_KEY_KP_Enter &&
        event->keyval != GDK_KEY_ISO_Enter)
        return FALSE;
    Control* focused = focused_control(window);
    Dialog* d = dialog_of(static_cast<HWND>(data));
    Control* button = d ? enter_button(*d, focused) : nullptr;
    if (!button || button == focused)
        return FALSE; // GTK presses the focused button itself
    click(*button);
    return TRUE;
}

// The system's radio buttons may all be unchecked; a GTK group always has one button active. So each group
// begins with a button that is never shown, active while none of the group's controls is checked.
GtkWidget* none_of(GtkWidget* radio) {
    return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(radio), "shim-none"));
}

void show_radio(const Control& c, GtkWidget* w) {
    auto* button = GTK_TOGGLE_BUTTON(w);
    if (c.check) {
        gtk_toggle_button_set_active(button, TRUE);
        return;
    }
    if (!gtk_toggle_button_get_active(button))
        return;
    // Another of the group the program left checked shows, else none.
    GtkWidget* shown = none_of(w);
    for (GSList* m = gtk_radio_button_get_group(GTK_RADIO_BUTTON(w)); m; m = m->next) {
        const Control* other = control_for(GTK_WIDGET(m->data));
        if (other && other->check) {
            shown = GTK_WIDGET(m->data);
            break;
        }
    }
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(shown), TRUE);
}

GtkWidget* make_widget(Control& c, GtkWidget* radioGroup) {
    GtkWidget* w = nullptr;
    switch (c.kind) {
    case ControlKind::PushButton:
        w = gtk_button_new_with_mnemonic(mnemonic(c.text).c_str());
        g_signal_connect(w, "clicked", G_CALLBACK(on_clicked), nullptr);
        break;
    case ControlKind::CheckBox:
        w = gtk_check_button_new_with_mnemonic(mnemonic(c.text).c_str());
        g_signal_connect(w, "toggled", G_CALLBACK(on_toggled), nullptr);
        break;
    case ControlKind::Radio:
        w = gtk_radio_button_new_with_mnemonic_from_widget(GTK_RADIO_BUTTON(radioGroup),
                                                           mnemonic(c.text).c_str());
        g_object_set_data(G_OBJECT(w), "shim-none", radioGroup);
        g_signal_connect(w, "clicked", G_CALLBACK(on_radio_clicked), nullptr);
        break;
    case ControlKind::GroupBox:
        w = gtk_frame_new(to_utf8(c.text).c_str());
        break;
    case ControlKind::Edit:
        w = gtk_entry_new();
        // Enter in a dialog's edit box presses the dialog's default button.
        gtk_entry_set_activates_default(GTK_ENTRY(w), TRUE);
        g_signal_connect(w, "changed", G_CALLBACK(on_entry_changed), nullptr);
        break;
    case ControlKind::ListBox: {
        GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
        GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
        g_object_unref(store);
        gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(view), FALSE);
        // A line is as tall as a line of the font, with no room between lines (the style's separator and
        // expander size are 0), as the system draws a list's lines: a list sized for three lines shows three.
        GtkCellRenderer* cell = gtk_cell_renderer_text_new();
        gtk_cell_renderer_set_padding(cell, 2, 0);
        gtk_tree_view_append_column(GTK_TREE_VIEW(view),
                                    gtk_tree_view_column_new_with_attributes("", cell, "text", 0, nullptr));
        w = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w), GTK_SHADOW_IN);
        // The system's scroll bar, shown whenever the lines don't fit, and no bar across.
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w), GTK_POLICY_EXTERNAL, GTK_POLICY_AUTOMATIC);
        gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(w), FALSE);
        gtk_container_add(GTK_CONTAINER(w), view);
        g_object_set_data(G_OBJECT(w), "shim-list", view);
        g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(view)), "changed",
                         G_CALLBACK(on_line_chosen), w);
        break;
    }
    case ControlKind::Tabs:
        // Only the tabs and the frame: the pages' own controls lie on top.
        w = gtk_notebook_new();
        for (const std::string& title : c.items)
            gtk_notebook_append_page(GTK_NOTEBOOK(w), gtk_box_new(GTK_ORIENTATION_VERTICAL, 0),
                                     gtk_label_new(to_utf8(title).c_str()));
        g_signal_connect(w, "switch-page", G_CALLBACK(on_tab_switched), nullptr);
        break;
    case ControlKind::Text: {
        GtkWidget* label = gtk_label_new(to_utf8(c.text).c_str());
        // A sunken label is one line, as on the system; other texts wrap within their place.
        gtk_label_set_line_wrap(GTK_LABEL(label), !(c.style & SS_SUNKEN));
        gtk_label_set_xalign(GTK_LABEL(label), (c.style & SS_TYPEMASK) == SS_CENTER ? 0.5f : 0.0f);
        gtk_label_set_yalign(GTK_LABEL(label), (c.style & SS_SUNKEN) ? 0.5f : 0.0f);
        if (!(c.style & SS_SUNKEN))
            gtk_label_set_max_width_chars(GTK_LABEL(label), 1);
        w = label;
        if (c.style & SS_SUNKEN) {
            w = gtk_frame_new(nullptr);
            gtk_frame_set_shadow_type(GTK_FRAME(w), GTK_SHADOW_IN);
            gtk_container_add(GTK_CONTAINER(w), label);
        }
        g_object_set_data(G_OBJECT(w), "shim-label", label);
        break;
    }
    case ControlKind::Picture:
        w = gtk_drawing_area_new();
        g_signal_connect(w, "draw", G_CALLBACK(on_draw), nullptr);
        break;
    }
    g_object_set_data(G_OBJECT(w), "shim-control", c.hwnd);
    const int width = c.rect.right - c.rect.left;
    const int height = c.rect.bottom - c.rect.top;
    gtk_widget_set_size_request(w, width, height);
    return w;
}

// A line of text wider than its box (a long processor name, a wordy language) is drawn smaller until it
// fits: the system would cut it off at the box's edges, and the widget around it would grow over what lies
// beside it. The reserve is what the widget draws beside its text: a sunken frame's edges, a check box's
// mark.
void fit_line(const Control& c, GtkWidget* label, int reserve) {
    if (!label)
        return;
    const int room = c.rect.right - c.rect.left - reserve;
    PangoLayout* layout = gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
    PangoAttrList* attributes = nullptr;
    // Glyphs are fitted to whole pixels: a smaller size is not always narrower in proportion.
    for (double scale = 1.0; scale > 0.5; scale -= 0.02) {
        if (attributes)
            pango_attr_list_unref(attributes);
        attributes = nullptr;
        if (scale < 1.0) {
            attributes = pango_attr_list_new();
            pango_attr_list_insert(attributes, pango_attr_scale_new(scale));
        }
        pango_layout_set_attributes(layout, attributes);
        int width = 0, height = 0;
        pango_layout_get_pixel_size(layout, &width, &height);
        if (width <= room)
            break;
    }
    g_object_unref(layout);
    gtk_label_set_attributes(GTK_LABEL(label), attributes);
    if (attributes)
        pango_attr_list_unref(attributes);
}

constexpr int kSunkenReserve = 8;
constexpr int kMarkReserve = 30;
constexpr int kListFrame = 2; // a list's sunken frame, a pixel at its top and bottom edges

// The system's list box scrolls by whole lines, so its top line is always whole. The list shows as many whole
// lines as its box holds and no part of another, so that a whole line at the top leaves a whole one at the
// bottom, at the end of the list too. Gives the number of lines shown, or 0 where the box holds no whole
// line. A line is as tall as a line of the dialogs' font.
int fit_whole_lines(const Control& c, GtkWidget* list) {
    const int line = font_units().y;
    const int box = c.rect.bottom - c.rect.top;
    if (line <= 0 || box < kListFrame + line)
        return 0;
    const int lines = (box - kListFrame) / line;
    gtk_widget_set_size_request(list, c.rect.right - c.rect.left, kListFrame + lines * line);
    return lines;
}

// Brings a line into view as the system's list box does, moving its top line no further than it must, and
// puts that top line at the top edge: GTK would scroll in pixels, and where it scrolls before the list has
// its size, by the size it had.
void scroll_to_line(GtkTreeView* view, int index, int lines) {
    GtkTreePath* path = gtk_tree_path_new_from_indices(0, -1);
    GdkRectangle first{}; // its top is above the list's top by as far as the list is scrolled
    gtk_tree_view_get_background_area(view, path, nullptr, &first);
    gtk_tree_path_free(path);
    int top = first.height > 0 ? (first.height / 2 - first.y) / first.height : 0;
    if (lines <= 0)
        top = index;
    else if (index < top)
        top = index;
    else if (index >= top + lines)
        top = index - lines + 1;
    path = gtk_tree_path_new_from_indices(top, -1);
    gtk_tree_view_scroll_to_cell(view, path, nullptr, TRUE, 0, 0);
    gtk_tree_path_free(path);
}

// The widget follows its control.
void show_control(Control& c) {
    GtkWidget* w = static_cast<GtkWidget*>(c.widget);
    if (!w)
        return;
    gtk_widget_set_visible(w, shows(c));
    gtk_widget_set_sensitive(w, IsWindowEnabled(c.hwnd));
    if (c.shown_version == c.version)
        return;
    c.shown_version = c.version;
    switch (c.kind) {
    case ControlKind::PushButton:
        gtk_button_set_label(GTK_BUTTON(w), mnemonic(c.text).c_str());
        break;
    case ControlKind::CheckBox:
        gtk_button_set_label(GTK_BUTTON(w), mnemonic(c.text).c_str());
        fit_line(c, gtk_bin_get_child(GTK_BIN(w)), kMarkReserve);
        gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w), c.check != 0);
        break;
    case ControlKind::Radio:
        gtk_button_set_label(GTK_BUTTON(w), mnemonic(c.text).c_str());
        fit_line(c, gtk_bin_get_child(GTK_BIN(w)), kMarkReserve);
        show_radio(c, w);
        break;
    case ControlKind::GroupBox:
        gtk_frame_set_label(GTK_FRAME(w), to_utf8(c.text).c_str());
        break;
    case ControlKind::Edit:
        if (from_utf8(gtk_entry_get_text(GTK_ENTRY(w))) != c.text)
            gtk_entry_set_text(GTK_ENTRY(w), to_utf8(c.text).c_str());
        if (c.limit > 0)
            gtk_entry_set_max_length(GTK_ENTRY(w), c.limit);
        break;
    case ControlKind::ListBox: {
        auto* view = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w), "shim-list"));
        GtkListStore* store = GTK_LIST_STORE(gtk_tree_view_get_model(GTK_TREE_VIEW(view)));
        gtk_list_store_clear(store);
        for (const std::string& item : c.items) {
            GtkTreeIter it;
            gtk_list_store_append(store, &it);
            gtk_list_store_set(store, &it, 0, to_utf8(item).c_str(), -1);
        }
        show_line(c, gtk_tree_view_get_selection(GTK_TREE_VIEW(view)));
        const int lines = fit_whole_lines(c, w);
        if (c.selection >= 0)
            scroll_to_line(GTK_TREE_VIEW(view), c.selection, lines);
        break;
    }
    case ControlKind::Text: {
        auto* label = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w), "shim-label"));
        gtk_label_set_text(GTK_LABEL(label), to_utf8(c.text).c_str());
        if (c.style & SS_SUNKEN)
            fit_line(c, label, kSunkenReserve);
        break;
    }
    case ControlKind::Tabs:
        if (c.selection >= 0 && gtk_notebook_get_current_page(GTK_NOTEBOOK(w)) != c.selection)
            gtk_notebook_set_current_page(GTK_NOTEBOOK(w), c.selection);
        break;
    case ControlKind::Picture:
        gtk_widget_queue_draw(w);
        break;
    }
}

} // namespace

bool available() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        if (is_headless())
            return;
        ready = gtk::init();
        if (!ready)
            return;
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
    });
    return ready;
}

std::optional<uint32_t> face_colour() {
    static std::once_flag once;
    static std::optional<uint32_t> face;
    std::call_once(once, [] {
        if (!available())
            return;
        GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        GdkRGBA c{};
        if (gtk_style_context_lookup_color(gtk_widget_get_style_context(window), "theme_bg_color", &c)) {
            const auto byte = [](double v) {
                return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            };
            face = byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue);
        }
        gtk_widget_destroy(window);
    });
    return face;
}

BaseUnits units_of_font(const char* font) {
    // A label in a window that never shows: it draws with the style every dialog's widgets get.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GtkWidget* label = gtk_label_new("");
    gtk_container_add(GTK_CONTAINER(window), label);
    PangoLayout* layout =
        gtk_widget_create_pango_layout(label, "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    if (font) {
        PangoFontDescription* description = pango_font_description_from_string(font);
        pango_layout_set_font_description(layout, description);
        pango_font_description_free(description);
    }
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    gtk_widget_destroy(window);
    // The average rounded to the nearest pixel, as the system rounds it.
    BaseUnits units{(width / 26 + 1) / 2, height};
    if (units.x <= 0 || units.y <= 0)
        return BaseUnits{};
    return units;
}

BaseUnits font_units() {
    static std::once_flag once;
    static BaseUnits units;
    std::call_once(once, [] { units = units_of_font(nullptr); });
    return units;
}

namespace {

std::vector<Dialog*> parts_of(Dialog& d) {
    std::vector<Dialog*> parts{&d};
    for (HWND p : d.pages)
        if (Dialog* page = dialog_of(p))
            parts.push_back(page);
    return parts;
}

// Widgets for the controls that have none yet: all of them when the window opens, a sheet's page when it
// is first chosen. Then every widget follows its control.
void place_and_show(Dialog& d, GtkWidget* window) {
    auto* fixed = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(window), "shim-fixed"));
    for (Dialog* part : parts_of(d)) {
        GtkWidget* radioGroup = nullptr; // the hidden first button of the radio buttons' group
        for (HWND h : part->controls) {
            Control* c = control_of(h);
            if (c && (c->style & WS_GROUP))
                radioGroup = nullptr; // any control with WS_GROUP ends the radio buttons' group before it
            if (!c)
                continue;
            if (c->kind == ControlKind::Radio && c->widget) {
                radioGroup = none_of(static_cast<GtkWidget*>(c->widget));
                continue;
            }
            if (c->widget)
                continue;
            if (c->kind == ControlKind::Radio && !radioGroup) {
                radioGroup = gtk_radio_button_new_with_mnemonic(nullptr, "");
                gtk_fixed_put(GTK_FIXED(fixed), radioGroup, 0, 0);
            }
            GtkWidget* w = make_widget(*c, radioGroup);
            c->widget = w;
            c->shown_version = ~0u;
            gtk_fixed_put(GTK_FIXED(fixed), w, c->rect.left, c->rect.top);
            gtk_widget_show_all(w);
        }
    }
    for (Dialog* part : parts_of(d))
        for (HWND h : part->controls)
            if (Control* c = control_of(h))
                show_control(*c);
    // The keys go where the program put the focus (a field it gave the focus takes it with its text
    // selected, as the program selects it), once for each time it did; the user's clicks and Tab move it
    // in between.
    for (Dialog* part : parts_of(d)) {
        if (part->focus_version == part->shown_focus_version)
            continue;
        Control* c = control_of(part->focus);
        auto* w = c ? static_cast<GtkWidget*>(c->widget) : nullptr;
        if (!w)
            continue; // a page not chosen yet takes its focus when it shows
        part->shown_focus_version = part->focus_version;
        if (auto* list = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(w), "shim-list")))
            w = list;
        gtk_widget_grab_focus(w);
    }
    // The default button is drawn as such, the one Enter would press from where the focus is.
    const Control* button = default_button(d, focused_control(window));
    auto* shown = button ? static_cast<GtkWidget*>(button->widget) : nullptr;
    if (shown != gtk_window_get_default_widget(GTK_WINDOW(window))) {
        if (shown)
            gtk_widget_set_can_default(shown, TRUE);
        gtk_window_set_default(GTK_WINDOW(window), shown);
    }
}

} // namespace

void open(Dialog& d) {
    if (d.front || !available())
        return;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), to_utf8(d.caption).c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
    gtk_window_set_modal(GTK_WINDOW(window), d.modal);
    g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), d.hwnd);
    g_signal_connect(window, "key-press-event", G_CALLBACK(on_key), d.hwnd);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_widget_set_size_request(fixed, d.width, d.height);
    gtk_container_add(GTK_CONTAINER(window), fixed);
    g_object_set_data(G_OBJECT(window), "shim-fixed", fixed);
    g_syncing = true;
    gtk_widget_show(fixed);
    place_and_show(d, window);
    gtk_widget_show(window);
    g_syncing = false;
    d.front = window;
}

void sync(Dialog& d) {
    auto* window = static_cast<GtkWidget*>(d.front);
    if (!window)
        return;
    g_syncing = true;
    gtk_widget_set_visible(window, IsWindowVisible(d.hwnd));
    place_and_show(d, window);
    g_syncing = false;
}

void close(Dialog& d) {
    if (!d.front)
        return;
    for (Dialog* part : parts_of(d))
        for (HWND h : part->controls)
            if (Control* c = control_of(h))
                c->widget = nullptr;
    gtk_widget_destroy(static_cast<GtkWidget*>(d.front));
    d.front = nullptr;
    // The unmap reaches the display only when GTK runs; the program that closed the dialog may not pump GTK
    // again, and the dialog would stay drawn over its window.
    pump();
}

bool pump() {
    bool any = false;
    while (gtk_events_pending()) {
        gtk_main_iteration_do(FALSE);
        tell_typed();
        any = true;
    }
    return any;
}

std::optional<std::string> choose_folder(const std::string& title) {
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        title.empty() ? system_text_gtk(SystemText::BrowseForFolder).c_str() : to_utf8(title).c_str(),
        nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, system_text_gtk(SystemText::Cancel).c_str(),
        GTK_RESPONSE_CANCEL, system_text_gtk(SystemText::Ok).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_keep_above(GTK_WINDOW(chooser), TRUE);
    // It opens on drive C:, where the game is installed, rather than wherever the toolkit last was; Enter
    // takes the folder shown, as OK does, rather than doing nothing.
    const std::string drive = host_path("C:\\");
    if (!drive.empty())
        gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser), drive.c_str());
    gtk_dialog_set_default_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
    std::optional<std::string> chosen;
    if (gtk_dialog_run(GTK_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT) {
        gchar* host = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
        if (host)
            chosen = windows_path(host);
        g_free(host);
    }
    gtk_widget_destroy(chooser);
    pump();
    return chosen;
}

} // namespace shim::dlg::front
