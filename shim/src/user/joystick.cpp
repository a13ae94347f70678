// The multimedia joystick calls over SDL joysticks, with SHIM_INPUT's scripted joysticks in front of them.
#include <algorithm>
#include <cstring>
#include <mutex>

#include "user/user_internal.h"

namespace shim {
namespace {

// Valid numbers run from 0 to 15. The count itself, 16, is never a valid number, so g_last_read
// can hold it to mean that nothing has been read yet.
constexpr UINT kJoysticks = 16;
constexpr int kAxes = 6;
constexpr int kButtons = 32;

// Owns one open SDL handle. The two fields are set and cleared together: a free slot has a null
// handle and id -1, which no listed device can match.
struct Slot {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickID id = -1;
};

// Guards g_slots, g_last_read and the started flag in sync_locked. The functions ending in _locked
// expect the caller to hold it.
std::mutex s_joystick_lock;
Slot g_slots[kJoysticks];
// The number read last. A game reads its joysticks in rising order once per round: a number not above the
// last one starts the next round, and only then is every device polled and the plugging brought up to date.
UINT g_last_read = kJoysticks;

// Shifts the signed range up to start at zero: -32768 becomes 0, 0 becomes 32768 and 32767 becomes
// 65535.
DWORD axis_value(Sint16 v) {
    return static_cast<DWORD>(static_cast<int>(v) + 32768);
}

// Angles are hundredths of a degree clockwise from up, so right is 9000. A centred hat, or a
// combination not listed, reads as centred.
DWORD pov_of_hat(Uint8 hat) {
    switch (hat) {
    case SDL_HAT_UP:
        return 0;
    case SDL_HAT_RIGHTUP:
        return 4500;
    case SDL_HAT_RIGHT:
        return 9000;
    case SDL_HAT_RIGHTDOWN:
        return 13500;
    case SDL_HAT_DOWN:
        return 18000;
    case SDL_HAT_LEFTDOWN:
        return 22500;
    case SDL_HAT_LEFT:
        return 27000;
    case SDL_HAT_LEFTUP:
        return 31500;
    default:
        return JOY_POVCENTERED;
    }
}

// Brings the numbers up to date with what SDL has plugged in: gone joysticks free their number, new ones take
// the lowest number free (and not held by the script).
void sync_locked() {
    // Set only once SDL's joysticks have started, so a failed start is tried again at the next
    // round.
    static bool started = false;
    if (!started) {
        if (!uses_sdl() || !sdl_init(SDL_INIT_JOYSTICK))
            return;
        // Read on demand; nothing reads SDL's joystick events.
        SDL_JoystickEventState(SDL_IGNORE);
        started = true;
    }
    SDL_JoystickUpdate();
    // Gone joysticks are closed before new ones are placed, so a replacement can take the freed
    // number in the same pass.
    for (Slot& s : g_slots) {
        if (s.joystick && !SDL_JoystickGetAttached(s.joystick)) {
            SDL_JoystickClose(s.joystick);
            s = Slot{};
        }
    }
    const int count = SDL_NumJoysticks();
    for (int i = 0; i < count; ++i) {
        // The device index i shifts as joysticks come and go. The instance id stays with a
        // joystick while it is plugged in, so slots are matched by it.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        if (id < 0 ||
            std::any_of(std::begin(g_slots), std::end(g_slots), [&](const Slot& s) { return s.id == id; }))
            continue;
        for (UINT n = 0; n < kJoysticks; ++n) {
            if (g_slots[n].joystick || script_joystick(static_cast<int>(n)))
                continue;
            if (SDL_Joystick* j = SDL_JoystickOpen(i))
                g_slots[n] = Slot{j, id};
            // Stops at the first free number even if the open failed. The device then has no slot
            // and is tried again at the next round.
            break;
        }
    }
}

// Before a read of joystick `id`: polls the devices when the read starts a round.
void sync_for_read_locked(UINT id) {
    // Reading 0, 1, 2, 0 polls at both zeros only. Reading the same number twice polls both times.
    if (id <= g_last_read)
        sync_locked();
    g_last_read = id;
}

void fill_caps(JOYCAPSA& caps, const char* name, WORD vendor, WORD product, UINT buttons, UINT axes,
               bool pov) {
    // Clearing first gives every axis a minimum of 0 and leaves the name terminated, since the
    // copy below never writes the last byte.
    std::memset(&caps, 0, sizeof caps);
    caps.wMid = vendor;
    caps.wPid = product;
    std::strncpy(caps.szPname, name ? name : "Joystick", MAXPNAMELEN - 1);
    caps.wXmax = caps.wYmax = caps.wZmax = caps.wRmax = caps.wUmax = caps.wVmax = 65535;
    caps.wNumButtons = buttons;
    caps.wMaxButtons = kButtons;
    caps.wPeriodMin = 10;
    caps.wPeriodMax = 1000;
    caps.wNumAxes = axes;
    caps.wMaxAxes = kAxes;
    // X and Y have no capability bit, so the flags begin with the third axis: four axes set Z and
    // R.
    if (axes > 2)
        caps.wCaps |= JOYCAPS_HASZ;
    if (axes > 3)
        caps.wCaps |= JOYCAPS_HASR;
    if (axes > 4)
        caps.wCaps |= JOYCAPS_HASU;
    if (axes > 5)
        caps.wCaps |= JOYCAPS_HASV;
    if (pov)
        caps.wCaps |= JOYCAPS_HASPOV | JOYCAPS_POV4DIR;
}

void fill_position(JOYINFOEX& info, const DWORD (&axes)[kAxes], DWORD buttons, DWORD pov) {
    const DWORD flags = info.dwFlags;
    DWORD* fields[kAxes] = {&info.dwXpos, &info.dwYpos, &info.dwZpos,
                            &info.dwRpos, &info.dwUpos, &info.dwVpos};
    // The request flags for X, Y, Z, R, U and V are consecutive bits, so the shift picks the one
    // for axis a. Fields not asked for keep the caller's values.
    for (int a = 0; a < kAxes; ++a)
        if (flags & (JOY_RETURNX << a))
            *fields[a] = axes[a];
    if (flags & JOY_RETURNBUTTONS) {
        info.dwButtons = buttons;
        // Holds how many buttons are down: a mask of 0x21 gives 2.
        info.dwButtonNumber = static_cast<DWORD>(__builtin_popcount(buttons));
    }
    if (flags & JOY_RETURNPOV)
        info.dwPOV = pov;
}

} // namespace

void reset_joysticks() {
    std::lock_guard<std::mutex> guard(s_joystick_lock);
    for (Slot& s : g_slots) {
        if (s.joystick)
            SDL_JoystickClose(s.joystick);
        s = Slot{};
    }
    // Makes the next device read start a round, whatever its number.
    g_last_read = kJoysticks;
}

} // namespace shim

using namespace shim;

UINT joyGetNumDevs() {
    return kJoysticks;
}

MMRESULT joyGetDevCapsA(UINT_PTR id, LPJOYCAPSA caps, UINT size) {
    // The id is checked at its full width before the casts below narrow it.
    if (!caps || size != sizeof(JOYCAPSA) || id >= kJoysticks)
        return JOYERR_PARMS;
    play_due_input();
    // A scripted number is answered before the lock and leaves g_last_read alone, so it neither
    // starts nor ends a round of device reads.
    if (std::optional<ScriptJoystick> s = script_joystick(static_cast<int>(id))) {
        if (!s->plugged)
            return JOYERR_UNPLUGGED;
        fill_caps(*caps, "Scripted joystick", 0, 0, s->buttons_count, kAxes, true);
        return JOYERR_NOERROR;
    }
    std::lock_guard<std::mutex> guard(s_joystick_lock);
    sync_for_read_locked(id);
    SDL_Joystick* j = g_slots[id].joystick;
    if (!j)
        return JOYERR_UNPLUGGED;
    // The clamps keep the counts within what joyGetPosEx can report, and turn SDL's negative error
    // result into 0.
    fill_caps(*caps, SDL_JoystickName(j), SDL_JoystickGetVendor(j), SDL_JoystickGetProduct(j),
              static_cast<UINT>(std::clamp(SDL_JoystickNumButtons(j), 0, kButtons)),
              static_cast<UINT>(std::clamp(SDL_JoystickNumAxes(j), 0, kAxes)), SDL_JoystickNumHats(j) > 0);
    return JOYERR_NOERROR;
}

MMRESULT joyGetPosEx(UINT id, LPJOYINFOEX info) {
    if (!info || info->dwSize != sizeof(JOYINFOEX) || id >= kJoysticks)
        return JOYERR_PARMS;
    play_due_input();
    if (std::optional<ScriptJoystick> s = script_joystick(static_cast<int>(id))) {
        if (!s->plugged)
            return JOYERR_UNPLUGGED;
        fill_position(*info, s->axes, s->buttons, s->pov);
        return JOYERR_NOERROR;
    }
    std::lock_guard<std::mutex> guard(s_joystick_lock);
    sync_for_read_locked(id);
    SDL_Joystick* j = g_slots[id].joystick;
    if (!j)
        return JOYERR_UNPLUGGED;
    // Axes the device lacks read as centred, not as pushed to the low end.
    DWORD axes[kAxes] = {32768, 32768, 32768, 32768, 32768, 32768};
    const int axis_count = std::min(SDL_JoystickNumAxes(j), kAxes);
    for (int a = 0; a < axis_count; ++a)
        axes[a] = axis_value(SDL_JoystickGetAxis(j, a));
    // Button b becomes bit b, so at most 32 buttons fit the mask.
    DWORD buttons = 0;
    const int button_count = std::min(SDL_JoystickNumButtons(j), kButtons);
    for (int b = 0; b < button_count; ++b)
        if (SDL_JoystickGetButton(j, b))
            buttons |= 1u << b;
    const DWORD pov = SDL_JoystickNumHats(j) > 0 ? pov_of_hat(SDL_JoystickGetHat(j, 0)) : JOY_POVCENTERED;
    fill_position(*info, axes, buttons, pov);
    return JOYERR_NOERROR;
}
