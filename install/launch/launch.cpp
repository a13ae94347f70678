// launch: the chooser between the 2D and the 3D game. It proposes a default by the processor's type and
// speed, remembers nothing itself (the installed games and the 3D configuration come from SetupBitflag)
// and starts the chosen game without waiting for it.
#include "install/launch/launch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "base/setup_key.h"
#include "install/common/launcher.h"

namespace {

using Launcher::Language;

// The tables below fill the fields by position, so a field added here needs its text at the same
// place in all three.
struct ChooserTexts {
    const char* title;
    const char* group;
    const char* play2D;
    const char* play3D;
    const char* skip;
    const char* ok;
    const char* cancel;
};

constexpr ChooserTexts kEnglish{"KTX Frostline(tm) 98 Startup",
                                "Your Choices",
                                "Play the 2D Version",
                                "Play the 3D Version",
                                "Skip the 3D Configuration",
                                "&OK",
                                "&Cancel"};
constexpr ChooserTexts kFrench{
    "KTX Frostline(tm) 98 Menu du debut", "Votre Choix", "Jouer la version 2D", "Jouer la version 3D",
    "Passer la configuration 3D",         "&OK",         "&Canceller"};
// The literal breaks after \xDC because a hex escape takes every hex digit that follows, and the B
// and E of the next letters are hex digits too.
constexpr ChooserTexts kGerman{"KTX FROSTLINE(TM) 98 START",
                               "IHRE AUSWAHL",
                               "2D-VERSION SPIELEN",
                               "3D-VERSION SPIELEN",
                               "3D-KONFIGURATION \xDC"
                               "BERSPRINGEN",
                               "&OK",
                               "&ABBRUCH"};

// WinMain sets this before it opens the dialog, since WM_INITDIALOG already reads it.
const ChooserTexts* s_texts = &kEnglish;
// Kept between messages: WM_INITDIALOG sets the proposal, a radio button's click replaces it and
// OK acts on it.
int s_choice = kChoiceNone;
// Pictures shown so far in the current turn, 0 to 12; the timer wraps 12 back to 0 before use.
int s_animation = 0;

// A 3D game is proposed from this speed on (with a Pentium or better).
constexpr int kFast3DMHz = 130;
constexpr int kPentium = 5;

constexpr char kOtherError[] = "DOU! I don't know what's wrong!!!!?";

// Processor cycles of one pass of the delay loop, by processor type code.
constexpr int kCyclesPerPass[8] = {0, 0, 0, 115, 47, 43, 38, 38};
// Has to fit the 16-bit counter of DelayLoop. The largest product with the table, 115 * 4000 =
// 460000 cycles, fits an int.
constexpr int kDelayPasses = 4000;
// Interruptions can only lengthen a run, so the shortest of several is nearest to the loop's own
// time.
constexpr int kDelayRuns = 10;

// The program is passed twice, as the file to start and as its own first argument. P_NOWAIT
// returns at once, so -1 tells of a failed start only, not of how the game ended.
void Start(const char* program, const char* argument) {
    if (_spawnl(P_NOWAIT, program, program, argument, nullptr) == -1)
        Launcher::ShowSpawnError(errno, kOtherError);
}

} // namespace

uint32_t ReadSetupBitflag() {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, SetupKey::kProduct, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        return 0;
    // This zero is what callers get when the value is missing or is no word of flags, and then no
    // game is offered.
    uint32_t flags = 0;
    SetupKey::ReadSetupBitflag(key, flags);
    RegCloseKey(key);
    return flags;
}

void SetChooserTexts(HWND dialog) {
    SetWindowTextA(dialog, s_texts->title);
    SetDlgItemTextA(dialog, kIdGroup, s_texts->group);
    SetDlgItemTextA(dialog, kId2D, s_texts->play2D);
    SetDlgItemTextA(dialog, kId3D, s_texts->play3D);
    SetDlgItemTextA(dialog, kIdSkip, s_texts->skip);
    SetDlgItemTextA(dialog, kIdOk, s_texts->ok);
    SetDlgItemTextA(dialog, kIdCancel, s_texts->cancel);
}

int GetCpuType() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    // An unlisted processor gives 0, whose table entry is 0 cycles: its speed comes out as 0, and
    // with both games installed 2D is proposed.
    switch (info.dwProcessorType) {
    case PROCESSOR_INTEL_PENTIUM:
        return 5;
    case PROCESSOR_INTEL_486:
        return 4;
    case PROCESSOR_INTEL_386:
        return 3;
    default:
        return 0;
    }
}

int TimeDelayLoop(int cycles, int64_t* microseconds) {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    *microseconds = 0;
    // A counter slower than 10 Hz cannot time the loop: no speed.
    if (frequency.QuadPart / 10 == 0)
        return 0;
    int64_t best = INT64_MAX;
    for (int run = 0; run < kDelayRuns; ++run) {
        LARGE_INTEGER before{};
        LARGE_INTEGER after{};
        QueryPerformanceCounter(&before);
        DelayLoop(kDelayPasses);
        QueryPerformanceCounter(&after);
        best = std::min<int64_t>(best, after.QuadPart - before.QuadPart);
    }
    // Dividing by a tenth of the frequency keeps the product ten times smaller than scaling by a
    // million would; adding half the divisor rounds. At 1193182 Hz the tenth is 119318, and 1551
    // ticks give 155159659 / 119318 = 1300 microseconds, where plain truncation would give 1299.
    const int64_t tenth = frequency.QuadPart / 10;
    *microseconds = (best * 100000 + tenth / 2) / tenth;
    // A run that rounds to no time at all would make the division below divide by zero.
    if (*microseconds <= 0)
        return 0;
    // Cycles per microsecond are MHz: a Pentium's 43 * 4000 = 172000 cycles in 1300 microseconds
    // give 132.
    return static_cast<int>(RoundedQuotient(cycles, *microseconds));
}

// Meant for a dividend of 0 or more and a positive divisor. For 5 / 3 the remainder 2 doubles to
// 4, more than 3, so 1 becomes 2; for 3 / 2 it doubles to exactly 2 and the quotient stays 1.
int64_t RoundedQuotient(int64_t dividend, int64_t divisor) {
    const int64_t quotient = dividend / divisor;
    return dividend % divisor * 2 > divisor ? quotient + 1 : quotient;
}

// On x86 passes must be 1 to 65535: the count is cut to 16 bits and decremented before it is
// tested, so 0 would run 65536 passes.
void DelayLoop(int passes) {
#if defined(__x86_64__) || defined(__i386__)
    // The pass whose cycle counts the table gives: a bit scan, a 16-bit decrement and a jump back.
    uint16_t count = static_cast<uint16_t>(passes);
    // Only the top bit is set, so the scan, which starts at bit 0, has the whole word to cross.
    const uint32_t value = 0x80000000u;
    // The decrement comes after the scan because both set the zero flag and the jump must see the
    // decrement's. The scan's result is unused, so volatile is what keeps the loop from being
    // optimized away.
    asm volatile("1:\n\tbsf %1, %%eax\n\tdec %w0\n\tjnz 1b" : "+r"(count) : "r"(value) : "eax", "cc");
#else
    // The volatile counter keeps the compiler from dropping the empty loop.
    for (volatile int i = 0; i < passes; i = i + 1) {
    }
#endif
}

int EstimateCpuMHz(int type) {
    // A type outside the table counts as 0 cycles instead of reading past it; the loop is still
    // timed, but the speed is 0.
    const int cycles = type >= 0 && type < 8 ? kCyclesPerPass[type] * kDelayPasses : 0;
    int64_t microseconds = 0;
    return TimeDelayLoop(cycles, &microseconds);
}

void EstimateCpu(int* mhz, int* type) {
    *type = GetCpuType();
    *mhz = EstimateCpuMHz(*type);
}

void SetControlBitmap(HWND dialog, int control, const char* name, int width, int height) {
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), name, IMAGE_BITMAP, width, height,
                              LR_CREATEDIBSECTION | LR_LOADMAP3DCOLORS | LR_LOADTRANSPARENT);
    // The control hands back the picture it held and does not free it. Without the delete below,
    // each timer tick would leak a bitmap.
    const LRESULT previous =
        SendDlgItemMessageA(dialog, control, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(image));
    if (previous)
        DeleteObject(reinterpret_cast<HGDIOBJ>(previous));
}

bool IsCheckBoxChecked(HWND dialog, int control) {
    return SendDlgItemMessageA(dialog, control, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

int DefaultChoice(uint32_t flags, int cpuType, int mhz) {
    const bool has2D = flags & SetupBitflag::kGame2D;
    const bool has3D = flags & SetupBitflag::kGame3D;
    if (has3D && !has2D)
        return kChoice3D;
    if (has2D && !has3D)
        return kChoice2D;
    // Both conditions must hold: type 5 at 133 MHz gets 3D, while type 5 at 129 MHz or type 4 at
    // 200 MHz gets 2D.
    if (has2D && has3D)
        return cpuType >= kPentium && mhz >= kFast3DMHz ? kChoice3D : kChoice2D;
    return kChoiceNone;
}

int CurrentChoice() {
    return s_choice;
}

INT_PTR ChooserProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG: {
        SetChooserTexts(dialog);
        const uint32_t flags = ReadSetupBitflag();
        int mhz = 0;
        int type = 0;
        EstimateCpu(&mhz, &type);
        EnableWindow(GetDlgItem(dialog, kId2D), (flags & SetupBitflag::kGame2D) != 0);
        EnableWindow(GetDlgItem(dialog, kId3D), (flags & SetupBitflag::kGame3D) != 0);
        // The box is usable, and then checked at first, only for a 3D game already configured:
        // flags 0x10FFE enable it, 0xFFE leave it grey and unchecked.
        const bool skip = (flags & SetupBitflag::kGame3D) && (flags & SetupBitflag::kConfigured3D);
        EnableWindow(GetDlgItem(dialog, kIdSkip), skip);
        CheckDlgButton(dialog, kIdSkip, skip ? BST_CHECKED : BST_UNCHECKED);
        // Checking a button by program sends no WM_COMMAND, so the choice is stored here as well
        // as shown below.
        s_choice = DefaultChoice(flags, type, mhz);
        if (s_choice == kChoice2D)
            CheckDlgButton(dialog, kId2D, BST_CHECKED);
        else if (s_choice == kChoice3D)
            CheckDlgButton(dialog, kId3D, BST_CHECKED);
        SetClassLongA(
            dialog, GCL_HICON,
            reinterpret_cast<LONG_PTR>(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(kIconLaunch))));
        // With no callback given, the ticks arrive in this procedure as WM_TIMER until WM_DESTROY
        // stops them.
        SetTimer(dialog, kAnimationTimer, kAnimationMs, nullptr);
        return 1;
    }
    case WM_TIMER: {
        const int index = s_animation % kPuckPictures;
        char name[16];
        // Index 0 names OSTRELPUCK01 and 11 names OSTRELPUCK12; 12 characters and the terminator
        // fit the 16 bytes.
        std::snprintf(name, sizeof name, "OSTRELPUCK%02d", index + 1);
        SetControlBitmap(dialog, kIdPicture, name, kPuckSize, kPuckSize);
        s_animation = index + 1;
        return 1;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kId2D:
            s_choice = kChoice2D;
            return 1;
        case kId3D:
            s_choice = kChoice3D;
            return 1;
        case kIdOk:
            // With no choice made neither branch runs, and OK just closes the dialog.
            if (s_choice == kChoice2D)
                Start(".\\game2d.exe", "99");
            else if (s_choice == kChoice3D)
                Start(".\\game3d.exe", IsCheckBoxChecked(dialog, kIdSkip) ? "-r0" : "-r1");
            EndDialog(dialog, 1);
            return 1;
        case kIdCancel:
            EndDialog(dialog, 0);
            return 1;
        default:
            return 1; // IDCANCEL from Escape or the close box among them: only OK and Cancel end it
        }
    case WM_DESTROY:
        KillTimer(dialog, kAnimationTimer);
        return 0;
    default:
        return 0;
    }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    switch (Launcher::ChooseLanguage(commandLine)) {
    case Language::German:
        s_texts = &kGerman;
        break;
    case Language::French:
        s_texts = &kFrench;
        break;
    case Language::English:
        s_texts = &kEnglish;
        break;
    }
    LoadIconA(instance, MAKEINTRESOURCEA(kIconLaunch));
    // Returns only once the dialog has ended. Its result is not used, so the exit code is 1 after
    // OK, after Cancel and when the dialog could not be shown.
    DialogBoxA(instance, MAKEINTRESOURCEA(kChooserDialog), nullptr, ChooserProc);
    return 1;
}
