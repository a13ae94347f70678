/*
 * Exercises the headless path of MessageBoxA, from the button its type makes the default to the
 * answers scripted in a file. A test writes its script to a temporary file, points SHIM_ANSWERS at
 * it and then calls reset_answers, which follows each change of that variable. Boxes then take
 * answers from the script in the order they are met, so the sequence of calls inside a test
 * matters. The results are checked through the returned button ID and the captured standard error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "user/user_internal.h"

namespace shim {
namespace {

class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = testing::TempDir() + "shim_answers.txt";
        // With a display, MessageBoxA would open a real dialog and wait for someone to press a
        // button, so a failure here stops the test before its body runs.
        ASSERT_TRUE(is_headless());
    }
    void TearDown() override {
        unsetenv("SHIM_ANSWERS");
        reset_answers();
        std::remove(path_.c_str());
    }
    void answers(const char* text) {
        // The temporary stream is destroyed at the end of this statement, so the text is flushed
        // and the file closed before the shim is told of it.
        std::ofstream(path_) << text;
        setenv("SHIM_ANSWERS", path_.c_str(), 1);
        reset_answers();
    }
    std::string path_;
};

TEST_F(MessageBox, WithoutAnswersTheDefaultButtonAnswers) {
    unsetenv("SHIM_ANSWERS");
    reset_answers();
    struct Case {
        UINT type;
        int expected;
    };
    // The default comes from (type >> 8) & 0xF: MB_DEFBUTTON2 is 0x100 and gives index 1, Cancel
    // in an OK/Cancel box. Type 0x0F yields an empty button list, so the call returns 0 before
    // printing anything.
    const Case cases[] = {
        {MB_OK, IDOK},
        {MB_OK | MB_ICONHAND, IDOK},
        {MB_OKCANCEL, IDOK},
        {MB_OKCANCEL | MB_ICONHAND | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNO | MB_ICONQUESTION, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON3, IDYES}, // no third button: the first
        {MB_RETRYCANCEL | MB_ICONEXCLAMATION, IDRETRY},
        {0x0F, 0}, // no such button set
    };
    // The same caption and text return in each case, so this also requires that a run without a
    // script is not ended for meeting a box again.
    for (const Case& c : cases) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(MessageBoxA(nullptr, "Some text", "Some caption", c.type), c.expected) << c.type;
        testing::internal::GetCapturedStderr();
    }
}

TEST_F(MessageBox, ScriptedAnswersAreMatchedAndUsedUpInOrder) {
    answers("# answers for one run\n"
            "\n"
            "messagebox | Direct3D Error | Cancel\n"
            "dialog     | *              | OK\n"
            "this line has no fields\n"
            "messagebox | quit           | No\n"
            "messagebox | *              | 7\n"
            "messagebox |                | Retry\n");
    testing::internal::CaptureStderr();
    // By caption.
    EXPECT_EQ(MessageBoxA(nullptr, "Out of texture memory", "Direct3D Error", MB_OKCANCEL), IDCANCEL);
    // By text, case ignored; the Direct3D line is used up, the dialog line is not for boxes.
    EXPECT_EQ(MessageBoxA(nullptr, "Really QUIT the game?", "Frostline", MB_YESNO), IDNO);
    // The Direct3D and quit lines are spent, so the wildcard line answers; its 7 is matched
    // against the ID of No.
    EXPECT_EQ(MessageBoxA(nullptr, "Out of texture memory", "Direct3D Error", MB_YESNO), IDNO); // by number
    // An answer the box has no button for: the default answers.
    EXPECT_EQ(MessageBoxA(nullptr, "Done.", "Setup", MB_OK), IDOK);
    // Nothing left.
    EXPECT_EQ(MessageBoxA(nullptr, "Again?", "Setup", MB_YESNO | MB_DEFBUTTON2), IDNO);
    const std::string said = testing::internal::GetCapturedStderr();
    // Comment and blank lines count in the numbering: the line without fields is the fifth of the
    // script.
    EXPECT_NE(said.find("line 5"), std::string::npos) << said;
    EXPECT_NE(said.find("MessageBox [Direct3D Error]: Out of texture memory"), std::string::npos);
    EXPECT_NE(said.find("no button 'Retry'"), std::string::npos);
    // The dialog line is still there for a dialog.
    EXPECT_EQ(scripted_answer("dialog", {"Options"}), "OK");
    EXPECT_EQ(scripted_answer("dialog", {"Options"}), std::nullopt);
}

TEST_F(MessageBox, AMissingAnswersFileIsSaidAndDefaultsAnswer) {
    setenv("SHIM_ANSWERS", "/nonexistent/answers.txt", 1);
    reset_answers();
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Text", nullptr, MB_OKCANCEL | MB_DEFBUTTON2), IDCANCEL);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("cannot read /nonexistent/answers.txt"), std::string::npos);
    EXPECT_NE(said.find("MessageBox [Error]: Text"), std::string::npos);
}

TEST_F(MessageBox, ABoxWithoutACaptionTakesTheSystemsWordInItsLanguage) {
    unsetenv("SHIM_ANSWERS");
    reset_answers();
    const struct {
        const char* language;
        const char* caption;
    } cases[] = {{"en", "Error"}, {"fr", "Erreur"}, {"de", "Fehler"}, {"es", "Error"}};
    for (const auto& c : cases) {
        setenv("SHIM_LANG", c.language, 1);
        testing::internal::CaptureStderr();
        MessageBoxA(nullptr, "Text", nullptr, MB_OK);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(std::string("MessageBox [") + c.caption + "]: Text"), std::string::npos) << said;
    }
    unsetenv("SHIM_LANG");
}

// A scripted run whose answers are used up and that meets a box again would get its default answer for
// ever (a setup asking for space again and again): it ends, saying so, with a failure code.
TEST_F(MessageBox, AScriptedRunMeetingABoxAgainWithNoAnswerLeftEnds) {
    answers("messagebox | No Space | No\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "Too small", "No Space", MB_YESNOCANCEL), IDNO);
    EXPECT_EQ(MessageBoxA(nullptr, "Too small", "No Space", MB_YESNOCANCEL), IDYES) << "the first unanswered";
    EXPECT_EQ(MessageBoxA(nullptr, "Another", "No Space", MB_OK), IDOK) << "another box";
    // EXPECT_EXIT captures standard error itself and only one capture can be active, so this one
    // has to end first.
    testing::internal::GetCapturedStderr();
    // The call runs in a child process, so its _exit leaves the test program alive.
    EXPECT_EXIT(MessageBoxA(nullptr, "Too small", "No Space", MB_YESNOCANCEL),
                ::testing::ExitedWithCode(kUnansweredExitCode),
                "no answer is left for the box \\[No Space\\]");
}

} // namespace
} // namespace shim
