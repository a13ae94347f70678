// What the parts of the stand-in share among themselves; never included by game code.
#pragma once

#include "sdl_api.h"

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "shim/types.h"

namespace shim {

// True when no display is to be used: SDL's dummy video driver or SHIM_HEADLESS=1.
// Dialogs and message boxes then answer from SHIM_ANSWERS, and nothing is shown.
bool is_headless();
// True when SDL serves windows and joysticks: always with a display; headless only when a test asked for
// SDL's dummy drivers (use_sdl_headless), so that a headless program never loads SDL for them.
bool uses_sdl();

// The file name the program was started by, without its folder (Windows or host): the name its windows are
// known by to the window manager (WM_CLASS).
std::string program_file_name();
// A program that is to show a window or a dialog and has no display to show it on says so, by its name and
// with what the player does about it, and ends with 1: played on unseen, it would look like a hang, and a
// dialog answered unseen would choose for the player. `what` is the thing that was to show, `why` the
// toolkit's word, if any.
[[noreturn]] void end_without_display(const char* what, const char* why = nullptr);
// Loads SDL and starts one of its subsystems, once per process, from any thread. False when SDL cannot be
// loaded or refuses (sdl::error() says why).
bool sdl_init(uint32_t subsystem);
// True when windows show on a real display whose desktop SDL can draw on in none of its pixel formats (a
// palettised X visual): no display mode can be shown there, and the desktop is told as 8 bits.
bool display_is_palettised();
// A window now exists to hear the first SIGINT, SIGTERM or SIGHUP. From then on the stand-in holds them: the
// first asks the program's windows to close (WM_CLOSE, through the display's event pump), so the program
// ends through its own teardown; a second ends the program at once.
void windows_can_close();
// True once after the first SIGINT, SIGTERM or SIGHUP: the pump then posts WM_CLOSE to every window.
bool take_end_request();
// True from the first SIGINT, SIGTERM or SIGHUP on: the program is ending, and no one is left to answer it.
bool end_requested();

// How many times the process has been stopped and continued (Ctrl+Z and fg, kill -STOP and -CONT, a
// debugger): the clocks that pace the program's timers and its sound must not play out the time it stood.
// SIGCONT is held back in every thread from the start, so a continue cuts no system call short; it waits
// as pending until this counts it.
unsigned continuations();

// A call, or a variant of one, that the stand-in does not carry out: it answers its failure and says so on
// standard error, once per `what` for the whole process.
void unimplemented(const char* what);

// Reads the file an environment setting names (SHIM_INPUT, SHIM_ANSWERS) into `text`. Only a plain file of
// at most 1 MiB is read; anything else is reported on standard error under the setting's name and reads as
// nothing. False when the setting is empty or the file was not read.
bool read_setting_file(const char* setting, std::string& text);

// The program's clock in milliseconds, without timeGetTime's wrap, read as the program reads it: on the
// leaping clock a thread's reads move it on (the processor's time-stamp counter follows it so).
int64_t program_clock_ms();
// The clock as the stand-in reads it for its own records (message times, the mixer's pace): such a read
// never moves the leaping clock, so it may be taken under a lock that a timer callback also takes.
uint32_t quiet_clock_ms();
// The same in milliseconds that never wrap.
int64_t quiet_clock_ms64();

// DirectDraw's display shows at most one picture a refresh, 60 a second of the program's clock; a frame
// presented sooner waits for the next refresh. `held_picture_due` is the moment of that refresh (on the
// program's clock) when a frame of this thread's waits, else -1; `show_held_picture` shows that frame. The
// clock calls both, so that the frame shows once its thread reads the clock at that moment or waits past it.
int64_t held_picture_due();
void show_held_picture();

// What the program writes to its debug output (OutputDebugString), shown to a SHIM_INPUT script that waits
// for a text of it; written or not, whatever SHIM_DEBUG says.
void note_debug_output(const char* text);

// The value of an environment setting, or an empty string.
std::string env(const char* name);
// The user's folder that the setting names (XDG_CONFIG_HOME, XDG_DATA_HOME), else `under_home` inside the
// home folder (".config", ".local/share"). Only an absolute folder counts, in the setting as in HOME: a
// relative one names another folder from every current directory, and a program started in another folder
// would find another registry. Without an absolute HOME, the home folder the user database names.
std::string user_folder(const char* setting, const char* under_home);

// Names (files, drives, window classes, keys, buttons) compare as the system compares them: ASCII letters
// match in either case. A null `b` names nothing and matches nothing.
bool same_name(std::string_view a, std::string_view b);
bool same_name(std::string_view a, const char* b);
// True when `s` ends with `suffix`, case ignored (".DLL", ":CDROM").
bool ends_with_name(std::string_view s, std::string_view suffix);
// `s` with ASCII letters lower-cased: the key of a name in a table looked up without case.
std::string lower_name(std::string_view s);

// The SDL window behind a window handle, or null (window module). Headless, windows live on SDL's dummy
// video driver; a window whose display could not be opened has no SDL window at all.
SDL_Window* sdl_window_for(HWND hwnd);
// The window's one SDL renderer, made at the first call; null when the window has no SDL window. Everything
// that draws into a window (background erase, DirectDraw presentation) shares it: SDL allows one a window.
SDL_Renderer* sdl_renderer_for(HWND hwnd);

// A full-screen program changed the display mode (DirectDraw): GetDeviceCaps and GetSystemMetrics report it
// and every window gets WM_DISPLAYCHANGE. `restore_display_mode` goes back to the desktop's own mode.
void change_display_mode(int width, int height, int bits_per_pixel);
void restore_display_mode();
// The program lost activation (window module): a full-screen exclusive DirectDraw object gives the display
// up, as to the program the user switched to, and with it its primary and everything in video memory.
void display_deactivated();
// The program is active again: the display it gave up is its own once more, and its lost surfaces can be
// restored.
void display_reactivated();

// SHIM_ANSWERS names a text file that answers the questions a headless run meets (message boxes now;
// dialogs, property sheets and the folder browser as they come), one answer a line:
//
//     # comment; blank lines are skipped too
//     messagebox | Direct3D Error | OK
//     messagebox | *              | Cancel
//
// Three fields split at the first two '|', blanks around them trimmed: the kind of question, a pattern, the
// answer. The pattern is found (case ignored) in the question's caption or text; empty or "*" matches any.
// A question takes the first unused line of its kind whose pattern matches, and uses it up, so a script
// answers a run's questions in order. What an answer means is up to the kind: for "messagebox" it is a
// button, OK, Cancel, Yes, No or Retry (or its ID number). A malformed line is reported on standard error
// and skipped.
//
// `scripted_answer` is that lookup: the answer of the next unused matching line of `kind`, or nothing.
std::optional<std::string> scripted_answer(std::string_view kind,
                                           std::initializer_list<std::string_view> texts);
// A scripted run (SHIM_ANSWERS set) meets a question that no line answers: true when it met the same one,
// unanswered, before. Its default answer would then come again and again, so the run cannot go on.
bool unanswered_again(std::string_view kind, std::initializer_list<std::string_view> texts);

} // namespace shim

namespace shim {

// Every HDC points at one of these. Window and desktop contexts have no pixels of their own (the window
// module makes them); a DirectDraw surface's context draws GDI text and pixels straight into the
// surface's memory (the DirectDraw module makes those).
struct DeviceContext {
    virtual ~DeviceContext() = default;
    HWND window = nullptr;

    // The pixels a surface context draws into; null for window and desktop contexts.
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;          // bytes per row, may be wider than the row
    int bits_per_pixel = 0; // 8 or 16
    uint32_t red_mask = 0, green_mask = 0, blue_mask = 0;
    void* surface = nullptr; // the DirectDraw surface behind a surface context (palette, colour matching)

    COLORREF text_color = 0;              // black
    COLORREF background_color = 0xFFFFFF; // white
    int background_mode = 2;              // OPAQUE
    HGDIOBJ font = nullptr;
};

inline DeviceContext* context_of(HDC dc) {
    return reinterpret_cast<DeviceContext*>(dc);
}
inline HDC handle_of(DeviceContext* c) {
    return reinterpret_cast<HDC>(c);
}

} // namespace shim
