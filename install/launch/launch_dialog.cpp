// The chooser's dialog template.
#include "install/launch/launch.h"

namespace {

// The texts are placeholders that SetChooserTexts replaces by control id. The radio buttons are
// automatic, checking one clears the other, so ChooserProc only records the click. Places and
// sizes are in dialog units, not pixels.
const DLGITEMTEMPLATE kChooserItems[] = {
    {"BUTTON", "Your Choices", kIdGroup, 7, 5, 130, 62, WS_VISIBLE | BS_GROUPBOX},
    {"BUTTON", "Play the 2D Version", kId2D, 15, 18, 115, 10,
     WS_VISIBLE | WS_GROUP | WS_TABSTOP | BS_AUTORADIOBUTTON},
    {"BUTTON", "Play the 3D Version", kId3D, 15, 32, 115, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"BUTTON", "Skip the 3D Configuration", kIdSkip, 15, 48, 118, 10,
     WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {"BUTTON", "&OK", kIdOk, 20, 74, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&Cancel", kIdCancel, 78, 74, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {"STATIC", "OSTRELPUCK01", kIdPicture, 175, 10, 73, 68, WS_VISIBLE | SS_BITMAP},
};

// The item count is computed from the array, so a new control needs no number changed here.
const DLGTEMPLATE kChooser{"KTX Frostline(tm) 98 Startup",
                           DS_MODALFRAME | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                           150,
                           50,
                           260,
                           95,
                           "Helv",
                           8,
                           kChooserItems,
                           static_cast<int>(sizeof kChooserItems / sizeof kChooserItems[0])};

} // namespace

// Ties the template to the number WinMain gives DialogBoxA.
SHIM_DIALOG_RESOURCE(kChooserDialog, kChooser)
