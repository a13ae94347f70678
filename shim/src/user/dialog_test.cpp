#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "shim/windows.h"
#include "user/user_internal.h"

namespace shim {
namespace {

constexpr DWORD kShown = WS_VISIBLE | WS_CHILD;

const ShimDialogItem kFirstItems[] = {
    {"BUTTON", "One", 101, kShown | BS_AUTORADIOBUTTON | WS_GROUP, 10, 10, 50, 8},
    {"BUTTON", "Two", 102, kShown | BS_AUTORADIOBUTTON, 10, 20, 50, 8},
    {"BUTTON", "Box", 100, kShown | BS_GROUPBOX | WS_GROUP, 5, 5, 60, 30},
    {"BUTTON", "Three", 103, kShown | BS_AUTORADIOBUTTON, 10, 40, 50, 8},
    {"BUTTON", "Four", 104, kShown | BS_AUTORADIOBUTTON, 10, 50, 50, 8},
    {"BUTTON", "Check", 105, kShown | BS_AUTOCHECKBOX | WS_TABSTOP, 10, 60, 50, 8},
    {"LISTBOX", "", 106, kShown | LBS_NOTIFY | WS_VSCROLL, 80, 10, 60, 30},
    {"STATIC", "Hidden at first", 107, WS_CHILD | SS_LEFT, 80, 50, 60, 8},
    {"BUTTON", "Off", 108, kShown | WS_DISABLED | BS_PUSHBUTTON, 80, 60, 60, 12},
};
const ShimDialogTemplate kFirstPage = {901, 150, 80, "First", 8, "MS Sans Serif", kFirstItems, 9};
const ShimDialogItem kSecondItems[] = {{"BUTTON", "&Go", 201, kShown | BS_PUSHBUTTON, 10, 10, 50, 14}};
const ShimDialogTemplate kSecondPage = {902, 150, 80, "Second", 8, "MS Sans Serif", kSecondItems, 1};
SHIM_RESOURCE(kFirstPage)
SHIM_RESOURCE(kSecondPage)

std::vector<std::string> g_log;

std::string Describe(const char* page, UINT msg, WPARAM wParam, LPARAM lParam) {
    std::string s = page;
    if (msg == WM_INITDIALOG)
        return s + " init";
    if (msg == WM_NOTIFY) {
        const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
        return s + (code == PSN_SETACTIVE    ? " setactive"
                    : code == PSN_KILLACTIVE ? " killactive"
                    : code == PSN_APPLY      ? " apply"
                    : code == PSN_RESET      ? " reset"
                                             : " notify");
    }
    return s + " command " + std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam));
}

INT_PTR FirstProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_INITDIALOG && msg != WM_NOTIFY && msg != WM_COMMAND)
        return 0;
    g_log.push_back(Describe("first", msg, wParam, lParam));
    if (msg == WM_INITDIALOG) {
        CheckDlgButton(page, 101, BST_CHECKED);
        CheckDlgButton(page, 103, BST_CHECKED);
        for (const char* line : {"   ( 640x480), 16 bpp", "   ( 800x600), 16 bpp"})
            SendDlgItemMessageA(page, 106, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    if (msg == WM_COMMAND)
        SendMessageA(GetParent(page), PSM_CHANGED, reinterpret_cast<WPARAM>(page), 0);
    return 1;
}

INT_PTR SecondProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_INITDIALOG && msg != WM_NOTIFY && msg != WM_COMMAND)
        return 0;
    g_log.push_back(Describe("second", msg, wParam, lParam));
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == PSN_SETACTIVE)
        SendMessageA(GetDlgItem(GetParent(page), IDOK), WM_KILLFOCUS, 1, 0);
    return 1;
}

// What the first page's controls held when the sheet ended, read at PSN_APPLY or PSN_RESET.
struct Seen {
    UINT checks[5] = {};
    LRESULT selection = LB_ERR;
};
Seen g_seen;

INT_PTR FirstProcRecording(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY) {
        const UINT code = reinterpret_cast<NMHDR*>(lParam)->code;
        if (code == PSN_APPLY || code == PSN_RESET) {
            for (int i = 0; i < 5; ++i)
                g_seen.checks[i] = IsDlgButtonChecked(page, 101 + i);
            g_seen.selection = SendDlgItemMessageA(page, 106, LB_GETCURSEL, 0, 0);
        }
    }
    return FirstProc(page, msg, wParam, lParam);
}

class PropertySheet : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = testing::TempDir() + "shim_sheet_answers.txt";
        ASSERT_TRUE(is_headless());
        g_log.clear();
        g_seen = Seen{};
    }
    void TearDown() override {
        unsetenv("SHIM_ANSWERS");
        reset_answers();
        std::remove(path_.c_str());
    }
    void Answers(const char* text) {
        std::ofstream(path_) << text;
        setenv("SHIM_ANSWERS", path_.c_str(), 1);
        reset_answers();
    }
    INT_PTR Run(UINT startPage = 0) {
        PROPSHEETPAGEA pages[2] = {};
        pages[0] = {sizeof(PROPSHEETPAGEA), PSP_USETITLE, nullptr, MAKEINTRESOURCEA(901), {}, "Video",
                    FirstProcRecording, 0};
        pages[1] = {sizeof(PROPSHEETPAGEA), PSP_DEFAULT, nullptr, MAKEINTRESOURCEA(902), {}, nullptr,
                    SecondProc, 0};
        PROPSHEETHEADERA header{sizeof header, PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW, nullptr, nullptr, {},
                                "Test Sheet", 2, startPage, pages};
        testing::internal::CaptureStderr();
        const INT_PTR result = PropertySheetA(&header);
        stderr_ = testing::internal::GetCapturedStderr();
        return result;
    }
    std::string path_;
    std::string stderr_;
};

TEST_F(PropertySheet, ScriptedActionsReachThePagesAsTheSystemSendsThem) {
    Answers("propertysheet | *      | click 102\n"
            "propertysheet | *      | click 105\n"
            "propertysheet | *      | select 106 1\n"
            "propertysheet | test   | page Second\n"
            "propertysheet | second | click 201\n"
            "propertysheet | *      | OK\n");
    EXPECT_EQ(Run(), 1);
    const std::vector<std::string> expected = {
        "first init",   "first setactive",  "first command 102/0", "first command 105/0",
        "first command 106/1", "first killactive", "second init", "second setactive",
        "second command 201/0", "second killactive", "first apply", "second apply"};
    EXPECT_EQ(g_log, expected);
    // The click on 102 unchecked 101 of its group, but not 103 of the next.
    const UINT checks[5] = {BST_UNCHECKED, BST_CHECKED, BST_CHECKED, BST_UNCHECKED, BST_CHECKED};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(g_seen.checks[i], checks[i]) << 101 + i;
    EXPECT_EQ(g_seen.selection, 1);
    EXPECT_NE(stderr_.find("PropertySheet [Test Sheet] Second: click 201"), std::string::npos);
}

TEST_F(PropertySheet, CancelResetsOnlyThePagesShownAndAnswersZero) {
    Answers("propertysheet | * | click 101\n"
            "propertysheet | * | Cancel\n");
    EXPECT_EQ(Run(), 0);
    const std::vector<std::string> expected = {"first init", "first setactive", "first command 101/0",
                                               "first reset"};
    EXPECT_EQ(g_log, expected);
}

TEST_F(PropertySheet, ClicksThatCannotHappenAreSkippedAndNoAnswersMeansOk) {
    Answers("propertysheet | * | click 108\n"  // disabled
            "propertysheet | * | click 107\n"  // a hidden text
            "propertysheet | * | select 106 5\n"
            "propertysheet | * | page 7\n");
    EXPECT_EQ(Run(1), 1);
    const std::vector<std::string> expected = {"second init", "second setactive", "second killactive",
                                               "second apply"};
    EXPECT_EQ(g_log, expected);
    EXPECT_NE(stderr_.find("cannot 'click 108'"), std::string::npos);
    EXPECT_NE(stderr_.find("OK (no more answers)"), std::string::npos);
}

TEST_F(PropertySheet, ControlCallsWorkOnTheModel) {
    static struct {
        bool ran = false;
    } check;
    // Everything asked from within the page, while the sheet is up.
    auto proc = [](HWND page, UINT msg, WPARAM, LPARAM) -> INT_PTR {
        if (msg != WM_INITDIALOG)
            return 0;
        check.ran = true;
        HWND list = GetDlgItem(page, 106);
        EXPECT_EQ(GetParent(list), page);
        EXPECT_EQ(GetDlgItem(page, 999), nullptr);
        for (const char* line : {"   ( 640x400), 16 bpp", "   ( 640x480), 16 bpp", "   ( 800x600), 16 bpp"})
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
        EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                               reinterpret_cast<LPARAM>("   ( 640X480)")),
                  1);
        EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("(")),
                  LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 5, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
        EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 2, 0), 2);
        char line[64];
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 2, reinterpret_cast<LPARAM>(line)), 21);
        EXPECT_STREQ(line, "   ( 800x600), 16 bpp");
        EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 3, reinterpret_cast<LPARAM>(line)), LB_ERR);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 0);
        EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);

        EXPECT_TRUE(SetDlgItemTextA(page, 107, "Changed"));
        char text[4];
        EXPECT_EQ(GetDlgItemTextA(page, 107, text, sizeof text), 3u);
        EXPECT_STREQ(text, "Cha");
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, 107)));
        EXPECT_FALSE(ShowWindow(GetDlgItem(page, 107), SW_SHOW));
        EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, 107)));

        EXPECT_FALSE(EnableWindow(GetDlgItem(page, 105), FALSE)); // was enabled
        EXPECT_TRUE(EnableWindow(GetDlgItem(page, 105), TRUE));   // was disabled
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, 108)));

        CheckDlgButton(page, 104, BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(page, 104), BST_CHECKED);
        EXPECT_EQ(SendDlgItemMessageA(page, 104, BM_GETCHECK, 0, 0), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(page, 999), BST_UNCHECKED);
        EXPECT_NE(GetDlgItem(GetParent(page), IDOK), nullptr);
        return 1;
    };
    PROPSHEETPAGEA page = {sizeof page, PSP_DEFAULT, nullptr, MAKEINTRESOURCEA(901), {}, nullptr, proc, 0};
    PROPSHEETHEADERA header{sizeof header, PSH_PROPSHEETPAGE, nullptr, nullptr, {}, "Calls", 1, 0, &page};
    testing::internal::CaptureStderr();
    EXPECT_EQ(PropertySheetA(&header), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(check.ran);
    // Once the sheet is gone its handles name nothing.
    EXPECT_EQ(GetDlgItem(nullptr, 106), nullptr);
}

TEST_F(PropertySheet, SheetsThatCannotBeMadeAnswerMinusOne) {
    PROPSHEETPAGEA missing = {sizeof missing, PSP_DEFAULT, nullptr, MAKEINTRESOURCEA(999), {}, nullptr,
                              SecondProc, 0};
    PROPSHEETHEADERA header{sizeof header, PSH_PROPSHEETPAGE, nullptr, nullptr, {}, "Bad", 1, 0, &missing};
    testing::internal::CaptureStderr();
    EXPECT_EQ(PropertySheetA(&header), -1);
    header.nPages = 0;
    EXPECT_EQ(PropertySheetA(&header), -1);
    EXPECT_EQ(PropertySheetA(nullptr), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g_log.empty());
}

} // namespace
} // namespace shim
