// Notepad's stand-in window, shown for real: the test starts an X server of its own (Xvfb), has the stand-in
// start Notepad on a file as the game does at its end, finds the window by its title and closes it as a
// player would, by Escape and by its close button.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "shim/machine/text_window.h"
#include "shim/paths.h"
#include "shim/winbase.h"
#include "shim/winuser.h"

namespace {

TEST(NotepadText, TheFileIsReadAsTheSystemWroteIt) {
    const struct {
        std::string bytes, shown;
    } cases[] = {
        {"one\r\ntwo\r\n", "one\ntwo\n"},
        {"one\rtwo\n", "one\ntwo\n"},
        {"\r\r\n", "\n\n"},
        {"Gr\xF6\xDF"
         "e",
         "Gr\xC3\xB6\xC3\x9F"
         "e"},
        {"\x80 \x93quoted\x94", "\xE2\x82\xAC \xE2\x80\x9Cquoted\xE2\x80\x9D"},
        {"\x81", "\xEF\xBF\xBD"},
        {std::string("a\0b", 3), "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shim::notepad_text(c.bytes), c.shown) << c.bytes;
}

// An X server of the test's own, on a display number it picks itself.
class OwnXServer {
public:
    OwnXServer() {
        int pipe_fds[2];
        if (pipe(pipe_fds) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(pipe_fds[0]);
            const std::string fd = std::to_string(pipe_fds[1]);
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, 2);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "800x600x24",
                   static_cast<char*>(nullptr));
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
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

std::string TitleOf(Display* d, Window w) {
    char* name = nullptr;
    std::string title;
    if (XFetchName(d, w, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

// Waits for the next event of the kind on the display; false after a guard of 30 seconds, so that a window
// that never comes fails the test instead of hanging it.
bool NextEvent(Display* d, int type, XEvent* event) {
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

// Starts Notepad on the file as the game does and answers the window it shows.
Window StartNotepad(Display* d, const std::string& file) {
    const std::string line = "notepad " + shim::windows_path(file);
    EXPECT_GE(WinExec(line.c_str(), SW_SHOWDEFAULT), 32u);
    XEvent e;
    while (NextEvent(d, MapNotify, &e))
        if (TitleOf(d, e.xmap.window) == "features.txt - Notepad")
            return e.xmap.window;
    return 0;
}

bool WaitUntilGone(Display* d, Window w) {
    XEvent e;
    while (NextEvent(d, DestroyNotify, &e))
        if (e.xdestroywindow.window == w)
            return true;
    return false;
}

TEST(TextWindow, NotepadShowsTheFileInAWindowUntilEscapeOrItsCloseButton) {
    OwnXServer server;
    if (server.display().empty())
        GTEST_SKIP() << "no Xvfb to show a window on";
    setenv("DISPLAY", server.display().c_str(), 1);
    Display* d = XOpenDisplay(server.display().c_str());
    ASSERT_NE(d, nullptr);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);

    const std::string folder = testing::TempDir() + "notepad";
    mkdir(folder.c_str(), 0755);
    const std::string file = folder + "/features.txt";
    FILE* f = std::fopen(file.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("KTX Frostline 98 DEMO\r\n\r\nThank you for playing.\r\n", f);
    std::fclose(f);

    // Escape closes it.
    Window w = StartNotepad(d, file);
    ASSERT_NE(w, 0u) << "no Notepad window appeared";
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    EXPECT_LE(a.width, 800);
    EXPECT_LE(a.height, 600);
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    XTestFakeKeyEvent(d, escape, True, CurrentTime);
    XTestFakeKeyEvent(d, escape, False, CurrentTime);
    XFlush(d);
    EXPECT_TRUE(WaitUntilGone(d, w)) << "Escape left the window open";

    // So does its close button: the window manager's request to close it.
    w = StartNotepad(d, file);
    ASSERT_NE(w, 0u) << "no Notepad window appeared";
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = w;
    close.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &close);
    XFlush(d);
    EXPECT_TRUE(WaitUntilGone(d, w)) << "the close button left the window open";
    XCloseDisplay(d);
}

} // namespace
