// The configuration sheet that produces the settings word.
#pragma once

#include <cstdint>

#include "shim/types.h"

// Shows the configuration sheet (frontend/config_sheet.h) over `startingWord`, the start-up's detection bits,
// and answers the edited word, or 0 when the sheet was cancelled. OK also marks the 3D configuration done
// in the registry's "SetupBitflag".
uint32_t ConfigDialog(HINSTANCE instance, HWND owner, uint32_t startingWord);
