// Notepad's stand-in window, shown for real: the test starts an X server of its own (Xvfb), has the stand-in
// start Notepad on a file as the game does at its end, finds the window by its title and closes it as a
// player would, by Escape and by its close button.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include "shim/machine/text_window.h"
#include "shim/paths.h"
#include "shim/testing/own_x_server.h"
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

// Starts Notepad on the file as the game does and answers the window it shows, titled by the file's name and
// the program's in the system's language.
Window StartNotepad(Display* d, const std::string& file, const char* title = "features.txt - Notepad") {
    const std::string line = "notepad " + shim::windows_path(file);
    EXPECT_GE(WinExec(line.c_str(), SW_SHOWDEFAULT), 32u);
    return shim::test::wait_for_window(d, title);
}

// The libraries the process that shows the window has mapped, by the pid the window names.
std::string LibrariesOf(Display* d, Window w) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success ||
        !data)
        return {};
    const unsigned long pid = count == 1 && format == 32 ? *reinterpret_cast<unsigned long*>(data) : 0;
    XFree(data);
    std::string maps;
    if (FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/maps").c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, f))
            maps += line;
        std::fclose(f);
    }
    return maps;
}

// A text file for Notepad to show, in the test's own folder.
std::string WriteFeatures() {
    const std::string folder = testing::TempDir() + "notepad";
    mkdir(folder.c_str(), 0755);
    const std::string file = folder + "/features.txt";
    if (FILE* f = std::fopen(file.c_str(), "wb")) {
        std::fputs("KTX Frostline 98 DEMO\r\n\r\nThank you for playing.\r\n", f);
        std::fclose(f);
    }
    return file;
}

// Escape on the window, as the player presses it.
void PressEscape(Display* d, Window w) {
    XSetInputFocus(d, w, RevertToPointerRoot, CurrentTime);
    const KeyCode escape = XKeysymToKeycode(d, XK_Escape);
    XTestFakeKeyEvent(d, escape, True, CurrentTime);
    XTestFakeKeyEvent(d, escape, False, CurrentTime);
    XFlush(d);
}

bool WaitUntilGone(Display* d, Window w) {
    XEvent e;
    while (shim::test::next_event(d, DestroyNotify, &e))
        if (e.xdestroywindow.window == w)
            return true;
    return false;
}

// The test's own X server, named by DISPLAY for the windows the stand-in shows, and a connection that hears
// them map and go.
struct OwnScreen {
    shim::test::OwnXServer server;
    Display* d = nullptr;
    OwnScreen() {
        if (server.display().empty())
            return;
        setenv("DISPLAY", server.display().c_str(), 1);
        d = XOpenDisplay(server.display().c_str());
        if (d)
            shim::test::watch_top_level_windows(d);
    }
    ~OwnScreen() {
        if (d)
            XCloseDisplay(d);
    }
    OwnScreen(const OwnScreen&) = delete;
    OwnScreen& operator=(const OwnScreen&) = delete;
};

TEST(TextWindow, NotepadShowsTheFileInAWindowUntilEscapeOrItsCloseButton) {
    OwnScreen screen;
    if (screen.server.display().empty())
        GTEST_SKIP() << "no Xvfb to show a window on";
    Display* d = screen.d;
    ASSERT_NE(d, nullptr);

    const std::string file = WriteFeatures();

    // Escape closes it.
    Window w = StartNotepad(d, file);
    ASSERT_NE(w, 0u) << "no Notepad window appeared";
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    EXPECT_LE(a.width, 800);
    EXPECT_LE(a.height, 600);
    // A text needs no GL: the toolkit's probe of the server's GL as it starts crashed the window's process
    // when the server went away at that moment (a session ending as the game ends).
    const std::string libraries = LibrariesOf(d, w);
    EXPECT_NE(libraries.find("libgtk-3"), std::string::npos) << "the window's process was not found";
    EXPECT_EQ(libraries.find("libGLX"), std::string::npos);
    // It goes by Notepad's name, not by that of the program that started it.
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(d, w, &hint));
    EXPECT_STREQ(hint.res_name, "notepad");
    XFree(hint.res_name);
    XFree(hint.res_class);
    PressEscape(d, w);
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

    // A German system's Notepad is its "Editor".
    const char* language = std::getenv("SHIM_LANG");
    const std::string before = language ? language : "";
    setenv("SHIM_LANG", "de", 1);
    w = StartNotepad(d, file, "features.txt - Editor");
    if (language)
        setenv("SHIM_LANG", before.c_str(), 1);
    else
        unsetenv("SHIM_LANG");
    ASSERT_NE(w, 0u) << "no Notepad window of the system's language appeared";
    PressEscape(d, w);
    EXPECT_TRUE(WaitUntilGone(d, w));
}

// Set in the copy of this program that the next test starts: the file that copy has Notepad show.
constexpr char kCopyShows[] = "TEXT_WINDOW_TEST_COPY_SHOWS";

// An installer run from a folder that is rewritten while it runs (a rebuild, an update) has lost its own
// file by the time it opens its read-me. Notepad still comes in its window, not as the line that a session
// without a display gets.
TEST(TextWindow, NotepadComesAfterTheProgramsFileWasReplaced) {
    if (const char* shown = std::getenv(kCopyShows)) {
        // The copy's part: its file goes, then it starts Notepad as setup does.
        const std::string line = "notepad " + shim::windows_path(shown);
        unsetenv(kCopyShows);
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
        ASSERT_TRUE(std::filesystem::remove(self));
        EXPECT_GE(WinExec(line.c_str(), SW_SHOWDEFAULT), 32u);
        return;
    }
    OwnScreen screen;
    if (screen.server.display().empty())
        GTEST_SKIP() << "no Xvfb to show a window on";
    Display* d = screen.d;
    ASSERT_NE(d, nullptr);

    // Named by the test's process: another build's run of this test may be making its own copy.
    const std::string copy = testing::TempDir() + "replaced_program_" + std::to_string(getpid());
    std::filesystem::copy_file("/proc/self/exe", copy, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::permissions(copy, std::filesystem::perms::owner_all);
    std::string filter = "--gtest_filter=TextWindow.NotepadComesAfterTheProgramsFileWasReplaced";
    std::string setting = kCopyShows;
    setting += '=';
    setting += WriteFeatures();
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    env.push_back(setting.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(copy.c_str()), filter.data(), nullptr};
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, copy.c_str(), &quiet, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&quiet);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy failed: status " << status;
    EXPECT_FALSE(std::filesystem::exists(copy));

    const Window w = shim::test::wait_for_window(d, "features.txt - Notepad");
    ASSERT_NE(w, 0u) << "no Notepad window appeared";
    PressEscape(d, w);
    EXPECT_TRUE(WaitUntilGone(d, w));
}

} // namespace
