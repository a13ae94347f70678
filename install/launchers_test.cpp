// launch and cdstart, run as the programs they are: each must start the right program, from the right
// folder, with the right arguments (the program's own path, as the launcher names it, first). A recording
// program stands where the games and setup would be.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/setup_key.h"
#include "install/launch/launch.h"
#include "install/testing/loaded_libraries.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/windows.h"

namespace {

namespace fs = std::filesystem;

class Launchers : public ::testing::Test {
protected:
    void SetUp() override {
        root = tree.root();
        fs::create_directories(root / "cd");
        fs::create_directories(root / "game");
        for (const char* name : {"cd/setup.exe", "game/LAUNCH.exe", "game/game2d.exe", "game/game3d.exe"}) {
            fs::copy_file(RECORD_START, root / name);
            fs::permissions(root / name, fs::perms::owner_all);
        }
        record = root / "started.txt";
        setenv("RECORD_START", record.c_str(), 1);
        setenv("SHIM_DRIVES", ("C=" + root.string()).c_str(), 1);
        // A registry of this test's own: other tests running beside it keep theirs.
        setenv("SHIM_REGISTRY", (root / "registry.txt").c_str(), 1);
        answers = root / "answers.txt";
    }
    void TearDown() override {
        unsetenv("RECORD_START");
        unsetenv("SHIM_DRIVES");
        unsetenv("SHIM_REGISTRY");
        unsetenv("SHIM_ANSWERS");
    }

    void Install(uint32_t flags, const std::string& folder = "C:\\game") {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, SetupKey::kProduct, 0, const_cast<char*>("Game"),
                                  REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegSetValueExA(key, SetupKey::kInstallDir, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       DWORD(folder.size() + 1));
        RegSetValueExA(key, SetupKey::kSetupBitflag, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags), 4);
        RegCloseKey(key);
    }

    // Runs a program in a folder with scripted answers. A launcher shows its dialog and pictures through the
    // stand-in, which draws them without the windowing libraries when headless.
    void Run(const char* program, const fs::path& folder, const std::string& script = "") {
        std::ofstream(answers) << script;
        setenv("SHIM_ANSWERS", answers.c_str(), 1);
        const fs::path previous = fs::current_path();
        fs::current_path(folder);
        const char* argv[] = {program, nullptr};
        const LoadedLibraries loaded(root / ("loaded" + std::to_string(runs++)));
        _spawnv(P_WAIT, program, argv);
        fs::current_path(previous);
        EXPECT_THAT(loaded.Names(), ::testing::Contains(::testing::HasSubstr("libc.so")));
        EXPECT_THAT(loaded.WindowingLibraries(), ::testing::IsEmpty()) << program << " " << script;
    }

    // The launchers never wait for what they start: wait here until `count` starts have told, half a minute
    // at most (a busy machine can take seconds to start a program). What they started, in order.
    std::vector<std::string> Started(size_t count) {
        std::vector<std::string> lines;
        for (int i = 0; i < 3000; ++i) {
            lines.clear();
            std::ifstream f(record);
            for (std::string line; std::getline(f, line);)
                lines.push_back(line);
            if (lines.size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

    // Each test's own folder, made new under a name no other run holds: a folder named by the process id
    // is met again by a later run given the same id while a program a stopped run started may still write
    // there, and several builds of the project run this test at once.
    shim::test::ScratchTree tree{"launchers_test"};
    fs::path root, record, answers;
    int runs = 0;
};

TEST_F(Launchers, CdstartStartsSetupOrLaunchByTheRegistry) {
    Run(CDSTART, root / "cd");
    // Each start is awaited before the next launcher runs, so that the two started programs cannot tell in
    // the wrong order on a busy machine.
    ASSERT_EQ(Started(1).size(), 1u);
    Install(SetupBitflag::kAllComponents);
    Run(CDSTART, root / "cd");
    EXPECT_EQ(Started(2), (std::vector<std::string>{".\\setup.exe @ " + (root / "cd").string(),
                                                    "C:\\game\\launch.exe @ " + (root / "game").string()}));
}

// An install folder that cannot be read starts nothing (never the drive root's launch.exe); a folder of
// any characters is started as it is, no shell between.
TEST_F(Launchers, CdstartStartsLaunchOnlyFromTheFolderTheRegistryNames) {
    fs::copy_file(RECORD_START, root / "launch.exe");
    fs::permissions(root / "launch.exe", fs::perms::owner_all);
    const std::string odd = "my game; $(touch PWNED) \"q\" -rf `id` \xC3\x9C";
    fs::create_directories(root / odd);
    fs::copy_file(RECORD_START, root / odd / "launch.exe");
    fs::permissions(root / odd / "launch.exe", fs::perms::owner_all);
    const std::string tooLong(300, 'a');
    const struct {
        DWORD type;
        std::string data; // empty: no value
    } unreadable[] = {{REG_SZ, ""}, {REG_DWORD, std::string("\1\0\0\0", 4)}, {REG_SZ, tooLong}};
    for (const auto& c : unreadable) {
        Install(SetupBitflag::kAllComponents);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, SetupKey::kProduct, 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        if (c.data.empty())
            RegDeleteValueA(key, SetupKey::kInstallDir);
        else
            RegSetValueExA(key, SetupKey::kInstallDir, 0, c.type,
                           reinterpret_cast<const BYTE*>(c.data.data()), DWORD(c.data.size() + 1));
        RegCloseKey(key);
        Run(CDSTART, root / "cd", "messagebox | Error | OK\n");
    }
    Install(SetupBitflag::kAllComponents, "C:\\" + odd);
    Run(CDSTART, root / "cd");
    EXPECT_EQ(Started(1),
              (std::vector<std::string>{"C:\\" + odd + "\\launch.exe @ " + (root / odd).string()}));
    EXPECT_FALSE(fs::exists(root / odd / "PWNED"));
}

// Without a display the chooser cannot be shown, and no one chose: launch says so and starts nothing (a run
// with its answers after it shows that nothing came before).
TEST_F(Launchers, LaunchWithoutADisplayStartsNothing) {
    Install(SetupBitflag::kAllComponents);
    const fs::path previous = fs::current_path();
    fs::current_path(root / "game");
    {
        shim::test::ScopedEnv headless("SHIM_HEADLESS", std::nullopt);
        shim::test::ScopedEnv sdl("SDL_VIDEODRIVER", std::nullopt);
        shim::test::ScopedEnv wayland("WAYLAND_DISPLAY", std::nullopt);
        shim::test::ScopedEnv display("DISPLAY", ":173");
        const char* argv[] = {LAUNCH, nullptr};
        EXPECT_EQ(_spawnv(P_WAIT, LAUNCH, argv), 1);
    }
    fs::current_path(previous);
    Run(LAUNCH, root / "game", "dialog | Startup | click 1013\n");
    EXPECT_EQ(Started(1), (std::vector<std::string>{".\\game2d.exe | 99 @ " + (root / "game").string()}));
}

// The cases run one after another; one that starts nothing would show as a line out of its place, and the
// last one starts a game.
TEST_F(Launchers, LaunchStartsTheChosenGameFromItsFolder) {
    const std::string here = " @ " + (root / "game").string();
    const struct {
        uint32_t flags;
        const char* script;
        std::string started; // empty: nothing
    } cases[] = {
        {0x10FFE, "dialog | Startup | click 1013\n", ".\\game2d.exe | 99" + here},
        {0x10FFE, "dialog | Startup | click 1014\n", ".\\game3d.exe | -r0" + here},
        {0, "", ""},
        {0x10FFE, "dialog | Startup | click 1014\ndialog | Startup | uncheck 1034\n",
         ".\\game3d.exe | -r1" + here},
        {0xFFE, "dialog | Startup | click 1014\ndialog | Startup | check 1034\n",
         ".\\game3d.exe | -r1" + here},
        {0xFFE, "dialog | Startup | click 1014\ndialog | Startup | click Cancel\n", ""},
        {0x4, "dialog | Startup | click 1014\n", ".\\game2d.exe | 99" + here},
        {0xFFE, "dialog | Startup | click 2\ndialog | Startup | click 1013\n", ".\\game2d.exe | 99" + here},
    };
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        Install(c.flags);
        Run(LAUNCH, root / "game", c.script);
        if (!c.started.empty())
            expected.push_back(c.started);
        ASSERT_EQ(Started(expected.size()).size(), expected.size()) << c.script;
    }
    EXPECT_EQ(Started(expected.size()), expected);
}

// setup writes the flags as a number, and the configuration sheet marks a word stored as its 4 bytes as
// well: launch offers what either tells of. A text or a value of another size tells of nothing.
TEST_F(Launchers, LaunchReadsTheFlagsAsTheConfigurationSheetDoes) {
    const struct {
        DWORD type;
        std::string bytes;
        uint32_t flags;
    } cases[] = {
        {REG_DWORD, std::string("\xFE\x0F\x01\0", 4), 0x10FFE},
        {REG_BINARY, std::string("\xFE\x0F\x01\0", 4), 0x10FFE},
        {REG_SZ, std::string("ffe\0", 4), 0},
        {REG_BINARY, std::string("\xFE\x0F", 2), 0},
    };
    Install(0);
    for (const auto& c : cases) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, SetupKey::kProduct, 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        RegSetValueExA(key, SetupKey::kSetupBitflag, 0, c.type, reinterpret_cast<const BYTE*>(c.bytes.data()),
                       DWORD(c.bytes.size()));
        RegCloseKey(key);
        EXPECT_EQ(ReadSetupBitflag(), c.flags) << c.type;
    }
}

TEST(Launch, TheDefaultGameFollowsTheInstallationAndTheProcessor) {
    const struct {
        uint32_t flags;
        int type;
        int mhz;
        int choice;
    } cases[] = {
        {0xFFE, 4, 200, kChoice2D}, {0x10FFE, 5, 133, kChoice3D}, {0x10FFE, 5, 129, kChoice2D},
        {0x4, 5, 300, kChoice2D},   {0x8, 3, 10, kChoice3D},      {0, 5, 300, kChoiceNone},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultChoice(c.flags, c.type, c.mhz), c.choice)
            << c.flags << " " << c.type << " " << c.mhz;
    EXPECT_EQ(RoundedQuotient(43 * 4000, 1300), 132);
    EXPECT_EQ(RoundedQuotient(3, 2), 1) << "a remainder of exactly half rounds down";
    EXPECT_EQ(RoundedQuotient(5, 3), 2);
}

} // namespace
