// The display stage's driver: starts an X server of its own (Xvfb on a free display, which takes only the
// clients that hold the run's cookie), runs one program on it, plays a script of steps against it (real X
// key and mouse events, waits for its log lines, screenshots compared with reference pictures) and says
// which step failed and why.
//
//   stage_driver --script FILE --pictures DIR --out DIR [--screen WxH] -- PROGRAM ARGS...
//   (STAGE_DISPLAY=:N takes that display instead of the first free one)
//
// A script holds one step a line ('#' starts a comment):
//   window                   wait until a window is shown
//   log TEXT                 wait until the program's standard error holds TEXT (after the last log step's)
//   see NAME tol=T [at=X,Y,W,H] [scale=S] [kept]
//                            wait until the screen (or the rectangle) shrunk S times (default 8) matches
//                            DIR/NAME.ppm: the mean difference of its colour channels is at most T (of 255);
//                            a kept picture is one recording leaves alone (cut by hand from another, for a
//                            moment that does not hold still or looks still too early, like a loading screen)
//   key K[+K...]             press the keys (X key symbol names) in order and release them in reverse
//                            order, at once: the stand-in hands its program one change of its keys a look
//                            at them, so a game that reads its keys' state once a frame sees each press
//                            for a frame, however late it looks; then it lets the program draw a few
//                            frames, as a player's next move comes a moment later
//   down K / up K            press or release one key
//   hold K N                 press the key and hold it until the X server has repeated it N times to the
//                            window that has the keys, as it does for a key a player holds (elsewhere the
//                            keys do not repeat); then let it go and let the program draw a few frames
//   click X Y                the left mouse button at a point of the screen: down, up once the screen has
//                            updated after it (the program drew the press), then a frame to draw the click
//   under X Y TEXT           wait until the window on top at that point has a title that holds TEXT (the
//                            window a click there would reach)
//   type TEXT                the text's characters, one key each
//   signal INT|TERM|HUP      send the program that signal, as Ctrl+C, a kill or a closing terminal would
//   away / back              the keyboard focus leaves every window, as when the player switches to another
//                            program; and comes back to the topmost window
//   exits CODE               wait for the program to end with that status
// Keys go to the topmost window, which is given the focus first (there is no window manager).
//
// STAGE_RECORD=1 writes the reference pictures instead of comparing them: each is taken once the shrunk
// picture holds still over a few screen updates. Every picture the stage looked at last, and a full-size
// copy, is left in the --out folder as NAME.actual.ppm and NAME.full.ppm to look at.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// How long a step waits before it fails; the stage is quick when all is well, so this only bounds a fault.
constexpr int kStepSeconds = 90;
// Recording: the waits of 50 ms without a screen update after which a screen counts as holding still.
constexpr int kQuietPumps = 20;
// A press comes this many milliseconds of the X server's clock after the event before it: a toolkit takes a
// release and a press of one key at one moment for the key's own repeat, and would drop the release.
constexpr unsigned long kPressDelayMs = 5;
// The screen updates let pass after a key step: a dialog the key opened can show before it takes a click
// (setup's wizard after the licence's Return), and a menu ignores a move that follows the last too soon.
constexpr int kFramesAfterKey = 20;
// A held key's repeats, slower than a player's keyboard: a hold step lets the key go before the next repeat
// however late the driver looks, so the program sees exactly the repeats counted.
constexpr unsigned kRepeatDelayMs = 250, kRepeatIntervalMs = 250;
// A program whose screen holds still this long between two updates has drawn what a step changed: a dialog
// draws only what changes, and a game, which draws frame after frame, never pauses this long between two of
// them on however loaded a machine, unless it is loading, which the next step waits for.
constexpr int kQuietSeconds = 2;

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
};

struct Options {
    std::string script, pictures, out;
    int screenW = 1024, screenH = 768;
    std::vector<std::string> command;
    bool record = false;
};

// Thrown to the top, so that the program and the X server are ended on the way.
struct Failure {
    std::string why;
};

[[noreturn]] void Fail(const std::string& why) {
    throw Failure{why};
}

bool ReadPpm(const std::string& path, Picture& p) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> p.width >> p.height >> maxValue) || magic != "P6" || maxValue != 255 ||
        p.width <= 0 || p.height <= 0 || p.width > 4096 || p.height > 4096)
        return false;
    in.get();
    p.rgb.resize(static_cast<size_t>(p.width) * p.height * 3);
    return static_cast<bool>(in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size())));
}

void WritePpm(const std::string& path, const Picture& p) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << " " << p.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
    if (!out.flush())
        Fail("cannot write " + path);
}

// Each S x S block's average colour.
Picture Shrink(const Picture& full, int scale) {
    Picture p;
    p.width = full.width / scale;
    p.height = full.height / scale;
    p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            for (int c = 0; c < 3; ++c) {
                unsigned sum = 0;
                for (int dy = 0; dy < scale; ++dy)
                    for (int dx = 0; dx < scale; ++dx)
                        sum +=
                            full.rgb[(static_cast<size_t>(y * scale + dy) * full.width + x * scale + dx) * 3 +
                                     c];
                p.rgb[(static_cast<size_t>(y) * p.width + x) * 3 + c] =
                    static_cast<unsigned char>(sum / unsigned(scale * scale));
            }
    return p;
}

// The mean difference of the channels, or a large number when the sizes differ.
double Difference(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty())
        return 1e9;
    double sum = 0;
    for (size_t i = 0; i < a.rgb.size(); ++i)
        sum += std::abs(int(a.rgb[i]) - int(b.rgb[i]));
    return sum / double(a.rgb.size());
}

class Stage {
public:
    explicit Stage(Options o) : opt(std::move(o)) {}

    int Run() {
        const auto started = std::chrono::steady_clock::now();
        StartServer();
        StartProgram();
        std::ifstream in(opt.script);
        if (!in)
            Fail("cannot read the script " + opt.script);
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            if (const size_t hash = line.find('#'); hash != std::string::npos)
                line.erase(hash);
            std::istringstream words(line);
            std::string verb;
            if (!(words >> verb))
                continue;
            step = opt.script + ":" + std::to_string(number) + ": " + line;
            // The moment each step begins: a run that passed slowly shows which wait took the time.
            std::fprintf(stderr, "stage: %.1f s: %s\n",
                         std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
                         line.c_str());
            std::string rest;
            std::getline(words >> std::ws, rest);
            Do(verb, rest);
        }
        if (running)
            Fail("the script ended with the program still running");
        return 0;
    }

    ~Stage() {
        if (running && child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (display)
            XCloseDisplay(display);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

private:
    // A display that takes any local client takes the keys and windows of whatever else on the machine
    // names its number (a person's program on a display they thought their own, or one that is gone): a
    // run would then see and answer things it did not do. The server takes only clients that hold this
    // run's cookie, which the driver and the program (and what it starts) find through XAUTHORITY.
    void WriteCookie() {
        unsigned char cookie[16];
        std::ifstream random("/dev/urandom", std::ios::binary);
        if (!random.read(reinterpret_cast<char*>(cookie), sizeof cookie))
            Fail("no random bytes for the display's cookie");
        authFile = std::filesystem::absolute(opt.out + "/xauthority").string();
        std::string entry;
        auto field = [&](const void* bytes, size_t size) {
            entry += static_cast<char>(size >> 8);
            entry += static_cast<char>(size & 0xff);
            entry.append(static_cast<const char*>(bytes), size);
        };
        // One entry for any address and any display number (the server names its number only once it
        // runs): the family "wild" with no address and no number.
        entry += '\xff';
        entry += '\xff';
        field("", 0);
        field("", 0);
        const char name[] = "MIT-MAGIC-COOKIE-1";
        field(name, sizeof name - 1);
        field(cookie, sizeof cookie);
        // Readable by its owner alone, as the cookie is the key to the display.
        const int fd = open(authFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const bool written = fd >= 0 && fchmod(fd, 0600) == 0 &&
                             write(fd, entry.data(), entry.size()) == ssize_t(entry.size());
        if (fd >= 0)
            close(fd);
        if (!written)
            Fail("cannot write the display's cookie to " + authFile);
        setenv("XAUTHORITY", authFile.c_str(), 1);
    }

    void StartServer() {
        WriteCookie();
        int fds[2];
        if (pipe(fds) != 0)
            Fail("no pipe for Xvfb's display number");
        server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const std::string screen =
                std::to_string(opt.screenW) + "x" + std::to_string(opt.screenH) + "x24";
            // STAGE_DISPLAY (":70") names the display to take, for a machine whose users keep to numbers of
            // their own; else the first free one.
            const char* wanted = std::getenv("STAGE_DISPLAY");
            if (wanted && *wanted)
                execlp("Xvfb", "Xvfb", wanted, "-displayfd", fd.c_str(), "-auth", authFile.c_str(), "-screen",
                       "0", screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            else
                execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-auth", authFile.c_str(), "-screen", "0",
                       screen.c_str(), "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            std::fprintf(stderr, "stage: FAIL: Xvfb cannot start: %s (scripts/install-deps installs it)\n",
                         std::strerror(errno));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty()) {
            int status = 0;
            waitpid(server, &status, 0);
            server = 0;
            Fail("Xvfb cannot start: it named no display (exit status " +
                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) + ")");
        }
        displayName = ":" + number;
        // A window may go between the look at the window list and the look at the window: such an error
        // is no fault of the program's.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        display = XOpenDisplay(displayName.c_str());
        if (!display)
            Fail("Xvfb started on " + displayName + " but does not take a connection");
        int event = 0, error = 0, major = 0, minor = 0;
        if (!XTestQueryExtension(display, &event, &error, &major, &minor))
            Fail("the X server lacks the XTEST extension");
        if (!XDamageQueryExtension(display, &damageEvent, &error))
            Fail("the X server lacks the DAMAGE extension");
        root = DefaultRootWindow(display);
        // A key held while the program draws nothing (a menu waiting for a key) would repeat.
        XAutoRepeatOff(display);
        XDamageCreate(display, root, XDamageReportNonEmpty);
        XSync(display, False);
    }

    void StartProgram() {
        settingsDir = opt.out + "/settings";
        std::filesystem::create_directories(settingsDir + "/gtk-3.0");
        std::ofstream(settingsDir + "/gtk-3.0/settings.ini")
            << "[Settings]\ngtk-enable-animations=0\ngtk-cursor-blink=0\n";
        int fds[2];
        if (pipe(fds) != 0)
            Fail("no pipe for the program's standard error");
        child = fork();
        if (child == 0) {
            // Whatever ends the stage ends the program and its X server too.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            dup2(fds[1], STDERR_FILENO);
            close(fds[1]);
            setenv("DISPLAY", displayName.c_str(), 1);
            unsetenv("SHIM_HEADLESS");
            unsetenv("SDL_VIDEODRIVER");
            unsetenv("WAYLAND_DISPLAY");
            // GTK keeps its settings in memory and looks for no accessibility bus: the stage has no session.
            setenv("GSETTINGS_BACKEND", "memory", 1);
            setenv("NO_AT_BRIDGE", "1", 1);
            // Nor does it animate a button or blink a cursor: each picture is one picture.
            setenv("XDG_CONFIG_DIRS", settingsDir.c_str(), 1);
            std::vector<char*> argv;
            for (std::string& a : opt.command)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            std::fprintf(stderr, "stage: cannot start %s: %s\n", argv[0], std::strerror(errno));
            _exit(127);
        }
        close(fds[1]);
        errFd = fds[0];
        fcntl(errFd, F_SETFL, O_NONBLOCK);
        running = true;
    }

    void Do(const std::string& verb, const std::string& rest) {
        if (verb == "window")
            WaitUntil(
                [&] {
                    MustRun();
                    return Topmost() != 0;
                },
                "a window");
        else if (verb == "log")
            WaitForLog(rest);
        else if (verb == "see")
            See(rest);
        else if (verb == "key")
            Chord(rest);
        else if (verb == "down" || verb == "up")
            Key(rest, verb == "down");
        else if (verb == "hold")
            Hold(rest);
        else if (verb == "click")
            Click(rest);
        else if (verb == "under")
            Under(rest);
        else if (verb == "type")
            Type(rest);
        else if (verb == "signal")
            Signal(rest);
        else if (verb == "away")
            Away();
        else if (verb == "back")
            Back();
        else if (verb == "exits")
            Exits(rest);
        else
            Fail(step + ": unknown step");
    }

    // One pass of waiting: the program's standard error, X events and the program's end, for at most 50 ms.
    // Answers whether the screen changed.
    bool Pump() {
        bool changed = false;
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type == damageEvent + XDamageNotify) {
                XDamageSubtract(display, reinterpret_cast<XDamageNotifyEvent*>(&e)->damage, None, None);
                changed = true;
            } else if (e.type == KeyPress && e.xkey.keycode == watchedKey) {
                ++watchedPresses;
            }
        }
        if (changed)
            return true;
        pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {errFd, POLLIN, 0}};
        poll(fds, errFd >= 0 ? 2 : 1, 50);
        ReadLog();
        if (running) {
            int status = 0;
            if (waitpid(child, &status, WNOHANG) == child) {
                ReadLog();
                running = false;
                exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return false;
    }

    void ReadLog() {
        if (errFd < 0)
            return;
        char buffer[4096];
        for (;;) {
            const ssize_t n = read(errFd, buffer, sizeof buffer);
            if (n > 0) {
                log.append(buffer, static_cast<size_t>(n));
                fwrite(buffer, 1, static_cast<size_t>(n), stderr);
                continue;
            }
            if (n == 0) {
                close(errFd);
                errFd = -1;
            }
            return;
        }
    }

    template <class Done> void WaitUntil(Done done, const std::string& what) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStepSeconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline)
                Fail(step + ": " + what + " did not come in " + std::to_string(kStepSeconds) + " s");
            Pump();
        }
    }

    void MustRun() {
        if (!running)
            Fail(step + ": the program ended with status " + std::to_string(exitStatus));
    }

    void WaitForLog(const std::string& text) {
        WaitUntil(
            [&] {
                const size_t at = log.find(text, logMark);
                if (at != std::string::npos) {
                    logMark = at + text.size();
                    return true;
                }
                // What the program started may still write after it ended, on the standard error they share.
                if (!running && errFd < 0)
                    MustRun();
                return false;
            },
            "\"" + text + "\"");
    }

    Picture Grab(int x, int y, int w, int h) {
        Picture p;
        XImage* image = XGetImage(display, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
        if (!image)
            Fail(step + ": the screen cannot be read");
        p.width = w;
        p.height = h;
        p.rgb.resize(static_cast<size_t>(w) * h * 3);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const unsigned long pixel = XGetPixel(image, i, j);
                unsigned char* out = &p.rgb[(static_cast<size_t>(j) * w + i) * 3];
                out[0] = static_cast<unsigned char>((pixel & image->red_mask) >> 16);
                out[1] = static_cast<unsigned char>((pixel & image->green_mask) >> 8);
                out[2] = static_cast<unsigned char>(pixel & image->blue_mask);
            }
        XDestroyImage(image);
        return p;
    }

    void See(const std::string& rest) {
        std::istringstream words(rest);
        std::string name, word;
        words >> name;
        double tolerance = -1;
        int x = 0, y = 0, w = opt.screenW, h = opt.screenH, scale = 8;
        bool record = opt.record;
        while (words >> word) {
            if (word == "kept")
                record = false;
            else if (word.rfind("tol=", 0) == 0)
                tolerance = std::atof(word.c_str() + 4);
            else if (word.rfind("scale=", 0) == 0)
                scale = std::atoi(word.c_str() + 6);
            else if (word.rfind("at=", 0) == 0 &&
                     std::sscanf(word.c_str() + 3, "%d,%d,%d,%d", &x, &y, &w, &h) == 4) {
            } else
                Fail(step + ": cannot read \"" + word + "\"");
        }
        if (name.empty() || tolerance < 0 || scale < 1 || x < 0 || y < 0 || w < scale || h < scale ||
            x + w > opt.screenW || y + h > opt.screenH)
            Fail(step + ": a see step is: see NAME tol=T [at=X,Y,W,H] [scale=S] [kept]");
        const std::string reference = opt.pictures + "/" + name + ".ppm";
        Picture expected;
        if (!record && !ReadPpm(reference, expected))
            Fail(step + ": no reference picture " + reference + " (STAGE_RECORD=1 makes it)");

        Picture full = Grab(x, y, w, h), shrunk = Shrink(full, scale);
        double best = Difference(shrunk, expected);
        int still = 0, quiet = 0, updates = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStepSeconds);
        for (;;) {
            if (!record && best <= tolerance)
                break;
            if (record && still >= 3)
                break;
            if (std::chrono::steady_clock::now() > deadline) {
                Keep(name, full, shrunk);
                // Whether the screen kept changing and whose window was in front tell a program still
                // busy from one that settled on another picture (or a window no step expected).
                Fail(step + ": the screen differs from " + reference + " by " + std::to_string(best) +
                     " (tolerance " + std::to_string(tolerance) + ") after " + std::to_string(updates) +
                     " screen updates in " + std::to_string(kStepSeconds) + " s; it is in " + opt.out + "/" +
                     name + ".actual.ppm; the window in front is titled \"" + Title(Topmost()) + "\"");
            }
            MustRun();
            if (!Pump()) {
                // A screen nobody draws on holds still too.
                if (record && ++quiet >= kQuietPumps)
                    still = 3;
                continue;
            }
            quiet = 0;
            ++updates;
            Picture nextFull = Grab(x, y, w, h);
            Picture next = Shrink(nextFull, scale);
            still = Difference(next, shrunk) < 0.5 ? still + 1 : 0;
            full = std::move(nextFull);
            shrunk = std::move(next);
            best = Difference(shrunk, expected);
        }
        Keep(name, full, shrunk);
        if (record)
            WritePpm(reference, shrunk);
        std::fprintf(stderr, "stage: %s matches within %.2f\n", name.c_str(), record ? 0.0 : best);
    }

    void Keep(const std::string& name, const Picture& full, const Picture& shrunk) {
        WritePpm(opt.out + "/" + name + ".actual.ppm", shrunk);
        WritePpm(opt.out + "/" + name + ".full.ppm", full);
    }

    // The topmost shown window (that holds the point, when one is given), or 0.
    Window Topmost(const XPoint* at = nullptr) {
        Window rootReturn, parent, *children = nullptr, top = 0;
        unsigned count = 0;
        if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
            return 0;
        for (unsigned i = count; i-- > 0 && !top;) {
            XWindowAttributes a;
            if (XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable &&
                a.c_class == InputOutput &&
                (!at || (at->x >= a.x && at->y >= a.y && at->x < a.x + a.width && at->y < a.y + a.height)))
                top = children[i];
        }
        if (children)
            XFree(children);
        return top;
    }

    std::string Title(Window w) {
        char* name = nullptr;
        std::string title;
        if (w && XFetchName(display, w, &name) && name)
            title = name;
        if (name)
            XFree(name);
        return title;
    }

    // A click made at once after this reaches that window: its program has shown it and nothing covers it.
    void Under(const std::string& rest) {
        int x = 0, y = 0, used = 0;
        if (std::sscanf(rest.c_str(), "%d %d %n", &x, &y, &used) != 2 || used == 0 ||
            static_cast<size_t>(used) >= rest.size())
            Fail(step + ": an under step is: under X Y TEXT");
        const std::string text = rest.substr(static_cast<size_t>(used));
        const XPoint at{static_cast<short>(x), static_cast<short>(y)};
        WaitUntil(
            [&] {
                MustRun();
                return Title(Topmost(&at)).find(text) != std::string::npos;
            },
            "a window titled \"" + text + "\" at " + std::to_string(x) + "," + std::to_string(y));
    }

    // The topmost window takes the keys.
    void FocusTopmost() {
        if (const Window top = Topmost())
            XSetInputFocus(display, top, RevertToPointerRoot, CurrentTime);
    }

    void Away() {
        MustRun();
        XSetInputFocus(display, None, RevertToNone, CurrentTime);
        XSync(display, False);
    }

    void Back() {
        MustRun();
        FocusTopmost();
        XSync(display, False);
    }

    KeyCode Code(const std::string& name) {
        const KeySym sym = XStringToKeysym(name.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (!code)
            Fail(step + ": no key " + name);
        return code;
    }

    void Key(const std::string& name, bool down) {
        MustRun();
        const KeyCode code = Code(name);
        if (down)
            FocusTopmost();
        XTestFakeKeyEvent(display, code, down ? True : False, down ? kPressDelayMs : CurrentTime);
        XSync(display, False);
    }

    // The key's repeats are its presses after the first, seen by selecting the key presses of the window that
    // has the keys beside the program: every client that asks for them gets them.
    void Hold(const std::string& rest) {
        MustRun();
        std::istringstream words(rest);
        std::string name;
        int count = 0;
        if (!(words >> name >> count) || count < 1)
            Fail(step + ": a hold step is: hold K N");
        const KeyCode code = Code(name);
        FocusTopmost();
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        if (focus == None || focus == PointerRoot)
            Fail(step + ": no window has the keys");
        watchedKey = code;
        watchedPresses = 0;
        XSelectInput(display, focus, KeyPressMask);
        unsigned delay = 0, interval = 0;
        XkbGetAutoRepeatRate(display, XkbUseCoreKbd, &delay, &interval);
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, kRepeatDelayMs, kRepeatIntervalMs);
        XAutoRepeatOn(display);
        XTestFakeKeyEvent(display, code, True, kPressDelayMs);
        XSync(display, False);
        WaitUntil(
            [&] {
                MustRun();
                return watchedPresses > count;
            },
            "the press and " + std::to_string(count) + " repeats of " + name);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XAutoRepeatOff(display);
        XkbSetAutoRepeatRate(display, XkbUseCoreKbd, delay, interval);
        XSelectInput(display, focus, NoEventMask);
        XSync(display, False);
        watchedKey = 0;
        Frames(kFramesAfterKey);
    }

    // Lets the program draw `count` screen updates, fewer when it ends or its screen holds still for
    // kQuietSeconds between two of them: the step's time is counted in the program's frames.
    void Frames(int count) {
        using clock = std::chrono::steady_clock;
        const auto deadline = clock::now() + std::chrono::seconds(kStepSeconds);
        auto quietUntil = clock::now() + std::chrono::seconds(kQuietSeconds);
        for (int seen = 0; seen < count && running;) {
            const auto now = clock::now();
            if (now > quietUntil || now > deadline) {
                // Said in the log: a step that follows a cut wait may meet a program that has not yet
                // taken the last one, and a failure then reads otherwise as the program's fault.
                std::fprintf(stderr, "stage: the wait ended after %d of %d screen updates (%s)\n", seen,
                             count, now > deadline ? "the step's time is up" : "the screen held still");
                return;
            }
            if (Pump()) {
                ++seen;
                quietUntil = clock::now() + std::chrono::seconds(kQuietSeconds);
            }
        }
    }

    // Waits for a screen update: the program has taken what came before it and drawn what that changed.
    void Update(const std::string& what) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kStepSeconds);
        for (;;) {
            MustRun();
            if (Pump())
                return;
            if (std::chrono::steady_clock::now() > deadline)
                Fail(step + ": " + what + " did not come in " + std::to_string(kStepSeconds) + " s");
        }
    }

    void Chord(const std::string& keys) {
        std::vector<std::string> names;
        std::istringstream in(keys);
        for (std::string k; std::getline(in, k, '+');)
            names.push_back(k);
        for (const std::string& k : names)
            Key(k, true);
        for (size_t i = names.size(); i-- > 0;)
            Key(names[i], false);
        Frames(kFramesAfterKey);
    }

    void Type(const std::string& text) {
        for (char c : text) {
            std::string name = c == ' '   ? "space"
                               : c == '.' ? "period"
                               : c == '/' ? "slash"
                                          : std::string(1, c);
            Chord(name);
        }
    }

    void Click(const std::string& rest) {
        MustRun();
        int x = 0, y = 0;
        if (std::sscanf(rest.c_str(), "%d %d", &x, &y) != 2)
            Fail(step + ": a click step is: click X Y");
        XTestFakeMotionEvent(display, 0, x, y, CurrentTime);
        // The button goes up only once the program has drawn the press, however long that takes it: a
        // program that looks at the button once a frame sees it down.
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XSync(display, False);
        Update("a screen update after the button went down");
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        XSync(display, False);
        Frames(1);
    }

    void Signal(const std::string& name) {
        MustRun();
        const int number = name == "INT" ? SIGINT : name == "TERM" ? SIGTERM : name == "HUP" ? SIGHUP : 0;
        if (!number)
            Fail(step + ": a signal step is: signal INT|TERM|HUP");
        kill(child, number);
    }

    void WaitForExit() {
        WaitUntil([&] { return !running; }, "the program's end");
    }

    void Exits(const std::string& rest) {
        const int expected = std::atoi(rest.c_str());
        WaitForExit();
        if (exitStatus != expected)
            Fail(step + ": the program ended with status " + std::to_string(exitStatus));
    }

    Options opt;
    std::string step;
    pid_t server = 0, child = 0;
    std::string displayName, settingsDir, authFile;
    Display* display = nullptr;
    Window root = 0;
    int damageEvent = 0;
    int errFd = -1;
    bool running = false;
    int exitStatus = -1;
    std::string log;
    size_t logMark = 0;
    // The key a repeats step counts the presses of, and how many it has seen.
    KeyCode watchedKey = 0;
    int watchedPresses = 0;
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    bool understood = true;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; i += 2) {
        const std::string a = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value)
            understood = false;
        else if (a == "--script")
            o.script = value;
        else if (a == "--pictures")
            o.pictures = value;
        else if (a == "--out")
            o.out = value;
        else if (a != "--screen" || std::sscanf(value, "%dx%d", &o.screenW, &o.screenH) != 2)
            understood = false;
    }
    for (++i; i < argc; ++i)
        o.command.push_back(argv[i]);
    if (!understood || o.script.empty() || o.pictures.empty() || o.out.empty() || o.command.empty()) {
        std::fprintf(stderr, "usage: stage_driver --script FILE --pictures DIR --out DIR [--screen WxH] -- "
                             "PROGRAM ARGS...\n");
        return 2;
    }
    const char* record = std::getenv("STAGE_RECORD");
    o.record = record && std::strcmp(record, "1") == 0;
    signal(SIGPIPE, SIG_IGN);
    try {
        std::filesystem::create_directories(o.out);
        if (o.record)
            std::filesystem::create_directories(o.pictures);
        return Stage(std::move(o)).Run();
    } catch (const Failure& f) {
        std::fprintf(stderr, "stage: FAIL: %s\n", f.why.c_str());
        return 1;
    }
}
