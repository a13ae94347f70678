// An X server of a test's own (Xvfb), on a display number it picks itself, for the tests that show the
// stand-in's windows for real; and the waits such a test makes on it, each bounded so that a window that
// never comes fails the test instead of hanging it.
#pragma once

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace shim::test {

class OwnXServer {
public:
    // `screen` is Xvfb's WxHxDEPTH.
    explicit OwnXServer(const std::string& screen = "800x600x24") {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0)
            return;
        const pid_t test = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // A test that dies (a sanitizer's halt, a crash) takes its server along: left running, the server
            // would hold the test's output open, and the run would wait for it until its time ran out.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != test)
                _exit(127);
            close(pipe_fds[0]);
            const std::string fd = std::to_string(pipe_fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
                   screen.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(pipe_fds[1]);
        char number[16] = {};
        size_t have = 0;
        for (ssize_t n; have < sizeof number - 1 && (n = read(pipe_fds[0], number + have, 1)) > 0;) {
            if (number[have] == '\n')
                break;
            ++have;
        }
        close(pipe_fds[0]);
        if (have > 0)
            display_ = ":" + std::string(number, have);
    }
    ~OwnXServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

inline std::string title_of(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

// Waits for the next event of the kind on the display; false after a guard of 30 seconds.
inline bool next_event(Display* d, int type, XEvent* event) {
    for (;;) {
        while (XPending(d)) {
            XNextEvent(d, event);
            if (event->type == type)
                return true;
        }
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        if (poll(&p, 1, 30000) <= 0)
            return false;
    }
}

// Has the display hear every top-level window map and go from here on. The selection is sent at once and
// waited for: left in the connection's buffer it would reach the server only at the next wait, and a window
// another process maps meanwhile would never be heard of.
inline void watch_top_level_windows(Display* d) {
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
}

// The window of that title once it is mapped (`watch_top_level_windows` called beforehand), or 0.
inline Window wait_for_window(Display* d, const std::string& title) {
    XEvent e;
    while (next_event(d, MapNotify, &e))
        if (title_of(d, e.xmap.window) == title)
            return e.xmap.window;
    return 0;
}

} // namespace shim::test
