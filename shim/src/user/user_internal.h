// What the window, message, key, desktop, script and joystick files of the stand-in share among themselves.
#pragma once

#include "sdl_api.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "internal.h"
#include "shim/joystick.h"
#include "shim/machine/answers.h"
#include "shim/machine/desktop.h"
#include "shim/wingdi.h"
#include "shim/winuser.h"

namespace shim {

// ---- Clock of the window layer: message times, window timers and the SHIM_INPUT script ----

// Milliseconds, as timeGetTime counts them (so the shim's manual clock drives it in tests).
uint32_t ui_clock_ms();
// Tests of the window layer may put a clock of their own in place; null brings timeGetTime back.
void set_ui_clock(uint32_t (*clock)());

// ---- Keys ----

// One key of the keyboard: its SDL position, the name SHIM_INPUT scripts use for it, its virtual-key code
// and its set-1 scan code (0x100 added for the extended ones, as the game reads bits 16-24 of lParam).
struct KeyInfo {
    SDL_Scancode sdl;
    const char* name;
    BYTE vk;
    WORD scan;
    BYTE vk_numlock_off;          // keypad keys: the key they type with Num Lock off (0: same as vk)
    const char* name_numlock_off; // and the script's name for that
};
const KeyInfo* key_for_sdl(SDL_Scancode code);
const KeyInfo* key_for_vk(BYTE vk);
// A key by script name (case ignored). Keypad keys named for Num Lock off ("KPUp") come back with
// `numlock_off` set.
const KeyInfo* key_for_name(std::string_view name, bool& numlock_off);

// A key message leaves the queue: the queue's key state follows it.
void note_key_message(UINT msg, WPARAM vk);
// The character a key down types (US layout) with the queue's Shift, Caps Lock and Ctrl state; 0 for none.
char char_for_key(BYTE vk);

// A key event as the keyboard gives it: updates the key state and posts WM_KEYDOWN/WM_KEYUP (or the SYS
// forms) to the focus window's queue. False when no window could take it.
bool inject_key(BYTE vk, WORD scan, bool down);
// A key typed on the display: it waits its turn, and pass_typed_key, called by the display's event pump,
// passes it on to inject_key once the program has looked for a key and found none since the last one
// (note_no_key_found, called by every message retrieval that finds nothing a key message could be).
void hold_typed_key(BYTE vk, WORD scan, bool down);
void pass_typed_key();
void note_no_key_found();
// Forgets every key held and waiting, for tests.
void reset_key_state();

// ---- Windows ----

// The window keys go to: the focus window, else the active one; null when there is none.
HWND input_target();
// Posts a message to the window's queue as input (it keeps its order with posted messages).
bool post_input(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Display events into messages: called by every message retrieval on the thread that owns the display.
void pump_display_events();
// The window behind an SDL window id, or null.
HWND window_for_sdl_id(uint32_t id);
// What the display reports of a window: geometry, state and activation.
void on_client_moved(HWND hwnd, int x, int y);
void on_client_resized(HWND hwnd, int width, int height);
void on_minimized(HWND hwnd, bool minimized);
void on_focus(HWND hwnd, bool gained);
// Every window of the program, for broadcasts.
std::vector<HWND> all_windows();
// The thread a window belongs to, and its procedure; nothing / null for a handle that is no window.
std::optional<std::thread::id> window_owner(HWND hwnd);
WNDPROC window_proc(HWND hwnd);
// A visible window of `thread` that waits for WM_PAINT (only `filter` when it is not null), or null.
HWND invalid_window(std::thread::id thread, HWND filter);
// True on the thread that made the SDL windows (the one SDL's events must be read on), or before any.
bool owns_display();

// Wakes a thread waiting in GetMessageA, because something it looks at has changed.
void notify_thread(std::thread::id thread);
// Removes a destroyed window's timers and waiting messages.
void forget_window_messages(HWND hwnd);

// ---- Dialogs (the dialog manager, dialog.cpp) ----

namespace dlg {
// Dialog windows are shown by the dialog manager's front, not as SDL windows.
bool hosted_by_dialogs(LPCSTR className);
// A control's own device context (its picture), or null for any other window.
HDC control_dc(HWND hwnd);
// Shows, updates and scripts the dialogs; every message retrieval calls it.
void pump_dialogs();
// One turn of a modal loop (a dialog's, a message box's): the thread's next message is dispatched, as the
// system's modal loops do, so that every window of the program paints and keeps its timers while the loop
// waits. WM_QUIT ends the loop and is posted again for the loop outside.
enum class ModalTurn { Dispatched, Idle, Quit };
ModalTurn modal_turn();
// Runs the display's pending events, else waits a moment for some.
void wait_on_display();
} // namespace dlg

// ---- Desktop ----

struct DisplayMode {
    int width = 1024;
    int height = 768;
    int bits = 16;
};
// "WxHxBPP", with sizes 1..16384 and 8, 15, 16, 24 or 32 bits; nothing for anything else.
std::optional<DisplayMode> parse_display_mode(std::string_view text);
// The virtual desktop: SHIM_DESKTOP as read at the first look after a reset_desktop (a setting that gives no
// mode is said once and gives the default), told as 8 bits on a display that shows only a palette. The one
// reader of the setting: DirectDraw takes its desktop from here too.
DisplayMode virtual_desktop();
// The mode GetDeviceCaps reports: the one a full-screen program set, else the virtual desktop.
DisplayMode current_display_mode();
// The colour of a stock brush (GetStockObject), or nothing for any other brush.
std::optional<COLORREF> stock_brush_color(HBRUSH brush);

// ---- SHIM_ANSWERS ----

// ---- SHIM_INPUT ----

// A joystick as a script sets it.
struct ScriptJoystick {
    bool plugged = false;
    UINT buttons_count = 4;
    DWORD axes[6] = {32768, 32768, 32768, 32768, 32768, 32768}; // X, Y, Z, R, U, V
    DWORD buttons = 0;
    DWORD pov = JOY_POVCENTERED;
};

struct InputEvent {
    uint32_t time = 0; // milliseconds since the script started, or since the last wait before it ended
    enum Kind { Key, Joystick, Close, Signal, CardLost, Wait } kind = Key;
    // Key
    BYTE vk = 0;
    WORD scan = 0;
    bool down = false;
    // Joystick: the fields a line names replace those of the joystick's last state.
    int joystick = 0;
    bool unplug = false;
    int axis_set = 0; // bit i: axes[i] given
    DWORD axes[6] = {};
    bool buttons_set = false;
    DWORD buttons = 0;
    bool pov_set = false;
    DWORD pov = 0;
    int buttons_count = 0; // 0: not given
    // Signal: the signal the program is sent.
    int signal_number = 0;
    // Wait: the text the script waits for in the program's debug output, at most `time` milliseconds.
    std::string text;
};

// Parses a script; each bad line is described in `errors` ("line N: ...") and skipped.
std::vector<InputEvent> parse_input_script(std::string_view text, std::vector<std::string>& errors);
// Plays the events of SHIM_INPUT that are due: keys into the queue, joystick states for joyGetPosEx.
// A key event waits while no window can take it.
void play_due_input();
// The state a script gives joystick `n` (0-15), when the script speaks of it.
std::optional<ScriptJoystick> script_joystick(int n);
// Starts over with this script (for tests), or with SHIM_INPUT again when `text` is null.
void reset_input_script(const char* text);

// ---- Joysticks ----

// Closes every SDL joystick the joystick layer opened and forgets its numbers, for tests.
void reset_joysticks();

} // namespace shim
