// The configuration sheet driven as a player would drive it, headless: scripted answers for the sheet and
// its boxes, a stand-in videocheck that notes its arguments and answers a chosen exit code, the stand-in's
// registry and drives in a folder of the test's own.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/file_access.h"
#include "engine/display_devices.h"
#include "frontend/config_dialog.h"
#include "frontend/config_sheet.h"
#include "shim/machine/answers.h"
#include "shim/testing/kernel_test_support.h"

namespace {

namespace fs = std::filesystem;

// Checks what the sheet leaves behind after scripted clicks: the settings word, the videocheck
// calls, the boxes and the registry value. The fixture lays out a C: drive with the game and a D:
// drive as the CD in a scratch folder, and points environment variables, the working directory and
// the program's globals at them. A test picks an exit code with Answer and clicks with Script,
// then runs Sheet or calls RecommendationTest directly, and compares the results. All this state
// belongs to the process, so tests sharing a process have to run one after another.
constexpr const char* kProductKey = "SOFTWARE\\Tarnel\\KTX Frostline 98 DEMO";
// Every option and the enhanced sound level.
constexpr int32_t kEverything = 0xFC | 0x1F00 | 0x400000;
constexpr uint32_t kDetected = 0x1 | 0x2; // MMX and 3D hardware

// SetUp gives each test the same start: an installed videocheck but none on the CD, four display
// modes, a fresh sheet state and an empty script.
class ConfigSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        install_ = root_ / "c" / "game";
        cd_ = root_ / "d";
        fs::create_directories(install_ / "util");
        fs::create_directories(cd_ / "util");
        // Answer and Calls use files in the same util folder as this link, so the installed copy
        // and the CD's copy have their own answers and their own logs.
        fs::create_symlink(FAKE_VIDEOCHECK, install_ / "util" / "videocheck");
        setenv("SHIM_DRIVES", ("C=" + (root_ / "c").string() + ";D=" + cd_.string() + ":cdrom").c_str(), 1);
        setenv("SHIM_REGISTRY", (root_ / "registry.txt").c_str(), 1);
        setenv("SHIM_LANG", "en", 1);
        // Kept before the directory changes. TearDown runs even when the assertion below fails,
        // and it needs a folder to go back to.
        previous_ = fs::current_path();
        ASSERT_TRUE(SetCurrentDirectoryA("C:\\game"));
        // These three must describe the same places as SHIM_DRIVES above, or videocheck would be
        // looked for outside the scratch folder.
        FileAccess::installDrive = 'C';
        std::strcpy(FileAccess::installPath, "\\game\\");
        FileAccess::cdDrive = 'D';
        Answer(kEverything);
        Modes({{512, 384}, {640, 480}, {800, 600}, {1024, 768}});
        // Back to testRun 0 and resolutionIndex -1, as the sheet state is a global that an earlier
        // test may have changed.
        g_ConfigSheet = ConfigSheetState{};
        Script("");
    }
    // Leaves the scratch folder first, because the fixture's members, tree_ among them, are
    // destroyed after this. The variables go before the answers are reset, so that no script
    // reaches a later test.
    void TearDown() override {
        fs::current_path(previous_);
        for (const char* name : {"SHIM_DRIVES", "SHIM_REGISTRY", "SHIM_LANG", "SHIM_ANSWERS"})
            unsetenv(name);
        shim::reset_answers();
    }

    // The temporary stream closes at the end of the statement, so the code is on disk before
    // videocheck can start. An earlier answer is overwritten.
    void Answer(int32_t code, const fs::path& folder = {}) {
        std::ofstream((folder.empty() ? install_ : folder) / "util" / "answer.txt") << code;
    }
    // One line per run, in the order of the runs. A log that does not exist reads as an empty
    // list, which is how a test sees that a copy never ran.
    std::vector<std::string> Calls(const fs::path& folder = {}) {
        std::ifstream f((folder.empty() ? install_ : folder) / "util" / "calls.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(f, line);)
            lines.push_back(line);
        return lines;
    }
    // Replaces the modes of device 0 and makes it the current one. The recommended size stays 800
    // x 600 whatever modes are given, and it limits the hardware list.
    void Modes(std::initializer_list<std::pair<int, int>> modes) {
        CurrentDevice = 0;
        DisplayDevice& device = g_DisplayDevices[0];
        device.modes.Clear();
        for (auto [w, h] : modes)
            device.modes.Add(w, h, 16);
        device.recommendedWidth = 800;
        device.recommendedHeight = 600;
    }
    // The reset makes the next dialog read the new script from its first line. With an empty
    // script the sheet is answered with OK, which several tests rely on.
    void Script(const std::string& text) {
        const fs::path file = root_ / "answers.txt";
        std::ofstream(file) << text;
        setenv("SHIM_ANSWERS", file.c_str(), 1);
        shim::reset_answers();
    }
    // ASSERT_EQ leaves only this helper, not the calling test; it also requires a void function.
    void SetRegistry(DWORD value) {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "SetupBitflag", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
        RegCloseKey(key);
    }
    // Gives 0 when the key or the value is missing, so a comparison with a value set before fails
    // instead of reading rubbish.
    DWORD Registry() {
        HKEY key = nullptr;
        DWORD value = 0, size = sizeof value;
        if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
            RegQueryValueExA(key, "SetupBitflag", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
            RegCloseKey(key);
        }
        return value;
    }
    // Runs the whole sheet from a starting word and returns what ConfigDialog returns, 0 after
    // Cancel. The boxes and clicks are logged to stderr, which is captured here for Said and
    // replaces the text of the run before.
    uint32_t Sheet(uint32_t word) {
        testing::internal::CaptureStderr();
        const uint32_t result = ConfigDialog(nullptr, nullptr, word);
        stderr_ = testing::internal::GetCapturedStderr();
        return result;
    }
    bool Said(const std::string& text) const { return stderr_.find(text) != std::string::npos; }

    // A folder no other run is given: the registry, drives and answers of a stopped run or another build's
    // run of this test are never met.
    shim::test::ScratchTree tree_{"config_sheet"};
    // Has to stay below tree_, since members are initialised in the order of their declaration and
    // this one reads tree_.
    fs::path root_ = tree_.root();
    fs::path install_, cd_, previous_;
    std::string stderr_;
};

// Calls RecommendationTest without a sheet around it, one case after another.
TEST_F(ConfigSheetTest, TheTestAppliesARecommendationAndLeavesTheWordOnAFailure) {
    // Starts with some options and a sound level set, 0x25020F in all, so that both results show:
    // a recommendation has to clear old bits, and a failure has to keep them. With kEverything the
    // word becomes 0x451FFF, and the old level 0x200000 is gone.
    constexpr uint32_t kStart = kDetected | 0x50000 | 0x4 | 0x8 | 0x200 | 0x200000; // full screen, software
    struct Case {
        const char* name;
        int32_t answer;
        uint32_t word;
        int show;
        int resolution;
        uint32_t expected;
        const char* arguments;
        const char* box; // what a box said, if one came
    };
    // The arguments read window, hardware, width, height, show. In the word 0x50000 is full screen
    // with software, 0x60000 a window with software and 0x90000 full screen with hardware. Bit
    // 0x2000 of an answer asks for advice and never reaches the word; the box depends on the
    // resolution line, and a window gets none. An answer without a sound level gives the limited
    // one, 0x100000. One unknown bit rejects the whole answer, even beside a valid level.
    const Case cases[] = {
        {"every option", kEverything, kStart, 0, 1, kDetected | 0x50000 | 0x1FFC | 0x400000,
         "videocheck.exe|0|0| 800|600|0", nullptr},
        {"no option, limited sound", 0x100000, kStart, 0, 1, kDetected | 0x50000 | 0x100000,
         "videocheck.exe|0|0| 800|600|0", nullptr},
        {"a window tests at 640 x 480", 0x4000 | 0x200000, kDetected | 0x60000, 0, 1,
         kDetected | 0x60000 | 0x4000 | 0x200000, "videocheck.exe|1|0|640|480|0", nullptr},
        {"hardware, shown", kEverything, kDetected | 0x90000, 1, 1, kDetected | 0x90000 | 0x1FFC | 0x400000,
         "videocheck.exe|0|1| 800|600|1", nullptr},
        {"the 2D game advised at the first resolution", 0x2000 | 0x200000, kStart, 0, 0,
         kDetected | 0x50000 | 0x200000, "videocheck.exe|0|0| 800|600|0", "try playing the 2d game"},
        {"a smaller resolution advised", 0x2000 | 0x200000, kStart, 0, 2, kDetected | 0x50000 | 0x200000,
         "videocheck.exe|0|0| 800|600|0", "reduce your selected resolution"},
        {"no advice in a window", 0x2000 | 0x200000, kDetected | 0x60000, 0, 0,
         kDetected | 0x60000 | 0x200000, "videocheck.exe|1|0|640|480|0", nullptr},
        {"bad arguments", -2, kStart, 0, 1, kStart, "videocheck.exe|0|0| 800|600|0", "NOT THE CORRECT ARGS"},
        {"no option and no sound level: limited", 0, kStart, 1, 1, kDetected | 0x50000 | 0x100000,
         "videocheck.exe|0|0| 800|600|1", nullptr},
        {"display failure", -10, kStart, 1, 1, kStart, "videocheck.exe|0|0| 800|600|1", "(code -10)"},
        {"DirectDraw error", 1, kStart, 1, 1, kStart, "videocheck.exe|0|0| 800|600|1", "(code 1)"},
        {"unknown bits", 0x1000000 | 0x100000, kStart, 0, 1, kStart, "videocheck.exe|0|0| 800|600|0",
         "could not be completed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this Calls would also return the runs of earlier cases; a missing file is no
        // error here.
        fs::remove(install_ / "util" / "calls.txt");
        Answer(c.answer);
        // No list was filled, so the chosen line is set by hand. It decides between the two advice
        // texts, while the size comes from the arguments below.
        g_ConfigSheet.resolutionIndex = c.resolution;
        uint32_t word = c.word;
        testing::internal::CaptureStderr();
        // The width keeps the leading space it has in the resolution list, and the expected
        // arguments show that it is passed on unchanged. A window ignores both texts and uses 640
        // and 480.
        RecommendationTest(&word, " 800", "600", c.show);
        stderr_ = testing::internal::GetCapturedStderr();
        EXPECT_EQ(word, c.expected);
        EXPECT_EQ(Calls(), std::vector<std::string>{c.arguments});
        if (c.box)
            EXPECT_TRUE(Said(c.box)) << stderr_;
        else
            EXPECT_FALSE(Said("MessageBox")) << stderr_;
        // The working directory has to be the game's again after every run, failed ones included.
        EXPECT_EQ(fs::current_path(), install_);
    }
}

// The two copies answer differently, so the word alone tells which one ran; the logs confirm it.
TEST_F(ConfigSheetTest, TheCdsVideocheckRunsFirstAndTheInstalledOneWithoutIt) {
    fs::create_symlink(FAKE_VIDEOCHECK, cd_ / "util" / "videocheck");
    Answer(0x4 | 0x100000, cd_);
    uint32_t word = kDetected | 0x50000;
    RecommendationTest(&word, " 640", "480", 0);
    EXPECT_EQ(word, kDetected | 0x50000 | 0x4 | 0x100000);
    EXPECT_EQ(Calls(cd_).size(), 1u);
    EXPECT_TRUE(Calls().empty());

    // Now the installed copy has to step in with the answer from SetUp, and its options replace
    // those the CD's copy gave.
    fs::remove(cd_ / "util" / "videocheck");
    RecommendationTest(&word, " 640", "480", 0);
    EXPECT_EQ(word, kDetected | 0x50000 | 0x1FFC | 0x400000);
    EXPECT_EQ(Calls().size(), 1u);

    fs::remove(install_ / "util" / "videocheck");
    testing::internal::CaptureStderr();
    RecommendationTest(&word, " 640", "480", 0);
    stderr_ = testing::internal::GetCapturedStderr();
    // With neither copy left, the word still holds the result of the run before.
    EXPECT_EQ(word, kDetected | 0x50000 | 0x1FFC | 0x400000);
    EXPECT_TRUE(Said("MessageBox [Error]: File or path is not found")) << stderr_;
    EXPECT_EQ(fs::current_path(), install_);
}

// The starting word names neither a window type nor a driver, so the sheet falls back to full
// screen, software and 640 x 480.
TEST_F(ConfigSheetTest, OkAtOnceRunsTheTestOnceAndMarksTheConfigurationDone) {
    SetRegistry(0xFFE);
    EXPECT_EQ(Sheet(kDetected), kDetected | 0x50000 | 0x1FFC | 0x400000); // full screen, software
    EXPECT_EQ(Calls(), std::vector<std::string>{"videocheck.exe|0|0| 640|480|0"});
    // OK adds 0x10000 to the stored flags and keeps the rest: 0xFFE becomes 0x10FFE.
    EXPECT_EQ(Registry(), 0x10FFEu);
    EXPECT_EQ(fs::current_path(), install_);
}

// setup writes the flags as a number; a word stored as its 4 bytes is the same word. Anything else is no
// word of flags, and OK leaves it as it is.
TEST_F(ConfigSheetTest, OkMarksTheConfigurationDoneOnlyInAWordOfFlags) {
    // The bytes FE 0F 00 00 are 0xFFE in little-endian order, and the third byte takes the new
    // flag. The strings are built with a length because they contain zero bytes. The text value is
    // also four bytes long, so the type has to be checked as well as the size, and the two-byte
    // value shows that the size counts too.
    const struct {
        DWORD type;
        std::string bytes;
        DWORD typeAfter;
        std::string bytesAfter;
    } cases[] = {
        {REG_DWORD, std::string("\xFE\x0F\0\0", 4), REG_DWORD, std::string("\xFE\x0F\x01\0", 4)},
        {REG_BINARY, std::string("\xFE\x0F\0\0", 4), REG_DWORD, std::string("\xFE\x0F\x01\0", 4)},
        {REG_SZ, std::string("ffe\0", 4), REG_SZ, std::string("ffe\0", 4)},
        {REG_BINARY, std::string("\xFE\x0F", 2), REG_BINARY, std::string("\xFE\x0F", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, "SetupBitflag", 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                       DWORD(c.bytes.size()));
        Sheet(kDetected);
        // Larger than any of the values, so a result that grew would show up in size, which holds
        // the capacity before the query and the stored length after it.
        BYTE data[16] = {};
        DWORD type = 0, size = sizeof data;
        ASSERT_EQ(RegQueryValueExA(key, "SetupBitflag", nullptr, &type, data, &size), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(type, c.typeAfter);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), c.bytesAfter);
    }
}

// The result 0 stands for no change at all, and the flag 0x10000 must not appear in the registry.
TEST_F(ConfigSheetTest, CancelAnswersZeroAndLeavesTheRegistry) {
    SetRegistry(0xFFE);
    Script("dialog | * | click Cancel\n");
    EXPECT_EQ(Sheet(kDetected), 0u);
    EXPECT_EQ(Registry(), 0xFFEu);
}

// The first run belongs to the opening sheet, still in full screen. Choosing a window makes that
// result stale, so opening the options page tests again, hidden. The button then tests with the
// last argument 1, and its recommendation brings back the ice bit 0x4 that the click on 1025 had
// cleared.
TEST_F(ConfigSheetTest, AWindowChosenRerunsTheTestWhenTheOptionsOpenAndTheButtonShowsIt) {
    Script("dialog | * | click 1041\n"
           "dialog | * | page 2\n"
           "dialog | * | click 1025\n" // the player turns the ice off again
           "dialog | * | click 1045\n"
           "dialog | * | click OK\n");
    Answer(0x4 | 0x8 | 0x200000);
    EXPECT_EQ(Sheet(kDetected), kDetected | 0x60000 | 0x4 | 0x8 | 0x200000);
    const std::vector<std::string> expected = {
        "videocheck.exe|0|0| 640|480|0", "videocheck.exe|1|0|640|480|0", "videocheck.exe|1|0|640|480|1"};
    EXPECT_EQ(Calls(), expected);
}

// Control 1025 clears 0x4 and control 1013 swaps the level 0x400000 for 0x100000, so the word ends
// as 0x151FFB. A second run at OK would overwrite both choices, hence the check for one call.
TEST_F(ConfigSheetTest, OptionsChosenByHandStayWhenTheTestHasRun) {
    Script("dialog | * | page 2\n"
           "dialog | * | click 1025\n"
           "dialog | * | click 1013\n"
           "dialog | * | click OK\n");
    EXPECT_EQ(Sheet(kDetected), kDetected | 0x50000 | (0x1FFC & ~0x4u) | 0x100000);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(ConfigSheetTest, HardwareListsModesUpToTheRecommendedOneAndKeepsThePlaceInTheList) {
    Script("dialog | * | select 1001 3\n" // 1024 x 768
           "dialog | * | click 1028\n"    // the list ends at 800 x 600
           "dialog | * | click 1041\n"    // a window cannot be chosen with hardware
           "dialog | * | click OK\n");
    EXPECT_EQ(Sheet(kDetected), kDetected | 0x90000 | 0x1FFC | 0x400000);
    const std::vector<std::string> expected = {"videocheck.exe|0|0| 640|480|0",
                                               "videocheck.exe|0|1| 800|600|0"};
    EXPECT_EQ(Calls(), expected);
}

// The word lacks 0x2, the bit for 3D hardware, so the click on Hardware changes nothing and the
// result keeps 0x40000 for software.
TEST_F(ConfigSheetTest, WithoutHardware3DTheSoftwareDriverIsTheOnlyChoice) {
    Script("dialog | * | click 1028\n"
           "dialog | * | click OK\n");
    EXPECT_EQ(Sheet(0x1), 0x1 | 0x50000 | 0x1FFC | 0x400000);
}

TEST_F(ConfigSheetTest, TheFirstListTakesLineZeroWhenThereIsNo640By480) {
    Modes({{512, 384}, {800, 600}});
    Sheet(kDetected);
    EXPECT_EQ(Calls(), std::vector<std::string>{"videocheck.exe|0|0| 512|384|0"});
}

// Spanish has no texts of its own and gets the English ones. Each language needs two sheets,
// because the bad-arguments answer -2 and any other failure use different texts.
TEST_F(ConfigSheetTest, TheSheetSpeaksTheSystemsLanguage) {
    struct Case {
        const char* language;
        const char* caption;
        const char* badArguments;
        const char* incomplete; // a test that ended without a recommendation, in the box's caption
    };
    const Case cases[] = {{"en", "KTX Frostline(tm) 98 Configuration", "NOT THE CORRECT ARGS",
                           "[Error]: The Recommendation Test could not be completed (code -10)."},
                          {"fr", "Configuration pour KTX Frostline(tm)", "Argument incorrect",
                           "[Erreur]: Le test de recommendation n'a pas pu etre complete (code -10)."},
                          {"de", "KTX FROSTLINE(TM) 98 EINSTELLUNGNEN", "FALSCHE ARGS",
                           "[Fehler]: DER SYSTEMTEST KONNTE NICHT BEENDET WERDEN (CODE -10)."},
                          {"es", "KTX Frostline(tm) 98 Configuration", "NOT THE CORRECT ARGS",
                           "[Error]: The Recommendation Test could not be completed (code -10)."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setenv("SHIM_LANG", c.language, 1);
        Answer(-2);
        // Cancel is enough here, since the test already runs while the sheet opens and its box
        // comes before the click.
        Script("dialog | * | click Cancel\n");
        Sheet(kDetected);
        EXPECT_TRUE(Said(std::string("Dialog [") + c.caption + "]: click Cancel")) << stderr_;
        EXPECT_TRUE(Said(std::string("]: ") + c.badArguments)) << stderr_;
        Answer(-10);
        Script("dialog | * | click Cancel\n");
        Sheet(kDetected);
        EXPECT_TRUE(Said(std::string("MessageBox ") + c.incomplete)) << stderr_;
    }
}

} // namespace
