// The configuration sheet that produces the settings word.
#pragma once

#include <cstdint>

#include "shim/types.h"

// The chosen settings word, or 0 when the sheet is cancelled. This one shows nothing and answers the starting
// word: the two-page configuration sheet with its recommendation test replaces it.
uint32_t ConfigDialog(HINSTANCE instance, HWND owner, uint32_t startingWord);
