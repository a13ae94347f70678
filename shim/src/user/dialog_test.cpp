/*
 * Drives the dialogs, property sheets and folder browser through the Win32 calls a program would
 * make, and checks what comes back. The dialog and page procedures write what they hear into
 * globals; each test clears these, runs a dialog and compares the log, the result and the
 * controls' state. The user's part is played by lines in a file that SHIM_ANSWERS names, written
 * by the fixture's Answers and removed after each test. The templates and bitmaps are registered
 * at file scope by number or name, so the ids must stay distinct and agree with those the tests
 * pass.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "shim/prsht.h"
#include "shim/shlobj.h"
#include "shim/testing/one_page_wizard.h"
#include "user/dialog_internal.h"
#include "user/user_internal.h"

#define SHIM_GTK_NO_CALL_MACROS
#include "user/gtk_api.h"

namespace {

// A 4 x 2 picture of 24 bits: red, green, blue, white above; black, grey 128, grey 192, grey 223 below.
const unsigned char kPicture[] = {
    'B', 'M', 86, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0,
    0, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // bottom row first, B G R
    0, 0, 0, 128, 128, 128, 192, 192, 192, 223, 223, 223, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255};
// The tests load this name in lower case, so the lookup has to ignore case. The same bytes are
// registered again as number 7, which the static control's text "#7" refers to.
SHIM_BITMAP_RESOURCE("TESTPIC", kPicture, sizeof kPicture)

const DLGITEMTEMPLATE kItems[] = {
    {"LISTBOX", "", 10, 5, 5, 100, 40, WS_VISIBLE | WS_VSCROLL},
    {"EDIT", "", 11, 5, 50, 100, 12, WS_VISIBLE | ES_AUTOHSCROLL},
    {"BUTTON", "&Keep", 12, 5, 65, 60, 10, WS_VISIBLE | BS_AUTOCHECKBOX},
    {"BUTTON", "One", 13, 5, 78, 60, 10, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
    {"BUTTON", "Two", 14, 70, 78, 60, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"STATIC", "#7", 15, 110, 5, 20, 20, WS_VISIBLE | SS_BITMAP},
    {"BUTTON", "&Done", IDOK, 5, 92, 50, 14, WS_VISIBLE | BS_DEFPUSHBUTTON},
    {"BUTTON", "Cancel", IDCANCEL, 60, 92, 50, 14, WS_VISIBLE | BS_PUSHBUTTON},
};
// The last 8 is the number of entries in kItems and has to follow when one is added; the 8 before
// kItems is the font's size. The 140 x 110 are dialog units: with the headless base units of 6 x
// 13, dlu_x and dlu_y make them 210 x 178 pixels.
const DLGTEMPLATE kTestDialog{
    "Test Dialog", DS_MODALFRAME | WS_CAPTION, 0, 0, 140, 110, "Helv", 8, kItems, 8};
// Number 301 is left unregistered: the tests ask for it to see how a missing template is answered.
SHIM_DIALOG_RESOURCE(300, kTestDialog)
SHIM_BITMAP_RESOURCE(MAKEINTRESOURCEA(7), kPicture, sizeof kPicture)

struct Seen {
    // Kept in the order heard, so a test can check the sequence and not just the set.
    std::vector<std::string> events;
    // This and the two checks below are copied out when a button ends the dialog, because a modal
    // dialog's controls are gone once DialogBox returns.
    std::string edit;
    UINT keep = 0;
    UINT two = 0;
};
// The procedure gets no pointer to the test, so the two meet here; SetUp empties it before each
// test.
Seen g_seen;

// Logs the opening and each WM_COMMAND, and on OK or Cancel saves the controls' state before
// ending the dialog.
INT_PTR TestProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_INITDIALOG:
        g_seen.events.push_back("init");
        // Both lines go in at index 0, so the later one pushes the earlier one down and the list
        // reads "first", "second".
        SendDlgItemMessageA(dialog, 10, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("second"));
        SendDlgItemMessageA(dialog, 10, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("first"));
        // A check set by the program sends no WM_COMMAND, so nothing follows "init" in the log on
        // this account.
        CheckDlgButton(dialog, 13, BST_CHECKED);
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        // The high word is the notification code: EN_CHANGE for the edit field, BN_CLICKED (0) for
        // a button. Everything that is not EN_CHANGE is logged as a click.
        if (HIWORD(wParam) == EN_CHANGE)
            g_seen.events.push_back("change " + std::to_string(id));
        else
            g_seen.events.push_back("click " + std::to_string(id));
        if (id == IDOK || id == IDCANCEL) {
            char text[64];
            GetDlgItemTextA(dialog, 11, text, sizeof text);
            g_seen.edit = text;
            g_seen.keep = IsDlgButtonChecked(dialog, 12);
            g_seen.two = IsDlgButtonChecked(dialog, 14);
            // 42 and 7 differ from the ids IDOK (1) and IDCANCEL (2), so the result shows that the
            // value given to EndDialog is what DialogBox returns.
            EndDialog(dialog, id == IDOK ? 42 : 7);
        }
        return 1;
    }
    default:
        return 0;
    }
}

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { g_seen = Seen{}; }
    // The variable is removed before the reset, just as Answers sets it before its own reset. A
    // test that wrote no script has no file to delete, and the failed removal does no harm.
    void TearDown() override {
        unsetenv("SHIM_ANSWERS");
        shim::reset_answers();
        std::remove(path.c_str());
    }
    // Replaces the whole script, so a test may call it again for another run. The unnamed stream
    // is closed at the end of its statement, which puts the text on disk before the answers are
    // reset.
    void Answers(const std::string& text) {
        std::ofstream(path) << text;
        setenv("SHIM_ANSWERS", path.c_str(), 1);
        shim::reset_answers();
    }
    std::string path = ::testing::TempDir() + "dialog_answers.txt";
};

// Each line names its dialog by part of the caption or of a control's text, in either case: "test"
// finds "Test Dialog", and "done" finds the button "&Done". The lines are taken in order until the
// last one ends the dialog.
TEST_F(Dialogs, AModalDialogRunsItsScriptedStepsThenEnds) {
    Answers("dialog | Test Dialog | set 11 C:\\Games\n"
            "dialog | Keep | check &Keep\n" // a control's text matches too
            "dialog | test | click Two\n"
            "dialog | test | click done\n");
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(300), nullptr, TestProc, 0), 42);
    // Setting the field and checking the box reach the procedure just as typing and clicking
    // would. The closing "click 1" is IDOK.
    EXPECT_EQ(g_seen.events,
              (std::vector<std::string>{"init", "change 11", "click 12", "click 14", "click 1"}));
    EXPECT_EQ(g_seen.edit, "C:\\Games");
    EXPECT_EQ(g_seen.keep, 1u);
    // Clicking Two sets it although the procedure had checked One at the start.
    EXPECT_EQ(g_seen.two, 1u);
}

TEST_F(Dialogs, WithoutAnswersTheDefaultButtonIsPressed) {
    // With no script, headless, the button with BS_DEFPUSHBUTTON is pressed, here Done, hence 42
    // and not Cancel's 7.
    EXPECT_EQ(DialogBoxA(nullptr, MAKEINTRESOURCEA(300), nullptr, TestProc), 42);
    EXPECT_EQ(g_seen.two, 0u) << "radio One stays the checked one";
    EXPECT_EQ(DialogBoxA(nullptr, MAKEINTRESOURCEA(301), nullptr, TestProc), -1) << "no such template";
}

TEST_F(Dialogs, ControlsKeepTheirStateAndTheirPictures) {
    HWND d = CreateDialogA(nullptr, MAKEINTRESOURCEA(300), nullptr, TestProc);
    ASSERT_NE(d, nullptr);
    // WM_INITDIALOG has run before CreateDialogA returns, so both lines are already there.
    EXPECT_EQ(SendDlgItemMessageA(d, 10, LB_GETCOUNT, 0, 0), 2);
    char item[32];
    SendDlgItemMessageA(d, 10, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(item));
    EXPECT_STREQ(item, "first");
    // Two lines allow insertion at 0 to 2; index 5 is refused rather than moved to the end.
    EXPECT_EQ(SendDlgItemMessageA(d, 10, LB_INSERTSTRING, 5, reinterpret_cast<LPARAM>("x")), LB_ERR);
    // The limit has to be set first: it cuts text given later, so "abcdefgh" is kept as "abcd".
    // The length returned below leaves out the terminating zero.
    SendDlgItemMessageA(d, 11, EM_LIMITTEXT, 4, 0);
    SetDlgItemTextA(d, 11, "abcdefgh");
    char text[16];
    EXPECT_EQ(GetDlgItemTextA(d, 11, text, sizeof text), 4u);
    EXPECT_STREQ(text, "abcd");
    EXPECT_EQ(GetParent(GetDlgItem(d, 11)), d);
    EXPECT_EQ(GetDlgCtrlID(GetDlgItem(d, 11)), 11);
    EnableWindow(GetDlgItem(d, 12), FALSE);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 12)));

    // Blits into a control's picture: copy, then OR and AND with a picture from the resources.
    HBITMAP bitmap =
        static_cast<HBITMAP>(LoadImageA(nullptr, "testpic", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    ASSERT_NE(bitmap, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
    EXPECT_EQ(info.bmWidth, 4);
    HDC memory = CreateCompatibleDC(nullptr);
    // A new context holds no bitmap yet, so the previous one it hands back is null.
    EXPECT_EQ(SelectObject(memory, bitmap), nullptr);
    HWND picture = GetDlgItem(d, 15);
    HDC dc = GetDC(picture);
    RECT all{0, 0, 100, 100};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    // Puts red, green, blue, white into columns 1 to 4 of row 1, and black, 808080, C0C0C0, DFDFDF
    // into the same columns of row 2. The next two blits combine the source's top row with row 2:
    // black OR red gives FF0000, 808080 OR 00FF00 gives 80FF80, and C0C0C0 AND FF0000 gives
    // C00000.
    EXPECT_TRUE(BitBlt(dc, 1, 1, 4, 2, memory, 0, 0, SRCCOPY));
    EXPECT_TRUE(BitBlt(dc, 1, 2, 2, 1, memory, 0, 0, SRCPAINT));
    EXPECT_TRUE(BitBlt(dc, 3, 2, 1, 1, memory, 0, 0, SRCAND));
    ReleaseDC(picture, dc);
    // The drawing is looked at after ReleaseDC: it belongs to the control and outlives the use of
    // its context.
    const shim::dlg::Control* c = shim::dlg::control_of(picture);
    ASSERT_TRUE(c->canvas);
    EXPECT_EQ(c->canvas->Row(0)[0], 0xC0C0C0u) << "the menu colour";
    EXPECT_EQ(c->canvas->Row(1)[1], 0xFF0000u);
    EXPECT_EQ(c->canvas->Row(1)[4], 0xFFFFFFu);
    EXPECT_EQ(c->canvas->Row(2)[1], 0xFF0000u) << "black OR red";
    EXPECT_EQ(c->canvas->Row(2)[2], 0x808080u | 0x00FF00u) << "grey OR green";
    EXPECT_EQ(c->canvas->Row(2)[3], 0xC0C0C0u & 0xFF0000u) << "grey AND red";
    // A bitmap held by a context can't be deleted. The context has to go first, after which the
    // same call succeeds.
    EXPECT_FALSE(DeleteObject(bitmap)) << "still selected";
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(bitmap));
    // The picture named by the template is kept apart from both the canvas and the bitmap just
    // deleted.
    EXPECT_NE(shim::dlg::control_of(picture)->image, nullptr) << "the template's picture";
    DestroyWindow(d);
    // Destroying the dialog destroys its controls, so the handle kept from before no longer names
    // a window.
    EXPECT_FALSE(IsWindow(picture));
}

// Blits, of the same size or scaled, reaching past either picture's edges draw only where both pictures are;
// every load of a resource is a picture of the caller's own.
TEST_F(Dialogs, BlitsAreCutToBothPicturesAndEachLoadIsItsOwnPicture) {
    HWND d = CreateDialogA(nullptr, MAKEINTRESOURCEA(300), nullptr, TestProc);
    ASSERT_NE(d, nullptr);
    // The same resource is loaded twice so that spoiling one picture can show whether the other
    // shares its pixels.
    HBITMAP changedOne = static_cast<HBITMAP>(LoadImageA(nullptr, "testpic", IMAGE_BITMAP, 0, 0, 0));
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageA(nullptr, "testpic", IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(changedOne, nullptr);
    ASSERT_NE(bitmap, nullptr);
    shim::dlg::picture_of(changedOne)
        ->pixels.assign(shim::dlg::picture_of(changedOne)->pixels.size(), 0x123456);
    // A copy, not a reference: the expected colours are worked out from it, so they can't follow a
    // change a blit might make to the bitmap itself.
    const shim::dlg::Picture source = *shim::dlg::picture_of(bitmap);
    EXPECT_NE(source.pixels[0], 0x123456u) << "a second load is not the first one's picture";
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, bitmap);
    HWND control = GetDlgItem(d, 15);
    HDC dc = GetDC(control);
    RECT all{0, 0, 1000, 1000};
    FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
    // Taken after the control's context has been fetched and filled, as the canvas holds what is
    // drawn through that context. The loop reads every result through this one reference, so it
    // relies on later drawing going into the same picture.
    const shim::dlg::Picture& canvas = *shim::dlg::control_of(control)->canvas;
    const int w = canvas.width, h = canvas.height;
    const int sh = source.height;
    // x, y and cx, cy are the target rectangle; sx, sy and scx, scy the source rectangle. Equal
    // sizes make a plain copy.
    const struct {
        int x, y, sx, sy, cx, cy, scx, scy; // a source rectangle of another size is stretched or shrunk
        DWORD rop;
    } cases[] = {
        {-2, -1, 0, 0, 4, sh, 4, sh, SRCCOPY},          // past the target's top left
        {w - 2, h - 1, 0, 0, 4, sh, 4, sh, SRCCOPY},    // past its bottom right
        {3, 4, 2, 1, 4, sh, 4, sh, SRCCOPY},            // past the source's right and bottom
        {5, 6, -1, -1, 3, 2, 3, 2, SRCCOPY},            // from before the source's top left
        {-1, 2, 0, 0, 4, sh, 4, sh, SRCPAINT},          // combined, cut on the left
        {w - 3, 2, 0, 0, 4, sh, 4, sh, SRCAND},         // and on the right
        {1, 1, 0, 0, 8, 2 * sh, 4, sh, SRCCOPY},        // doubled
        {-4, h - 3, 0, 0, 12, 3 * sh, 4, sh, SRCPAINT}, // tripled, cut on the left and at the bottom
        {2, 2, 1, 0, 2, 1, 3, sh, SRCAND},              // shrunk
        {5, 1, -1, 0, 10, 3, 5, sh, SRCCOPY},           // stretched from before the source's left edge
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " from " << c.sx << "," << c.sy << " size "
                                        << c.cx << "x" << c.cy << " from " << c.scx << "x" << c.scy);
        // Each case starts from a canvas of the menu colour. Without this, one case's pixels would
        // remain for the next, and OR and AND would combine with the wrong colour.
        FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
        // The call is expected to succeed even where part of the rectangle falls outside a
        // picture.
        EXPECT_TRUE(StretchBlt(dc, c.x, c.y, c.cx, c.cy, memory, c.sx, c.sy, c.scx, c.scy, c.rop));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // x and y run over the canvas alone, so the target's cut at its edges needs no
                // test of its own.
                const bool target = x >= c.x && x < c.x + c.cx && y >= c.y && y < c.y + c.cy;
                // Goes back from a target pixel to the source pixel it shows. In the last case the
                // target starts at 5, is 10 wide and takes 5 source columns from -1: columns 5 and
                // 6 give -1 and stay grey, column 7 gives -1 + 2 * 5 / 10 = 0, the first real one.
                // Left of the target the division would round the other way, but there the result
                // is not used.
                const int fx = c.sx + (x - c.x) * c.scx / c.cx, fy = c.sy + (y - c.y) * c.scy / c.cy;
                const bool inside = target && fx >= 0 && fx < source.width && fy >= 0 && fy < source.height;
                // COLOR_MENU's grey, which must survive wherever either picture has no pixel.
                uint32_t expected = 0xC0C0C0;
                if (inside) {
                    const uint32_t from = source.pixels[static_cast<size_t>(fy) * source.width + fx];
                    expected = c.rop == SRCPAINT ? expected | from : c.rop == SRCAND ? expected & from : from;
                }
                // An assertion, so the first wrong pixel ends the test instead of reporting one
                // failure for every pixel.
                ASSERT_EQ(canvas.pixels[static_cast<size_t>(y) * w + x], expected) << x << "," << y;
            }
    }
    ReleaseDC(control, dc);
    DeleteDC(memory);
    EXPECT_TRUE(DeleteObject(bitmap));
    EXPECT_TRUE(DeleteObject(changedOne));
    DestroyWindow(d);
}

TEST_F(Dialogs, AModelessDialogTakesOneAnswerWhenFirstLookedAt) {
    Answers("dialog | Test | pass\n"
            "dialog | Test | click Cancel\n");
    // The first dialog takes "pass" and the second "click Cancel". Were a dialog to take more than
    // one line, the first would already be cancelled.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // SetUp runs once for the test and not for each round, so the log is emptied here.
        g_seen = Seen{};
        HWND d = CreateDialogA(nullptr, MAKEINTRESOURCEA(300), nullptr, TestProc);
        ShowWindow(d, SW_SHOW);
        MSG m;
        // Looks for messages several times over, to show that later looks take no further answer.
        for (int i = 0; i < 5; ++i)
            while (PeekMessageA(&m, d, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
        // Just "init" after a pass; "init" and the click on Cancel in the second round.
        EXPECT_EQ(g_seen.events.size(), round == 0 ? 1u : 2u);
        // Hidden is not destroyed: the program still has to call DestroyWindow, as below.
        EXPECT_EQ(IsWindowVisible(d), round == 0) << "EndDialog hides a modeless dialog";
        DestroyWindow(d);
    }
}

// ---- What the controls tell their dialog ----

constexpr int kField = 21, kLabel = 22, kBox = 23, kFirstRadio = 24, kSecondRadio = 25, kLines = 26,
              kNullButton = 27, kOther = 28;
const DLGITEMTEMPLATE kNoticeItems[] = {
    {"EDIT", "", kField, 5, 5, 100, 12, WS_VISIBLE | ES_AUTOHSCROLL},
    {"STATIC", "Label", kLabel, 5, 20, 100, 8, WS_VISIBLE},
    {"BUTTON", "Box", kBox, 5, 30, 60, 10, WS_VISIBLE | BS_AUTOCHECKBOX},
    {"BUTTON", "A", kFirstRadio, 5, 42, 30, 10, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
    {"BUTTON", "B", kSecondRadio, 40, 42, 30, 10, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"LISTBOX", "", kLines, 5, 55, 100, 30, WS_VISIBLE | LBS_NOTIFY},
    {"BUTTON", "OK", IDOK, 5, 90, 40, 14, WS_VISIBLE | BS_DEFPUSHBUTTON},
    {"BUTTON", "NULL BUTTON", kNullButton, 50, 90, 40, 14, BS_PUSHBUTTON},
    {"BUTTON", "Other", kOther, 95, 90, 40, 14, WS_VISIBLE | BS_PUSHBUTTON},
};
// The 9 counts kNoticeItems. The button kNullButton lacks WS_VISIBLE, so it is hidden, yet it can
// still be named the default. The list has LBS_NOTIFY, so its silence when the program chooses a
// line is not for want of that style.
const DLGTEMPLATE kNotices{"Notices", DS_MODALFRAME | WS_CAPTION, 0, 0, 140, 110, "Helv", 8, kNoticeItems, 9};
SHIM_DIALOG_RESOURCE(303, kNotices)

std::vector<std::string> g_notices;

// A field whose every change makes the hidden button the default, as setup's folder field does; the text its
// dialog is given to start with (the parameter) is put into the field while the dialog opens.
INT_PTR NoticeProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        // This entry and "initialized" enclose the filling of the field. A change logged between
        // them was told while SetDlgItemTextA was still running.
        g_notices.push_back("init");
        for (const char* line : {"one", "two"})
            SendDlgItemMessageA(dialog, kLines, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
        if (lParam)
            SetDlgItemTextA(dialog, kField, reinterpret_cast<const char*>(lParam));
        g_notices.push_back("initialized");
        return 1;
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (id == kField && HIWORD(wParam) == EN_CHANGE) {
            char text[64];
            // Reading the field from within the notice shows that it already holds the new text
            // when the dialog is told.
            GetDlgItemTextA(dialog, kField, text, sizeof text);
            g_notices.push_back(std::string("field changed to ") + text);
            SendMessageA(dialog, DM_SETDEFID, kNullButton, 0);
        } else if (id == IDOK || id == kNullButton || id == kOther) {
            // The pressed button's id becomes the dialog's result, which is how the Enter test
            // learns which one it was.
            EndDialog(dialog, id);
        } else {
            // Any other notice is logged as well, so one that ought not to come shows up: a click
            // on the check box would read "23 told 0".
            g_notices.push_back(std::to_string(id) + " told " + std::to_string(HIWORD(wParam)));
        }
        return 1;
    }
    default:
        return 0;
    }
}

// An edit field tells of every change of its text, the program's own too, while the change is made (also
// while its dialog opens); buttons and lists tell only of the user's clicks and choices.
TEST_F(Dialogs, ControlsTellOfTheProgramsChangesAsTheSystemsControlsDo) {
    // A null atStart leaves the field empty, and a null change means that the opening itself is
    // what is examined. The lambdas capture nothing, which lets them convert to a plain function
    // pointer.
    const struct {
        const char* name;
        const char* atStart;
        void (*change)(HWND);
        std::vector<std::string> heard;
    } cases[] = {
        {"a field's text, while the dialog opens",
         "C:\\Games",
         nullptr,
         {"init", "field changed to C:\\Games", "initialized"}},
        {"a field's text",
         nullptr,
         [](HWND d) { SetDlgItemTextA(d, kField, "D:\\Play"); },
         {"field changed to D:\\Play"}},
        {"a field's text, the same again",
         "same",
         [](HWND d) { SetWindowTextA(GetDlgItem(d, kField), "same"); },
         {"field changed to same"}},
        {"a label's text", nullptr, [](HWND d) { SetDlgItemTextA(d, kLabel, "Other"); }, {}},
        {"a check box", nullptr, [](HWND d) { CheckDlgButton(d, kBox, BST_CHECKED); }, {}},
        {"a radio button",
         nullptr,
         [](HWND d) { SendDlgItemMessageA(d, kSecondRadio, BM_SETCHECK, BST_CHECKED, 0); },
         {}},
        {"a list's line", nullptr, [](HWND d) { SendDlgItemMessageA(d, kLines, LB_SETCURSEL, 1, 0); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_notices.clear();
        HWND d = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(303), nullptr, NoticeProc,
                                    reinterpret_cast<LPARAM>(c.atStart));
        ASSERT_NE(d, nullptr);
        if (c.change) {
            // Drops what the opening logged, so that only the change under test is compared.
            g_notices.clear();
            c.change(d);
        }
        // Compared before any message is fetched: a notice that was posted instead of sent would
        // not be here yet.
        EXPECT_EQ(g_notices, c.heard) << "told before the change returns";
        MSG m;
        // With a null window, messages for any window of this thread are fetched, so a posted
        // notice would be delivered now and break the second comparison.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&m);
        EXPECT_EQ(g_notices, c.heard) << "nothing told later";
        DestroyWindow(d);
    }
}

// Enter presses the push button that has the focus, else the default button as the dialog names it when
// Enter comes: a change of the field's text, typed or set by the program, names the hidden button.
TEST_F(Dialogs, EnterPressesTheFocusedButtonElseTheDefaultNamedWhenItComes) {
    // steps leaves out the prefix of its first line, which the loop adds; a further step after a
    // line break brings its own. In the second case "set 21" sends EN_CHANGE, the procedure names
    // button 27 the default, and "enter 21" then presses 27. In the last case the hidden button is
    // the default too, but the focused one wins.
    const struct {
        const char* name;
        const char* atStart;
        const char* steps;
        INT_PTR pressed;
    } cases[] = {
        {"in the field as the dialog opened", nullptr, "enter 21", IDOK},
        {"in the field after the user typed", nullptr, "set 21 D:\\Games\ndialog | Notices | enter 21",
         kNullButton},
        {"in the field the program filled", "C:\\Games", "enter 21", kNullButton},
        {"on a check box", nullptr, "enter Box", IDOK},
        {"on another push button", "C:\\Games", "enter Other", kOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answers(std::string("dialog | Notices | ") + c.steps + "\n");
        EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(303), nullptr, NoticeProc,
                                  reinterpret_cast<LPARAM>(c.atStart)),
                  c.pressed);
    }
}

// ---- The wizard ----

std::vector<std::string> g_pageLog;

// Logs the notification codes as signed numbers, since they are negative values held in an
// unsigned field. Here -200 is PSN_SETACTIVE, -202 PSN_APPLY and -203 PSN_RESET.
INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_NOTIFY) {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        g_pageLog.push_back(std::to_string(static_cast<int>(header->code)));
        // The page's parent is the sheet, which owns the wizard buttons; they are chosen each time
        // the page becomes active.
        if (header->code == PSN_SETACTIVE)
            PropSheet_SetWizButtons(GetParent(page), PSWIZB_FINISH);
        return 1;
    }
    return 0;
}

TEST_F(Dialogs, AWizardTellsItsPageAndAnswersFinishOrCancel) {
    shim::test::OnePageWizard wizard(300, "Page title", PageProc, "Sheet");
    g_pageLog.clear();
    // No script is set, so the sheet's default button ends it: Finish gives 1 and tells the page
    // PSN_APPLY.
    EXPECT_EQ(wizard.Run(), 1) << "Finish is the default";
    EXPECT_EQ(g_pageLog, (std::vector<std::string>{"-200", "-202"}));

    Answers("dialog | Page title | click Cancel\n");
    g_pageLog.clear();
    EXPECT_EQ(wizard.Run(), 0);
    EXPECT_EQ(g_pageLog, (std::vector<std::string>{"-200", "-203"}));
    // The same wizard is run again with only its template changed. A page that can't be made gives
    // -1, distinct from Cancel's 0.
    wizard.page.pszTemplate = MAKEINTRESOURCEA(301);
    EXPECT_EQ(wizard.Run(), -1) << "no such template";
}

// A page with no buttons of its own.
const DLGITEMTEMPLATE kPlainPageItems[] = {{"STATIC", "Words", 20, 5, 5, 100, 10, WS_VISIBLE | SS_LEFT}};
const DLGTEMPLATE kPlainPage{"Plain", WS_CHILD, 0, 0, 140, 40, "Helv", 8, kPlainPageItems, 1};
SHIM_DIALOG_RESOURCE(310, kPlainPage)

std::vector<std::string> g_sheetButtons;

// Reads the sheet's button texts while the page is being created, so the sheet must have its
// buttons before it makes a page. The order Back, Finish, Cancel is the one the test expects. All
// messages then go on to PageProc, which shows Finish.
INT_PTR ButtonsPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG)
        for (int id : {IDC_WIZARD_BACK, IDC_WIZARD_FINISH, IDCANCEL}) {
            char text[64];
            GetDlgItemTextA(GetParent(page), id, text, sizeof text);
            g_sheetButtons.push_back(text);
        }
    return PageProc(page, msg, wParam, lParam);
}

// A folder page as setup's: its field focused as it opens, and a hidden button that its change
// makes the default.
const DLGITEMTEMPLATE kFolderPageItems[] = {
    {"EDIT", "", 11, 5, 5, 100, 13, WS_VISIBLE | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL},
    {"BUTTON", "NULL BUTTON", 20, 5, 25, 50, 12, BS_PUSHBUTTON},
};
const DLGTEMPLATE kFolderPage{"Folder", WS_CHILD, 0, 0, 140, 40, "Helv", 8, kFolderPageItems, 2};
SHIM_DIALOG_RESOURCE(311, kFolderPage)

LPARAM g_folderButtons = 0;

INT_PTR FolderPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_INITDIALOG:
        // The page sets the focus itself and so returns 0; a nonzero answer to WM_INITDIALOG would
        // let the dialog manager place it.
        SetFocus(GetDlgItem(page, 11));
        return 0;
    case WM_COMMAND:
        // Nothing is logged here, so "set 11" leaves no trace in g_pageLog; pressing the hidden
        // button would leave "null", which none of the cases expects.
        if (LOWORD(wParam) == 11 && HIWORD(wParam) == EN_CHANGE)
            SendMessageA(page, DM_SETDEFID, 20, 0);
        else if (LOWORD(wParam) == 20)
            g_pageLog.push_back("null");
        return 1;
    case WM_NOTIFY: {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        // The buttons come from a global that the test sets before each run, as the page procedure
        // is the same for all cases.
        if (code == PSN_SETACTIVE)
            PropSheet_SetWizButtons(GetParent(page), g_folderButtons);
        g_pageLog.push_back(code == PSN_APPLY ? "finish" : std::to_string(static_cast<int>(code)));
        return 1;
    }
    default:
        return 0;
    }
}

// Enter in a wizard presses the button the sheet shows for going on, wherever the focus is, also where the
// page named a hidden button of its own the default.
TEST_F(Dialogs, EnterInAWizardPressesFinishOrNextAsShown) {
    const struct {
        const char* name;
        LPARAM buttons;
        const char* steps;
        INT_PTR result;
        std::vector<std::string> log;
    } cases[] = {
        {"finish, field as opened", PSWIZB_FINISH, "enter 11", 1, {"-200", "finish"}},
        {"finish, field changed",
         PSWIZB_FINISH,
         "set 11 D:\\Games\ndialog | Folder | enter 11",
         1,
         {"-200", "finish"}},
        // One page: Next leads nowhere, and the hidden Finish stays unpressed.
        {"next, field as opened",
         PSWIZB_BACK | PSWIZB_NEXT,
         "enter 11\ndialog | Folder | click Cancel",
         0,
         {"-200", "-203"}},
    };
    shim::test::OnePageWizard wizard(311, "Folder", FolderPageProc, "Setup");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_folderButtons = c.buttons;
        g_pageLog.clear();
        // The added Cancel ends the sheet if Enter does not, so that a failing case reports a
        // wrong result instead of going on. Where Finish was pressed, the line stays unused.
        Answers(std::string("dialog | Folder | ") + c.steps + "\ndialog | Folder | click Cancel\n");
        EXPECT_EQ(wizard.Run(), c.result);
        EXPECT_EQ(g_pageLog, c.log);
    }
}

// The system's buttons speak the system's language; the answers name them in English in every language.
TEST_F(Dialogs, AWizardsOwnButtonsSpeakTheSystemsLanguage) {
    // The accented letters are single bytes of the Windows code page, E9 and FC. The strings are
    // split after them because a hex escape takes in every hex digit that follows: "\xE9c" would
    // be read as one number.
    const struct {
        const char* language;
        std::vector<std::string> buttons; // Back, Finish, Cancel
    } cases[] = {
        {"en", {"< &Back", "&Finish", "Cancel"}},
        {"fr",
         {"< &Pr\xE9"
          "c\xE9"
          "dent",
          "Terminer", "Annuler"}},
        {"de",
         {"< &Zur\xFC"
          "ck",
          "Fertig stellen", "Abbrechen"}},
    };
    shim::test::OnePageWizard wizard(310, "Page title", ButtonsPageProc, "Sheet");
    for (const auto& c : cases) {
        // Set before the sheet is made, as its labels are chosen then.
        setenv("SHIM_LANG", c.language, 1);
        // Written anew for each language, since a run uses up its line. "Cancel" has to find the
        // button even when it reads "Annuler".
        Answers("dialog | Page title | click Cancel\n");
        g_sheetButtons.clear();
        EXPECT_EQ(wizard.Run(), 0) << c.language;
        EXPECT_EQ(g_sheetButtons, c.buttons) << c.language;
    }
    // The language would otherwise stay set for the tests that follow in this process.
    unsetenv("SHIM_LANG");
}

// ---- A sheet of tabs ----

// Two pages whose controls share ids, as pages of one sheet may.
const DLGITEMTEMPLATE kFirstPageItems[] = {
    {"BUTTON", "Full", 101, 10, 10, 50, 8, WS_VISIBLE | WS_GROUP | BS_AUTORADIOBUTTON},
    {"BUTTON", "Window", 102, 10, 20, 50, 8, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"BUTTON", "Kind", 100, 5, 5, 60, 30, WS_VISIBLE | WS_GROUP | BS_GROUPBOX},
    {"BUTTON", "Soft", 103, 10, 40, 50, 8, WS_VISIBLE | BS_AUTORADIOBUTTON},
    {"LISTBOX", "", 106, 80, 10, 60, 30, WS_VISIBLE | LBS_NOTIFY | WS_VSCROLL},
    {"STATIC", "Shown later", 107, 80, 50, 60, 8, SS_LEFT},
    {"BUTTON", "Off", 108, 80, 60, 60, 12, WS_VISIBLE | WS_DISABLED | BS_PUSHBUTTON},
};
// The radio buttons 101 and 102 form one group. The group box after them has WS_GROUP and so
// starts the next, which 103 belongs to; a choice between the first two therefore leaves 103
// alone. The box also covers the first two, so a click there has to reach the button and not the
// box.
const DLGTEMPLATE kFirstPage{"First", WS_CHILD, 0, 0, 150, 80, "Helv", 8, kFirstPageItems, 7};
const DLGITEMTEMPLATE kSecondPageItems[] = {
    {"BUTTON", "Ice", 101, 10, 10, 50, 8, WS_VISIBLE | BS_AUTOCHECKBOX}};
const DLGTEMPLATE kSecondPage{"Second", WS_CHILD, 0, 0, 120, 60, "Helv", 8, kSecondPageItems, 1};
SHIM_DIALOG_RESOURCE(901, kFirstPage)
SHIM_DIALOG_RESOURCE(902, kSecondPage)

std::vector<std::string> g_sheetLog;

// Turns a message into one line of the log, such as "first command 106/1": the page, the control's
// id and the notification code. Whatever is neither WM_INITDIALOG nor WM_NOTIFY is taken for
// WM_COMMAND, so callers must let only these three through.
std::string Describe(const char* page, UINT msg, WPARAM wParam, LPARAM lParam) {
    const std::string name = page;
    if (msg == WM_INITDIALOG)
        return name + " init";
    if (msg == WM_NOTIFY) {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        return name + (code == PSN_SETACTIVE    ? " setactive"
                       : code == PSN_KILLACTIVE ? " killactive"
                       : code == PSN_APPLY      ? " apply"
                       : code == PSN_RESET      ? " reset"
                                                : " notify");
    }
    return name + " command " + std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam));
}

// What the first page's controls held when the sheet ended.
UINT g_checks[3];
// The list's chosen line, or LB_ERR when there is none.
LRESULT g_line;

INT_PTR FirstPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_INITDIALOG && msg != WM_NOTIFY && msg != WM_COMMAND)
        return 0;
    g_sheetLog.push_back(Describe("first", msg, wParam, lParam));
    if (msg == WM_INITDIALOG) {
        // This button and the next are in different groups, so both stay checked.
        CheckDlgButton(page, 101, BST_CHECKED);
        CheckDlgButton(page, 103, BST_CHECKED);
        for (const char* line : {"   ( 640x480), 16 bpp", "   ( 800x600), 16 bpp"})
            SendDlgItemMessageA(page, 106, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    if (msg == WM_NOTIFY) {
        const UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
        // The last moment to read the controls: both ways of ending the sheet tell the page before
        // its windows go.
        if (code == PSN_APPLY || code == PSN_RESET) {
            for (int i = 0; i < 3; ++i)
                g_checks[i] = IsDlgButtonChecked(page, 101 + i);
            g_line = SendDlgItemMessageA(page, 106, LB_GETCURSEL, 0, 0);
        }
    }
    // Reports a change for every command. The second page never does so and is told PSN_APPLY all
    // the same.
    if (msg == WM_COMMAND)
        PropSheet_Changed(GetParent(page), page);
    return 1;
}

INT_PTR SecondPageProc(HWND page, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_INITDIALOG && msg != WM_NOTIFY && msg != WM_COMMAND)
        return 0;
    g_sheetLog.push_back(Describe("second", msg, wParam, lParam));
    // Sends the sheet's OK button a loss of focus while the page opens. The tests then expect OK
    // to work both when clicked and as the default.
    if (msg == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_SETACTIVE)
        SendMessageA(GetDlgItem(GetParent(page), IDOK), WM_KILLFOCUS, 1, 0);
    return 1;
}

class TabbedSheet : public Dialogs {
protected:
    // Runs a sheet of both pages, starting at the page with index start, and leaves its log in
    // g_sheetLog and its error output in err. The first page's tab is titled "Video" through
    // PSP_USETITLE; the second gives no title and goes by its template's caption, which is why
    // scripts say "page Second".
    INT_PTR Run(UINT start = 0) {
        PROPSHEETPAGEA pages[2] = {{sizeof(PROPSHEETPAGEA), PSP_USETITLE, nullptr, MAKEINTRESOURCEA(901),
                                    nullptr, "Video", FirstPageProc, 0, nullptr, nullptr},
                                   {sizeof(PROPSHEETPAGEA), 0, nullptr, MAKEINTRESOURCEA(902), nullptr,
                                    nullptr, SecondPageProc, 0, nullptr, nullptr}};
        PROPSHEETHEADERA header{sizeof(PROPSHEETHEADERA),
                                PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW,
                                nullptr,
                                nullptr,
                                {},
                                "Test Sheet",
                                2,
                                start,
                                pages,
                                nullptr};
        g_sheetLog.clear();
        // Capturing starts just before the sheet and must be ended by GetCapturedStderr, so
        // nothing between the two may leave the function.
        testing::internal::CaptureStderr();
        const INT_PTR result = PropertySheetA(&header);
        err = testing::internal::GetCapturedStderr();
        return result;
    }
    std::string err;
};

TEST_F(TabbedSheet, PagesHearWhatTheSystemTellsThemAndTheControlOnTopIsTheOneClicked) {
    Answers("dialog | Test Sheet | click 102\n"
            "dialog | Test Sheet | select 106 1\n"
            "dialog | Test Sheet | page Second\n"
            "dialog | Test Sheet | click 101\n" // the second page's 101, not the first's
            "dialog | Test Sheet | click OK\n");
    EXPECT_EQ(Run(), 1);
    // The second page is made only when its tab is first chosen, after the first has been told it
    // is no longer active. OK tells the active page PSN_KILLACTIVE, then every page made
    // PSN_APPLY, in the order of the sheet.
    EXPECT_EQ(g_sheetLog, (std::vector<std::string>{"first init", "first setactive", "first command 102/0",
                                                    "first command 106/1", "first killactive", "second init",
                                                    "second setactive", "second command 101/0",
                                                    "second killactive", "first apply", "second apply"}));
    // 102 took the place of 101 in its group; 103 of the next group stayed.
    EXPECT_EQ(g_checks[0], BST_UNCHECKED);
    EXPECT_EQ(g_checks[1], BST_CHECKED);
    EXPECT_EQ(g_checks[2], BST_CHECKED);
    // The first page kept its choice while the second was in front.
    EXPECT_EQ(g_line, 1);
    EXPECT_NE(err.find("Dialog [Test Sheet]: page Second"), std::string::npos);
}

TEST_F(TabbedSheet, CancelResetsThePagesMadeAndOkIsTheDefault) {
    Answers("dialog | Test Sheet | click Cancel\n");
    EXPECT_EQ(Run(), 0);
    // The second page was never opened, so it was never made and hears nothing of the cancelling.
    EXPECT_EQ(g_sheetLog, (std::vector<std::string>{"first init", "first setactive", "first reset"}));
    Answers("dialog | Test Sheet | click 108\n"      // disabled
            "dialog | Test Sheet | select 106 5\n"); // no such line
    // Starts at the second page, so the first is never made and is absent from the log. Neither
    // step ends the sheet; when the script runs out, the default OK does.
    EXPECT_EQ(Run(1), 1);
    EXPECT_EQ(g_sheetLog, (std::vector<std::string>{"second init", "second setactive", "second killactive",
                                                    "second apply"}));
}

TEST_F(TabbedSheet, ListBoxesKeepTheirLinesAndChoice) {
    HWND d = CreateDialogA(nullptr, MAKEINTRESOURCEA(901), nullptr, FirstPageProc);
    ASSERT_NE(d, nullptr);
    HWND list = GetDlgItem(d, 106);
    SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("   ( 640x400), 16 bpp"));
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    EXPECT_EQ(
        SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("   ( 640X4")),
        0);
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, 0, reinterpret_cast<LPARAM>("   ( 640X4")), 2)
        << "after line 0";
    // Every line contains the bracket, but after three spaces, so none begins with it.
    EXPECT_EQ(SendMessageA(list, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("(")),
              LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // An index past the end is refused; a valid one is returned as the new choice.
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 5, 0), LB_ERR);
    EXPECT_EQ(SendMessageA(list, LB_SETCURSEL, 1, 0), 1);
    // Three spaces, "( ", "800x600", ")," and " 16 bpp" make 3 + 2 + 7 + 2 + 7 = 21 characters,
    // without a terminating zero.
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 1, 0), 21);
    EXPECT_EQ(SendMessageA(list, LB_GETTEXTLEN, 3, 0), LB_ERR);
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), LB_ERR);
    // Item 107 lacks WS_VISIBLE in the template, so it stays hidden until it is shown explicitly.
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(d, 107)));
    ShowWindow(GetDlgItem(d, 107), SW_SHOWNA);
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 107)));
    DestroyWindow(d);
}

TEST_F(Dialogs, TheFolderBrowserAnswersFromTheScript) {
    // The star stands for any title. The first call takes the path and the second the cancelling.
    Answers("folder | * | D:\\Games\n"
            "folder | * | Cancel\n");
    BROWSEINFOA info{};
    char name[260];
    info.pszDisplayName = name;
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    ASSERT_NE(item, nullptr);
    // Hides the fixture's member of the same name within this test; TearDown still removes the
    // script by the member.
    char path[260];
    EXPECT_TRUE(SHGetPathFromIDListA(item, path));
    EXPECT_STREQ(path, "D:\\Games");
    // The display name is only the last part of the chosen path.
    EXPECT_STREQ(name, "Games");
    LPMALLOC allocator = nullptr;
    ASSERT_EQ(SHGetMalloc(&allocator), 0);
    // The item list belongs to the caller, who frees it with the shell's allocator.
    allocator->Free(item);
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr);
    EXPECT_EQ(SHBrowseForFolderA(&info), nullptr) << "no answer left: cancelled";
}

// Headless dialogs, sheets, folder browsers and message boxes never reach the toolkit; once asked for, it
// loads with every function the dialogs call.
TEST_F(Dialogs, TheToolkitLoadsOnlyWhenADisplayedDialogNeedsIt) {
    Answers("messagebox | * | OK\n");
    EXPECT_EQ(MessageBoxA(nullptr, "Text", "Caption", MB_OKCANCEL), IDOK);
    EXPECT_EQ(SHBrowseForFolderA(nullptr), nullptr);
    // Holds only as long as nothing earlier in this process has loaded the toolkit, so it has to
    // stand before the load below.
    EXPECT_FALSE(shim::gtk::in_process());
    ASSERT_TRUE(shim::gtk::load());
    EXPECT_TRUE(shim::gtk::in_process());
}

} // namespace
