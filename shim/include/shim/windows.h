// The platform stand-in as one include, the way game code includes <windows.h>.
#pragma once

#include "shim/cpu.h"
#include "shim/crt.h"
#include "shim/gditext.h"
#include "shim/joystick.h"
#include "shim/mmsystem.h"
#include "shim/types.h"
#include "shim/winbase.h"
#include "shim/windlg.h"
#include "shim/wingdi.h"
#include "shim/winreg.h"
#include "shim/wintime.h"
#include "shim/winuser.h"
