/*
 * Runs a two-page property sheet that edits the settings word, with the shared state in
 * g_ConfigSheet. ConfigDialog fills that state before the sheet opens, the page procedures carry
 * values between the controls and the word, and OK hands the word back. RunTest starts the
 * external videocheck program with the chosen video settings and merges its exit code into the
 * option bits. testRun links the two pages: a change of video settings clears it, and the next
 * page switch or OK then repeats the test.
 */
#include "frontend/config_sheet.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/config_flags.h"
#include "base/file_access.h"
#include "base/setup_key.h"
#include "base/system_language.h"
#include "display/system_probe.h"
#include "engine/display_devices.h"
#include "frontend/config_dialog.h"
#include "shim/crt.h"

SHIM_DIALOG_RESOURCE(kVideoPageTemplate, kVideoPageResource)
SHIM_DIALOG_RESOURCE(kOptionsPageTemplate, kOptionsPageResource)
SHIM_BITMAP_RESOURCE(MAKEINTRESOURCEA(kBannerBitmap), kBannerResource.data(), kBannerResource.size())

ConfigSheetState g_ConfigSheet;

namespace {

// LB_FINDSTRING compares from the start of a line, so the leading blanks must match those in the
// mode list.
constexpr const char* kFirstResolution = "   ( 640x480), 16 bpp";

// A Game Options control and the settings bit it shows.
struct OptionBox {
    int id;
    uint32_t bit;
};
// The option bits the test sets or clears, each with its check box.
constexpr OptionBox kOptionBoxes[] = {
    {OptionsId::Ice, ConfigBit::IceTextures},
    {OptionsId::Glass, ConfigBit::Glass},
    {OptionsId::Benches, ConfigBit::Benches},
    {OptionsId::Boards, ConfigBit::Boards},
    {OptionsId::Crowd, ConfigBit::Crowd},
    {OptionsId::Shadows, ConfigBit::Shadows},
    {OptionsId::Perspective, ConfigBit::Perspective},
    {OptionsId::Announcer, ConfigBit::Announcer},
    {OptionsId::CrowdSound, ConfigBit::CrowdSound},
    {OptionsId::SoundEffects, ConfigBit::SoundEffects},
    {OptionsId::Music, ConfigBit::Music},
    {OptionsId::Organ, ConfigBit::Organ},
};
// The sound levels' buttons, of which one is checked.
constexpr OptionBox kLevelButtons[] = {{OptionsId::Limited, ConfigBit::LevelLimited},
                                       {OptionsId::Normal, ConfigBit::LevelNormal},
                                       {OptionsId::Enhanced, ConfigBit::LevelEnhanced}};
// The sound levels, and a fourth bit no level uses, that every level clears.
constexpr uint32_t kLevelBits = 0xF00000;

// Which text each control shows.
struct Caption {
    int id;
    int slot;
};
// Slots index the text table of the chosen language, so the tables must keep the same order in
// each language.
constexpr Caption kVideoCaptions[] = {{VideoId::Heading, 11},      {VideoId::WindowGroup, 12},
                                      {VideoId::FullScreen, 13},   {VideoId::Window, 14},
                                      {VideoId::RunTypeGroup, 15}, {VideoId::Software, 16},
                                      {VideoId::Hardware, 17},     {VideoId::ResolutionGroup, 18}};
constexpr Caption kOptionsCaptions[] = {
    {OptionsId::Invitation, 20}, {OptionsId::ResultNote, 21},  {OptionsId::TestButton, 22},
    {OptionsId::DrawnGroup, 23}, {OptionsId::Ice, 24},         {OptionsId::Glass, 25},
    {OptionsId::Benches, 26},    {OptionsId::Boards, 27},      {OptionsId::Crowd, 28},
    {OptionsId::Shadows, 29},    {OptionsId::Perspective, 30}, {OptionsId::SoundGroup, 31},
    {OptionsId::Limited, 32},    {OptionsId::Normal, 33},      {OptionsId::Enhanced, 34},
    {OptionsId::Announcer, 35},  {OptionsId::CrowdSound, 36},  {OptionsId::SoundEffects, 37},
    {OptionsId::Music, 38},      {OptionsId::Organ, 39}};

// The bits videocheck's recommendation may hold: the option bits, the lower-resolution advice and the
// sound levels.
constexpr uint32_t kMaskBits = ConfigBit::DrawnObjects | ConfigBit::Perspective | ConfigBit::SoundOptions |
                               ConfigBit::AdviseLowerResolution | ConfigBit::SoundLevels;

// Needs g_ConfigSheet.texts, which ConfigDialog sets before the pages are created.
void SetCaptions(HWND page, const Caption* captions, size_t count) {
    for (size_t i = 0; i < count; ++i)
        SetDlgItemTextA(page, captions[i].id, g_ConfigSheet.texts[captions[i].slot]);
}

void Enable(HWND page, int id, bool on) {
    EnableWindow(GetDlgItem(page, id), on ? TRUE : FALSE);
}

LRESULT ListMessage(HWND page, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
    return SendDlgItemMessageA(page, VideoId::ModeList, message, wParam, lParam);
}

// The test counts as run even when videocheck could not be started or recommended nothing. That
// keeps its error message from returning at each page switch until a video setting changes.
void RunTest(int show) {
    RecommendationTest(&g_ConfigSheet.word, g_ConfigSheet.widthText, g_ConfigSheet.heightText, show);
    g_ConfigSheet.testRun = 1;
}

// Serves failures of both _spawnv and _getcwd; an errno without a case of its own gets the default
// text.
const char* StartFailureText(int error) {
    switch (error) {
    case ENOENT:
        return "File or path is not found";
    case E2BIG:
        return "Argument list exceeds 1024 bytes";
    case ENOEXEC:
        return "Specified file is not executable or has invalid executable-file format";
    case ENOMEM:
        return "Not enough memory is available to execute new process";
    case EINVAL:
        return "mode argument is invalid";
    default:
        return "DOU! I don't know what's wrong!!!!?";
    }
}

// Runs "<folder>\videocheck.exe" from its folder and answers its exit code; -1 with errno set when it
// could not be started.
int32_t RunVideoCheck(const std::string& folder, const char* const* arguments) {
    // A folder that cannot be entered is reported like a missing program, so the caller can move
    // on to the next place.
    if (_chdir(folder.c_str()) != 0) {
        errno = ENOENT;
        return -1;
    }
    const std::string program = folder + "\\videocheck.exe";
    // A successful call need not reset errno, so it is cleared first. Afterwards -1 with errno
    // still 0 can only be the child's own exit code.
    errno = 0;
    // P_WAIT blocks until the child ends and answers its exit code; the argument array must end
    // with a null pointer.
    const intptr_t result = _spawnv(P_WAIT, program.c_str(), arguments);
    if (result == -1 && errno != 0)
        return -1;
    const int32_t code = static_cast<int32_t>(result);
    // A child that returned -1 itself is not a start failure.
    if (code == -1)
        errno = 0;
    return code;
}

// Sets one bit and keeps the others by reading the value, changing it and writing it back. When
// the key cannot be opened or the value is not read, nothing is written.
void MarkConfigured() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SetupKey::kProduct, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return;
    uint32_t flags = 0;
    // Writing after any other answer would store the new bit alone and could drop flags that were
    // already there.
    if (SetupKey::ReadSetupBitflag(key, flags) == SetupKey::FlagsFound::Read) {
        flags |= SetupBitflag::kConfigured3D;
        RegSetValueExA(key, SetupKey::kSetupBitflag, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags),
                       sizeof flags);
    }
    RegCloseKey(key);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

const char* const* ConfigTextsFor(LANGID language) {
    // English has no return of its own, so it shares the final one with any value outside the
    // cases.
    switch (LanguageOf(language)) {
    case Language::German:
        return ConfigTexts::German;
    case Language::French:
        return ConfigTexts::French;
    case Language::English:
        break;
    }
    return ConfigTexts::English;
}

uint32_t ConfigDialog(HINSTANCE instance, HWND parent, uint32_t word) {
    // Starting from a fresh state keeps a second opening from inheriting the last test mark,
    // resolution or texts. The fields below must be set before PropertySheetA, because the pages
    // read them in WM_INITDIALOG.
    g_ConfigSheet = ConfigSheetState{};
    g_ConfigSheet.word = word;
    g_ConfigSheet.texts = ConfigTextsFor(GetSystemDefaultLangID());
    g_ConfigSheet.instance = instance;
    g_ConfigSheet.icon = LoadIconA(instance, MAKEINTRESOURCEA(kSheetIcon));

    PROPSHEETPAGEA pages[2] = {};
    const struct {
        WORD dialog, icon;
        int title;
        DLGPROC procedure;
    } kPages[2] = {{kVideoPageTemplate, kVideoPageIcon, kTextVideoTitle, VideoPageProc},
                   {kOptionsPageTemplate, kOptionsPageIcon, kTextOptionsTitle, GameOptionsPageProc}};
    for (int i = 0; i < 2; ++i) {
        pages[i].dwSize = sizeof(PROPSHEETPAGEA);
        // These flags make the sheet read pszIcon as a resource and take pszTitle instead of the
        // template's caption.
        pages[i].dwFlags = PSP_USEICONID | PSP_USETITLE;
        pages[i].hInstance = instance;
        pages[i].pszTemplate = MAKEINTRESOURCEA(kPages[i].dialog);
        pages[i].pszIcon = MAKEINTRESOURCEA(kPages[i].icon);
        pages[i].pszTitle = g_ConfigSheet.texts[kPages[i].title];
        pages[i].pfnDlgProc = kPages[i].procedure;
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof header;
    // PSH_PROPSHEETPAGE says that ppsp points to an array of pages rather than handles,
    // PSH_USEHICON selects hIcon, and PSH_NOAPPLYNOW removes the Apply button.
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_USEHICON | PSH_NOAPPLYNOW;
    header.hwndParent = parent;
    header.hInstance = instance;
    header.hIcon = g_ConfigSheet.icon;
    header.pszCaption = g_ConfigSheet.texts[kTextSheetCaption];
    header.nPages = 2;
    header.nStartPage = 0;
    header.ppsp = pages;
    // A sheet that could not be made (-1) is no OK either: nothing is saved.
    if (PropertySheetA(&header) <= 0)
        return 0;
    // Reached only after a positive answer from the sheet, so cancelling leaves the registry as it
    // was.
    MarkConfigured();
    return g_ConfigSheet.word;
}

// Tells a recommendation from an error code, since videocheck uses its exit code for both. A
// negative number, a bit outside kMaskBits or two sound levels at once rules a recommendation out;
// 0 is accepted.
bool IsRecommendationMask(int32_t code) {
    const auto mask = static_cast<uint32_t>(code);
    if (code < 0 || (mask & ~kMaskBits) != 0)
        return false;
    // No sound level at all recommends the Limited one.
    const uint32_t level = mask & kLevelBits;
    return level == 0 || level == ConfigBit::LevelLimited || level == ConfigBit::LevelNormal ||
           level == ConfigBit::LevelEnhanced;
}

// Replaces the option bits and the sound level and passes the word's other bits through. A mask of
// 0 clears each option in kOptionBoxes and selects the Limited level.
uint32_t ApplyRecommendation(uint32_t word, uint32_t mask) {
    for (const OptionBox& box : kOptionBoxes)
        word = (mask & box.bit) ? word | box.bit : word & ~box.bit;
    // The old level goes first, so exactly one level is set on return.
    word &= ~kLevelBits;
    if (mask & ConfigBit::LevelEnhanced)
        return word | ConfigBit::LevelEnhanced;
    if (mask & ConfigBit::LevelNormal)
        return word | ConfigBit::LevelNormal;
    return word | ConfigBit::LevelLimited;
}

// Builds videocheck's command line from the word, tries the program in two places, and changes the
// word only when the exit code passes IsRecommendationMask. Each failure shows a message and
// leaves the word alone.
void RecommendationTest(uint32_t* word, const char* widthText, const char* heightText, int show) {
    const bool window = (*word & ConfigBit::Window) != 0;
    // The order is fixed by what videocheck is given: program name, window, hardware, width,
    // height, show. A window is tested at 640 x 480 whatever the list says.
    const char* arguments[] = {"videocheck.exe",
                               window ? "1" : "0",
                               (*word & ConfigBit::Hardware) ? "1" : "0",
                               window ? "640" : widthText,
                               window ? "480" : heightText,
                               show > 0 ? "1" : "0",
                               nullptr};

    // RunVideoCheck changes the current folder, so the drive and folder are remembered here and
    // restored after the last attempt.
    char saved[_MAX_PATH];
    const int drive = _getdrive();
    if (!_getcwd(saved, sizeof saved)) {
        // Without the way back, "data.hcf" would later be written in videocheck's folder.
        MessageBoxA(nullptr, StartFailureText(errno), "Error", MB_OK);
        return;
    }
    // The CD's copy first, then the installed one.
    int32_t result = RunVideoCheck(std::string{FileAccess::cdDrive, ':'} + "\\util", arguments);
    // Copied at once, because later library calls may overwrite errno.
    int startError = errno;
    // Only a failed start leads to the second place. A child that ran and returned -1 has errno 0
    // and is not run again.
    if (result == -1 && startError != 0) {
        const std::string installed =
            std::string{FileAccess::installDrive, ':'} + FileAccess::installPath + "util";
        result = RunVideoCheck(installed, arguments);
        startError = errno;
    }
    // Restored before the result is examined, so the returns below all leave the program in its
    // old folder.
    _chdrive(drive);
    _chdir(saved);

    if (result == -1 && startError != 0) {
        MessageBoxA(nullptr, StartFailureText(startError), "Error", MB_OK);
        return;
    }
    // This has to come before the mask test, which would reject -2 as negative and show the
    // general message instead.
    if (result == -2) {
        MessageBoxA(nullptr, g_ConfigSheet.texts[kTextBadArguments], nullptr, MB_OK);
        return;
    }
    if (!IsRecommendationMask(result)) {
        // videocheck failed on the way (no 16-bit desktop, no render driver, a display that gave up): its
        // exit code recommends nothing.
        char text[96];
        // The text serves as the format string, so it must take exactly one int; snprintf cuts a
        // result longer than 95 characters.
        std::snprintf(text, sizeof text, IncompleteTestText(g_ConfigSheet.texts), result);
        MessageBoxA(nullptr, text, nullptr, MB_OK);
        return;
    }
    const auto mask = static_cast<uint32_t>(result);
    *word = ApplyRecommendation(*word, mask);
    // The advice concerns full-screen modes only, as a window has a fixed size. With list entry 0
    // selected there is no earlier entry to move to, so the other text is shown.
    if (!(*word & ConfigBit::Window) && (mask & ConfigBit::AdviseLowerResolution))
        MessageBoxA(nullptr,
                    g_ConfigSheet.texts[g_ConfigSheet.resolutionIndex != 0 ? kTextAdviceSmallerResolution
                                                                           : kTextAdvice2DGame],
                    g_ConfigSheet.texts[kTextAdviceCaption], MB_OK | MB_ICONEXCLAMATION);
}

// ---------------------------------------------------------------------------------------------------------
// Check boxes

int SetCheckBox(HWND page, int id, int state) {
    CheckDlgButton(page, id, state ? BST_CHECKED : BST_UNCHECKED);
    return state;
}

int IsCheckBoxChecked(HWND page, int id) {
    // Comparing with BST_CHECKED makes an indeterminate box count as unchecked.
    return IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0;
}

// Writes the bit both ways, so a box the user cleared also clears its bit.
void ReadCheckBoxFlag(HWND page, int id, uint32_t* word, uint32_t bit) {
    if (IsCheckBoxChecked(page, id))
        *word |= bit;
    else
        *word &= ~bit;
}

// ---------------------------------------------------------------------------------------------------------
// Video Settings

void VideoPage::SetTexts(HWND page) {
    SetCaptions(page, kVideoCaptions, std::size(kVideoCaptions));
}

// Draws the page from the word. It runs at creation and again at each activation, so it must set
// both states of each button and not rely on what the template or an earlier visit left. The
// closing Read then brings the enabled states and resolution texts into line.
void VideoPage::Init(HWND page) {
    const char* const* texts = g_ConfigSheet.texts;
    const uint32_t word = g_ConfigSheet.word;
    uint32_t mhz = 0;
    int32_t cpuClass = 0;
    GetCpuInfo(&mhz, &cpuClass);
    // The processor class is the index: class 5 at 200 MHz adds \" Pentium \" and \"200 MHz\" to
    // the label. Classes outside 2..6 add no name.
    static const char* const kClassNames[] = {"", "", " 286", " 386", " 486", " Pentium ", " Pentium Pro "};
    char cpu[128];
    std::snprintf(cpu, sizeof cpu, "%s%s%d MHz", texts[kTextCpu],
                  cpuClass >= 2 && cpuClass <= 6 ? kClassNames[cpuClass] : "", static_cast<int>(mhz));
    SetDlgItemTextA(page, VideoId::CpuLabel, cpu);
    SetDlgItemTextA(page, VideoId::MmxLabel,
                    texts[(word & ConfigBit::Mmx) ? kTextMmxFound : kTextMmxNotFound]);
    // Hardware3D says what was found, while Hardware further down says what is chosen.
    if (word & ConfigBit::Hardware3D) {
        SetDlgItemTextA(page, VideoId::Hardware3DLabel, texts[kText3DFound]);
        CheckDlgButton(page, VideoId::Hardware, BST_CHECKED);
    } else {
        SetDlgItemTextA(page, VideoId::Hardware3DLabel, texts[kText3DNotFound]);
        CheckDlgButton(page, VideoId::Software, BST_CHECKED);
        Enable(page, VideoId::Hardware, false);
    }
    const bool window = (word & ConfigBit::Window) != 0;
    CheckDlgButton(page, VideoId::Window, window ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, VideoId::FullScreen, window ? BST_UNCHECKED : BST_CHECKED);
    // The stored choice decides the final check marks, over those set from detection above. Both
    // buttons are set because CheckDlgButton does not clear the others in a group.
    const bool hardware = (word & ConfigBit::Hardware) != 0;
    CheckDlgButton(page, VideoId::Hardware, hardware ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, VideoId::Software, hardware ? BST_UNCHECKED : BST_CHECKED);
    FillModeList(page, hardware ? 1 : 0);
    Read(page);
}

// Turns the radio buttons into bits and enables or disables the controls that depend on them. The
// order matters: the window branch may change the renderer buttons, which the two branches after
// it then read.
void VideoPage::Read(HWND page) {
    uint32_t& word = g_ConfigSheet.word;
    if (IsCheckBoxChecked(page, VideoId::FullScreen)) {
        word = (word & ~ConfigBit::Window) | ConfigBit::FullScreen;
        Enable(page, VideoId::ModeList, true);
        // The button comes back only when 3D hardware was found; otherwise it stays disabled as
        // Init left it.
        if (word & ConfigBit::Hardware3D)
            Enable(page, VideoId::Hardware, true);
    }
    if (IsCheckBoxChecked(page, VideoId::Window)) {
        word = (word & ~ConfigBit::FullScreen) | ConfigBit::Window;
        Enable(page, VideoId::ModeList, false);
        Enable(page, VideoId::Hardware, false);
        // With Window and Hardware both checked, this moves the mark to Software, so the next
        // branch clears the Hardware bit and the last one is skipped, all in the same pass.
        CheckDlgButton(page, VideoId::Hardware, BST_UNCHECKED);
        CheckDlgButton(page, VideoId::Software, BST_CHECKED);
    }
    if (IsCheckBoxChecked(page, VideoId::Software)) {
        word = (word & ~ConfigBit::Hardware) | ConfigBit::Software;
        Enable(page, VideoId::Window, true);
    }
    if (IsCheckBoxChecked(page, VideoId::Hardware)) {
        word = (word & ~ConfigBit::Software) | ConfigBit::Hardware;
        // Hardware rendering excludes a window, just as the window branch disables Hardware;
        // choosing Software opens the way back.
        Enable(page, VideoId::Window, false);
    }
    ParseResolution(page, g_ConfigSheet.resolutionIndex);
}

// Rebuilds the list for one renderer and keeps the selection by position, not by text, so the same
// index may stand for another mode afterwards.
void VideoPage::FillModeList(HWND page, int hardware) {
    ListCurrentDisplayModes(g_ConfigSheet.modeList, sizeof g_ConfigSheet.modeList, hardware);
    // Must be read before LB_RESETCONTENT, which drops the selection with the lines. A list filled
    // for the first time has none and gives -1.
    const LRESULT selected = ListMessage(page, LB_GETCURSEL);
    int& index = g_ConfigSheet.resolutionIndex;
    index = selected == LB_ERR ? -1 : static_cast<int>(selected);
    ListMessage(page, LB_RESETCONTENT);
    std::string line;
    // The terminating zero ends a line just as a newline does, so a last line without a newline is
    // still added; empty lines are skipped.
    for (const char* c = g_ConfigSheet.modeList;; ++c) {
        if (*c == '\n' || *c == '\0') {
            if (!line.empty())
                ListMessage(page, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
            line.clear();
            if (*c == '\0')
                break;
        } else {
            line += *c;
        }
    }
    if (index == -1) {
        // A start index of -1 searches from the top. If 640x480 is not listed, the first entry is
        // taken.
        const LRESULT found = ListMessage(page, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                          reinterpret_cast<LPARAM>(kFirstResolution));
        index = found == LB_ERR ? 0 : static_cast<int>(found);
    }
    // Keeps the index inside a shorter list: index 7 with 5 entries becomes 4. An empty list gives
    // -1, which makes LB_SETCURSEL clear the selection.
    const int count = static_cast<int>(ListMessage(page, LB_GETCOUNT));
    if (index > count - 1)
        index = count - 1;
    ListMessage(page, LB_SETCURSEL, static_cast<WPARAM>(index));
}

// Copies the width and height of a list line into the texts passed to videocheck. An invalid
// index, an overlong line or a line of another shape leaves the previous texts in place.
void VideoPage::ParseResolution(HWND page, int index) {
    char line[64];
    const LRESULT length = ListMessage(page, LB_GETTEXTLEN, static_cast<WPARAM>(index));
    // LB_GETTEXT writes a terminating zero too, so at most 63 characters fit the buffer.
    if (index < 0 || length == LB_ERR || length <= 0 || length >= static_cast<LRESULT>(sizeof line))
        return;
    ListMessage(page, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(line));
    ParseCurrentDisplayMode(line);
    // " 640" for 640: the width keeps the line's blank.
    const char* open = std::strchr(line, '(');
    // Each search starts after the last find and passes a null on, so testing close alone covers
    // all three.
    const char* x = open ? std::strchr(open + 1, 'x') : nullptr;
    const char* close = x ? std::strchr(x + 1, ')') : nullptr;
    if (!close || x - open - 1 >= static_cast<long>(sizeof g_ConfigSheet.widthText) ||
        close - x - 1 >= static_cast<long>(sizeof g_ConfigSheet.heightText))
        return;
    // In \"( 640x480)\" the width spans 4 characters and the height 3. The precision stops the
    // copy there, as neither part ends with a zero in the line.
    std::snprintf(g_ConfigSheet.widthText, sizeof g_ConfigSheet.widthText, "%.*s",
                  static_cast<int>(x - open - 1), open + 1);
    std::snprintf(g_ConfigSheet.heightText, sizeof g_ConfigSheet.heightText, "%.*s",
                  static_cast<int>(close - x - 1), x + 1);
}

INT_PTR VideoPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        VideoPage::SetTexts(page);
        VideoPage::Init(page);
        // A first silent test puts recommended options into the word before the second page is
        // shown.
        RunTest(0);
        return 1;
    case WM_NOTIFY: {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == PSN_SETACTIVE) {
            // Redraws from the word each time the user comes back to this page.
            VideoPage::Init(page);
        } else if (code == PSN_APPLY) {
            VideoPage::Read(page);
            // OK can be pressed here without visiting the other page, so changed video settings
            // are tested now.
            if (!g_ConfigSheet.testRun)
                RunTest(0);
        }
        return 1;
    }
    case WM_COMMAND:
        // Only the control's id is examined, not the notification code.
        switch (LOWORD(wParam)) {
        case VideoId::ModeList: {
            // The last recommendation was made for another mode, so it no longer counts.
            g_ConfigSheet.testRun = 0;
            const LRESULT selected = ListMessage(page, LB_GETCURSEL);
            // Stored before the Read below, because ParseResolution works from this index.
            g_ConfigSheet.resolutionIndex = selected == LB_ERR ? -1 : static_cast<int>(selected);
            break;
        }
        case VideoId::Software:
            // The modes depend on the renderer, so the list is rebuilt before Read takes the
            // resolution from it.
            VideoPage::FillModeList(page, 0);
            g_ConfigSheet.testRun = 0;
            break;
        case VideoId::Hardware:
            VideoPage::FillModeList(page, 1);
            g_ConfigSheet.testRun = 0;
            break;
        case VideoId::Window:
        case VideoId::FullScreen:
            g_ConfigSheet.testRun = 0;
            break;
        default:
            return 1;
        }
        // Tells the sheet that this page has changes to be applied.
        SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
        VideoPage::Read(page);
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Game Options

void GameOptionsPage::SetTexts(HWND page) {
    SetCaptions(page, kOptionsCaptions, std::size(kOptionsCaptions));
}

void GameOptionsPage::Show(HWND page, uint32_t word) {
    for (const OptionBox& box : kOptionBoxes)
        SetCheckBox(page, box.id, (word & box.bit) != 0);
    for (const OptionBox& level : kLevelButtons)
        SetCheckBox(page, level.id, (word & level.bit) != 0);
}

// Takes the boxes into the word. When no level button is checked, the word keeps the level it had.
void GameOptionsPage::Read(HWND page, uint32_t* word) {
    for (const OptionBox& box : kOptionBoxes)
        ReadCheckBoxFlag(page, box.id, word, box.bit);
    for (const OptionBox& level : kLevelButtons)
        if (IsCheckBoxChecked(page, level.id))
            *word = (*word & ~kLevelBits) | level.bit;
}

INT_PTR GameOptionsPageProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        GameOptionsPage::SetTexts(page);
        GameOptionsPage::Show(page, g_ConfigSheet.word);
        return 1;
    case WM_NOTIFY: {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        if (code == PSN_SETACTIVE) {
            SendMessageA(GetDlgItem(GetParent(page), IDOK), WM_KILLFOCUS, 1, 0);
            // A test is due when video settings changed since the last one. It must run before
            // Show, because it rewrites the option bits that Show displays.
            if (!g_ConfigSheet.testRun) {
                RunTest(0);
                ShowWindow(GetDlgItem(page, OptionsId::ResultNote), SW_HIDE);
            }
            GameOptionsPage::Show(page, g_ConfigSheet.word);
        } else if (code == PSN_APPLY || code == PSN_RESET) {
            // PSN_RESET reads the boxes as well, but a cancelled sheet makes ConfigDialog answer
            // 0, so the word is then dropped.
            GameOptionsPage::Read(page, &g_ConfigSheet.word);
        }
        return 1;
    }
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == OptionsId::TestButton) {
            // The button always tests, with the show argument at 1, and a valid recommendation
            // replaces the user's own choices. Show then brings the boxes into line.
            RunTest(1);
            GameOptionsPage::Show(page, g_ConfigSheet.word);
            ShowWindow(GetDlgItem(page, OptionsId::ResultNote), SW_SHOW);
        } else if ((id >= OptionsId::Limited && id <= OptionsId::Enhanced) || id == OptionsId::Benches ||
                   id == OptionsId::SoundEffects ||
                   (id >= OptionsId::Boards && id <= OptionsId::Perspective)) {
            // The range tests above rely on the order of the OptionsId values. Read takes in all
            // the boxes at once, so a click here also picks up boxes outside those ranges.
            SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
            GameOptionsPage::Read(page, &g_ConfigSheet.word);
        }
        return 1;
    }
    default:
        return 0;
    }
}
