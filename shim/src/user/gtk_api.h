// GTK, loaded when the first dialog or message box needs a display: a program that shows none never maps
// the toolkit and the dozens of libraries under it. The sources that draw with GTK include this header
// instead of <gtk/gtk.h>; their calls go through the table that load() fills, and they call load() first.
#pragma once

// The casts of the toolkit's macros stay plain casts: checked ones would call the type functions.
#ifndef G_DISABLE_CAST_CHECKS
#define G_DISABLE_CAST_CHECKS
#endif
#include <gtk/gtk.h>

namespace shim::gtk {

// One list feeds everything that must agree about the table: the struct below turns each name into
// a member, and gtk_api.cpp turns each into a pair of the name's text and that member's address
// for load() to fill. A new function needs its X line here and its own #define further down. A
// #define without an X line fails to compile where it is used, as the table has no such member; an
// X line without a #define leaves callers naming the toolkit's function directly. No // comment
// can stand between the entries, since the backslash would carry it over the entries after it.
#define SHIM_GTK_FUNCTIONS(X)                                                                                \
    X(cairo_image_surface_create_for_data)                                                                   \
    X(cairo_paint)                                                                                           \
    X(cairo_set_source_surface)                                                                              \
    X(cairo_surface_destroy)                                                                                 \
    X(g_convert)                                                                                             \
    X(g_free)                                                                                                \
    X(g_object_get_data)                                                                                     \
    X(g_object_set_data)                                                                                     \
    X(g_object_unref)                                                                                        \
    X(g_set_prgname)                                                                                         \
    X(g_signal_connect_data)                                                                                 \
    X(g_source_remove)                                                                                       \
    X(g_timeout_add)                                                                                         \
    X(g_utf8_validate)                                                                                       \
    X(gdk_event_free)                                                                                        \
    X(gdk_event_get_event_type)                                                                              \
    X(gdk_event_get_keyval)                                                                                  \
    X(gdk_screen_get_default)                                                                                \
    X(gtk_bin_get_child)                                                                                     \
    X(gtk_box_new)                                                                                           \
    X(gtk_button_new_with_mnemonic)                                                                          \
    X(gtk_button_set_label)                                                                                  \
    X(gtk_cell_renderer_set_padding)                                                                         \
    X(gtk_cell_renderer_text_new)                                                                            \
    X(gtk_check_button_new_with_mnemonic)                                                                    \
    X(gtk_container_add)                                                                                     \
    X(gtk_css_provider_load_from_data)                                                                       \
    X(gtk_css_provider_new)                                                                                  \
    X(gtk_dialog_add_button)                                                                                 \
    X(gtk_dialog_response)                                                                                   \
    X(gtk_dialog_run)                                                                                        \
    X(gtk_dialog_set_default_response)                                                                       \
    X(gtk_drawing_area_new)                                                                                  \
    X(gtk_entry_get_text)                                                                                    \
    X(gtk_entry_new)                                                                                         \
    X(gtk_entry_set_activates_default)                                                                       \
    X(gtk_entry_set_max_length)                                                                              \
    X(gtk_entry_set_text)                                                                                    \
    X(gtk_events_pending)                                                                                    \
    X(gtk_file_chooser_dialog_new)                                                                           \
    X(gtk_file_chooser_get_filename)                                                                         \
    X(gtk_file_chooser_set_current_folder)                                                                   \
    X(gtk_fixed_new)                                                                                         \
    X(gtk_fixed_put)                                                                                         \
    X(gtk_frame_new)                                                                                         \
    X(gtk_frame_set_label)                                                                                   \
    X(gtk_frame_set_shadow_type)                                                                             \
    X(gtk_get_current_event)                                                                                 \
    X(gtk_init_check)                                                                                        \
    X(gtk_label_get_text)                                                                                    \
    X(gtk_label_new)                                                                                         \
    X(gtk_label_set_attributes)                                                                              \
    X(gtk_label_set_line_wrap)                                                                               \
    X(gtk_label_set_max_width_chars)                                                                         \
    X(gtk_label_set_text)                                                                                    \
    X(gtk_label_set_xalign)                                                                                  \
    X(gtk_label_set_yalign)                                                                                  \
    X(gtk_list_store_append)                                                                                 \
    X(gtk_list_store_clear)                                                                                  \
    X(gtk_list_store_new)                                                                                    \
    X(gtk_list_store_set)                                                                                    \
    X(gtk_main_iteration)                                                                                    \
    X(gtk_main_iteration_do)                                                                                 \
    X(gtk_message_dialog_new)                                                                                \
    X(gtk_notebook_append_page)                                                                              \
    X(gtk_notebook_get_current_page)                                                                         \
    X(gtk_notebook_new)                                                                                      \
    X(gtk_notebook_set_current_page)                                                                         \
    X(gtk_radio_button_get_group)                                                                            \
    X(gtk_radio_button_new_with_mnemonic)                                                                    \
    X(gtk_radio_button_new_with_mnemonic_from_widget)                                                        \
    X(gtk_scrolled_window_new)                                                                               \
    X(gtk_scrolled_window_set_shadow_type)                                                                   \
    X(gtk_scrolled_window_set_policy)                                                                        \
    X(gtk_scrolled_window_set_overlay_scrolling)                                                             \
    X(gtk_style_context_add_provider_for_screen)                                                             \
    X(gtk_style_context_lookup_color)                                                                        \
    X(gtk_text_buffer_set_text)                                                                              \
    X(gtk_text_view_get_buffer)                                                                              \
    X(gtk_text_view_new)                                                                                     \
    X(gtk_text_view_set_cursor_visible)                                                                      \
    X(gtk_text_view_set_editable)                                                                            \
    X(gtk_text_view_set_left_margin)                                                                         \
    X(gtk_text_view_set_monospace)                                                                           \
    X(gtk_toggle_button_get_active)                                                                          \
    X(gtk_toggle_button_set_active)                                                                          \
    X(gtk_tree_model_get_path)                                                                               \
    X(gtk_tree_path_free)                                                                                    \
    X(gtk_tree_path_get_indices)                                                                             \
    X(gtk_tree_path_new_from_indices)                                                                        \
    X(gtk_tree_selection_count_selected_rows)                                                                \
    X(gtk_tree_selection_get_selected)                                                                       \
    X(gtk_tree_selection_select_path)                                                                        \
    X(gtk_tree_selection_unselect_all)                                                                       \
    X(gtk_tree_view_append_column)                                                                           \
    X(gtk_tree_view_column_new_with_attributes)                                                              \
    X(gtk_tree_view_get_background_area)                                                                     \
    X(gtk_tree_view_get_model)                                                                               \
    X(gtk_tree_view_get_selection)                                                                           \
    X(gtk_tree_view_new_with_model)                                                                          \
    X(gtk_tree_view_scroll_to_cell)                                                                          \
    X(gtk_tree_view_set_headers_visible)                                                                     \
    X(gtk_widget_create_pango_layout)                                                                        \
    X(gtk_widget_destroy)                                                                                    \
    X(gtk_widget_get_preferred_height)                                                                       \
    X(gtk_widget_get_preferred_height_for_width)                                                             \
    X(gtk_widget_get_preferred_width)                                                                        \
    X(gtk_widget_get_style_context)                                                                          \
    X(gtk_widget_grab_focus)                                                                                 \
    X(gtk_widget_queue_draw)                                                                                 \
    X(gtk_widget_set_can_default)                                                                            \
    X(gtk_widget_set_sensitive)                                                                              \
    X(gtk_widget_set_size_request)                                                                           \
    X(gtk_widget_set_visible)                                                                                \
    X(gtk_widget_show)                                                                                       \
    X(gtk_widget_show_all)                                                                                   \
    X(gtk_window_get_default_widget)                                                                         \
    X(gtk_window_get_focus)                                                                                  \
    X(gtk_window_new)                                                                                        \
    X(gtk_window_set_default)                                                                                \
    X(gtk_window_set_default_size)                                                                           \
    X(gtk_window_set_keep_above)                                                                             \
    X(gtk_window_set_modal)                                                                                  \
    X(gtk_window_set_position)                                                                               \
    X(gtk_window_set_resizable)                                                                              \
    X(gtk_window_set_title)                                                                                  \
    X(pango_attr_list_insert)                                                                                \
    X(pango_attr_list_new)                                                                                   \
    X(pango_attr_list_unref)                                                                                 \
    X(pango_attr_scale_new)                                                                                  \
    X(pango_font_description_free)                                                                           \
    X(pango_font_description_from_string)                                                                    \
    X(pango_layout_get_pixel_size)                                                                           \
    X(pango_layout_set_attributes)                                                                           \
    X(pango_layout_set_font_description)

// The table holds plain function pointers and nothing that needs a constructor. The one object of
// it has static storage, so its members are null before the program runs any code, and no later
// initialisation wipes them. That matters because load() can be called while other static objects
// are still being built; a member whose initialiser ran at startup could overwrite a pointer
// already loaded. A call made before load() has answered true would go through a null pointer.
struct Api {
// The type of each member is copied from the toolkit's own declaration, so arguments, results and
// a trailing ellipsis stay in step with the installed header: gtk_widget_show becomes a void
// (*)(GtkWidget*), and gtk_list_store_set keeps its variable arguments. The operand of decltype is
// not evaluated, so naming the function here asks nothing of the linker. The leading :: names the
// global function outright, as the member being declared bears the same name.
#define SHIM_GTK_MEMBER(name) decltype(&::name) name;
    // This has to expand before the call macros at the end of the header exist. An argument is
    // macro-expanded before it is put in place, so with those macros defined first, cairo_paint
    // would arrive here as (shim::gtk::api.cairo_paint) and the member declaration would not
    // parse. For the same reason gtk_api.cpp asks for no call macros: it writes &api.name and
    // api.gtk_init_check itself.
    SHIM_GTK_FUNCTIONS(SHIM_GTK_MEMBER)
#undef SHIM_GTK_MEMBER
};

// The toolkit's functions; valid once load() has answered true.
extern Api api;

// Loads the toolkit once; false, with a line on standard error, when it is not installed or lacks a function.
bool load();

// Loads the toolkit and opens its display, its windows known to the window manager by the program's file name
// (WM_CLASS), not by the Windows path a launcher started it under; false where either fails.
bool init();

// Whether the toolkit is mapped in the process (a test's check that nothing loaded it early).
bool in_process();

} // namespace shim::gtk

#ifndef SHIM_GTK_NO_CALL_MACROS
// From here on a source that writes a toolkit call by its usual name calls through the table. The
// name inside the replacement is not expanded again, because a macro is not replaced within its
// own expansion, so cairo_paint(cr) becomes (shim::gtk::api.cairo_paint)(cr) and stops there. The
// defines change the names for the rest of the source, so a further toolkit header that declares
// one of them has to be included before this one; <gtk/gtk.h> itself is already in and its include
// guard makes a second include harmless.
#define cairo_image_surface_create_for_data (shim::gtk::api.cairo_image_surface_create_for_data)
#define cairo_paint (shim::gtk::api.cairo_paint)
// A surface made by cairo_image_surface_create_for_data uses the caller's pixels in place, without
// a copy, so the buffer must outlive the painting. The cairo context takes its own reference to
// the source surface, so destroying the caller's reference does not release the surface while it
// is still the source.
#define cairo_set_source_surface (shim::gtk::api.cairo_set_source_surface)
#define cairo_surface_destroy (shim::gtk::api.cairo_surface_destroy)
// The macros take no parameter list, so a name is replaced even where no bracket follows it:
// g_free or gtk_widget_destroy handed over as a callback is the loaded pointer too. Such a pointer
// is read at that moment, so the table must be filled by then, and a static initialiser that
// stores one before load() would store null. The text g_convert returns is allocated by GLib and
// goes back through g_free.
#define g_convert (shim::gtk::api.g_convert)
#define g_free (shim::gtk::api.g_free)
#define g_object_get_data (shim::gtk::api.g_object_get_data)
// The toolkit keeps only the pointer given here, under a string key, and does not free it when the
// object goes. What it points to must live as long as something may still read it with
// g_object_get_data, which answers null for a key that was not set.
#define g_object_set_data (shim::gtk::api.g_object_set_data)
#define g_object_unref (shim::gtk::api.g_object_unref)
// init() calls this through the table before gtk_init_check, so the name is in place when the
// toolkit opens its display and settles the class its windows carry. Setting it after the display
// is open would be too late to count on for that.
#define g_set_prgname (shim::gtk::api.g_set_prgname)
// The familiar g_signal_connect is itself a macro over this function, so its expansion is scanned
// again and lands on the table as well; that is why only the longer name is listed. Other toolkit
// macros work only as far as the functions they expand to are listed. GTK_TYPE_WIDGET and
// GTK_IS_WIDGET, for instance, call type functions, which the list does not hold.
#define g_signal_connect_data (shim::gtk::api.g_signal_connect_data)
// This takes the id that g_timeout_add returned. A timer whose callback returns FALSE has already
// been removed by the main loop, so its id must not be passed here afterwards; clear the stored id
// when the callback ends the timer itself.
#define g_source_remove (shim::gtk::api.g_source_remove)
#define g_timeout_add (shim::gtk::api.g_timeout_add)
// The toolkit's text functions expect UTF-8, so text of unknown encoding has to be checked here,
// or converted with g_convert, before it goes into a label, an entry or a title. A length of -1
// means the text ends at its null byte.
#define g_utf8_validate (shim::gtk::api.g_utf8_validate)
// gtk_get_current_event hands out a copy of the event, or null when none is being handled, and
// this call gives the copy back. Read the event type and key value first.
#define gdk_event_free (shim::gtk::api.gdk_event_free)
#define gdk_event_get_event_type (shim::gtk::api.gdk_event_get_event_type)
#define gdk_event_get_keyval (shim::gtk::api.gdk_event_get_keyval)
// There is a default screen only once the display is open, so ask for it after init() and not
// merely after load(). It is what gtk_style_context_add_provider_for_screen needs to apply a style
// sheet to all the windows of the screen.
#define gdk_screen_get_default (shim::gtk::api.gdk_screen_get_default)
#define gtk_bin_get_child (shim::gtk::api.gtk_bin_get_child)
#define gtk_box_new (shim::gtk::api.gtk_box_new)
#define gtk_button_new_with_mnemonic (shim::gtk::api.gtk_button_new_with_mnemonic)
#define gtk_button_set_label (shim::gtk::api.gtk_button_set_label)
#define gtk_cell_renderer_set_padding (shim::gtk::api.gtk_cell_renderer_set_padding)
#define gtk_cell_renderer_text_new (shim::gtk::api.gtk_cell_renderer_text_new)
#define gtk_check_button_new_with_mnemonic (shim::gtk::api.gtk_check_button_new_with_mnemonic)
#define gtk_container_add (shim::gtk::api.gtk_container_add)
#define gtk_css_provider_load_from_data (shim::gtk::api.gtk_css_provider_load_from_data)
#define gtk_css_provider_new (shim::gtk::api.gtk_css_provider_new)
#define gtk_dialog_add_button (shim::gtk::api.gtk_dialog_add_button)
// This ends a gtk_dialog_run in progress by emitting the response, which gtk_dialog_run then
// returns. The dialog still exists afterwards and has to be destroyed by whoever made it; its
// fields can be read until then.
#define gtk_dialog_response (shim::gtk::api.gtk_dialog_response)
#define gtk_dialog_run (shim::gtk::api.gtk_dialog_run)
#define gtk_dialog_set_default_response (shim::gtk::api.gtk_dialog_set_default_response)
#define gtk_drawing_area_new (shim::gtk::api.gtk_drawing_area_new)
// The text belongs to the entry and changes with it, so copy it before the entry is edited or
// destroyed. It must not be passed to g_free, unlike the result of gtk_file_chooser_get_filename,
// which is the caller's to free and is null when nothing is chosen.
#define gtk_entry_get_text (shim::gtk::api.gtk_entry_get_text)
#define gtk_entry_new (shim::gtk::api.gtk_entry_new)
#define gtk_entry_set_activates_default (shim::gtk::api.gtk_entry_set_activates_default)
#define gtk_entry_set_max_length (shim::gtk::api.gtk_entry_set_max_length)
#define gtk_entry_set_text (shim::gtk::api.gtk_entry_set_text)
#define gtk_events_pending (shim::gtk::api.gtk_events_pending)
#define gtk_file_chooser_dialog_new (shim::gtk::api.gtk_file_chooser_dialog_new)
#define gtk_file_chooser_get_filename (shim::gtk::api.gtk_file_chooser_get_filename)
#define gtk_file_chooser_set_current_folder (shim::gtk::api.gtk_file_chooser_set_current_folder)
#define gtk_fixed_new (shim::gtk::api.gtk_fixed_new)
#define gtk_fixed_put (shim::gtk::api.gtk_fixed_put)
#define gtk_frame_new (shim::gtk::api.gtk_frame_new)
#define gtk_frame_set_label (shim::gtk::api.gtk_frame_set_label)
#define gtk_frame_set_shadow_type (shim::gtk::api.gtk_frame_set_shadow_type)
#define gtk_get_current_event (shim::gtk::api.gtk_get_current_event)
// load() alone does not open a display; init() does so by calling this through the table with no
// arguments to parse. It answers FALSE where the display cannot be opened instead of ending the
// program as gtk_init would, which lets init() report failure to its caller.
#define gtk_init_check (shim::gtk::api.gtk_init_check)
#define gtk_label_get_text (shim::gtk::api.gtk_label_get_text)
#define gtk_label_new (shim::gtk::api.gtk_label_new)
#define gtk_label_set_attributes (shim::gtk::api.gtk_label_set_attributes)
#define gtk_label_set_line_wrap (shim::gtk::api.gtk_label_set_line_wrap)
#define gtk_label_set_max_width_chars (shim::gtk::api.gtk_label_set_max_width_chars)
#define gtk_label_set_text (shim::gtk::api.gtk_label_set_text)
#define gtk_label_set_xalign (shim::gtk::api.gtk_label_set_xalign)
#define gtk_label_set_yalign (shim::gtk::api.gtk_label_set_yalign)
#define gtk_list_store_append (shim::gtk::api.gtk_list_store_append)
#define gtk_list_store_clear (shim::gtk::api.gtk_list_store_clear)
#define gtk_list_store_new (shim::gtk::api.gtk_list_store_new)
#define gtk_list_store_set (shim::gtk::api.gtk_list_store_set)
// This waits when no event is pending, so a loop that only wants to drain the queue asks
// gtk_events_pending first. The _do form takes the choice as an argument: FALSE returns at once
// when there is nothing to handle. Either can run signal handlers and timers, so state may have
// changed when it returns.
#define gtk_main_iteration (shim::gtk::api.gtk_main_iteration)
#define gtk_main_iteration_do (shim::gtk::api.gtk_main_iteration_do)
#define gtk_message_dialog_new (shim::gtk::api.gtk_message_dialog_new)
#define gtk_notebook_append_page (shim::gtk::api.gtk_notebook_append_page)
#define gtk_notebook_get_current_page (shim::gtk::api.gtk_notebook_get_current_page)
#define gtk_notebook_new (shim::gtk::api.gtk_notebook_new)
#define gtk_notebook_set_current_page (shim::gtk::api.gtk_notebook_set_current_page)
// The group is a list that changes as buttons join, so fetch it again from the latest button
// before making the next one. The _from_widget form takes a button already in the group instead,
// and null there starts a new group.
#define gtk_radio_button_get_group (shim::gtk::api.gtk_radio_button_get_group)
#define gtk_radio_button_new_with_mnemonic (shim::gtk::api.gtk_radio_button_new_with_mnemonic)
// This define is split because it would pass the line width. The backslash must stay the last
// character of its line, and the replacement must follow directly.
#define gtk_radio_button_new_with_mnemonic_from_widget                                                       \
    (shim::gtk::api.gtk_radio_button_new_with_mnemonic_from_widget)
#define gtk_scrolled_window_new (shim::gtk::api.gtk_scrolled_window_new)
#define gtk_scrolled_window_set_shadow_type (shim::gtk::api.gtk_scrolled_window_set_shadow_type)
#define gtk_scrolled_window_set_policy (shim::gtk::api.gtk_scrolled_window_set_policy)
#define gtk_scrolled_window_set_overlay_scrolling (shim::gtk::api.gtk_scrolled_window_set_overlay_scrolling)
#define gtk_style_context_add_provider_for_screen (shim::gtk::api.gtk_style_context_add_provider_for_screen)
#define gtk_style_context_lookup_color (shim::gtk::api.gtk_style_context_lookup_color)
#define gtk_text_buffer_set_text (shim::gtk::api.gtk_text_buffer_set_text)
#define gtk_text_view_get_buffer (shim::gtk::api.gtk_text_view_get_buffer)
#define gtk_text_view_new (shim::gtk::api.gtk_text_view_new)
#define gtk_text_view_set_cursor_visible (shim::gtk::api.gtk_text_view_set_cursor_visible)
#define gtk_text_view_set_editable (shim::gtk::api.gtk_text_view_set_editable)
#define gtk_text_view_set_left_margin (shim::gtk::api.gtk_text_view_set_left_margin)
#define gtk_text_view_set_monospace (shim::gtk::api.gtk_text_view_set_monospace)
#define gtk_toggle_button_get_active (shim::gtk::api.gtk_toggle_button_get_active)
#define gtk_toggle_button_set_active (shim::gtk::api.gtk_toggle_button_set_active)
#define gtk_tree_model_get_path (shim::gtk::api.gtk_tree_model_get_path)
#define gtk_tree_path_free (shim::gtk::api.gtk_tree_path_free)
// The indices belong to the path, so read them before gtk_tree_path_free. For a flat list the
// first index is the row: a path to the third row holds the single index 2. A path from
// gtk_tree_model_get_path or gtk_tree_path_new_from_indices is the caller's to free.
#define gtk_tree_path_get_indices (shim::gtk::api.gtk_tree_path_get_indices)
#define gtk_tree_path_new_from_indices (shim::gtk::api.gtk_tree_path_new_from_indices)
#define gtk_tree_selection_count_selected_rows (shim::gtk::api.gtk_tree_selection_count_selected_rows)
#define gtk_tree_selection_get_selected (shim::gtk::api.gtk_tree_selection_get_selected)
#define gtk_tree_selection_select_path (shim::gtk::api.gtk_tree_selection_select_path)
#define gtk_tree_selection_unselect_all (shim::gtk::api.gtk_tree_selection_unselect_all)
#define gtk_tree_view_append_column (shim::gtk::api.gtk_tree_view_append_column)
#define gtk_tree_view_column_new_with_attributes (shim::gtk::api.gtk_tree_view_column_new_with_attributes)
#define gtk_tree_view_get_background_area (shim::gtk::api.gtk_tree_view_get_background_area)
#define gtk_tree_view_get_model (shim::gtk::api.gtk_tree_view_get_model)
#define gtk_tree_view_get_selection (shim::gtk::api.gtk_tree_view_get_selection)
#define gtk_tree_view_new_with_model (shim::gtk::api.gtk_tree_view_new_with_model)
#define gtk_tree_view_scroll_to_cell (shim::gtk::api.gtk_tree_view_scroll_to_cell)
#define gtk_tree_view_set_headers_visible (shim::gtk::api.gtk_tree_view_set_headers_visible)
// The layout returned is a new reference for the caller, released with g_object_unref. It starts
// with the widget's own font, so a text measured with it matches what the widget would draw unless
// another font description is set.
#define gtk_widget_create_pango_layout (shim::gtk::api.gtk_widget_create_pango_layout)
#define gtk_widget_destroy (shim::gtk::api.gtk_widget_destroy)
#define gtk_widget_get_preferred_height (shim::gtk::api.gtk_widget_get_preferred_height)
// A label that wraps has no single height: the narrower it is, the more lines it takes. Settle the
// width first and ask for the height at that width.
#define gtk_widget_get_preferred_height_for_width (shim::gtk::api.gtk_widget_get_preferred_height_for_width)
#define gtk_widget_get_preferred_width (shim::gtk::api.gtk_widget_get_preferred_width)
#define gtk_widget_get_style_context (shim::gtk::api.gtk_widget_get_style_context)
#define gtk_widget_grab_focus (shim::gtk::api.gtk_widget_grab_focus)
#define gtk_widget_queue_draw (shim::gtk::api.gtk_widget_queue_draw)
// A widget has to be able to be the default before gtk_window_set_default names it, so this call
// comes first. The entries set to activate the default then press that widget on Enter.
#define gtk_widget_set_can_default (shim::gtk::api.gtk_widget_set_can_default)
#define gtk_widget_set_sensitive (shim::gtk::api.gtk_widget_set_sensitive)
#define gtk_widget_set_size_request (shim::gtk::api.gtk_widget_set_size_request)
#define gtk_widget_set_visible (shim::gtk::api.gtk_widget_set_visible)
#define gtk_widget_show (shim::gtk::api.gtk_widget_show)
#define gtk_widget_show_all (shim::gtk::api.gtk_widget_show_all)
#define gtk_window_get_default_widget (shim::gtk::api.gtk_window_get_default_widget)
#define gtk_window_get_focus (shim::gtk::api.gtk_window_get_focus)
#define gtk_window_new (shim::gtk::api.gtk_window_new)
#define gtk_window_set_default (shim::gtk::api.gtk_window_set_default)
#define gtk_window_set_default_size (shim::gtk::api.gtk_window_set_default_size)
#define gtk_window_set_keep_above (shim::gtk::api.gtk_window_set_keep_above)
#define gtk_window_set_modal (shim::gtk::api.gtk_window_set_modal)
#define gtk_window_set_position (shim::gtk::api.gtk_window_set_position)
#define gtk_window_set_resizable (shim::gtk::api.gtk_window_set_resizable)
#define gtk_window_set_title (shim::gtk::api.gtk_window_set_title)
// The list takes over the attribute inserted, so an attribute from pango_attr_scale_new is not
// freed separately, and the table accordingly has no function for that. The list itself is still
// the caller's to release with pango_attr_list_unref; a label or layout it was set on holds its
// own reference.
#define pango_attr_list_insert (shim::gtk::api.pango_attr_list_insert)
#define pango_attr_list_new (shim::gtk::api.pango_attr_list_new)
#define pango_attr_list_unref (shim::gtk::api.pango_attr_list_unref)
#define pango_attr_scale_new (shim::gtk::api.pango_attr_scale_new)
#define pango_font_description_free (shim::gtk::api.pango_font_description_free)
#define pango_font_description_from_string (shim::gtk::api.pango_font_description_from_string)
#define pango_layout_get_pixel_size (shim::gtk::api.pango_layout_get_pixel_size)
#define pango_layout_set_attributes (shim::gtk::api.pango_layout_set_attributes)
// The layout copies the description, so the caller frees its own with pango_font_description_free
// once it is set. Set the font and the attributes before pango_layout_get_pixel_size, as both
// change the size it reports.
#define pango_layout_set_font_description (shim::gtk::api.pango_layout_set_font_description)
#endif
