// setup's dialog templates: the licence, the finish dialog, the wizard's directory page, the copy dialog and
// the progress board.
#include "install/setup/setup.h"

namespace {

// Describes the layouts of setup's five dialogs as constant tables, which the lines at the end tie
// to the dialog ids. Each layout is an item table plus a template that gives the frame, size, font
// and number of items; that number has to follow the table when an item is added or removed. Many
// texts are empty here because the dialog procedures fill them in the chosen language.
const DLGITEMTEMPLATE kLicenceItems[] = {
    {"LISTBOX", "", kIdLicenceList, 7, 7, 330, 176,
     WS_VISIBLE | WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT},
    {"BUTTON", "&AGREED", IDOK, 110, 192, 56, 15, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"BUTTON", "&DENIED", IDCANCEL, 178, 192, 56, 15, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
};
// The two buttons stand centred: 110 units are free to the left of the first, and 344 - (178 + 56)
// = 110 to the right of the second.
const DLGTEMPLATE kLicence{
    "License", DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, 0, 0, 344, 215, "Helv", 8, kLicenceItems, 3};

// "#104" is the Windows notation for a resource with the number 104. The empty texts are set by
// FinishProc when the dialog opens.
const DLGITEMTEMPLATE kFinishItems[] = {
    {"STATIC", "#104", kIdSidePicture, 7, 7, 117, 163, WS_VISIBLE | SS_BITMAP},
    {"STATIC", "", kIdFinishResult, 134, 12, 238, 30, WS_VISIBLE | SS_LEFT},
    {"STATIC", "", kIdFinishInfo, 134, 50, 238, 40, WS_VISIBLE | SS_LEFT},
    {"BUTTON", "", kIdFinishReadme, 134, 104, 200, 12, WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX},
    {"BUTTON", "OK", IDOK, 322, 158, 50, 15, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
const DLGTEMPLATE kFinish{
    "Finish", DS_MODALFRAME | WS_CAPTION | WS_SYSMENU, 0, 0, 380, 181, "Helv", 8, kFinishItems, 5};

// The installed notice and the null button lack WS_VISIBLE. The null button still has a use while
// hidden: DirectoryPageProc makes it the default button once the folder is edited, so that Enter
// checks the folder.
const DLGITEMTEMPLATE kPageItems[] = {
    {"STATIC", "#104", kIdSidePicture, 0, 0, 117, 177, WS_VISIBLE | SS_BITMAP},
    {"STATIC",
     "The following is a limited DEMO of KTX (R) FROSTLINE (TM) 98. Your quest for the cup begins this "
     "fall...",
     kIdBanner, 124, 2, 315, 18, WS_VISIBLE | SS_LEFT},
    {"STATIC", "", kIdDirectXNote, 124, 22, 315, 10, WS_VISIBLE | SS_LEFT},
    {"STATIC", "", kIdDirectXMissing, 124, 33, 315, 18, WS_VISIBLE | SS_LEFT},
    {"STATIC", "", kIdInstalledNotice, 124, 52, 315, 34, SS_LEFT},
    {"STATIC", "", kIdFolderPrompt, 124, 88, 315, 18, WS_VISIBLE | SS_LEFT},
    {"BUTTON", "", kIdFolderGroup, 124, 108, 315, 34, WS_VISIBLE | BS_GROUPBOX},
    {"EDIT", "", kIdFolderEdit, 132, 122, 236, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
    {"BUTTON", "", kIdBrowse, 374, 121, 58, 14, WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON},
    {"BUTTON", "", kIdSpaceGroup, 124, 146, 315, 40, WS_VISIBLE | BS_GROUPBOX},
    {"STATIC", "", kIdFreeLine, 132, 158, 300, 10, WS_VISIBLE | SS_LEFT},
    {"STATIC", "", kIdRequiredLine, 132, 170, 300, 10, WS_VISIBLE | SS_LEFT},
    {"BUTTON", "NULL BUTTON", kIdNullButton, 380, 190, 50, 12, BS_PUSHBUTTON},
};
// The caption given here gives way to SetupText(32), since ShowWizard sets PSP_USETITLE.
const DLGTEMPLATE kPage{"Game Directory Selection", WS_CAPTION, 0, 0, 443, 205, "Helv", 8, kPageItems, 13};

// Cancel is the default push button, so Enter presses it as well.
const DLGITEMTEMPLATE kCopyItems[] = {
    {"STATIC", "", kIdSlap, 4, 4, 60, 49, WS_VISIBLE | SS_BITMAP},
    {"STATIC", "", kIdSave, 64, 4, 134, 49, WS_VISIBLE | SS_BITMAP},
    {"STATIC", "", kIdPost, 4, 58, 22, 34, WS_VISIBLE | SS_BITMAP},
    {"STATIC", "", kIdMarks, 30, 62, 166, 6, WS_VISIBLE | SS_BITMAP},
    {"STATIC", "", kIdMarksLeft, 30, 74, 40, 10, WS_VISIBLE | SS_LEFT},
    {"BUTTON", "&Cancel", kIdCopyCancel, 146, 96, 50, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON},
};
const DLGTEMPLATE kCopy{"", DS_MODALFRAME | WS_CAPTION, 0, 0, 202, 116, "Helv", 8, kCopyItems, 6};

const DLGITEMTEMPLATE kProgressItems[] = {
    {"STATIC", "", kIdBoard, 0, 0, 224, 146, WS_VISIBLE | SS_BITMAP},
};
// The picture item has the dialog's own size, 224 by 146, so the two have to be changed together.
const DLGTEMPLATE kProgress{"", DS_MODALFRAME | WS_CAPTION, 0, 0, 224, 146, "Helv", 8, kProgressItems, 1};

} // namespace

SHIM_DIALOG_RESOURCE(kLicenceDialog, kLicence)
SHIM_DIALOG_RESOURCE(kFinishDialog, kFinish)
SHIM_DIALOG_RESOURCE(kDirectoryPage, kPage)
SHIM_DIALOG_RESOURCE(kCopyDialog, kCopy)
SHIM_DIALOG_RESOURCE(kProgressDialog, kProgress)
