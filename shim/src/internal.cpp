// The services the parts of the stand-in share (internal.h): settings, names compared as the system
// compares them, the run mode, reports of what is not carried out, the end signals, the file-size signal
// and the continue signal.

#include "internal.h"
#include "kernel/kernel_internal.h"
#include "shim/machine/desktop.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

namespace shim {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string user_folder(const char* setting, const char* under_home) {
    const std::string chosen = env(setting);
    if (!chosen.empty() && chosen.front() == '/')
        return chosen;
    std::string home = env("HOME");
    if (home.empty() || home.front() != '/') {
        home.clear();
        struct passwd entry;
        struct passwd* found = nullptr;
        char buffer[4096];
        if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found && found->pw_dir &&
            found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (!home.empty() && home.back() == '/')
        home.pop_back();
    return home + "/" + under_home;
}

bool read_setting_file(const char* setting, std::string& text) {
    constexpr size_t kLimit = 1u << 20;
    text.clear();
    const std::string path = env(setting);
    if (path.empty())
        return false;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat st;
    const char* why = nullptr;
    if (fd < 0)
        why = std::strerror(errno);
    else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        why = "not a plain file";
    else if (st.st_size > off_t(kLimit))
        why = "larger than 1 MiB";
    char buffer[8192];
    while (!why) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            why = std::strerror(errno);
        else if (n == 0)
            break;
        else if (text.size() + size_t(n) > kLimit)
            why = "larger than 1 MiB";
        else
            text.append(buffer, size_t(n));
    }
    if (fd >= 0)
        close(fd);
    if (why) {
        std::fprintf(stderr, "%s: cannot read %s (%s)\n", setting, path.c_str(), why);
        text.clear();
        return false;
    }
    return true;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool same_name(std::string_view a, const char* b) {
    return b && same_name(a, std::string_view(b));
}

bool ends_with_name(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && same_name(s.substr(s.size() - suffix.size()), suffix);
}

std::string lower_name(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool is_headless() {
    static const bool headless = [] {
        if (env("SHIM_HEADLESS") == "1")
            return true;
        return env("SDL_VIDEODRIVER") == "dummy";
    }();
    return headless;
}

namespace {
std::atomic<bool> s_sdlHeadless{false};
} // namespace

void use_sdl_headless(bool on) {
    s_sdlHeadless = on;
}

bool uses_sdl() {
    return !is_headless() || s_sdlHeadless.load();
}

void unimplemented(const char* what) {
    static std::mutex lock;
    static std::set<std::string> told;
    std::lock_guard<std::mutex> guard(lock);
    if (told.insert(what).second)
        std::fprintf(stderr, "shim: %s is not implemented by the stand-in\n", what);
}

namespace {

std::atomic<bool> s_windowsCanClose{false};
std::atomic<bool> s_endRequested{false};
std::atomic<bool> s_endRequestTaken{false};

void on_end_signal(int signal_number) {
    if (!s_windowsCanClose.load() || s_endRequested.exchange(true)) {
        // Ends as the signal would have ended it, so a parent sees which signal it was.
        ::signal(signal_number, SIG_DFL);
        ::raise(signal_number);
    }
}

void take_over_end_signals() {
    struct sigaction action {};
    action.sa_handler = on_end_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // The terminal that started the program closing, or a session that ends with it, asks as the others do.
    sigaction(SIGHUP, &action, nullptr);
}

// A write past the file-size limit fails as a write onto a full disk does (EFBIG), so the program tells of
// it and keeps what it had saved, instead of being ended by the signal part-way through its save.
__attribute__((constructor)) void fail_writes_past_the_size_limit() {
    ::signal(SIGXFSZ, SIG_IGN);
    // So too a write into a pipe whose reader has gone (standard error piped into a pager that was
    // closed): it fails with EPIPE, as the system's write to a closed pipe does, and the program goes on.
    ::signal(SIGPIPE, SIG_IGN);
}

// Held here, before any thread starts, so that every thread of the program inherits it: no thread runs a
// handler, and the signal stays pending for continuations() to find.
__attribute__((constructor)) void hold_continue_signal() {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGCONT);
    pthread_sigmask(SIG_BLOCK, &only, nullptr);
}

std::mutex s_continueLock;
std::atomic<unsigned> s_continuations{0};

} // namespace

unsigned continuations() {
    sigset_t pending;
    if (sigpending(&pending) == 0 && sigismember(&pending, SIGCONT)) {
        // Two threads may both see it pending: the one that takes it counts it before the other reads.
        std::lock_guard<std::mutex> guard(s_continueLock);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, SIGCONT);
        const timespec none{};
        if (sigtimedwait(&only, nullptr, &none) == SIGCONT)
            s_continuations.fetch_add(1);
    }
    return s_continuations.load();
}

void windows_can_close() {
    static std::once_flag once;
    std::call_once(once, take_over_end_signals);
    s_windowsCanClose = true;
}

bool end_requested() {
    return s_endRequested.load();
}

bool take_end_request() {
    return s_endRequested.load() && !s_endRequestTaken.exchange(true);
}

std::string program_file_name() {
    // The name the program was started by: a launcher names a game by its Windows path, and Notepad's window
    // is the stand-in itself started as "notepad".
    std::string name;
    if (FILE* f = std::fopen("/proc/self/cmdline", "rb")) {
        for (int c; (c = std::fgetc(f)) != EOF && c != '\0';)
            name += static_cast<char>(c);
        std::fclose(f);
    }
    if (name.empty())
        name = kernel::program_path();
    return name.substr(name.find_last_of("\\/") + 1);
}

void end_without_display(const char* what, const char* why) {
    const std::string because = why && *why ? std::string(" (") + why + ")" : std::string();
    std::fprintf(stderr,
                 "%s: no display to show %s on%s: start the program on the desktop, where DISPLAY names the "
                 "X display (SHIM_HEADLESS=1 runs it without one)\n",
                 program_file_name().c_str(), what, because.c_str());
    std::fflush(nullptr);
    std::exit(1);
}

bool sdl_init(uint32_t subsystem) {
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    if (!sdl::load())
        return false;
    static const bool hinted = [] {
        // The end signals are the stand-in's (windows_can_close), never SDL's.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        // A window's own pixels go to X as they are. Through a texture, SDL would draw every frame once more
        // with OpenGL (in software on a machine without a card) and make a GL context of its own current on
        // the window's thread.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        SDL_SetHint(SDL_HINT_APP_NAME, program_file_name().c_str());
        return true;
    }();
    (void)hinted;
    if (SDL_WasInit(subsystem) == subsystem)
        return true;
    return SDL_InitSubSystem(subsystem) == 0;
}

bool display_is_palettised() {
    if (is_headless() || !uses_sdl() || !sdl_init(SDL_INIT_VIDEO))
        return false;
    SDL_DisplayMode desktop{};
    if (SDL_GetDesktopDisplayMode(0, &desktop) != 0)
        return false;
    // An unknown format (0 bits) is one SDL has no renderer for, as is an indexed one.
    return SDL_BITSPERPIXEL(desktop.format) < 15;
}

} // namespace shim
