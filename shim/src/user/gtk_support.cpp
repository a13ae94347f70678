/*
 * Starts GTK at most once, remembering failure too, and converts text to UTF-8 unless it already
 * validates.
 */
#include "user/gtk_support.h"

#include <gtk/gtk.h>

#include <mutex>

namespace shim {

bool gtk_ready() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] { ready = gtk_init_check(nullptr, nullptr); });
    return ready;
}

std::string to_utf8(const char* text) {
    if (!text)
        return {};
    if (g_utf8_validate(text, -1, nullptr))
        return text;
    gchar* converted = g_convert(text, -1, "UTF-8", "WINDOWS-1252", nullptr, nullptr, nullptr);
    // Windows-1252 leaves a few bytes undefined, such as 0x81; ISO-8859-1 maps every byte.
    if (!converted)
        converted = g_convert(text, -1, "UTF-8", "ISO-8859-1", nullptr, nullptr, nullptr);
    std::string out = converted ? converted : "?";
    // g_free accepts null, so failed conversions need no check.
    g_free(converted);
    return out;
}

} // namespace shim
