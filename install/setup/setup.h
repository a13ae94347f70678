// setup: the installer. Its title window's timer runs the installation in a fixed order: the licence, the
// install-folder wizard with the disk-space gate, the component copy (undone when it fails), the registry
// entries and Start-menu group, and the finish dialog.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/setup_key.h"
#include "install/common/launcher.h"
#include "shim/ddeml.h"
#include "shim/prsht.h"
#include "shim/shlobj.h"
#include "shim/windows.h"

// ---- Resources ----

constexpr int kLicenceDialog = 174;
constexpr int kFinishDialog = 173;
constexpr int kDirectoryPage = 144;
constexpr int kCopyDialog = 152;
constexpr int kProgressDialog = 154;
constexpr int kSideBitmap = 104;
constexpr int kPuckBitmap = 129;
constexpr int kPostBitmap = 152;
constexpr int kMarkerSpriteBitmap = 168;
constexpr int kMarkerMaskBitmap = 170;
constexpr int kBandsBitmap = 171;
constexpr int kBoardBitmap = 172;
constexpr int kSheetIcon = 160;
constexpr int kPageIcon = 146;
constexpr char kTitleBitmap[] = "TITLE98";

// Licence dialog.
constexpr int kIdLicenceList = 1096;
// Finish dialog.
constexpr int kIdFinishResult = 1010;
constexpr int kIdFinishInfo = 1094;
constexpr int kIdFinishReadme = 1075;
// Directory page.
constexpr int kIdBanner = 1100;
constexpr int kIdSidePicture = 1101;
constexpr int kIdFolderPrompt = 1009;
constexpr int kIdDirectXMissing = 1013;
constexpr int kIdFolderEdit = 1044;
constexpr int kIdBrowse = 1045;
constexpr int kIdDirectXNote = 1060;
constexpr int kIdFreeLine = 1068;
constexpr int kIdRequiredLine = 1071;
constexpr int kIdInstalledNotice = 1076;
constexpr int kIdFolderGroup = 1078;
constexpr int kIdSpaceGroup = 1081;
constexpr int kIdNullButton = 1097;
// Copy dialog.
constexpr int kIdSlap = 103;
constexpr int kIdSave = 104;
constexpr int kIdMarks = 105;
constexpr int kIdPost = 1000;
constexpr int kIdCopyCancel = 1051;
constexpr int kIdMarksLeft = 1061;
// Progress dialog.
constexpr int kIdBoard = 1062;

// Private messages of the copy and progress dialogs.
constexpr UINT WM_COPY_TOTAL = WM_USER + 2; // wParam: bytes to come
constexpr UINT WM_COPY_BYTES = WM_USER + 3; // wParam: bytes just copied
constexpr UINT WM_COPY_END = WM_USER + 4;   // run the animation to the end of its cycle

// ---- Texts ----

// Ids 10 to 49 of setup's texts, in the language chosen at start (Windows code page 1252).
const char* SetupText(int id);
void SetupTextsEnglish();
void SetupTextsFrench();
void SetupTextsGerman();

// ---- Installation state ----

constexpr int kPathSize = 260;
constexpr char kDefaultInstallDir[] = "C:\\Program Files\\Ostrel Interactive\\FL98DEMO";

struct InstallState {
    std::string sourceFolder; // setup's own folder, without a trailing separator
    std::string installFolder;
    uint32_t existingComponents = 0;
    // The installation's SetupBitflag is there but is no word of flags: it is kept as it is.
    bool existingFlagsDamaged = false;
    double freeMB = 0;
    int clusterKB = 32;
    unsigned systemLanguage = 0; // the system's language id when the command line chose none
    HWND titleWindow = nullptr;
    HINSTANCE instance = nullptr;
    // What this run made in the install folder, in order: a failed or cancelled copy takes back exactly this.
    std::vector<std::string> createdFolders;
    std::vector<std::string> createdFiles;
    // Set when the copy failed or the registry could not be written, or when setup was closed from outside
    // before the game was installed: setup's exit code tells of it.
    bool failed = false;
    // Set once the game is installed and recorded in the registry.
    bool installed = false;
    // Set when setup was asked from outside to end (a signal, the session ending, Alt+F4) before the game was
    // installed: a copy under way stops at its next chunk, whichever dialog, if any, is open then.
    bool endRequested = false;
};
extern InstallState g_Install;

// ---- Flow (setup_main.cpp, setup_wizard.cpp) ----

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show);
HWND CreateTitleWindow();
LRESULT TitleWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The whole installation, as the title window's first timer runs it.
void RunInstallSequence(HWND titleWindow);
INT_PTR LicenceProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The components to install, 0 when the game is installed already, -1 when the user cancels.
int64_t RunInstallWizard(HINSTANCE instance, HWND parent, uint32_t components);
int WizardCallback(HWND sheet, UINT msg, LPARAM lParam);
INT_PTR DirectoryPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam);
int ValidateInstallDir(HWND page);
void ShowDriveSpace(HWND page);
void SetDirectoryPageTexts(HWND page);
double GetDriveFreeMB(const std::string& folder);
int GetClusterSizeKB(const std::string& folder);
uint32_t RequiredBytes(uint32_t components, int clusterKB);
int GetDirectXVersion();
INT_PTR FinishProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// Appends a part, with a "\" between unless the path is empty or ends in one; a result longer than a path
// may be is refused (false, the path unchanged).
bool AppendPathPart(std::string& path, const char* part);
// A file of the install folder, with a "\" between unless the folder ends in one (a drive's root does).
std::string InstalledFile(const std::string& name);
void FreeShellItem(LPITEMIDLIST item);
void SetCheckBox(HWND dialog, int control, bool flag);
bool IsCheckBoxChecked(HWND dialog, int control);
void PaintTitleBitmap(HWND window, const char* bitmapName);
// A folder as the user may give it (typed, or read from the registry): a drive root ("C:\") and folders below
// it, with "." and ".." taken away so that it can name nothing above the drive's root, and no separator at
// its end. Empty when it has no drive root or holds a character no folder name may (<>:"|?* and controls).
std::string PlainFolder(const std::string& text);
// Splits the licence text into the list's lines: a line feed ends a line (an empty one shows as one blank);
// a line longer than the list's 259-character buffer goes on in the next entry.
std::vector<std::string> LicenceLines(const std::string& text);

// ---- Copy and rollback (setup_copy.cpp, setup_copy_dialogs.cpp) ----

int InstallComponents(HWND parent, uint32_t components);
int RollbackInstall(uint32_t components);
int InstallFolder(const char* folder);
int CopyFolderFiles(const std::string& source, const std::string& destination, const char* pattern);
int CopyFileChunked(const std::string& source, const std::string& destination, HWND copyDialog);
int CopyJerseyArt();
int CopyJerseyArtFolder(const char* sideFolder, HWND copyDialog);
int CreateDirectoryTree(const std::string& path);
// A name from a folder listing that names one file of that folder: no separator, drive colon or "..".
bool IsPlainFileName(const std::string& name);
// True when the folder a path's file would be written into, links followed, is the install folder or lies
// below it.
bool IsInsideInstallFolder(const std::string& path);
int DeleteTree(const std::string& path);
int PumpMessages(HWND window);
// Cancel in a copy dialog (cleared when a copy dialog opens), or setup asked to end before the game was
// installed.
bool CopyCancelled();
INT_PTR CopyAnimationProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
INT_PTR ProgressProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
void DrawCountdownMarks(HWND dialog, int count);
void EraseCountdownMark(HWND dialog, int index);
void DrawPuckStep(HWND dialog, int index);
// Marks a copy dialog starts with for a total of bytes; the bar's place for a percentage.
int CountdownFor(uint32_t totalBytes);
POINT ProgressPlace(double percent);
// The progress dialog, while the copy runs.
extern HWND g_ProgressDialog;

// Bitmap drawing.
void DrawBitmapInControl(HWND dialog, int control, int bitmap, int x, int y);
void DrawNamedBitmapInControl(HWND dialog, int control, const char* bitmap, int x, int y);
void EraseBitmapArea(HWND dialog, int control, int bitmap, int x, int y);
void MoveBitmapInControl(HWND dialog, int control, int bitmap, int oldX, int oldY, int newX, int newY);
void BlitMemoryToControl(HWND dialog, int control, HDC context, int width, int height);
HBITMAP LoadBitmapDC(HWND dialog, int control, int bitmap, HDC* context);
void BlitBitmapPart(int bitmap, int sx, int sy, int width, int height, HDC context, int x, int y);
void BlitMaskedSprite(HDC context, int maskBitmap, int spriteBitmap, int x, int y);
void CopyMemoryDC(HDC source, HDC target, int width, int height);

// ---- Registry and Start menu (setup_registry.cpp) ----

int WriteRegistryEntries(uint32_t components);
int CreateStartMenuGroup();
