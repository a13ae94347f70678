/*
 * Drives the DDE client calls the way an installer does and checks the folders, shortcut files and
 * desktop entries they leave on disk. The fixture points the Windows folder, the data folder and
 * drive C at a scratch tree through environment variables, so these have to be set before a
 * command runs. Its Execute sends a list of commands through one conversation, which is what lets
 * a CreateGroup decide where the AddItem commands after it put their items. Later tests read the
 * entries back through a desktop entry reader, and one starts the programs they name.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shim/ddeml.h"
#include "shim/machine/kernel_faults.h"
#include "shim/testing/desktop_entry_reader.h"
#include "shim/testing/kernel_test_support.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison or find, not as an error of its own.
std::string Read(const fs::path& p) {
    std::ifstream f(p);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

class ProgramManager : public ::testing::Test {
protected:
    // The windows and data folders are only named here, not made: creating a group or an entry has
    // to make them, and one test puts a plain file at the first.
    void SetUp() override {
        fs::create_directories(root / "game");
        setenv("SHIM_WINDIR", (root / "windows").c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("SHIM_DRIVES", ("C=" + (root / "game").string()).c_str(), 1);
        // The "#!" start and the execute permission are both needed for runnable() to accept this
        // as a program.
        std::ofstream(root / "game" / "LAUNCH.exe") << "#!/bin/true\n";
        fs::permissions(root / "game" / "LAUNCH.exe", fs::perms::owner_all);
        std::ofstream(root / "game" / "README.TXT") << "text";
        // Executable by its permissions, but its first bytes are neither "#!" nor an ELF header,
        // so it gets a shortcut and no menu entry.
        std::ofstream(root / "game" / "Uninstal.exe") << "not a program";
        fs::permissions(root / "game" / "Uninstal.exe", fs::perms::owner_all);
    }
    // The environment belongs to the whole process, so a setting left here would reach the next
    // test.
    void TearDown() override {
        unsetenv("SHIM_WINDIR");
        unsetenv("XDG_DATA_HOME");
        unsetenv("SHIM_DRIVES");
        shim::clear_faults();
    }
    // Runs the commands in one conversation; the result of each.
    std::vector<bool> Execute(const std::vector<std::string>& commands) {
        // The conversation remembers the last group made, so the order of the commands matters,
        // and an AddItem before a successful CreateGroup fails.
        DWORD instance = 0;
        EXPECT_EQ(DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
        HSZ name = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
        HCONV conversation = DdeConnect(instance, name, name, nullptr);
        EXPECT_NE(conversation, nullptr);
        std::vector<bool> results;
        for (const std::string& c : commands) {
            // The size takes in the closing NUL; the transaction cuts the text at the first NUL,
            // so it is no part of the command.
            HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<const BYTE*>(c.c_str()),
                                                DWORD(c.size() + 1), 0, nullptr, CF_TEXT, 0);
            // A size of -1 says that the pointer is a data handle and not the text itself. The
            // transaction then takes the handle and deletes it whether or not the command
            // succeeds, so it is not freed here.
            results.push_back(DdeClientTransaction(reinterpret_cast<const BYTE*>(data), DWORD(-1),
                                                   conversation, nullptr, CF_TEXT, XTYP_EXECUTE, 10000,
                                                   nullptr) != nullptr);
        }
        // The conversation keeps no reference to the service and topic names, so their handle can
        // go first.
        DdeFreeStringHandle(instance, name);
        DdeDisconnect(conversation);
        DdeUninitialize(instance);
        return results;
    }
    // Must stay above root: members are initialised in the order they are declared, and root is
    // read from this one.
    shim::test::ScratchTree tree{"progman_test"};
    fs::path root = tree.root();
};

// The results follow the shortcuts, not the menu entries: Uninstal.exe counts as added because its
// shortcut was written, while the unknown verb Explode fails. In the title "Uninstall ..\x" the
// backslash becomes "_", giving "Uninstall .._x.lnk" inside the group's folder.
TEST_F(ProgramManager, GroupsAreFoldersAndItemsBecomeMenuEntries) {
    const auto results = Execute(
        {"[CreateGroup(OSTREL INTERACTIVE)]", "[CreateGroup(KTX Frostline tm 98 DEMO)]",
         "[AddItem(\"C:\\LAUNCH.exe\",KTX Frostline tm 98 DEMO)]", "[AddItem(\"C:\\README.TXT\",README.TXT)]",
         "[AddItem(\"C:\\Uninstal.exe\",Uninstall ..\\x)]", "[Explode(now)]"});
    EXPECT_EQ(results, (std::vector<bool>{true, true, true, true, true, false}));
    const fs::path programs = root / "windows" / "Start Menu" / "Programs";
    EXPECT_TRUE(fs::is_directory(programs / "OSTREL INTERACTIVE"));
    const fs::path group = programs / "KTX Frostline tm 98 DEMO";
    EXPECT_EQ(Read(group / "README.TXT.lnk"), "C:\\README.TXT\r\n");
    EXPECT_TRUE(fs::exists(group / "Uninstall .._x.lnk")) << "an item's name stays in its group";

    const fs::path menu = root / "data" / "applications";
    // An entry's file name is "frostline-", the group, "-" and the title, with blanks turned into
    // dashes; here group and title are the same text, so it appears twice.
    const std::string launch =
        Read(menu / "frostline-KTX-Frostline-tm-98-DEMO-KTX-Frostline-tm-98-DEMO.desktop");
    EXPECT_NE(launch.find("Name=KTX Frostline tm 98 DEMO\n"), std::string::npos);
    // SHIM_DRIVES is the first setting handed to env, so it follows directly; the program is the
    // last argument, so its closing quote ends the line.
    EXPECT_NE(launch.find("Exec=env \"SHIM_DRIVES=C=" + (root / "game").string() + "\""), std::string::npos);
    EXPECT_NE(launch.find("\"" + (root / "game" / "LAUNCH.exe").string() + "\"\n"), std::string::npos);
    EXPECT_NE(launch.find("Path=" + (root / "game").string() + "\n"), std::string::npos);
    const std::string readme = Read(menu / "frostline-KTX-Frostline-tm-98-DEMO-README.TXT.desktop");
    // An item that is not an .exe is opened with xdg-open and carries none of the machine's
    // settings.
    EXPECT_NE(readme.find("Exec=xdg-open \""), std::string::npos);
    EXPECT_FALSE(fs::exists(menu / "frostline-KTX-Frostline-tm-98-DEMO-Uninstall-.._x.desktop"))
        << "a program that cannot run has no menu entry";
}

// A quoted path holds brackets and parentheses as a folder name may: they end no command and start none.
TEST_F(ProgramManager, AQuotedPathEndsNoCommand) {
    // The folder's own name spells the end of one command and the start of two others. The path is
    // in quotes, so the first ")]" that counts is the one after "Read me", and the one string runs
    // as two commands with a single result.
    fs::create_directories(root / "game" / "a)][CreateGroup(Evil)][AddItem(zz");
    std::ofstream(root / "game" / "a)][CreateGroup(Evil)][AddItem(zz" / "README.TXT") << "text";
    EXPECT_EQ(
        Execute({"[CreateGroup(Game)][AddItem(\"C:\\a)][CreateGroup(Evil)][AddItem(zz\\README.TXT\",Read "
                 "me)]"}),
        (std::vector<bool>{true}));
    const fs::path programs = root / "windows" / "Start Menu" / "Programs";
    EXPECT_FALSE(fs::exists(programs / "Evil"));
    EXPECT_EQ(Read(programs / "Game" / "Read me.lnk"),
              "C:\\a)][CreateGroup(Evil)][AddItem(zz\\README.TXT\r\n");
}

// Program Manager's arguments may be quoted, and then hold commas: the quotes are no part of the name.
TEST_F(ProgramManager, QuotedNamesKeepTheirCommasAndLoseTheirQuotes) {
    // The last command has four arguments without quotes; only the first two, the file and the
    // title, are used.
    EXPECT_EQ(Execute({"[CreateGroup(\"Games, Inc\")]", "[AddItem(\"C:\\LAUNCH.exe\",\"Play, now\")]",
                       "[AddItem(C:\\README.TXT,Read me,C:\\README.TXT,0)]"}),
              (std::vector<bool>{true, true, true}));
    const fs::path group = root / "windows" / "Start Menu" / "Programs" / "Games, Inc";
    EXPECT_EQ(Read(group / "Play, now.lnk"), "C:\\LAUNCH.exe\r\n");
    EXPECT_EQ(Read(group / "Read me.lnk"), "C:\\README.TXT\r\n");
    // Commas are allowed in a file name and stay; only the blanks change, so "Games, Inc" becomes
    // "Games,-Inc".
    const std::string entry = Read(root / "data" / "applications" / "frostline-Games,-Inc-Play,-now.desktop");
    EXPECT_EQ(shim::test::ReadDesktopEntry(entry).keys["Name"], "Play, now") << entry;
}

// A Start menu that cannot hold the group's folder (the Windows folder, or a home above it, is a file): the
// group and its items fail, so that the installer can say so.
TEST_F(ProgramManager, AGroupWhoseFolderCannotBeMadeFails) {
    // With a file in the path no folder can be made below it, so CreateGroup fails and leaves the
    // conversation without a group; AddItem then fails for that reason before it writes anything.
    std::ofstream(root / "windows") << "a file";
    EXPECT_EQ(Execute({"[CreateGroup(OSTREL INTERACTIVE)]", "[AddItem(\"C:\\README.TXT\",README.TXT)]"}),
              (std::vector<bool>{false, false}));
    EXPECT_TRUE(fs::is_regular_file(root / "windows"));
}

// A link planted where a fixed temporary would be, and a killed writer's new file: an entry is written
// through neither, and only the entry is left, whether its new file had a name or not.
TEST_F(ProgramManager, AnEntryIsWrittenThroughAFileNoOtherWriterHas) {
    const fs::path menu = root / "data" / "applications";
    const fs::path entry = menu / "frostline-G-Play.desktop";
    const fs::path planted = menu / "frostline-G-Play.desktop.new";
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        // The first pass allows unnamed new files and the second refuses them, so both ways of
        // writing an entry meet the same planted files.
        shim::refuse_unnamed_files(!unnamed);
        fs::create_directories(menu);
        std::ofstream(root / "victim") << "precious";
        fs::create_symlink(root / "victim", planted);
        std::ofstream(menu / "frostline-1A2B.tmp") << "a killed writer's";
        EXPECT_EQ(Execute({"[CreateGroup(G)]", "[AddItem(\"C:\\LAUNCH.exe\",Play)]"}),
                  (std::vector<bool>{true, true}));
        EXPECT_EQ(Read(root / "victim"), "precious");
        // symlink_status looks at the name itself; a plain status would follow a link and accept
        // one that points at a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(entry)));
        EXPECT_NE(Read(entry).find("Name=Play\n"), std::string::npos);
        std::vector<fs::path> left;
        for (const auto& e : fs::directory_iterator(menu))
            left.push_back(e.path());
        // A directory is listed in no fixed order. Sorted, "Play.desktop" comes before
        // "Play.desktop.new", and the killed writer's file is expected to be gone.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, (std::vector<fs::path>{entry, planted}));
        // Clears the planted link as well, since creating it again in the second pass would fail
        // if it were still there.
        fs::remove_all(menu);
    }
}

// A link planted at a shortcut's own name is replaced by the shortcut, never written through.
TEST_F(ProgramManager, AShortcutIsNeverWrittenThroughALinkAtItsName) {
    const fs::path group = root / "windows" / "Start Menu" / "Programs" / "G";
    fs::create_directories(group);
    std::ofstream(root / "victim") << "precious";
    fs::create_symlink(root / "victim", group / "Read me.lnk");
    EXPECT_EQ(Execute({"[CreateGroup(G)]", "[AddItem(\"C:\\README.TXT\",Read me)]"}),
              (std::vector<bool>{true, true}));
    EXPECT_EQ(Read(root / "victim"), "precious");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(group / "Read me.lnk")));
    EXPECT_EQ(Read(group / "Read me.lnk"), "C:\\README.TXT\r\n");
    // The shortcut is the only file in the group, so no temporary is left beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(group), fs::directory_iterator()), 1);
}

// DdeConnect wants PROGMAN as both service and topic. The second half shows that a conversation
// without a group refuses an item even though its file exists.
TEST_F(ProgramManager, OnlyProgramManagerAnswers) {
    DWORD instance = 0;
    DdeInitializeA(&instance, nullptr, APPCMD_CLIENTONLY, 0);
    HSZ other = DdeCreateStringHandleA(instance, "EXCEL", CP_WINANSI);
    EXPECT_EQ(DdeConnect(instance, other, other, nullptr), nullptr);
    DdeFreeStringHandle(instance, other);
    DdeUninitialize(instance);
    EXPECT_EQ(Execute({"[AddItem(C:\\LAUNCH.exe,Launch)]"}), std::vector<bool>{false}) << "no group yet";
}

// Ending a client ends its conversations and frees its handles, and only its own: what it left open answers
// no more.
TEST_F(ProgramManager, EndingAClientEndsWhatItLeftOpen) {
    // Handles of both clients are made before either client ends, and none afterwards, so no new
    // handle can take a freed one's address and make a stale handle look live.
    DWORD ended = 0, kept = 0;
    ASSERT_EQ(DdeInitializeA(&ended, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    ASSERT_EQ(DdeInitializeA(&kept, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    HCONV conversations[2] = {};
    HSZ names[2] = {};
    HDDEDATA data[2] = {};
    const std::string command = "[CreateGroup(G)]";
    for (int i = 0; i < 2; ++i) {
        const DWORD instance = i ? kept : ended;
        names[i] = DdeCreateStringHandleA(instance, "PROGMAN", CP_WINANSI);
        conversations[i] = DdeConnect(instance, names[i], names[i], nullptr);
        ASSERT_NE(conversations[i], nullptr);
        data[i] = DdeCreateDataHandle(instance, reinterpret_cast<const BYTE*>(command.c_str()),
                                      DWORD(command.size() + 1), 0, nullptr, CF_TEXT, 0);
    }
    EXPECT_TRUE(DdeUninitialize(ended));
    auto execute = [&](HCONV conversation) {
        // Sends the text by pointer and real size, not as a data handle, so data[1] is still there
        // to be freed at the end.
        return DdeClientTransaction(reinterpret_cast<const BYTE*>(command.c_str()), DWORD(command.size() + 1),
                                    conversation, nullptr, CF_TEXT, XTYP_EXECUTE, 10000, nullptr) != nullptr;
    };
    // The stale pointers are only looked up in the sets of live handles and never followed, which
    // is why these calls can fail cleanly after the objects are deleted.
    EXPECT_FALSE(execute(conversations[0]));
    EXPECT_FALSE(DdeDisconnect(conversations[0]));
    EXPECT_FALSE(DdeFreeStringHandle(ended, names[0]));
    EXPECT_FALSE(DdeFreeDataHandle(data[0]));
    EXPECT_TRUE(execute(conversations[1]));
    EXPECT_TRUE(DdeFreeDataHandle(data[1]));
    EXPECT_TRUE(DdeDisconnect(conversations[1]));
    EXPECT_TRUE(DdeFreeStringHandle(kept, names[1]));
    EXPECT_TRUE(DdeUninitialize(kept));
}

// The folder is UTF-8, so the entry has a Path and a plain Exec line. Exec is escaped twice: the
// backslash in "back\slash" becomes two for the quoted argument and then four in the file, and "%"
// is doubled. Path is escaped once, so there the backslash is written as two.
TEST_F(ProgramManager, AMenuEntryNamesItsFolderAndProgramAsTheyAreWhateverTheirCharacters) {
    // A user called José whose games live in a folder with every character the format treats apart.
    const fs::path odd = root / "Jos\xc3\xa9 \"q\" $HOME `x` 100% back\\slash\ttab";
    fs::create_directories(odd);
    // The copy has to stay executable, or runnable() refuses it and no entry is made.
    fs::copy_file(root / "game" / "LAUNCH.exe", odd / "LAUNCH.exe");
    std::ofstream(odd / "README.TXT") << "text";
    setenv("SHIM_DRIVES", ("C=" + odd.string()).c_str(), 1);
    // Group and title come as single bytes of the Western code page: E9 becomes C3 A9 in the
    // entry's file name and its Name, while the shortcut's folder keeps the byte E9.
    EXPECT_EQ(Execute({"[CreateGroup(Jos\xe9)]", "[AddItem(\"C:\\LAUNCH.exe\",Jos\xe9 plays)]",
                       "[AddItem(\"C:\\README.TXT\",README.TXT)]"}),
              (std::vector<bool>{true, true, true}));
    const fs::path menu = root / "data" / "applications";
    for (const auto& [file, program] : {std::pair<std::string, std::string>{
                                            "frostline-Jos\xc3\xa9-Jos\xc3\xa9-plays.desktop", "LAUNCH.exe"},
                                        {"frostline-Jos\xc3\xa9-README.TXT.desktop", "README.TXT"}}) {
        SCOPED_TRACE(program);
        const std::string entry = Read(menu / file);
        ASSERT_FALSE(entry.empty());
        const shim::test::DesktopEntry read = shim::test::ReadDesktopEntry(entry);
        EXPECT_TRUE(read.well_formed) << entry;
        auto keys = read.keys;
        EXPECT_EQ(keys["Path"], odd.string()) << "the folder the menu starts the item in is there";
        const std::vector<std::string> args = shim::test::ExecArguments(keys["Exec"]);
        ASSERT_FALSE(args.empty());
        EXPECT_EQ(args.back(), (odd / program).string());
        if (program == "LAUNCH.exe") {
            EXPECT_EQ(keys["Name"], "Jos\xc3\xa9 plays");
        }
        // The validator is an extra check, made only where it is installed.
        if (std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0) {
            const std::string command = "desktop-file-validate \"" + (menu / file).string() + "\" 2>&1";
            std::string report;
            if (FILE* p = popen(command.c_str(), "r")) {
                char buffer[512];
                while (std::fgets(buffer, sizeof buffer, p))
                    report += buffer;
                EXPECT_EQ(pclose(p), 0) << report;
            }
            EXPECT_EQ(report.find("error"), std::string::npos) << report;
        }
    }
}

// setup makes a folder typed with the Western code page's letters with those bytes, which are no UTF-8; a
// menu drops a value that is not, and its item would start nothing. Each entry, run as a menu runs it,
// starts the item's program in its folder.
TEST_F(ProgramManager, AMenuEntryStartsItsProgramInItsFolderWhateverTheFoldersBytes) {
    // The first two folders are UTF-8 and give entries with a Path; the other two hold bytes that
    // are not (octal 366, hex FF) and give "sh -c" entries that change folder themselves. The
    // octal escape is needed in the third: a hex escape would swallow the "c" that follows as
    // another digit.
    const struct {
        const char* folder; // below the drive
        const char* group;  // the Western code page's
    } cases[] = {
        {"Spiele", "Spiele"},
        {"Jos\xc3\xa9", "Jos\xe9"},              // UTF-8 already
        {"Eish\366ckey M\374ller", "M\374ller"}, // as setup makes it
        {"100% 'q' \"x\" $HOME\\\xff", "Odd"},   // every mark a script treats apart
    };
    const fs::path menu = root / "data" / "applications";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const fs::path folder = root / "drive" / c.folder;
        fs::create_directories(folder);
        // The program reports the folder it runs in and the drives it was given, which is what the
        // test compares at the end.
        std::ofstream(folder / "LAUNCH.exe")
            << "#!/bin/sh\npwd -P > \"$MARK\"\nprintf %s \"$SHIM_DRIVES\" >> \"$MARK\"\n";
        fs::permissions(folder / "LAUNCH.exe", fs::perms::owner_all);
        std::ofstream(folder / "README.TXT") << "text";
        const std::string drives = "C=" + folder.string();
        setenv("SHIM_DRIVES", drives.c_str(), 1);
        fs::remove_all(menu);
        ASSERT_EQ(Execute({std::string("[CreateGroup(") + c.group + ")]",
                           "[AddItem(\"C:\\LAUNCH.exe\",Play)]", "[AddItem(\"C:\\README.TXT\",Read)]"}),
                  (std::vector<bool>{true, true, true}));
        std::vector<std::string> entries;
        for (const auto& e : fs::directory_iterator(menu))
            entries.push_back(e.path().string());
        std::sort(entries.begin(), entries.end());
        ASSERT_EQ(entries.size(), 2u);
        for (const std::string& file : entries) {
            const std::string text = Read(file);
            const shim::test::DesktopEntry read = shim::test::ReadDesktopEntry(text);
            EXPECT_TRUE(read.well_formed) << text;
            auto keys = read.keys;
            // Has to be asked before keys["Path"] is read below, because that lookup adds an empty
            // Path when there is none.
            const bool hasPath = keys.count("Path") != 0;
            EXPECT_TRUE(shim::test::IsUtf8(keys["Exec"]) && shim::test::IsUtf8(keys["Path"])) << text;
            const std::vector<std::string> args = shim::test::ExecArguments(keys["Exec"]);
            ASSERT_FALSE(args.empty()) << text;
            // "-Read.desktop" is 13 characters long. This entry is only read, not run, since
            // running it would start xdg-open. Its file is the last argument, or the last value
            // spelled in the script when the entry is an "sh -c" one.
            if (file.size() > 13 && file.compare(file.size() - 13, 13, "-Read.desktop") == 0) {
                const std::vector<std::string> spelled =
                    args.size() == 3 && args[0] == "sh" ? shim::test::SpelledValues(args[2]) : args;
                ASSERT_FALSE(spelled.empty()) << text;
                EXPECT_EQ(spelled.back(), (folder / "README.TXT").string()) << text;
                continue;
            }
            // Run as a menu runs it: in its Path, when it names one.
            const fs::path mark = root / "mark";
            // A mark left by the previous folder would otherwise hide a program that never
            // started.
            fs::remove(mark);
            setenv("MARK", mark.c_str(), 1);
            // With the setting gone from this process, the child can only get its drives from the
            // entry.
            unsetenv("SHIM_DRIVES");
            const pid_t child = fork();
            if (child == 0) {
                if (hasPath && chdir(keys["Path"].c_str()) != 0)
                    _exit(126);
                // These point into the strings of args, which must outlive the call; execvp needs
                // the closing null.
                std::vector<char*> argv;
                for (const std::string& a : args)
                    argv.push_back(const_cast<char*>(a.c_str()));
                argv.push_back(nullptr);
                execvp(argv[0], argv.data());
                // Reached only when execvp fails. _exit ends the child without running the exit
                // handlers and buffers it shares with the test process.
                _exit(127);
            }
            int status = 0;
            waitpid(child, &status, 0);
            unsetenv("MARK");
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
            // pwd -P prints the path with links resolved, so the expected folder is made canonical
            // too.
            EXPECT_EQ(Read(mark), fs::canonical(folder).string() + "\n" + drives) << text;
        }
    }
}

// The second run points drive C at an empty folder, so the same group and title lead to the same
// entry name but to no file, and add_item removes the entry the first run wrote.
TEST_F(ProgramManager, AnItemThatCanNoLongerStartTakesItsOldMenuEntryAway) {
    Execute({"[CreateGroup(G)]", "[AddItem(\"C:\\LAUNCH.exe\",Play)]"});
    const fs::path entry = root / "data" / "applications" / "frostline-G-Play.desktop";
    ASSERT_TRUE(fs::exists(entry));
    fs::create_directories(root / "other");
    setenv("SHIM_DRIVES", ("C=" + (root / "other").string()).c_str(), 1);
    Execute({"[CreateGroup(G)]", "[AddItem(\"C:\\LAUNCH.exe\",Play)]"});
    EXPECT_FALSE(fs::exists(entry)) << "no entry that starts the program of an earlier folder";
}

} // namespace
