// setup, run as the program it is on a copy of the stand-in CD, headless, answered from SHIM_ANSWERS: a whole
// installation, and each way it can stop, which must leave the install folder and the registry as they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <strings.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/setup_key.h"
#include "install/setup/setup.h"
#include "install/testing/loaded_libraries.h"
#include "shim/machine/answers.h"
#include "shim/testing/kernel_test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Every path below a folder, relative to it.
std::vector<std::string> Listing(const fs::path& folder) {
    std::vector<std::string> out;
    if (fs::exists(folder))
        for (const auto& e : fs::recursive_directory_iterator(folder))
            out.push_back(fs::relative(e.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

class Setup : public ::testing::Test {
protected:
    static constexpr size_t kSmallFileBytes = 120000;

    void SetUp() override {
        root = tree.root();
        fs::create_directories(root / "c");
        // The stand-in CD, its files shared, not copied; its big files (the programs, the announcer's
        // banks) are cut to their first few chunks, which take the same ways through the copy.
        fs::copy(STANDIN_CD, root / "cd", fs::copy_options::recursive | fs::copy_options::create_hard_links);
        for (const auto& e : fs::recursive_directory_iterator(root / "cd")) {
            if (!e.is_regular_file() || e.file_size() <= kSmallFileBytes ||
                e.path().filename() == "setup.exe")
                continue;
            // Its head stays: a program is still known as one by its first bytes.
            const fs::perms mode = e.status().permissions();
            std::string head(kSmallFileBytes, '\0');
            std::ifstream(e.path(), std::ios::binary)
                .read(head.data(), static_cast<std::streamsize>(head.size()));
            fs::remove(e.path());
            std::ofstream(e.path(), std::ios::binary) << head;
            fs::permissions(e.path(), mode);
        }
        if (!fs::exists(root / "cd" / "ROOT" / "game2d.exe"))
            fs::copy_file(RECORD_START, root / "cd" / "ROOT" / "game2d.exe");
        // A pressed CD's folders are old: their listings are kept, as on a real disc, not taken again for
        // every file setup opens.
        const auto pressed = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(root / "cd", pressed);
        for (const auto& e : fs::recursive_directory_iterator(root / "cd"))
            if (e.is_directory())
                fs::last_write_time(e.path(), pressed);
        setenv("SHIM_DRIVES",
               ("C=" + (root / "c").string() + ";D=" + (root / "cd").string() + ":cdrom").c_str(), 1);
        setenv("SHIM_REGISTRY", (root / "registry.txt").c_str(), 1);
        setenv("SHIM_WINDIR", (root / "windows").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("SHIM_ANSWERS", (root / "answers.txt").c_str(), 1);
        // setup's title window waits a second before the licence and after the end: no real time.
        setenv("SHIM_CLOCK", "leap", 1);
    }
    void TearDown() override {
        for (const char* name : {"SHIM_DRIVES", "SHIM_REGISTRY", "SHIM_WINDIR", "SHIM_ANSWERS", "SHIM_CLOCK"})
            unsetenv(name);
    }

    // setup's exit code.
    intptr_t Run(const std::string& answers, const char* commandLine = nullptr) {
        std::ofstream(root / "answers.txt") << answers;
        const fs::path previous = fs::current_path();
        fs::current_path(root / "cd");
        const std::string program = (root / "cd" / "setup.exe").string();
        const char* argv[] = {program.c_str(), commandLine, nullptr};
        const intptr_t code = _spawnv(P_WAIT, program.c_str(), argv);
        fs::current_path(previous);
        return code;
    }
    // The CD's folder of that name, found as setup finds it, whatever its case.
    fs::path CdFolder(const std::string& name) const {
        for (const auto& e : fs::directory_iterator(root / "cd"))
            if (strcasecmp(e.path().filename().c_str(), name.c_str()) == 0)
                return e.path();
        return root / "cd" / name;
    }

    // The run's message boxes, up to eight, each answered OK.
    void AnswerEveryBoxOk() const {
        std::ofstream answers(root / "answers.txt");
        for (int box = 0; box < 8; ++box)
            answers << "messagebox | * | OK\n";
    }
    fs::path Installed() const { return root / "c" / "Program Files" / "Ostrel Interactive" / "FL98DEMO"; }
    std::string Registry() const { return Read(root / "registry.txt"); }

    // Each test's own folder, made new under a name no other run holds: a folder named by the process id
    // is met again by a later run given the same id while a program a stopped run started may still write
    // there, and several builds of the project run this test at once.
    shim::test::ScratchTree tree{"setup_test"};
    fs::path root;
};

TEST_F(Setup, AHeadlessRunInstallsTheGameRegistersItAndAddsItsMenuEntries) {
    {
        // Every dialog and picture of a whole installation, drawn by the stand-in without the windowing
        // libraries and the hundred libraries under them.
        const LoadedLibraries loaded(root / "loaded");
        Run("");
        EXPECT_THAT(loaded.Names(), ::testing::Contains(::testing::HasSubstr("libc.so")));
        EXPECT_THAT(loaded.WindowingLibraries(), ::testing::IsEmpty());
    }
    const fs::path dir = Installed();
    for (const char* file :
         {"LAUNCH.exe", "README.TXT", "game2d.exe", "game3d.exe", "features.txt", "CD_rom.tag",
          "uninstal.exe", "SYSTEM/softraster.so", "UTIL/videocheck.exe", "UTIL/softraster.so",
          "GART3/JTR/KRV/HOME/ART/back.bmp", "GART3/JTR/alphabet.bmp", "SCRIPTS/SCRIPTS.bin"})
        EXPECT_TRUE(fs::exists(dir / file)) << file;
    EXPECT_TRUE(fs::is_directory(dir / "SAVES"));
    EXPECT_TRUE(fs::is_directory(dir / "SOUNDTMP"));
    EXPECT_EQ(Read(dir / "README.TXT"), Read(root / "cd" / "README_E.TXT"));
    EXPECT_EQ(fs::status(dir / "LAUNCH.exe").permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

    const std::string registry = Registry();
    EXPECT_NE(registry.find("value InstallDir=sz:C:\\Program Files\\Ostrel Interactive\\FL98DEMO%00"),
              std::string::npos);
    EXPECT_NE(registry.find("value SetupBitflag=dword:00000ffe"), std::string::npos);
    EXPECT_NE(registry.find("value Version=sz:2.00%00"), std::string::npos);
    EXPECT_NE(
        registry.find("UninstallString=sz:C:\\Program Files\\Ostrel Interactive\\FL98DEMO\\UNINSTAL.EXE"),
        std::string::npos);

    const fs::path menu = root / "data" / "applications";
    const std::string launch =
        Read(menu / "frostline-KTX-Frostline-tm-98-DEMO-KTX-Frostline-tm-98-DEMO.desktop");
    EXPECT_NE(launch.find("LAUNCH.exe\""), std::string::npos);
    EXPECT_TRUE(fs::exists(menu / "frostline-KTX-Frostline-tm-98-DEMO-README.TXT.desktop"));
    EXPECT_FALSE(
        fs::exists(menu / "frostline-KTX-Frostline-tm-98-DEMO-Uninstall-KTX-Frostline-tm-98-DEMO.desktop"))
        << "the CD's uninstaller is no program";
    EXPECT_TRUE(fs::is_directory(root / "windows" / "Start Menu" / "Programs" / "OSTREL INTERACTIVE" /
                                 "KTX Frostline tm 98 DEMO"));

    // A second run finds the installation: no wizard, no copy; the registry is written again and keeps the
    // bit game3d set, whether the word was stored as a number or as its bytes. A value that is no word of
    // flags is kept as it is rather than written over with nothing.
    const std::string first = Registry();
    const std::string stored = "value SetupBitflag=dword:00000ffe";
    const struct {
        const char* value;
        const char* after;
    } cases[] = {
        {"dword:00010ffe", "dword:00010ffe"},
        {"binary:%fe%0f%01%00", "dword:00010ffe"},
        {"sz:ffe%00", "sz:ffe%00"},
        {"binary:%fe%0f", "binary:%fe%0f"},
    };
    fs::remove(dir / "game3d.exe");
    for (const auto& c : cases) {
        std::string again = first;
        again.replace(again.find(stored), stored.size(), std::string("value SetupBitflag=") + c.value);
        std::ofstream(root / "registry.txt") << again;
        Run("dialog | Game Directory | click Cancel\n");
        EXPECT_FALSE(fs::exists(dir / "game3d.exe")) << "nothing copied";
        EXPECT_NE(Registry().find(std::string("value SetupBitflag=") + c.after + "\n"), std::string::npos)
            << c.value << "\n"
            << Registry();
    }
}

TEST_F(Setup, EveryWayToStopLeavesTheFolderAndTheRegistryAsTheyWere) {
    // Something of the user's in the folder before: it stays, whatever setup takes back.
    fs::create_directories(Installed() / "GART");
    std::ofstream(Installed() / "GART" / "mine.txt") << "mine";
    // A file on the CD that cannot be read stops the copy part-way.
    // An earlier installation's art, whose files a stopped reinstall must leave whole.
    std::map<std::string, std::string> earlier;
    for (const auto& e : fs::directory_iterator(CdFolder("GART"))) {
        if (!e.is_regular_file())
            continue;
        const std::string name = e.path().filename().string();
        earlier[name] = "the earlier installation's " + name;
        std::ofstream(Installed() / "GART" / name) << earlier[name];
    }
    ASSERT_FALSE(earlier.empty());
    // A folder in the place of a file setup names, and of the one file of a folder setup copies.
    const fs::path jerseyBack = CdFolder("gart3") / "jtr" / "krv" / "home" / "art" / "back.bmp";
    fs::path scriptsFile;
    for (const auto& e : fs::directory_iterator(CdFolder("SCRIPTS")))
        scriptsFile = e.path();
    ASSERT_TRUE(fs::is_regular_file(jerseyBack));
    ASSERT_TRUE(fs::is_regular_file(scriptsFile)) << "the folder's one file";
    const struct {
        const char* what;
        std::string answers;
        bool brokenFile;
        bool failure;      // a failure, not the user's choice: setup's exit code says so
        const char* input; // the run's input script, if any
        fs::path folderInPlace;
    } cases[] = {
        {"licence denied", "dialog | License | click DENIED\n", false, false, nullptr, {}},
        {"wizard cancelled", "dialog | Game Directory | click Cancel\n", false, false, nullptr, {}},
        {"copy cancelled in the second copy dialog",
         "dialog | Copying | pass\ndialog | Copying | click Cancel\n",
         false,
         true,
         nullptr,
         {}},
        {"a file of the CD unreadable", "", true, true, nullptr, {}},
        {"ended by SIGTERM before the licence", "", false, true, "500 signal TERM\n", {}},
        {"a folder where the jersey art's back.bmp is", "", false, true, nullptr, jerseyBack},
        {"a folder where a copied folder's only file is", "", false, true, nullptr, scriptsFile},
    };
    const std::vector<std::string> before = Listing(root / "c");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path broken = CdFolder("vorta") / "zz_broken.bin";
        if (c.brokenFile)
            fs::create_symlink(root / "nowhere", broken);
        const fs::path aside = root / "aside";
        if (!c.folderInPlace.empty()) {
            fs::rename(c.folderInPlace, aside);
            fs::create_directory(c.folderInPlace);
        }
        if (c.input) {
            std::ofstream(root / "input.txt") << c.input;
            setenv("SHIM_INPUT", (root / "input.txt").c_str(), 1);
        }
        const intptr_t code = Run(c.answers);
        unsetenv("SHIM_INPUT");
        fs::remove(broken);
        if (!c.folderInPlace.empty()) {
            fs::remove(c.folderInPlace);
            fs::rename(aside, c.folderInPlace);
        }
        EXPECT_EQ(code != 0, c.failure) << code;
        EXPECT_EQ(Listing(root / "c"), before);
        // Each file is the earlier one or the CD's, whole: never a part of one.
        for (const auto& [name, text] : earlier) {
            const std::string now = Read(Installed() / "GART" / name);
            EXPECT_TRUE(now == text || now == Read(CdFolder("GART") / name)) << name << ": " << now.size();
        }
        EXPECT_EQ(Registry(), "") << "the registry was never written";
        EXPECT_TRUE(Listing(root / "data").empty());
    }
}

TEST_F(Setup, NamesOnTheCdAndLinksInTheFolderWriteNothingOutsideIt) {
    fs::create_directories(root / "outside");
    std::ofstream(root / "outside.txt") << "mine";
    const struct {
        const char* what;
        std::string cdName;   // a file put into the CD's SYSTEM folder
        const char* linkName; // a link in the install folder to the outside
        fs::path linkTo;
        bool installs;
    } cases[] = {
        {"backslashes climb out of the folder", "..\\..\\..\\..\\ESCAPED.txt", nullptr, {}, false},
        {"a drive in the name", "C:ESCAPED.txt", nullptr, {}, false},
        {"dots", "..ESCAPED.txt", nullptr, {}, false},
        {"a folder of the installation links outside", "", "GART", root / "outside", false},
        {"a file of the installation links outside", "", "README.TXT", root / "outside.txt", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root / "c");
        fs::create_directories(Installed());
        fs::remove(root / "registry.txt");
        const fs::path planted = CdFolder("SYSTEM") / c.cdName;
        if (!c.cdName.empty())
            std::ofstream(planted) << "escaped";
        if (c.linkName)
            fs::create_symlink(c.linkTo, Installed() / c.linkName);
        const intptr_t code = Run("");
        if (!c.cdName.empty())
            fs::remove(planted);
        EXPECT_EQ(code == 0, c.installs) << code;
        EXPECT_EQ(Read(root / "outside.txt"), "mine");
        EXPECT_TRUE(fs::is_empty(root / "outside"));
        for (const auto& e : fs::recursive_directory_iterator(root / "c"))
            EXPECT_EQ(e.path().filename().string().find("ESCAPED"), std::string::npos) << e.path();
        EXPECT_EQ(Registry().empty(), !c.installs);
        if (c.installs) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Installed() / c.linkName)));
            EXPECT_EQ(Read(Installed() / "README.TXT"), Read(root / "cd" / "README_E.TXT"));
        }
    }
}

TEST_F(Setup, AnInstallDirThatIsNoFolderUnderADriveIsNoInstallation) {
    fs::create_directories(root / "elsewhere");
    for (const std::string& folder : {(root / "elsewhere").string(), std::string("\\\\server\\share")}) {
        SCOPED_TRACE(folder);
        const std::string registry = "frostline registry 1\n"
                                     "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnel\\KTX Frostline 98 DEMO\n"
                                     "value InstallDir=sz:" +
                                     folder +
                                     "%00\n"
                                     "value SetupBitflag=dword:00000ffe\n";
        std::ofstream(root / "registry.txt") << registry;
        // The wizard shows (and is cancelled) where an installation found would skip it.
        EXPECT_EQ(Run("dialog | Game Directory | click Cancel\n"), 0);
        EXPECT_EQ(Registry(), registry) << "nothing recorded again";
    }
}

// An installation at a drive's root: the folder ends in its separator, and the files named in the registry
// and the Start menu follow it with none of their own.
TEST_F(Setup, AnInstallationAtADrivesRootNamesItsFilesBelowIt) {
    fs::copy_file(RECORD_START, root / "c" / "LAUNCH.exe");
    std::ofstream(root / "registry.txt")
        << "frostline registry 1\n"
           "key HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarnel\\KTX Frostline 98 DEMO\n"
           "value InstallDir=sz:C:\\%00\n"
           "value SetupBitflag=dword:00000ffe\n";
    EXPECT_EQ(Run(""), 0);
    EXPECT_NE(Registry().find("value UninstallString=sz:C:\\UNINSTAL.EXE%00"), std::string::npos)
        << Registry();
    const fs::path group =
        root / "windows" / "Start Menu" / "Programs" / "OSTREL INTERACTIVE" / "KTX Frostline tm 98 DEMO";
    EXPECT_EQ(Read(group / "KTX Frostline tm 98 DEMO.lnk"), "C:\\LAUNCH.exe\r\n");
}

// The Start-menu items and the desktop's menu entries of a second installation into another folder name
// that folder, whatever the first left.
TEST_F(Setup, ASecondInstallationIntoAnotherFolderMovesTheMenuItemsWithIt) {
    for (const char* folder : {"First", "Second"}) {
        fs::create_directories(root / "c" / folder);
        fs::copy_file(RECORD_START, root / "c" / folder / "LAUNCH.exe");
        std::ofstream(root / "c" / folder / "README.TXT") << "read me";
        g_Install.installFolder = std::string("C:\\") + folder;
        EXPECT_EQ(CreateStartMenuGroup(), 1);
    }
    const fs::path group =
        root / "windows" / "Start Menu" / "Programs" / "OSTREL INTERACTIVE" / "KTX Frostline tm 98 DEMO";
    size_t items = 0;
    for (const auto& e : fs::directory_iterator(group)) {
        ++items;
        EXPECT_NE(Read(e.path()).find("C:\\Second\\"), std::string::npos) << e.path();
    }
    EXPECT_EQ(items, 3u);
    EXPECT_FALSE(fs::exists(root / "windows" / "Start Menu" / "Programs" / "KTX Frostline tm 98 DEMO"));
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(root / "data" / "applications")) {
        ++entries;
        EXPECT_EQ(Read(e.path()).find("First"), std::string::npos) << e.path();
        EXPECT_NE(Read(e.path()).find("Second"), std::string::npos) << e.path();
    }
    EXPECT_EQ(entries, 2u) << "the game and its README";
}

// A Start menu that cannot take the groups (the Windows folder is a file): the player is told of each group
// that failed, and nothing is made beside the file.
TEST_F(Setup, AStartMenuGroupThatCannotBeMadeIsTold) {
    std::ofstream(root / "windows") << "a file";
    SetupTextsEnglish();
    g_Install.installFolder = "C:\\game";
    std::ofstream(root / "answers.txt") << "messagebox | Error! | OK\nmessagebox | Error! | OK\n";
    shim::reset_answers();
    testing::internal::CaptureStderr();
    EXPECT_EQ(CreateStartMenuGroup(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    size_t boxes = 0;
    for (size_t at = 0;
         (at = said.find("MessageBox [Error!]: DdeClientTransaction Failed", at)) != std::string::npos; ++at)
        ++boxes;
    EXPECT_EQ(boxes, 2u) << said;
    EXPECT_TRUE(fs::is_regular_file(root / "windows"));
}

TEST_F(Setup, ARegistryThatCannotBeWrittenFailsTheRun) {
    fs::create_directories(root / "registry.txt");
    EXPECT_NE(Run(""), 0);
}

// A disk too small for the game, or the CD, which takes nothing: the "No Space" box follows the wizard each
// time round; a headless run with no answer left for it ends with a failure rather than asking for ever,
// having written nothing.
TEST_F(Setup, ADiskWithoutRoomEndsAHeadlessRunThatCannotAnswer) {
    const std::string c = "C=" + (root / "c").string();
    const std::string cd = ";D=" + (root / "cd").string() + ":cdrom";
    const struct {
        const char* what;
        std::string drives;
        std::string answers;
    } cases[] = {
        {"a small disk", c + ":free=1M" + cd, ""},
        {"the CD", c + cd,
         "dialog | Game Directory | set 1044 D:\\fl98\n"
         "dialog | Game Directory | click Finish\n"},
    };
    for (const auto& t : cases) {
        SCOPED_TRACE(t.what);
        setenv("SHIM_DRIVES", t.drives.c_str(), 1);
        const std::vector<std::string> before = Listing(root / "c");
        const std::vector<std::string> cdBefore = Listing(root / "cd");
        testing::internal::CaptureStderr();
        EXPECT_EQ(Run(t.answers), shim::kUnansweredExitCode);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("MessageBox [No Space]: Your Selection exceeds your hard drive space"),
                  std::string::npos)
            << said;
        EXPECT_EQ(Listing(root / "c"), before);
        EXPECT_EQ(Listing(root / "cd"), cdBefore);
        EXPECT_EQ(Registry(), "");
    }
}

// A copy onto the CD, as setup makes it once past the wizard (whose "No Space" box keeps a run from getting
// there): the CD refuses the first file, setup tells the copy failed and takes back what it made, and the CD
// is as it was, whether the folder was on it or was to be made there.
TEST_F(Setup, ACopyOntoTheCdFailsAndIsTakenBack) {
    SetupTextsEnglish();
    fs::create_directories(root / "cd" / "fl98");
    const std::vector<std::string> before = Listing(root / "cd");
    AnswerEveryBoxOk();
    for (const char* folder : {"D:\\fl98", "D:\\Elsewhere\\fl98"}) {
        SCOPED_TRACE(folder);
        shim::reset_answers();
        g_Install.sourceFolder = "D:";
        g_Install.installFolder = folder;
        testing::internal::CaptureStderr();
        EXPECT_EQ(InstallComponents(nullptr, SetupBitflag::kAllComponents), -1);
        RollbackInstall(SetupBitflag::kAllComponents);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find("MessageBox [KTX Frostline(tm) 98 Setup]: Setup Failure: File copy error."),
                  std::string::npos)
            << said;
        EXPECT_EQ(Listing(root / "cd"), before);
    }
}

// A disk that fills part-way through a file (the file-size limit stands in for it; the stand-in ignores its
// signal): the copy fails and says so, the folder keeps the earlier file or none, nothing is left beside it,
// and the file is not noted as one the copy made. A small file fails as its last bytes go out, a large one
// on a chunk's write.
TEST_F(Setup, ACopyOntoAFullDiskFailsAndLeavesTheFolderAsItWas) {
    SetupTextsEnglish();
    AnswerEveryBoxOk();
    g_Install = InstallState{};
    g_Install.sourceFolder = "D:";
    g_Install.installFolder = "C:\\fl98";
    fs::create_directories(root / "c" / "fl98");
    const fs::path target = root / "c" / "fl98" / "full.bin";
    const struct {
        const char* what;
        size_t bytes;
        rlim_t room;
        bool earlier;
    } cases[] = {
        {"a small new file", 3000, 1000, false},
        {"a small file over an earlier one", 3000, 1000, true},
        {"a large new file", 200000, 70000, false},
        {"a large file over an earlier one", 200000, 70000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        shim::reset_answers();
        std::ofstream(root / "cd" / "full.bin", std::ios::binary) << std::string(c.bytes, 'x');
        fs::remove(target);
        if (c.earlier)
            std::ofstream(target) << "earlier";
        const std::vector<std::string> before = Listing(root / "c");
        rlimit old{};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit full = old;
        full.rlim_cur = c.room;
        testing::internal::CaptureStderr();
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
        const int copied = CopyFileChunked("D:\\full.bin", "C:\\fl98\\full.bin", nullptr);
        setrlimit(RLIMIT_FSIZE, &old);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(copied, 0);
        EXPECT_NE(said.find("MessageBox [Error]: Write error"), std::string::npos) << said;
        EXPECT_EQ(Listing(root / "c"), before);
        if (c.earlier) {
            EXPECT_EQ(Read(target), "earlier");
        }
        EXPECT_TRUE(g_Install.createdFiles.empty());
    }
    g_Install = InstallState{};
}

// setup asked to end (a signal, the session ending) while it copies a file that no copy dialog is open for,
// as the programs at the root are: the copy stops there and is taken back, as it is under a copy dialog, not
// finished and recorded by a run whose exit code says nothing was installed.
TEST_F(Setup, AnEndAskedForWithNoCopyDialogOpenStopsTheCopy) {
    SetupTextsEnglish();
    AnswerEveryBoxOk();
    shim::reset_answers();
    const std::vector<std::string> before = Listing(root / "c");
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "setup_test_title";
    RegisterClassA(&windowClass);
    HWND title = CreateWindowExA(0, "setup_test_title", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                 nullptr);
    ASSERT_NE(title, nullptr);
    g_Install = InstallState{};
    g_Install.sourceFolder = "D:";
    g_Install.installFolder = kDefaultInstallDir;
    TitleWindowProc(title, WM_CLOSE, 0, 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(InstallComponents(nullptr, SetupBitflag::kAllComponents), -1);
    RollbackInstall(SetupBitflag::kAllComponents);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(g_Install.failed);
    EXPECT_NE(said.find("Cancel was hit"), std::string::npos) << said;
    EXPECT_EQ(Listing(root / "c"), before);
    g_Install = InstallState{};
}

// A folder that no folder name could be, as one holding a quote, which would also end its quoted place in the
// Start-menu commands, returns to the default; the menu's items start the game wherever it went.
TEST_F(Setup, AFolderTypedOrBrowsedCanNameOnlyAFolderUnderItsDrive) {
    const struct {
        const char* typed;
        fs::path installed;
        const char* installDir;
    } cases[] = {
        {"C:\\Games\\..\\..\\..\\Play\\.\\Here", root / "c" / "Play" / "Here" / "fl98",
         "C:\\Play\\Here\\fl98"},
        {"C:\\My \"Games\", Evil", Installed(), "C:\\Program Files\\Ostrel Interactive\\FL98DEMO"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        fs::remove_all(root / "c");
        fs::create_directories(root / "c");
        fs::remove_all(root / "windows");
        fs::remove(root / "registry.txt");
        Run(std::string("dialog | Game Directory | set 1044 ") + c.typed + "\n" +
            "dialog | Game Directory | click Finish\n");
        EXPECT_TRUE(fs::exists(c.installed / "LAUNCH.exe"));
        EXPECT_NE(Registry().find(std::string("InstallDir=sz:") + c.installDir + "%00"), std::string::npos);
        const fs::path group =
            root / "windows" / "Start Menu" / "Programs" / "OSTREL INTERACTIVE" / "KTX Frostline tm 98 DEMO";
        EXPECT_EQ(Listing(group), (std::vector<std::string>{"KTX Frostline tm 98 DEMO.lnk", "README.TXT.lnk",
                                                            "Uninstall KTX Frostline tm 98 DEMO.lnk"}));
        EXPECT_EQ(Read(group / "KTX Frostline tm 98 DEMO.lnk"),
                  std::string(c.installDir) + "\\LAUNCH.exe\r\n");
    }
}

// A folder too deep for the game's files to be named below it: the system refuses them, the copy fails and
// is taken back, and nothing is recorded.
TEST_F(Setup, AFolderTooDeepForTheGamesFilesInstallsNothing) {
    std::string deep = "C:";
    while (deep.size() < 230)
        deep += "\\a-folder";
    Run("dialog | Game Directory | set 1044 " + deep + "\n" + "dialog | Game Directory | click Finish\n");
    EXPECT_EQ(Listing(root / "c"), std::vector<std::string>{});
    EXPECT_EQ(Registry(), "");
}

// Enter on the folder page presses Finish, the one button the wizard shows for going on, whether the field is
// as the page opened with it, filled by Browse or typed in: the hidden button each change of the field names
// the page's default is no button Enter reaches. Finish takes the folder as the field shows it.
TEST_F(Setup, EnterOnTheFolderPageFinishesWithTheFolderInTheField) {
    const struct {
        const char* name;
        const char* steps;
        fs::path installed;
    } cases[] = {
        {"as opened", "", Installed()},
        {"after Browse",
         "folder | * | C:\\Games\n"
         "dialog | Game Directory | click 1045\n",
         root / "c" / "Games" / "fl98"},
        {"typed", "dialog | Game Directory | set 1044 C:\\Mine\n", root / "c" / "Mine" / "fl98"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(root / "registry.txt");
        Run(std::string(c.steps) + "dialog | Game Directory | enter 1044\n"
                                   "dialog | Game Directory | click Cancel\n");
        EXPECT_TRUE(fs::exists(c.installed / "LAUNCH.exe"));
        fs::remove_all(c.installed);
    }
}

// The licence list box is 344 dialog units wide with no horizontal scroll bar: about 80 average characters
// fit on a line, and whatever runs past its right edge is never seen.
TEST(SetupPieces, TheCdLicenceFitsItsListBox) {
    const auto lines = LicenceLines(Read(fs::path(STANDIN_CD) / "license.txt"));
    ASSERT_GT(lines.size(), 2u);
    for (const std::string& line : lines)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(SetupPieces, LicenceLinesRequiredSpaceAndTheProgressBoard) {
    EXPECT_EQ(LicenceLines("one\r\n\ntwo"), (std::vector<std::string>{"one", " ", "two"}));
    std::string longLine(300, 'x');
    const auto lines = LicenceLines(std::string(79, 'a') + "b\n" + longLine + "\n");
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], std::string(79, 'a') + "b") << "a line across the 80-byte chunks comes once";
    EXPECT_EQ(lines[1].size(), 259u);
    EXPECT_EQ(lines[2].size(), 41u);

    const struct {
        int cluster;
        uint32_t bytes;
    } sizes[] = {{0, 51515903},  {1, 52748288},  {4, 52748288}, {5, 56918016},
                 {16, 56918016}, {17, 63930368}, {32, 63930368}};
    for (const auto& s : sizes)
        EXPECT_EQ(RequiredBytes(0xFFE, s.cluster), s.bytes) << s.cluster;

    EXPECT_EQ(CountdownFor(1000000), 1);
    EXPECT_EQ(CountdownFor(3000000), 3);
    const POINT at99 = ProgressPlace(99.0);
    EXPECT_EQ(at99.x, 315);
    EXPECT_EQ(at99.y, 5);

    std::string path = "D:\\Games";
    EXPECT_TRUE(AppendPathPart(path, "fl98"));
    EXPECT_EQ(path, "D:\\Games\\fl98");
    std::string root = "D:\\";
    AppendPathPart(root, "fl98");
    EXPECT_EQ(root, "D:\\fl98");
    std::string full(255, 'x');
    EXPECT_FALSE(AppendPathPart(full, "fl98")) << "no room";
    EXPECT_EQ(full.size(), 255u);
}

} // namespace
