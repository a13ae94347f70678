/*
 * Answers the starting word unchanged and shows no sheet.
 */
#include "frontend/config_dialog.h"

uint32_t ConfigDialog(HINSTANCE, HWND, uint32_t startingWord) {
    return startingWord;
}
