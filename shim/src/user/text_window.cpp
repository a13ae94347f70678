// Notepad's stand-in: a small read-only window that shows one text file in a fixed-pitch font, the file's
// name in its title, closed by its close button or Escape. The game starts Notepad as it ends, so the window
// lives in a process of its own: the program starts itself again with SHIM_TEXT_WINDOW naming the file, and
// that process shows the window before anything of the program runs, and ends when the window closes.
#include "user/text_window.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "shim/machine/text_window.h"
#include "user/gtk_api.h"
#include "user/system_texts.h"

extern char** environ;

namespace shim {

using user::kTextWindowSetting;

namespace {

// Notepad reads files of up to 64 KiB; a larger one shows its beginning.
constexpr size_t kLargestText = 64 * 1024;

// The characters of bytes 0x80-0x9F in the system's code page; the others of 0x80-0xFF are Latin-1's.
constexpr char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string read_text_file(const std::string& path, bool* ok) {
    *ok = false;
    std::string bytes;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return bytes;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        bytes.resize(kLargestText);
        size_t have = 0;
        for (ssize_t n;
             have < bytes.size() && (n = read(fd, bytes.data() + have, bytes.size() - have)) != 0;) {
            if (n < 0)
                break;
            have += static_cast<size_t>(n);
        }
        bytes.resize(have);
        *ok = true;
    }
    close(fd);
    return bytes;
}

std::string file_name_of(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The window, until it closes. False when there is no toolkit or no display to show it on.
bool run_text_window(const std::string& title, const std::string& text) {
    if (!gtk::init())
        return false;
    bool open = true;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), 680, 400);
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    GtkWidget* view = gtk_text_view_new();
    gtk_text_view_set_editable(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_cursor_visible(GTK_TEXT_VIEW(view), FALSE);
    gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
    gtk_text_view_set_left_margin(GTK_TEXT_VIEW(view), 4);
    gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), text.c_str(),
                             static_cast<gint>(text.size()));
    gtk_container_add(GTK_CONTAINER(scroller), view);
    gtk_container_add(GTK_CONTAINER(window), scroller);
    auto closed = +[](GtkWidget*, gpointer flag) { *static_cast<bool*>(flag) = false; };
    auto key = +[](GtkWidget* w, GdkEventKey* event, gpointer) -> gboolean {
        if (event->keyval != GDK_KEY_Escape)
            return FALSE;
        gtk_widget_destroy(w);
        return TRUE;
    };
    g_signal_connect_data(window, "destroy", G_CALLBACK(closed), &open, nullptr, GConnectFlags(0));
    g_signal_connect_data(window, "key-press-event", G_CALLBACK(key), nullptr, nullptr, GConnectFlags(0));
    gtk_widget_show_all(window);
    while (open)
        gtk_main_iteration();
    return true;
}

// The process started to show a text: it shows it before the program's own start-up and ends with the window.
__attribute__((constructor(101))) void show_text_window_process() {
    const char* file = std::getenv(kTextWindowSetting);
    if (!file)
        return;
    const std::string path = file;
    unsetenv(kTextWindowSetting);
    // A text needs no GL: without it the toolkit does not probe the server's GL as it starts, a probe that
    // crashed this process when the server went away at that moment (a session ending as the game ends).
    setenv("GDK_GL", "disable", 1);
    bool ok = false;
    const std::string text = notepad_text(read_text_file(path, &ok));
    if (!ok)
        std::fprintf(stderr, "shim: cannot show %s: it cannot be read\n", path.c_str());
    else if (!run_text_window(file_name_of(path) + " - " + system_text_gtk(SystemText::Notepad), text))
        std::fprintf(stderr, "shim: cannot show %s: no display\n", path.c_str());
    std::fflush(stderr);
    _exit(ok ? 0 : 1);
}

} // namespace

std::string notepad_text(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 8);
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b == '\r') {
            // A line ends with CR LF; a CR alone ends one too.
            out += '\n';
            if (i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
        } else if (b == 0) {
            out += ' ';
        } else if (b < 0x80) {
            out += static_cast<char>(b);
        } else if (b < 0xA0) {
            append_utf8(out, kCp1252High[b - 0x80]);
        } else {
            append_utf8(out, b);
        }
    }
    return out;
}

namespace user {

pid_t start_text_window(const std::string& host_file) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        return -1;
    // The program is started again through the system's link to its running file, not by the file's name:
    // the file may have been replaced or removed since it started (an installer run from a folder that was
    // rewritten meanwhile), and the name then leads to nothing or to another program.
    const char* self = "/proc/self/exe";
    const std::string prefix = std::string(kTextWindowSetting) + "=";
    std::string setting = prefix + host_file;
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, prefix.c_str(), prefix.size()) != 0)
            envp.push_back(*e);
    envp.push_back(setting.data());
    envp.push_back(nullptr);
    char name[] = "notepad";
    char* argv[] = {name, nullptr};
    // A session of its own: the window stays when the terminal's process group ends with the game.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int result = posix_spawn(&pid, self, nullptr, &attributes, argv, envp.data());
    posix_spawnattr_destroy(&attributes);
    return result == 0 ? pid : -1;
}

} // namespace user

} // namespace shim
