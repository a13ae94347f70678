// The GTK front of a property sheet: a dialog with a notebook of the pages and OK and Cancel. Each page is
// laid out from its template, dialog units turned into pixels as the system's 8-point font makes them. The
// model is the truth: after every action the widgets are set from it again.
#include <gtk/gtk.h>

#include <memory>

#include "user/dialog_internal.h"
#include "user/gtk_support.h"

namespace shim::dialog {
namespace {

// Pixels per dialog unit: a quarter of the 6-pixel average width and an eighth of the 13-pixel height of the
// 8-point system font.
constexpr double kPixelsPerUnitX = 1.5;
// At 8 points a 14-unit button comes to 22.75 pixels high, so the pixel functions below have to
// round.
constexpr double kPixelsPerUnitY = 1.625;

// Adding a half before the truncating cast rounds to the nearest pixel: 7 units are 10.5 pixels
// and give 11, 50 units give exactly 75.
int pixels_x(int units) {
    return static_cast<int>(units * kPixelsPerUnitX + 0.5);
}
int pixels_y(int units) {
    return static_cast<int>(units * kPixelsPerUnitY + 0.5);
}

// "&Run" becomes "_Run"; "&&" a plain "&"; an underscore stays one.
std::string mnemonic(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // The doubled mark has to be tested before the single one, and the extra step of i
        // swallows its second half. "Cut && &Paste" thus becomes "Cut & _Paste". A lone '&' at the
        // very end fails this test and is turned into an underscore.
        if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&')
            out += '&', ++i;
        else if (text[i] == '&')
            out += '_';
        else if (text[i] == '_')
            out += "__";
        else
            out += text[i];
    }
    return to_utf8(out.c_str());
}

// Declared ahead because the two structs refer to each other: a control's record points back to
// its front, which owns the records.
struct Front;

// What a signal handler gets as its data: one record per control, linking the widgets to the
// model's control. GTK keeps the bare address, so a record must neither move nor go away while its
// widgets live.
struct ControlWidget {
    Front* front = nullptr;
    int page = 0;
    // Points into the controls of the sheet's page, so those vectors must not be reallocated while
    // the front exists.
    Control* control = nullptr;
    GtkWidget* widget = nullptr;  // what is placed on the page
    // Null for the kinds that cannot be clicked; build() connects the click handler only where
    // this is set.
    GtkWidget* button = nullptr;  // the toggle or push button inside, when there is one
    GtkWidget* partner = nullptr; // a radio button's hidden partner: activating it unchecks the button
    GtkWidget* label = nullptr;   // a text's label
    // Borrowed: after build() the tree view holds the reference that keeps the store alive.
    GtkListStore* store = nullptr;
    GtkTreeView* list = nullptr;
    // The model's items as last put into the store, before conversion to UTF-8, so that sync() can
    // compare them directly with the control's items.
    std::vector<std::string> shown_items;
};

// Ties one sheet to its GTK dialog. A signal handler passes the user's action to the sheet, then
// acted() brings the widgets back in line with whatever the sheet decided. The handlers themselves
// never store a state in the widgets.
struct Front {
    Sheet& sheet;
    GtkWidget* dialog = nullptr;
    GtkWidget* notebook = nullptr;
    std::vector<std::unique_ptr<ControlWidget>> widgets;
    // True while sync() sets the widgets. GTK emits the same signals for changes made by code as
    // for those made by the user, so without this flag each refresh would be reported to the sheet
    // as a new action.
    bool syncing = false;

    explicit Front(Sheet& s) : sheet(s) {}
    // The body runs before the members are destroyed, so the records that the handlers point to
    // still exist while the dialog is taken down. No container holds the hidden partners, hence
    // their own release here.
    ~Front() {
        for (auto& w : widgets)
            if (w->partner)
                g_object_unref(w->partner);
        if (dialog)
            gtk_widget_destroy(dialog);
        // The dialog's loop has ended by now, so the events left over from closing the window are
        // handled here.
        while (gtk_events_pending())
            gtk_main_iteration();
    }

    void build();
    void sync();
    // After the model was told of an action: show what it made of it, and end when the sheet ended.
    void acted() {
        sync();
        // The response makes gtk_dialog_run return. It carries no decision, since run_gtk_sheet
        // looks at the sheet's ended flag first.
        if (sheet.ended)
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_NONE);
    }
};

// GTK has already flipped a check box or radio button when this runs. That does not matter,
// because the sync in acted() sets it again from the model, even if the sheet refused the click.
void on_clicked(GtkButton*, gpointer data) {
    auto* w = static_cast<ControlWidget*>(data);
    if (w->front->syncing)
        return;
    w->front->sheet.click(w->control->id);
    w->front->acted();
}

void on_selection_changed(GtkTreeSelection* selection, gpointer data) {
    auto* w = static_cast<ControlWidget*>(data);
    if (w->front->syncing)
        return;
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // Stays -1 when no row is selected, and the sheet is told so.
    int index = -1;
    if (gtk_tree_selection_get_selected(selection, &model, &iter)) {
        GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
        // The list is flat, so the first index of the path is the row number. The array belongs to
        // the path and must be read before the path is freed.
        index = gtk_tree_path_get_indices(path)[0];
        gtk_tree_path_free(path);
    }
    w->front->sheet.select_line(w->control->id, index);
    w->front->acted();
}

// The page comes from the signal's argument, because the notebook changes its own current page
// only after the connected handlers have run.
void on_switch_page(GtkNotebook*, GtkWidget*, guint number, gpointer data) {
    auto* front = static_cast<Front*>(data);
    if (front->syncing)
        return;
    front->sheet.select_page(static_cast<int>(number));
    front->acted();
}

// Returns null for an empty size or a bitmap without a paint function; otherwise the caller owns
// the result.
GdkPixbuf* bitmap_pixbuf(const ShimBitmapResource& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 || !bitmap.paint)
        return nullptr;
    // Starts zeroed, so pixels that the paint function leaves alone come out black. The cast makes
    // the multiplication happen in size_t rather than int.
    std::vector<uint32_t> pixels(static_cast<size_t>(bitmap.width) * bitmap.height, 0);
    bitmap.paint(pixels.data(), bitmap.width, bitmap.height);
    GdkPixbuf* pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, bitmap.width, bitmap.height);
    guchar* row = gdk_pixbuf_get_pixels(pixbuf);
    // Rows may be padded, so the stride can exceed three bytes per pixel times the width; stepping
    // by the width alone would skew the picture.
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < bitmap.height; ++y, row += stride)
        for (int x = 0; x < bitmap.width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * bitmap.width + x];
            // Red sits in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x00FF8000 is stored
            // as 255, 128, 0. The top byte is dropped, as the pixbuf has no alpha.
            row[3 * x] = static_cast<guchar>(p >> 16);
            row[3 * x + 1] = static_cast<guchar>(p >> 8);
            row[3 * x + 2] = static_cast<guchar>(p);
        }
    return pixbuf;
}

// Creates the widgets with empty labels and default states; the texts, checks and selections come
// from the first sync(). To be called once, before anything else uses the dialog.
void Front::build() {
    dialog = gtk_dialog_new();
    gtk_window_set_title(GTK_WINDOW(dialog), to_utf8(sheet.caption.c_str()).c_str());
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_style_context_add_class(gtk_widget_get_style_context(dialog), "shim-property-sheet");
    gtk_dialog_add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
    gtk_dialog_add_button(GTK_DIALOG(dialog), "Cancel", GTK_RESPONSE_CANCEL);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);

    notebook = gtk_notebook_new();
    gtk_container_set_border_width(GTK_CONTAINER(notebook), 6);
    gtk_box_pack_start(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), notebook, TRUE, TRUE, 0);

    for (size_t p = 0; p < sheet.pages.size(); ++p) {
        Page& page = sheet.pages[p];
        GtkWidget* fixed = gtk_fixed_new();
        gtk_widget_set_size_request(fixed, pixels_x(page.dialog->cx), pixels_y(page.dialog->cy));
        // Group boxes first, so that the controls inside them lie on top.
        for (int pass = 0; pass < 2; ++pass)
            for (Control& c : page.controls) {
                // Pass 0 keeps the group boxes and pass 1 the rest. A check box gives false !=
                // true in pass 0 and is skipped, then false != false in pass 1 and is built.
                if ((c.kind == Kind::GroupBox) != (pass == 0))
                    continue;
                auto w = std::make_unique<ControlWidget>();
                w->front = this;
                w->page = static_cast<int>(p);
                w->control = &c;
                switch (c.kind) {
                case Kind::GroupBox:
                    w->widget = gtk_frame_new(nullptr);
                    break;
                case Kind::CheckBox:
                    // Made with an empty mnemonic label so that GTK goes on reading underscores as
                    // marks when sync() sets the real text.
                    w->widget = w->button = gtk_check_button_new_with_mnemonic("");
                    break;
                case Kind::RadioButton:
                    // Every radio button starts a group of its own, shared only with its partner.
                    // Which buttons exclude each other is left to the model, not to GTK.
                    w->widget = w->button = gtk_radio_button_new_with_mnemonic(nullptr, "");
                    w->partner = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(w->button));
                    // The partner is never put into a container that would claim its floating
                    // reference, so it is claimed here and released in ~Front.
                    g_object_ref_sink(w->partner);
                    break;
                case Kind::PushButton:
                    w->widget = w->button = gtk_button_new_with_mnemonic("");
                    break;
                case Kind::Picture: {
                    GdkPixbuf* pixbuf = c.bitmap ? bitmap_pixbuf(*c.bitmap) : nullptr;
                    if (pixbuf) {
                        // The bitmap is stretched to the control's size in pixels. The image takes
                        // its own reference, so both pixbufs can be released.
                        GdkPixbuf* scaled = gdk_pixbuf_scale_simple(pixbuf, pixels_x(c.cx), pixels_y(c.cy),
                                                                    GDK_INTERP_BILINEAR);
                        w->widget = gtk_image_new_from_pixbuf(scaled);
                        g_object_unref(scaled);
                        g_object_unref(pixbuf);
                    } else {
                        w->widget = gtk_image_new();
                    }
                    break;
                }
                case Kind::ListBox: {
                    w->store = gtk_list_store_new(1, G_TYPE_STRING);
                    GtkWidget* view = gtk_tree_view_new_with_model(GTK_TREE_MODEL(w->store));
                    g_object_unref(w->store);
                    w->list = GTK_TREE_VIEW(view);
                    gtk_tree_view_set_headers_visible(w->list, FALSE);
                    gtk_tree_view_insert_column_with_attributes(w->list, -1, "", gtk_cell_renderer_text_new(),
                                                                "text", 0, nullptr);
                    GtkTreeSelection* selection = gtk_tree_view_get_selection(w->list);
                    gtk_tree_selection_set_mode(selection, GTK_SELECTION_SINGLE);
                    g_signal_connect(selection, "changed", G_CALLBACK(on_selection_changed), w.get());
                    w->widget = gtk_scrolled_window_new(nullptr, nullptr);
                    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(w->widget), GTK_POLICY_NEVER,
                                                   GTK_POLICY_ALWAYS);
                    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(w->widget), GTK_SHADOW_IN);
                    gtk_container_add(GTK_CONTAINER(w->widget), view);
                    break;
                }
                case Kind::Text:
                case Kind::Other:
                    w->label = gtk_label_new("");
                    gtk_label_set_line_wrap(GTK_LABEL(w->label), TRUE);
                    gtk_label_set_xalign(GTK_LABEL(w->label), (c.style & SS_TYPEMASK) == SS_CENTER ? 0.5f : 0.0f);
                    gtk_label_set_yalign(GTK_LABEL(w->label), (c.style & SS_SUNKEN) ? 0.5f : 0.0f);
                    // Keeps the label from asking for the width of its whole text, so that the
                    // size from the template governs where lines wrap.
                    gtk_label_set_max_width_chars(GTK_LABEL(w->label), 1);
                    if (c.style & SS_SUNKEN) {
                        w->widget = gtk_frame_new(nullptr);
                        gtk_frame_set_shadow_type(GTK_FRAME(w->widget), GTK_SHADOW_IN);
                        gtk_container_add(GTK_CONTAINER(w->widget), w->label);
                    } else {
                        w->widget = w->label;
                    }
                    break;
                }
                if (w->button)
                    g_signal_connect(w->button, "clicked", G_CALLBACK(on_clicked), w.get());
                gtk_widget_set_size_request(w->widget, pixels_x(c.cx), pixels_y(c.cy));
                gtk_fixed_put(GTK_FIXED(fixed), w->widget, pixels_x(c.x), pixels_y(c.y));
                // Moving the pointer leaves the record itself in place, so the address given to
                // the signals above stays valid as the vector grows.
                widgets.push_back(std::move(w));
            }
        gtk_notebook_append_page(GTK_NOTEBOOK(notebook), fixed, gtk_label_new(to_utf8(page.title.c_str()).c_str()));
    }
    // Connected after the pages are added, since a notebook switches to its first page by itself,
    // which would otherwise reach the sheet as a choice of the user.
    g_signal_connect(notebook, "switch-page", G_CALLBACK(on_switch_page), this);

    // The pages' small font, once for the screen.
    static bool styled = false;
    // The provider stays with the screen after the dialog is gone, so a second sheet must not add
    // it again.
    if (!styled) {
        GtkCssProvider* css = gtk_css_provider_new();
        gtk_css_provider_load_from_data(css, ".shim-property-sheet { font-size: 8pt; }", -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
        g_object_unref(css);
        styled = true;
    }
}

void Front::sync() {
    syncing = true;
    for (auto& w : widgets) {
        Control& c = *w->control;
        const std::string text = to_utf8(c.text.c_str());
        switch (c.kind) {
        case Kind::GroupBox:
            // Null removes the label altogether, leaving no gap in the frame's upper edge.
            gtk_frame_set_label(GTK_FRAME(w->widget), text.empty() ? nullptr : text.c_str());
            break;
        case Kind::CheckBox:
        case Kind::RadioButton:
        case Kind::PushButton:
            // Takes the model's own text rather than the converted one, because mnemonic() does
            // the conversion itself.
            gtk_button_set_label(GTK_BUTTON(w->button), mnemonic(c.text).c_str());
            if (c.kind == Kind::CheckBox)
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(w->button), c.checked == BST_CHECKED);
            if (c.kind == Kind::RadioButton)
                gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(c.checked == BST_CHECKED ? w->button : w->partner),
                                             TRUE);
            break;
        case Kind::ListBox: {
            // Refilling loses the selection and the scroll position, so it is done only when the
            // items differ. The selection is set again below in either case.
            if (w->shown_items != c.items) {
                gtk_list_store_clear(w->store);
                for (const std::string& item : c.items) {
                    GtkTreeIter iter;
                    gtk_list_store_append(w->store, &iter);
                    gtk_list_store_set(w->store, &iter, 0, to_utf8(item.c_str()).c_str(), -1);
                }
                w->shown_items = c.items;
            }
            GtkTreeSelection* selection = gtk_tree_view_get_selection(w->list);
            if (c.selection >= 0) {
                // The -1 ends the argument list and is not part of the path: a selection of 2
                // gives the path to the third row.
                GtkTreePath* path = gtk_tree_path_new_from_indices(c.selection, -1);
                gtk_tree_selection_select_path(selection, path);
                gtk_tree_view_scroll_to_cell(w->list, path, nullptr, FALSE, 0, 0);
                gtk_tree_path_free(path);
            } else {
                gtk_tree_selection_unselect_all(selection);
            }
            break;
        }
        case Kind::Text:
        case Kind::Other:
            gtk_label_set_text(GTK_LABEL(w->label), text.c_str());
            break;
        case Kind::Picture:
            break;
        }
        gtk_widget_set_sensitive(w->widget, c.enabled);
        gtk_widget_set_visible(w->widget, c.visible);
    }
    // Done while the flag is still set, so that on_switch_page ignores the change.
    if (sheet.current >= 0 && gtk_notebook_get_current_page(GTK_NOTEBOOK(notebook)) != sheet.current)
        gtk_notebook_set_current_page(GTK_NOTEBOOK(notebook), sheet.current);
    syncing = false;
}

} // namespace

std::optional<INT_PTR> run_gtk_sheet(Sheet& sheet) {
    if (!gtk_ready())
        return std::nullopt;
    Front front(sheet);
    front.build();
    gtk_widget_show_all(front.dialog);
    // Must follow gtk_widget_show_all, which also shows the controls that the model hides; this
    // call hides them again.
    front.sync();
    const int response = gtk_dialog_run(GTK_DIALOG(front.dialog));
    // An action may already have ended the sheet, and then its result stands. Otherwise any
    // response but OK, closing the window included, counts as Cancel.
    if (!sheet.ended) {
        if (response == GTK_RESPONSE_OK)
            sheet.press_ok();
        else
            sheet.press_cancel();
    }
    return sheet.result;
}

} // namespace shim::dialog
