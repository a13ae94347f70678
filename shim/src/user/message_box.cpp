// MessageBoxA: a GTK dialog when there is a display; headless, a line on standard error and a scripted
// answer.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <unistd.h>
#include <vector>

#include "user/dialog_internal.h"
#include "user/gtk_api.h"
#include "user/system_texts.h"
#include "user/user_internal.h"

namespace shim {
namespace {

struct Button {
    int id;
    const char* name; // as SHIM_ANSWERS names it, in every language
    SystemText label; // on the GTK button, in the system's language
};
constexpr Button kOk{IDOK, "OK", SystemText::Ok};
constexpr Button kCancel{IDCANCEL, "Cancel", SystemText::Cancel};
constexpr Button kYes{IDYES, "Yes", SystemText::Yes};
constexpr Button kNo{IDNO, "No", SystemText::No};
constexpr Button kRetry{IDRETRY, "Retry", SystemText::Retry};

std::vector<Button> buttons_of(UINT type) {
    switch (type & 0xF) {
    case MB_OK:
        return {kOk};
    case MB_OKCANCEL:
        return {kOk, kCancel};
    case MB_YESNOCANCEL:
        return {kYes, kNo, kCancel};
    case MB_YESNO:
        return {kYes, kNo};
    case MB_RETRYCANCEL:
        return {kRetry, kCancel};
    default:
        return {};
    }
}

// The button an answer names (its name or ID number), when the box has it.
std::optional<int> button_for(std::string_view answer, const std::vector<Button>& buttons) {
    for (const Button& b : buttons)
        if (same_name(answer, b.name) || answer == std::to_string(b.id))
            return b.id;
    return std::nullopt;
}

bool has(const std::vector<Button>& buttons, int id) {
    for (const Button& b : buttons)
        if (b.id == id)
            return true;
    return false;
}

// The game's texts are in the Windows Western code page; GTK wants UTF-8.
std::string to_utf8(const char* text) {
    if (g_utf8_validate(text, -1, nullptr))
        return text;
    gchar* converted = g_convert(text, -1, "UTF-8", "WINDOWS-1252", nullptr, nullptr, nullptr);
    if (!converted)
        converted = g_convert(text, -1, "UTF-8", "ISO-8859-1", nullptr, nullptr, nullptr);
    std::string out = converted ? converted : "?";
    g_free(converted);
    return out;
}

bool gtk_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = gtk::init(); });
    return ready;
}

// The answer of a box closed without a button: Cancel where there is one, as Escape does.
int closed_answer(const std::vector<Button>& buttons, int default_id) {
    return has(buttons, IDCANCEL) ? IDCANCEL : default_id;
}

// A box up when the program is asked to end is closed, as the session's end closes it.
gboolean close_when_ending(gpointer dialog) {
    if (end_requested())
        gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
    return G_SOURCE_CONTINUE;
}

void on_response(GtkDialog*, gint response, gpointer answer) {
    *static_cast<std::optional<int>*>(answer) = response;
}

std::optional<int> gtk_box(HWND owner, const char* text, const char* caption, UINT type,
                           const std::vector<Button>& buttons, int default_id) {
    if (!gtk_ready())
        return std::nullopt;
    // A program asked to end (a signal) has no one left to answer a box: it would wait for ever.
    if (end_requested()) {
        std::fprintf(stderr, "MessageBox [%s]: %s\nMessageBox closed: the program is ending\n", caption,
                     text);
        return closed_answer(buttons, default_id);
    }
    GtkMessageType kind = GTK_MESSAGE_OTHER;
    switch (type & 0xF0) {
    case MB_ICONHAND:
        kind = GTK_MESSAGE_ERROR;
        break;
    case MB_ICONQUESTION:
        kind = GTK_MESSAGE_QUESTION;
        break;
    case MB_ICONEXCLAMATION:
        kind = GTK_MESSAGE_WARNING;
        break;
    case MB_ICONASTERISK:
        kind = GTK_MESSAGE_INFO;
        break;
    default:
        break;
    }
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, kind, GTK_BUTTONS_NONE, "%s",
                                               to_utf8(text).c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), to_utf8(caption).c_str());
    gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
    for (const Button& b : buttons)
        gtk_dialog_add_button(GTK_DIALOG(dialog), system_text_gtk(b.label).c_str(), b.id);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_id);
    const guint watch = g_timeout_add(100, close_when_ending, dialog);
    // The box's own loop runs the thread's messages as well as the box: the program's other windows (a copy's
    // progress under a box that tells of its failure) paint and tick while it waits, and its owner takes no
    // input, as with the system's box.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (owner)
        EnableWindow(owner, FALSE);
    std::optional<int> response;
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), &response);
    gtk_widget_show(dialog);
    while (!response) {
        const dlg::ModalTurn turn = dlg::modal_turn();
        if (turn == dlg::ModalTurn::Quit)
            gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
        else if (turn == dlg::ModalTurn::Idle)
            dlg::wait_on_display();
        else
            dlg::front::pump();
    }
    g_source_remove(watch);
    if (owner && ownerWasEnabled)
        EnableWindow(owner, TRUE);
    gtk_widget_destroy(dialog);
    dlg::front::pump();
    if (has(buttons, *response))
        return *response;
    return closed_answer(buttons, default_id);
}

} // namespace
} // namespace shim

using namespace shim;

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    if (!text)
        text = "";
    if (!caption)
        caption = system_text(SystemText::ErrorCaption);
    const std::vector<Button> buttons = buttons_of(type);
    if (buttons.empty())
        return 0;
    const size_t default_index = (type >> 8) & 0xF;
    const int default_id = buttons[default_index < buttons.size() ? default_index : 0].id;

    if (!is_headless())
        if (std::optional<int> answer = gtk_box(owner, text, caption, type, buttons, default_id))
            return *answer;

    std::fprintf(stderr, "MessageBox [%s]: %s\n", caption, text);
    int result = default_id;
    if (std::optional<std::string> answer = scripted_answer("messagebox", {caption, text})) {
        if (std::optional<int> id = button_for(*answer, buttons))
            result = *id;
        else
            std::fprintf(stderr, "SHIM_ANSWERS: this box has no button '%s'; its default answers\n",
                         answer->c_str());
    } else if (unanswered_again("messagebox", {caption, text})) {
        // A program that asks again after the default answer would loop for ever with no one to answer.
        std::fprintf(
            stderr,
            "SHIM_ANSWERS: no answer is left for the box [%s] met again; the headless run ends here\n",
            caption);
        std::fflush(nullptr);
        _exit(kUnansweredExitCode);
    }
    for (const Button& b : buttons)
        if (b.id == result)
            std::fprintf(stderr, "MessageBox answered %s\n", b.name);
    return result;
}
