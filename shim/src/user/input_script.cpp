// SHIM_INPUT: a script of timed keys and joystick states, played into the game as if typed and moved.
//
// One event a line; blank lines and '#' comments are skipped:
//
//     # milliseconds  what
//     500   key Escape down
//     520   key Escape up
//     1000  key KPUp down          keypad 8 with Num Lock off: VK_UP with the keypad's plain scan code
//     1000  key 0x26 down          a virtual-key code (decimal or 0x hex): the key that types it
//     0     joy 0 nbuttons=8       joystick 0 is plugged in and says it has 8 buttons
//     2000  joy 0 x=0 y=32768 buttons=0x5 pov=9000
//     9000  joy 0 unplug
//     12000 close                  the window is closed, as by its close box
//     15000 signal TERM            the program gets SIGINT, SIGTERM or SIGHUP (INT, TERM or HUP)
//     16000 card lost              the graphics card's context is lost, as to a power-management event
//     wait 300000 MatchLoop: period 1 over
//     0     signal TERM            the moment the program notes the end of the period
//
// Times count from the program's first look at input (its first message retrieval or joystick call), on the
// clock while the program keeps looking; a longer gap between two looks (a load, a frame on a busy machine)
// counts as kLongestGapMs only, so the script waits for the program instead of running ahead of it. A wait
// line holds the script, once every line above it has played, until the program writes its text (the rest of
// the line, up to a '#') to its debug output, but at most the milliseconds it names; the times of the lines
// below it count from that moment. So a script reaches a moment of play that moves whenever the game's
// timing changes. A wait that runs out is said on standard error, and the script goes on. Key
// names are those of the stand-in's key table (Escape, Return, Space, A-Z, 0-9, F1-F12, Up, Left, Home, ...,
// KP0-KP9, KPEnter, LShift, RCtrl, ...), case ignored; a key event waits while there is no window to take it.
// A joystick line changes only the fields it names: axes x, y, z, r, u, v (0-65535), buttons (bit n: button
// n down), pov (hundredths of a degree, 65535 centred), nbuttons (the button count its capabilities report,
// 0-32, default 4). A close waits, as a key does, for a window to take it. A bad line is reported on
// standard error and skipped.
#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <utility>

#include "gl/gl_context.h"
#include "shim/machine/scripts.h"
#include "user/user_internal.h"

namespace shim {
namespace {

constexpr int kJoysticks = 16;
// Longer than a frame of the slowest screen, shorter than the spacing of a script's key down and up.
constexpr uint32_t kLongestGapMs = 100;

std::optional<uint64_t> number(std::string_view text) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
            ++j;
        if (j > i)
            out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Reads "<ms> key <name|code> down|up", "<ms> joy <n> ...", "<ms> close", "<ms> signal INT|TERM|HUP",
// "<ms> card lost" or "wait <ms> <text>" into `e`; an error text otherwise.
std::string parse_line(std::string_view line, const std::vector<std::string_view>& w, InputEvent& e) {
    if (w[0] == "wait") {
        const std::optional<uint64_t> limit = w.size() >= 3 ? number(w[1]) : std::nullopt;
        if (!limit || *limit > 0xFFFFFFFFu)
            return "expected 'wait <ms> <text>'";
        e.kind = InputEvent::Wait;
        e.time = static_cast<uint32_t>(*limit);
        // The text as written, spaces inside it kept.
        const size_t from = static_cast<size_t>(w[2].data() - line.data());
        const size_t to = static_cast<size_t>(w.back().data() + w.back().size() - line.data());
        e.text = std::string(line.substr(from, to - from));
        return {};
    }
    const std::optional<uint64_t> time = number(w[0]);
    if (!time || *time > 0xFFFFFFFFu)
        return "no time in milliseconds first";
    e.time = static_cast<uint32_t>(*time);
    if (w.size() == 2 && w[1] == "close") {
        e.kind = InputEvent::Close;
        return {};
    }
    if (w.size() == 3 && w[1] == "card" && w[2] == "lost") {
        e.kind = InputEvent::CardLost;
        return {};
    }
    if (w.size() >= 2 && w[1] == "signal") {
        static constexpr std::pair<std::string_view, int> kSignals[] = {
            {"INT", SIGINT}, {"TERM", SIGTERM}, {"HUP", SIGHUP}};
        e.kind = InputEvent::Signal;
        for (const auto& [name, code] : kSignals)
            if (w.size() == 3 && w[2] == name)
                e.signal_number = code;
        return e.signal_number ? std::string() : "expected '<ms> signal INT|TERM|HUP'";
    }
    if (w.size() < 3)
        return "too short";
    if (w[1] == "key") {
        if (w.size() != 4 || (w[3] != "down" && w[3] != "up"))
            return "expected '<ms> key <name> down|up'";
        e.kind = InputEvent::Key;
        e.down = w[3] == "down";
        bool numlock_off = false;
        if (const KeyInfo* k = key_for_name(w[2], numlock_off)) {
            e.vk = numlock_off ? k->vk_numlock_off : k->vk;
            e.scan = k->scan;
        } else if (std::optional<uint64_t> vk = number(w[2]); vk && *vk >= 1 && *vk <= 254) {
            e.vk = static_cast<BYTE>(*vk);
            const KeyInfo* known = key_for_vk(e.vk);
            e.scan = known ? known->scan : 0;
        } else {
            return "unknown key '" + std::string(w[2]) + "'";
        }
        return {};
    }
    if (w[1] == "joy") {
        e.kind = InputEvent::Joystick;
        const std::optional<uint64_t> n = number(w[2]);
        if (!n || *n >= kJoysticks)
            return "joystick number must be 0-15";
        e.joystick = static_cast<int>(*n);
        if (w.size() == 4 && w[3] == "unplug") {
            e.unplug = true;
            return {};
        }
        for (size_t i = 3; i < w.size(); ++i) {
            const size_t eq = w[i].find('=');
            const std::string_view field = w[i].substr(0, eq);
            const std::optional<uint64_t> v =
                eq == std::string_view::npos ? std::nullopt : number(w[i].substr(eq + 1));
            if (!v)
                return "expected field=value, not '" + std::string(w[i]) + "'";
            static const char* const kAxes[] = {"x", "y", "z", "r", "u", "v"};
            bool known = false;
            for (int a = 0; a < 6; ++a) {
                if (field == kAxes[a]) {
                    if (*v > 65535)
                        return "axis values are 0-65535";
                    e.axis_set |= 1 << a;
                    e.axes[a] = static_cast<DWORD>(*v);
                    known = true;
                }
            }
            if (known)
                continue;
            if (field == "buttons" && *v <= 0xFFFFFFFFu) {
                e.buttons_set = true;
                e.buttons = static_cast<DWORD>(*v);
            } else if (field == "pov" && (*v < 36000 || *v == JOY_POVCENTERED)) {
                e.pov_set = true;
                e.pov = static_cast<DWORD>(*v);
            } else if (field == "nbuttons" && *v <= 32) {
                e.buttons_count = static_cast<int>(*v);
                if (e.buttons_count == 0)
                    e.buttons_count = -1; // said, and none
            } else {
                return "bad field '" + std::string(w[i]) + "'";
            }
        }
        return {};
    }
    return "expected 'key', 'joy', 'close', 'signal' or 'card lost' after the time";
}

// The text a wait line waits for, and whether the program has written it since the wait began. Debug output
// may come from any thread, and a line in pieces.
struct DebugWatch {
    std::mutex lock;
    std::atomic<bool> watching{false};
    std::string wanted;
    std::string line;
    bool seen = false;
};
DebugWatch g_watch;

void watch_for(const std::string* text) {
    std::lock_guard<std::mutex> guard(g_watch.lock);
    g_watch.watching = text != nullptr;
    g_watch.wanted = text ? *text : std::string();
    g_watch.line.clear();
    g_watch.seen = false;
}

bool watched_text_seen() {
    std::lock_guard<std::mutex> guard(g_watch.lock);
    return g_watch.seen;
}

struct Player {
    std::mutex lock;
    bool loaded = false;
    std::vector<InputEvent> events;
    size_t next = 0;
    uint32_t elapsed = 0;   // script time since the start or the last wait's end
    uint32_t last_look = 0; // clock at the last look at input
    bool waiting = false;   // the next event is a wait, begun at `wait_began`
    uint32_t wait_began = 0;
    std::optional<ScriptJoystick> joysticks[kJoysticks];
};
Player g_player;

// Forgets the script and what it was doing: its events, its place, a wait, a watch and its joysticks.
void clear_locked(bool loaded) {
    g_player.loaded = loaded;
    g_player.events.clear();
    g_player.next = 0;
    g_player.waiting = false;
    watch_for(nullptr);
    for (auto& j : g_player.joysticks)
        j.reset();
}

void load_locked(const char* text) {
    clear_locked(true);
    std::string script;
    if (text) {
        script = text;
    } else {
        if (!read_setting_file("SHIM_INPUT", script))
            return;
    }
    std::vector<std::string> errors;
    g_player.events = parse_input_script(script, errors);
    for (const std::string& e : errors)
        std::fprintf(stderr, "SHIM_INPUT %s, skipped\n", e.c_str());
    g_player.elapsed = 0;
    g_player.last_look = ui_clock_ms();
}

void apply_joystick(const InputEvent& e) {
    std::optional<ScriptJoystick>& slot = g_player.joysticks[e.joystick];
    if (!slot)
        slot = ScriptJoystick{};
    if (e.unplug) {
        slot->plugged = false;
        return;
    }
    slot->plugged = true;
    for (int a = 0; a < 6; ++a)
        if (e.axis_set & (1 << a))
            slot->axes[a] = e.axes[a];
    if (e.buttons_set)
        slot->buttons = e.buttons;
    if (e.pov_set)
        slot->pov = e.pov;
    if (e.buttons_count)
        slot->buttons_count = e.buttons_count < 0 ? 0 : static_cast<UINT>(e.buttons_count);
}

} // namespace

size_t input_script_entries(std::string_view text) {
    std::vector<std::string> errors;
    return parse_input_script(text, errors).size();
}

std::vector<InputEvent> parse_input_script(std::string_view text, std::vector<std::string>& errors) {
    std::vector<InputEvent> events;
    const auto by_time = [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; };
    size_t segment = 0; // the first event after the last wait
    int number_of_line = 0;
    while (!text.empty()) {
        ++number_of_line;
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (const size_t hash = line.find('#'); hash != std::string_view::npos)
            line = line.substr(0, hash);
        const std::vector<std::string_view> w = words(line);
        if (w.empty())
            continue;
        InputEvent e;
        const std::string error = parse_line(line, w, e);
        if (!error.empty()) {
            errors.push_back("line " + std::to_string(number_of_line) + ": " + error);
            continue;
        }
        // The lines between two waits play in the order of their times; a wait keeps its place.
        if (e.kind == InputEvent::Wait) {
            std::stable_sort(events.begin() + std::ptrdiff_t(segment), events.end(), by_time);
            segment = events.size() + 1;
        }
        events.push_back(std::move(e));
    }
    std::stable_sort(events.begin() + std::ptrdiff_t(segment), events.end(), by_time);
    return events;
}

void play_due_input() {
    std::lock_guard<std::mutex> guard(g_player.lock);
    if (!g_player.loaded)
        load_locked(nullptr);
    if (g_player.next >= g_player.events.size())
        return;
    const uint32_t now = ui_clock_ms();
    g_player.elapsed += std::min(now - g_player.last_look, kLongestGapMs);
    g_player.last_look = now;
    while (g_player.next < g_player.events.size()) {
        const InputEvent& e = g_player.events[g_player.next];
        if (e.kind == InputEvent::Wait) {
            if (!g_player.waiting) {
                g_player.waiting = true;
                g_player.wait_began = g_player.elapsed;
                watch_for(&e.text);
                break;
            }
            const bool seen = watched_text_seen();
            if (!seen && g_player.elapsed - g_player.wait_began < e.time)
                break;
            if (!seen)
                std::fprintf(stderr,
                             "SHIM_INPUT: the program did not write \"%s\" in %u ms; the script goes on\n",
                             e.text.c_str(), unsigned(e.time));
            watch_for(nullptr);
            g_player.waiting = false;
            g_player.elapsed = 0;
            ++g_player.next;
            continue;
        }
        if (e.time > g_player.elapsed)
            break;
        if (e.kind == InputEvent::Key) {
            if (!inject_key(e.vk, e.scan, e.down))
                break; // no window yet: the key waits for one
        } else if (e.kind == InputEvent::Close) {
            // As the close box does it: the system menu's Close, to the window that has the keys.
            const HWND target = input_target();
            if (!target)
                break;
            PostMessageA(target, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (e.kind == InputEvent::Signal) {
            std::raise(e.signal_number);
        } else if (e.kind == InputEvent::CardLost) {
            gl::lose_context();
        } else {
            apply_joystick(e);
        }
        ++g_player.next;
    }
}

void note_debug_output(const char* text) {
    if (!g_watch.watching.load())
        return;
    std::lock_guard<std::mutex> guard(g_watch.lock);
    if (!g_watch.watching.load() || g_watch.seen)
        return;
    // The text's length of the line being written is enough to find it at its end.
    for (const char* c = text; *c; ++c) {
        if (*c == '\n') {
            g_watch.line.clear();
            continue;
        }
        g_watch.line += *c;
        if (g_watch.line.size() > g_watch.wanted.size())
            g_watch.line.erase(0, 1);
        if (g_watch.line == g_watch.wanted) {
            g_watch.seen = true;
            return;
        }
    }
}

std::optional<ScriptJoystick> script_joystick(int n) {
    if (n < 0 || n >= kJoysticks)
        return std::nullopt;
    std::lock_guard<std::mutex> guard(g_player.lock);
    return g_player.joysticks[n];
}

void reset_input_script(const char* text) {
    std::lock_guard<std::mutex> guard(g_player.lock);
    if (text)
        load_locked(text);
    else
        clear_locked(false);
}

} // namespace shim
