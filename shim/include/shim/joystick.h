// The multimedia joystick interface, over SDL's joysticks and the joystick states of a SHIM_INPUT script.
//
// There are 16 joystick numbers, as the system's standard driver offers; a number with nothing behind it
// answers JOYERR_UNPLUGGED. A joystick keeps its number while it stays plugged in; a new one takes the
// lowest free number. Axes read 0..65535 with the centre at 32768 (SDL's -32768..32767 moved up), X growing
// to the right and Y downwards.
#pragma once

#include "shim/types.h"

using MMRESULT = UINT;

constexpr MMRESULT JOYERR_NOERROR = 0;
constexpr MMRESULT JOYERR_PARMS = 165;     // a bad joystick number or record size
constexpr MMRESULT JOYERR_UNPLUGGED = 167; // nothing at that number

constexpr int MAXPNAMELEN = 32;
constexpr int MAX_JOYSTICKOEMVXDNAME = 260;

constexpr UINT JOYCAPS_HASZ = 0x0001;
constexpr UINT JOYCAPS_HASR = 0x0002;
constexpr UINT JOYCAPS_HASU = 0x0004;
constexpr UINT JOYCAPS_HASV = 0x0008;
constexpr UINT JOYCAPS_HASPOV = 0x0010;
constexpr UINT JOYCAPS_POV4DIR = 0x0020;

struct JOYCAPSA {
    WORD wMid;
    WORD wPid;
    CHAR szPname[MAXPNAMELEN];
    UINT wXmin;
    UINT wXmax;
    UINT wYmin;
    UINT wYmax;
    UINT wZmin;
    UINT wZmax;
    UINT wNumButtons; // the game sizes its button map by this
    UINT wPeriodMin;
    UINT wPeriodMax;
    UINT wRmin;
    UINT wRmax;
    UINT wUmin;
    UINT wUmax;
    UINT wVmin;
    UINT wVmax;
    UINT wCaps;
    UINT wMaxAxes;
    UINT wNumAxes;
    UINT wMaxButtons;
    CHAR szRegKey[MAXPNAMELEN];
    CHAR szOEMVxD[MAX_JOYSTICKOEMVXDNAME];
};
using LPJOYCAPSA = JOYCAPSA*;

constexpr DWORD JOY_RETURNX = 0x00000001;
constexpr DWORD JOY_RETURNY = 0x00000002;
constexpr DWORD JOY_RETURNZ = 0x00000004;
constexpr DWORD JOY_RETURNR = 0x00000008;
constexpr DWORD JOY_RETURNU = 0x00000010;
constexpr DWORD JOY_RETURNV = 0x00000020;
constexpr DWORD JOY_RETURNPOV = 0x00000040;
constexpr DWORD JOY_RETURNBUTTONS = 0x00000080;
constexpr DWORD JOY_RETURNALL = 0x000000FF;

constexpr DWORD JOY_POVCENTERED = 0xFFFF;
constexpr DWORD JOY_POVFORWARD = 0;
constexpr DWORD JOY_POVRIGHT = 9000;
constexpr DWORD JOY_POVBACKWARD = 18000;
constexpr DWORD JOY_POVLEFT = 27000;

// 52 bytes; dwSize must say so. Only the fields dwFlags asks for are filled.
struct JOYINFOEX {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwXpos;
    DWORD dwYpos;
    DWORD dwZpos;
    DWORD dwRpos;
    DWORD dwUpos;
    DWORD dwVpos;
    DWORD dwButtons;      // bit n: button n is down (the first 32 buttons)
    DWORD dwButtonNumber; // how many buttons are down
    DWORD dwPOV;          // hundredths of a degree clockwise from forward, or JOY_POVCENTERED
    DWORD dwReserved1;
    DWORD dwReserved2;
};
using LPJOYINFOEX = JOYINFOEX*;
static_assert(sizeof(JOYINFOEX) == 52);

UINT joyGetNumDevs();
MMRESULT joyGetDevCapsA(UINT_PTR id, LPJOYCAPSA caps, UINT size);
MMRESULT joyGetPosEx(UINT id, LPJOYINFOEX info);
