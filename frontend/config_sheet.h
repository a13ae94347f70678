// game3d's configuration sheet: "Video Settings" (window or full screen, software or hardware, the
// resolution) and "Game Options" (drawn objects, sound options and sound level) edit the settings word; the
// recommendation test runs videocheck and sets the options it recommends. ConfigDialog (config_dialog.h)
// shows it; the parts below are the pages' own.
#pragma once

#include <array>
#include <cstdint>

#include "shim/prsht.h"
#include "shim/windows.h"

constexpr int kConfigTextCount = 40;

// The texts of each language, by slot.
namespace ConfigTexts {
extern const char* const English[kConfigTextCount];
extern const char* const French[kConfigTextCount];
extern const char* const German[kConfigTextCount];
} // namespace ConfigTexts

// The slots the code itself shows (the controls' captions are set from tables).
enum ConfigText : int {
    kTextAdviceSmallerResolution = 0,
    kTextAdvice2DGame = 1,
    kTextAdviceCaption = 2,
    kTextBadArguments = 3,
    kTextSheetCaption = 4,
    kTextCpu = 5,
    kTextMmxFound = 6,
    kTextMmxNotFound = 7,
    kText3DFound = 8,
    kText3DNotFound = 9,
    kTextVideoTitle = 10,
    kTextOptionsTitle = 19,
};

// The resources of the sheet: its icon, the two page templates with their icons, and the banner.
constexpr WORD kSheetIcon = 103;
constexpr WORD kVideoPageTemplate = 101;
constexpr WORD kOptionsPageTemplate = 102;
constexpr WORD kVideoPageIcon = 115;
constexpr WORD kOptionsPageIcon = 106;
constexpr WORD kBannerBitmap = 109;

// The page templates and the banner's bitmap file, declared as the program's resources by the sheet.
extern const DLGTEMPLATE kVideoPageResource;
extern const DLGTEMPLATE kOptionsPageResource;
constexpr size_t kBannerFileSize = 14 + 40 + 256 * 4 + 352 * 50; // 350 x 50 pixels of 256 colours
extern const std::array<uint8_t, kBannerFileSize> kBannerResource;

// Controls of the Video Settings page.
namespace VideoId {
constexpr int ModeList = 1001;
constexpr int Software = 1027;
constexpr int Hardware = 1028;
constexpr int MmxLabel = 1018;
constexpr int CpuLabel = 1019;
constexpr int Hardware3DLabel = 1020;
constexpr int Window = 1041;
constexpr int FullScreen = 1042;
constexpr int Heading = 1047;
constexpr int WindowGroup = 1048;
constexpr int ResolutionGroup = 1049;
constexpr int RunTypeGroup = 1050;
} // namespace VideoId

// Controls of the Game Options page (some ids are the Video Settings page's too, for other controls).
namespace OptionsId {
constexpr int Limited = 1013;
constexpr int Normal = 1014;
constexpr int Enhanced = 1015;
constexpr int Benches = 1021;
constexpr int SoundEffects = 1022;
constexpr int Boards = 1024;
constexpr int Ice = 1025;
constexpr int Glass = 1026;
constexpr int Crowd = 1027;
constexpr int Music = 1028;
constexpr int Announcer = 1029;
constexpr int CrowdSound = 1030;
constexpr int Organ = 1031;
constexpr int Shadows = 1032;
constexpr int Perspective = 1033;
constexpr int TestButton = 1045;
constexpr int ResultNote = 1046;
constexpr int Invitation = 1054;
constexpr int SoundGroup = 1055;
constexpr int DrawnGroup = 1056;
} // namespace OptionsId

// What the sheet keeps while it is up (one sheet at a time).
struct ConfigSheetState {
    uint32_t word = 0;        // the settings word, edited in place
    int testRun = 0;          // 1 when the test has run for the current video settings
    int resolutionIndex = -1; // the chosen line of the resolution list; -1 before the list was filled
    char widthText[8] = "640";
    char heightText[8] = "480";
    char modeList[4096] = {};
    const char* const* texts = ConfigTexts::English;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr;
};
extern ConfigSheetState g_ConfigSheet;

// English, French or German by the primary language of a language id (7 German, 12 French).
const char* const* ConfigTextsFor(LANGID language);
// The box for a test that ended without a recommendation, in the language of a table of texts: a format
// for videocheck's exit code.
const char* IncompleteTestText(const char* const* texts);

// Runs videocheck (installed copy first, then the CD's) with the word's window and hardware choices, the
// resolution and the show-test flag, and applies the recommendation it returns to the word. A failure
// leaves the word as it was and tells the player in a box.
void RecommendationTest(uint32_t* word, const char* widthText, const char* heightText, int show);

// A recommendation has at most one sound level (none recommends the Limited one) and no bit beyond those
// videocheck sets; any other exit code of videocheck is one of its failures.
bool IsRecommendationMask(int32_t code);
// The word with the options of the mask: the twelve option bits as the mask has them, and its sound level.
uint32_t ApplyRecommendation(uint32_t word, uint32_t mask);

INT_PTR VideoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);
INT_PTR GameOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam);

struct VideoPage {
    static void SetTexts(HWND page);
    static void Init(HWND page);
    static void Read(HWND page);
    static void FillModeList(HWND page, int hardware);
    static void ParseResolution(HWND page, int index);
};

struct GameOptionsPage {
    static void SetTexts(HWND page);
    static void Show(HWND page, uint32_t word);
    static void Read(HWND page, uint32_t* word);
};

int SetCheckBox(HWND page, int id, int state);
int IsCheckBoxChecked(HWND page, int id);
void ReadCheckBoxFlag(HWND page, int id, uint32_t* word, uint32_t bit);
