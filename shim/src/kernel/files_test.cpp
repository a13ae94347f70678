#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "shim/crt.h"
#include "shim/machine/kernel_faults.h"
#include "shim/new_file.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/winbase.h"

namespace {

using shim::test::ScopedCwd;
using shim::test::ScopedEnv;
using shim::test::ScratchTree;

// Maps C: to the folder "c" of a scratch tree and makes that folder the working folder, so
// "old.txt" and "C:\old.txt" name the same file in the tests. The order of the members below
// matters, because each one uses those before it.
class FilesTest : public ::testing::Test {
protected:
    FilesTest() : drives_("SHIM_DRIVES", "C=" + tree_.path("c")), cwd_(tree_.path("c")) {}
    // Runs even when an ASSERT leaves a test early, so a fault that was set but never used up
    // can't fail a call in the next test.
    ~FilesTest() override { shim::clear_faults(); }

    // Leaves out the arguments that no test here varies. A share of 0 lets no other handle open
    // the file while this one is held, so tests that pass it have to close the handle before they
    // open the file again.
    HANDLE open(const char* name, DWORD access, DWORD share, DWORD disposition) {
        return CreateFileA(name, access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    }

    // Declared first, so it is built before the members that need its paths and destroyed after
    // them.
    ScratchTree tree_{};
    // The comma expression makes the folder for its effect and yields true. Members are
    // initialised in the order they are declared, so this has to stay between the tree and the
    // working folder, which would otherwise be set to a folder that does not exist yet.
    bool made_ = (tree_.folder("c"), true);
    ScopedEnv drives_;
    ScopedCwd cwd_;
};

TEST_F(FilesTest, WriteReadSeekRoundTrip) {
    // The folder Saves is missing, and CREATE_ALWAYS makes files but not the folders above them,
    // hence a path error and not a file error.
    HANDLE f = open("C:\\Saves\\game.sav", GENERIC_WRITE, 0, CREATE_ALWAYS);
    EXPECT_EQ(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    ASSERT_TRUE(CreateDirectoryA("C:\\Saves", nullptr));
    // The folder is found whatever the case of its name. A success sets the last error too: it has
    // to replace the path error of the failed open above.
    f = open("c:\\SAVES\\Game.sav", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(f, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(f, nullptr), 10u);
    // Starts a chain of positions in the ten bytes: reading 3 from 4 leaves the pointer at 7, two
    // back is 5, and one before the end is 9, where a 16-byte read finds the single byte "9".
    EXPECT_EQ(SetFilePointer(f, 4, nullptr, FILE_BEGIN), 4u);
    char buffer[16] = {};
    ASSERT_TRUE(ReadFile(f, buffer, 3, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "456");
    EXPECT_EQ(SetFilePointer(f, -2, nullptr, FILE_CURRENT), 5u);
    EXPECT_EQ(SetFilePointer(f, -1, nullptr, FILE_END), 9u);
    ASSERT_TRUE(ReadFile(f, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "9");
    ASSERT_TRUE(ReadFile(f, buffer, sizeof buffer, &n, nullptr)); // end of file: success, nothing read
    EXPECT_EQ(n, 0u);
    // Ten bytes less eleven would be position -1. The call refuses it and reports the error apart
    // from the return value, since INVALID_SET_FILE_POINTER can also be a valid low half.
    EXPECT_EQ(SetFilePointer(f, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    LONG high = 1; // 4 GiB + 2: positions past 32 bits go through the high half
    // The return value is the low half alone, 2, and the high half comes back through the pointer.
    // Seeking past the end writes nothing, so the file keeps its ten bytes.
    EXPECT_EQ(SetFilePointer(f, 2, &high, FILE_BEGIN), 2u);
    EXPECT_EQ(high, 1);
    // A write goes where the pointer is and moves it, the file ends at the pointer when told to, and a
    // second handle to the file keeps a pointer of its own.
    EXPECT_EQ(SetFilePointer(f, 2, nullptr, FILE_BEGIN), 2u);
    // Overwrites "23", which makes the contents "01ab456789" and leaves this pointer at 4, the
    // place where SetEndOfFile cuts below.
    ASSERT_TRUE(WriteFile(f, "ab", 2, &n, nullptr));
    EXPECT_EQ(SetFilePointer(f, 0, nullptr, FILE_CURRENT), 4u);
    // Both sides have to agree: the first handle shares reading, which is all this one asks for,
    // and this one has to share writing because the first handle holds write access.
    HANDLE g = open("C:\\Saves\\game.sav", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    ASSERT_NE(g, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(ReadFile(g, buffer, 3, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "01a");
    ASSERT_TRUE(SetEndOfFile(f));
    EXPECT_EQ(GetFileSize(f, nullptr), 4u);
    // The second handle stands at 3 after its first read and the file now ends at 4, so one byte
    // is left for it: the "b" written through the other handle.
    ASSERT_TRUE(ReadFile(g, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "b");
    EXPECT_TRUE(CloseHandle(g));
    EXPECT_TRUE(CloseHandle(f));
    // The name was created with the caller's spelling inside the existing folder.
    EXPECT_EQ(tree_.read("c/Saves/Game.sav"), "01ab");

    // A closed handle is refused by each later call, and so is a value that was never handed out,
    // such as 0x1234 below.
    EXPECT_FALSE(CloseHandle(f));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(ReadFile(f, buffer, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(reinterpret_cast<HANDLE>(0x1234), nullptr), INVALID_FILE_SIZE);
}

TEST_F(FilesTest, CreationDispositionsAndAccess) {
    tree_.file("c/old.txt", "old");
    // One open by name and disposition, with what it should return, report and leave on disk.
    struct Case {
        const char* name;
        DWORD disposition;
        bool opens;
        DWORD error;
        const char* contents_after; // of c/<name> once closed, or null for "absent"
    };
    // The rows run in order on one tree. "old.txt" keeps its text until TRUNCATE_EXISTING empties
    // it, and the CREATE_ALWAYS row after that finds it empty but present. ERROR_ALREADY_EXISTS
    // goes with a successful open here: it tells the caller that OPEN_ALWAYS or CREATE_ALWAYS met
    // an existing file. Disposition 0 is none of the five and must create nothing.
    const Case cases[] = {
        {"old.txt", CREATE_NEW, false, ERROR_FILE_EXISTS, "old"},
        {"new1.txt", CREATE_NEW, true, ERROR_SUCCESS, ""},
        {"OLD.TXT", OPEN_EXISTING, true, ERROR_SUCCESS, "old"},
        {"new2.txt", OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"old.txt", OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "old"},
        {"new3.txt", OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {"new4.txt", TRUNCATE_EXISTING, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"old.txt", TRUNCATE_EXISTING, true, ERROR_SUCCESS, ""},
        {"old.txt", CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {"new5.txt", 0, false, ERROR_INVALID_PARAMETER, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.disposition));
        HANDLE f = open(c.name, GENERIC_READ | GENERIC_WRITE, 0, c.disposition);
        EXPECT_EQ(f != INVALID_HANDLE_VALUE, c.opens);
        EXPECT_EQ(GetLastError(), c.error);
        // The handle shares nothing, so leaving it open would turn a later row on the same file
        // into a sharing violation.
        if (f != INVALID_HANDLE_VALUE)
            CloseHandle(f);
        // The tree is read by its host name, where case can matter, so the row that opens
        // "OLD.TXT" is checked under the spelling the file really has.
        if (c.contents_after)
            EXPECT_EQ(tree_.read(std::string("c/") + (std::strcmp(c.name, "OLD.TXT") ? c.name : "old.txt")),
                      c.contents_after);
        else
            EXPECT_FALSE(tree_.exists(std::string("c/") + c.name));
    }

    // A handle does only what it was opened for; a folder is not a file.
    HANDLE r = open("old.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    DWORD n;
    EXPECT_FALSE(WriteFile(r, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(r);
    tree_.folder("c/dir");
    // The folder is found in spite of its case, so the refusal is one of access and not
    // ERROR_FILE_NOT_FOUND.
    EXPECT_EQ(open("DIR", GENERIC_READ, 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// ReadFile and WriteFile ask the same before they move a byte; each refusal moves none and leaves the file
// pointer where it was.
TEST_F(FilesTest, ReadsAndWritesRefusedBeforeAnyByteMoves) {
    tree_.file("c/data.bin", "abcd");
    // Any overlapped request is refused unread: the stand-in opens no file for overlapped use.
    alignas(8) char request[64] = {};
    // Any non-null pointer serves here, as the request has to be refused for being there at all.
    // The aligned zeroed bytes merely give it valid memory to point to.
    auto* overlapped = reinterpret_cast<LPOVERLAPPED>(request);
    struct Case {
        const char* what;
        bool write;
        DWORD access;
        bool null_buffer;
        LPOVERLAPPED overlapped;
        shim::KernelCall fault; // CreateFile: none
        DWORD error;
    };
    // Each row breaks one condition, apart from the last, which sets a fault for the other call as
    // well. The access rows pass good memory and the memory rows use a handle with the right
    // access, so each expected error can have one cause.
    const Case cases[] = {
        {"read on a write handle", false, GENERIC_WRITE, false, nullptr, shim::KernelCall::CreateFile,
         ERROR_ACCESS_DENIED},
        {"write on a read handle", true, GENERIC_READ, false, nullptr, shim::KernelCall::CreateFile,
         ERROR_ACCESS_DENIED},
        {"read without memory", false, GENERIC_READ, true, nullptr, shim::KernelCall::CreateFile,
         ERROR_INVALID_PARAMETER},
        {"write without memory", true, GENERIC_WRITE, true, nullptr, shim::KernelCall::CreateFile,
         ERROR_INVALID_PARAMETER},
        {"overlapped read", false, GENERIC_READ, false, overlapped, shim::KernelCall::CreateFile,
         ERROR_INVALID_PARAMETER},
        {"overlapped write", true, GENERIC_WRITE, false, overlapped, shim::KernelCall::CreateFile,
         ERROR_INVALID_PARAMETER},
        {"write fault", true, GENERIC_WRITE, false, nullptr, shim::KernelCall::WriteFile, ERROR_DISK_FULL},
        // A fault set for the other call leaves this one alone; the handle's access still decides.
        {"read fault on a write", true, GENERIC_READ, false, nullptr, shim::KernelCall::ReadFile,
         ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HANDLE f = open("data.bin", c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        // Starts at 1 and not 0, so both a pointer reset to the start and one moved on by two
        // bytes would show in the check after the call.
        ASSERT_EQ(SetFilePointer(f, 1, nullptr, FILE_BEGIN), 1u);
        // The fault is set after the open and the seek, right before the call under test.
        // CreateFile stands for "no fault" in the table, so it is never passed on.
        if (c.fault != shim::KernelCall::CreateFile)
            shim::fail_next(c.fault, 1, c.error);
        char buffer[2] = {'x', 'y'};
        // A count that is not zero beforehand proves that the refused call itself wrote the 0.
        DWORD n = 7;
        const BOOL done = c.write ? WriteFile(f, c.null_buffer ? nullptr : buffer, 2, &n, c.overlapped)
                                  : ReadFile(f, c.null_buffer ? nullptr : buffer, 2, &n, c.overlapped);
        EXPECT_FALSE(done);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(n, 0u);
        EXPECT_EQ(SetFilePointer(f, 0, nullptr, FILE_CURRENT), 1u);
        // A ReadFile fault set for a row that calls WriteFile is not used up by that row, so it is
        // dropped here before anything else can meet it.
        shim::clear_faults();
        CloseHandle(f);
    }
    EXPECT_EQ(tree_.read("c/data.bin"), "abcd");
}

// A copy and both moves need a source that exists and a target folder that exists; missing either, they
// say which and change nothing.
TEST_F(FilesTest, CopiesAndMovesNeedBothEnds) {
    tree_.file("c/a.txt", "alpha");
    using Transfer = std::function<BOOL(LPCSTR, LPCSTR)>;
    // Gives the three calls one signature so that each is run against each case below, nine runs
    // in all. The copy is allowed to replace, so none of them can fail merely because of a rule
    // about existing targets.
    const std::pair<const char*, Transfer> transfers[] = {
        {"copy", [](LPCSTR from, LPCSTR to) { return CopyFileA(from, to, FALSE); }},
        {"move", [](LPCSTR from, LPCSTR to) { return MoveFileA(from, to); }},
        {"replacing move",
         [](LPCSTR from, LPCSTR to) { return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING); }},
    };
    struct Case {
        const char* from;
        const char* to;
        DWORD error;
    };
    // A missing last part gives ERROR_FILE_NOT_FOUND, while a missing folder on either side gives
    // ERROR_PATH_NOT_FOUND.
    const Case cases[] = {
        {"none.txt", "b.txt", ERROR_FILE_NOT_FOUND},
        {"nofolder\\a.txt", "b.txt", ERROR_PATH_NOT_FOUND},
        {"a.txt", "nofolder\\b.txt", ERROR_PATH_NOT_FOUND},
    };
    for (const auto& [what, transfer] : transfers)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(what) + " " + c.from + " to " + c.to);
            EXPECT_FALSE(transfer(c.from, c.to));
            EXPECT_EQ(GetLastError(), c.error);
            // Checked after every run, since a move that removed its source before finding the
            // target folder missing would lose the file.
            EXPECT_EQ(tree_.read("c/a.txt"), "alpha");
            EXPECT_FALSE(tree_.exists("c/b.txt"));
        }
}

TEST_F(FilesTest, SharingBetweenHandles) {
    tree_.file("c/shared.bin", "data");
    HANDLE reader = open("shared.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    // Opened under another spelling on purpose: the sharing check has to go by the file and not by
    // the text of the name.
    HANDLE second = open("SHARED.BIN", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    EXPECT_NE(second, INVALID_HANDLE_VALUE); // readers that share reading
    // What this handle would share does not help it. It asks to write, and the two open handles
    // share only reading.
    EXPECT_EQ(open("shared.bin", GENERIC_WRITE, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // Not even CREATE_ALWAYS may truncate it while it is held.
    EXPECT_EQ(open("shared.bin", GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(tree_.read("c/shared.bin"), "data");
    CloseHandle(second);
    CloseHandle(reader);

    // A share of 0 shuts out even a reader that is willing to share, although this handle itself
    // only reads.
    HANDLE exclusive = open("shared.bin", GENERIC_READ, 0, OPEN_EXISTING);
    ASSERT_NE(exclusive, INVALID_HANDLE_VALUE);
    EXPECT_EQ(open("shared.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    CloseHandle(exclusive);
    // Succeeds only if closing gave up the exclusive claim. A claim left behind would block the
    // file for good.
    HANDLE again = open("shared.bin", GENERIC_READ, 0, OPEN_EXISTING);
    EXPECT_NE(again, INVALID_HANDLE_VALUE);
    CloseHandle(again);
}

TEST_F(FilesTest, DeleteCopyMoveAndFolders) {
    tree_.file("c/a.txt", "alpha");
    tree_.file("c/b.txt", "beta");
    // With TRUE the copy must not replace. The existing target is found under any case and keeps
    // its text.
    EXPECT_FALSE(CopyFileA("A.TXT", "b.txt", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(tree_.read("c/b.txt"), "beta");
    EXPECT_TRUE(CopyFileA("A.TXT", "B.TXT", FALSE)); // replaces b.txt, keeping its spelling
    EXPECT_EQ(tree_.read("c/b.txt"), "alpha");
    EXPECT_TRUE(CopyFileA("a.txt", "c.txt", TRUE));
    EXPECT_EQ(tree_.read("c/c.txt"), "alpha");
    EXPECT_FALSE(CopyFileA("none.txt", "d.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(CopyFileA("a.txt", "nofolder\\d.txt", FALSE));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);

    // A plain move never replaces, and "C.TXT" matches c.txt. The rename to "MOVED.TXT" further
    // down also meets an existing name, but that name is the source itself, so it has to go
    // through.
    EXPECT_FALSE(MoveFileA("a.txt", "C.TXT"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_TRUE(MoveFileA("a.txt", "moved.txt"));
    EXPECT_FALSE(tree_.exists("c/a.txt"));
    EXPECT_TRUE(MoveFileA("moved.txt", "MOVED.TXT")); // a change of case only
    EXPECT_TRUE(tree_.exists("c/MOVED.TXT"));
    EXPECT_FALSE(tree_.exists("c/moved.txt"));

    EXPECT_TRUE(CreateDirectoryA("Group", nullptr));
    EXPECT_FALSE(CreateDirectoryA("GROUP", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Only the last folder of a path is made, so a missing "x" is an error and not something to
    // create on the way.
    EXPECT_FALSE(CreateDirectoryA("x\\y", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    tree_.file("c/Group/item.txt", "i");
    EXPECT_TRUE(MoveFileA("group", "Publisher")); // folders rename too
    EXPECT_EQ(tree_.read("c/Publisher/item.txt"), "i");
    // Still holds item.txt. The order below matters: the file goes first, and only then can its
    // folder be removed.
    EXPECT_FALSE(RemoveDirectoryA("publisher"));
    EXPECT_EQ(GetLastError(), ERROR_DIR_NOT_EMPTY);
    EXPECT_FALSE(DeleteFileA("publisher"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(DeleteFileA("PUBLISHER\\ITEM.TXT"));
    EXPECT_TRUE(RemoveDirectoryA("publisher"));
    // The folder is gone as well by now, so the error speaks of the path and not of the file.
    EXPECT_FALSE(DeleteFileA("publisher\\item.txt"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(RemoveDirectoryA("C:\\")); // a drive's folder is never removed
    EXPECT_FALSE(RemoveDirectoryA("b.txt"));
    EXPECT_EQ(GetLastError(), ERROR_DIRECTORY);

    EXPECT_EQ(GetFileAttributesA("B.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA("C:\\"), FILE_ATTRIBUTE_DIRECTORY);
    // Takes away the host's write permission, which is where the read-only attribute comes from on
    // C:. The attribute then stands alone, without FILE_ATTRIBUTE_NORMAL.
    chmod(tree_.path("c/c.txt").c_str(), 0444);
    EXPECT_EQ(GetFileAttributesA("c.txt"), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesA("none"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// Every name in a folder of the tree.
std::set<std::string> names_in(const std::string& folder) {
    // A set, because the host lists a folder in no fixed order, and two listings have to compare
    // equal whenever they hold the same names. Folders below are named but not entered.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// A copy that cannot be made whole (the disk fills part-way, as the file-size limit makes it; a source that
// is a pipe, which would never end, or a folder) fails at once and leaves the target as it was, with nothing
// of its own beside it.
TEST_F(FilesTest, ACopyThatCannotBeMadeWholeLeavesTheTargetAsItWas) {
    // Larger than the 70000 bytes of room given below, so the copy starts well and runs out
    // part-way.
    tree_.file("c/big.bin", std::string(200000, 'x'));
    tree_.file("c/b.txt", "beta");
    ASSERT_EQ(mkfifo(tree_.path("c/pipe").c_str(), 0600), 0);
    tree_.folder("c/folder");
    const struct {
        const char* what;
        const char* from;
        rlim_t room; // 0: no limit
        DWORD error;
    } cases[] = {
        {"a full disk", "big.bin", 70000, ERROR_DISK_FULL},
        {"a pipe", "pipe", 0, ERROR_ACCESS_DENIED},
        {"a folder", "folder", 0, ERROR_ACCESS_DENIED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken anew for each case, so that a stray file is charged to the case that left it.
        const std::set<std::string> before = names_in(tree_.path("c"));
        for (BOOL failIfExists : {FALSE, TRUE}) {
            // Pairs each flag with a target it allows: b.txt exists and may be replaced, new.txt
            // must not exist and does not. The failure can then come only from the source or the
            // room, and both ways of finishing a copy are tried.
            const char* target = failIfExists ? "new.txt" : "b.txt";
            rlimit old{};
            ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
            rlimit full = old;
            // Lowers only the soft limit, which a process may raise again up to the hard one. That
            // is what lets the old value be put back after the copy.
            if (c.room)
                full.rlim_cur = c.room;
            ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
            const BOOL copied = CopyFileA(c.from, target, failIfExists);
            // Put back before any check, since the limit holds for the whole process and would
            // also cut short a large file written by the test's own reporting.
            setrlimit(RLIMIT_FSIZE, &old);
            EXPECT_FALSE(copied) << target;
            EXPECT_EQ(GetLastError(), c.error) << target;
            EXPECT_EQ(names_in(tree_.path("c")), before) << target;
            EXPECT_EQ(tree_.read("c/b.txt"), "beta");
        }
    }

    // A write of its own past the limit is told as one onto a full disk, and takes none of its bytes.
    HANDLE file =
        CreateFileA("b.txt", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit full = old;
    // Two bytes is less than the four the file already has, so a write at its end starts past the
    // limit. The kernel answers such a write with SIGXFSZ as well as an error, and that signal's
    // default action ends the process.
    full.rlim_cur = 2;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &full), 0);
    SetFilePointer(file, 0, nullptr, FILE_END);
    // Not zero beforehand, so the check for 0 shows that the failing call set it.
    DWORD written = 1;
    const BOOL wrote = WriteFile(file, "more", 4, &written, nullptr);
    // Saved at once, because setrlimit and CloseHandle run before the checks and the latter may
    // set the last error itself.
    const DWORD error = GetLastError();
    setrlimit(RLIMIT_FSIZE, &old);
    CloseHandle(file);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_DISK_FULL));
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(tree_.read("c/b.txt"), "beta");
}

// A copy killed part-way (here once its new file is made under a name, as where the file system gives none
// without) leaves the file it was to replace whole, and no file of its own that outlasts the next copy there;
// so does one to a name that must not exist yet.
TEST_F(FilesTest, ACopyKilledPartWayLeavesTheTargetWhole) {
    tree_.file("c/a.txt", "alpha");
    tree_.file("c/b.txt", "beta");
    // Set before the fork, so the child inherits it and its copy has to use a named new file, the
    // kind that can be left behind by a kill.
    shim::refuse_unnamed_files(true);
    const struct {
        BOOL failIfExists;
        const char* target;
        const char* before; // the target's contents before the copy; nullptr: none
    } cases[] = {{FALSE, "b.txt", "beta"}, {TRUE, "d.txt", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // The child dies in the middle of its copy while the parent lives on to look at the disk,
        // which both share.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The hook is set in the child alone, so the parent's later copy runs to its end.
            // SIGKILL can't be caught, which means no clean-up code of the child gets a chance to
            // run.
            shim::on_new_file_made(+[] { raise(SIGKILL); });
            CopyFileA("a.txt", c.target, c.failIfExists);
            // Reached only if the hook never fired. Leaving by _exit skips destructors and exit
            // handlers, so the child neither tears down the tree the parent still uses nor goes on
            // with the loop.
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status)) << "the copy went on without a new file";
        const std::string target = std::string("c/") + c.target;
        EXPECT_EQ(tree_.exists(target), c.before != nullptr);
        if (c.before) {
            EXPECT_EQ(tree_.read(target), c.before);
        }
        // The same copy again, now undisturbed. For d.txt this also proves that the killed copy
        // did not leave the name taken, as failIfExists would then refuse it.
        EXPECT_TRUE(CopyFileA("a.txt", c.target, c.failIfExists));
        EXPECT_EQ(tree_.read(target), "alpha");
        // For b.txt the insert adds nothing, and for d.txt it adds a third name. Any other name is
        // a leftover of the killed copy that this second copy should have cleared.
        std::set<std::string> expected{"a.txt", "b.txt"};
        expected.insert(c.target);
        EXPECT_EQ(names_in(tree_.path("c")), expected);
    }
}

// Walks a search from first to last and returns the names in the order found. The optional vectors
// are filled in step with them, so one index serves all three. A search that can't start gives an
// empty list.
std::vector<std::string> find_all(const char* pattern, std::vector<DWORD>* attributes = nullptr,
                                  std::vector<DWORD>* sizes = nullptr) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE)
        return names;
    do {
        names.emplace_back(data.cFileName);
        if (attributes)
            attributes->push_back(data.dwFileAttributes);
        if (sizes)
            sizes->push_back(data.nFileSizeLow);
    } while (FindNextFileA(find, &data));
    // The loop ends on any failure of FindNextFileA, so this check tells a finished listing from
    // one that broke off.
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(find));
    return names;
}

TEST_F(FilesTest, FindFilesWithWildcards) {
    tree_.file("c/Art/back.BMP", "12345");
    tree_.file("c/Art/numleft.bmp", "1");
    tree_.file("c/Art/README", "");
    tree_.file("c/Art/a1.txt", "");
    tree_.file("c/Art/a22.txt", "");
    tree_.folder("c/Art/Sub");
    using V = std::vector<std::string>;
    struct Case {
        const char* pattern;
        V names;
    };
    // Lists are compared in order, so these rows also fix the sorting: "." and ".." first, then
    // names without regard to case, which puts README between numleft.bmp and Sub. "*.*" takes
    // names without a dot as well, and "a?.txt" takes a1.txt but not a22.txt, since "?" stands for
    // one character.
    const Case cases[] = {
        {"art\\*.*", {".", "..", "a1.txt", "a22.txt", "back.BMP", "numleft.bmp", "README", "Sub"}},
        {"ART\\*.bmp", {"back.BMP", "numleft.bmp"}},
        {"art\\a?.txt", {"a1.txt"}},
        {"art\\a*.txt", {"a1.txt", "a22.txt"}},
        {"art\\readme.*", {"README"}}, // "name.*" takes a name without an extension too
        {"art\\BACK.bmp", {"back.BMP"}},
        {"art\\*.wav", {}},
        {"C:\\*", {"Art"}}, // a drive's root lists no "." and ".."
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(find_all(c.pattern), c.names);
    }

    std::vector<DWORD> attributes, sizes;
    // The same eight names as the first row above, so index 4 is back.BMP with its five bytes and
    // index 7 is the folder Sub.
    auto names = find_all("Art\\*", &attributes, &sizes);
    ASSERT_EQ(names.size(), 8u);
    EXPECT_EQ(attributes[0], FILE_ATTRIBUTE_DIRECTORY); // "."
    EXPECT_EQ(attributes[4], FILE_ATTRIBUTE_NORMAL);    // back.BMP
    EXPECT_EQ(sizes[4], 5u);
    EXPECT_EQ(attributes[7], FILE_ATTRIBUTE_DIRECTORY); // Sub
    EXPECT_EQ(sizes[7], 0u);

    WIN32_FIND_DATAA data;
    // Two kinds of nothing: the folder exists but no name matches, and then the folder itself is
    // missing. Callers can tell them apart by the error.
    EXPECT_EQ(FindFirstFileA("art\\*.wav", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(FindFirstFileA("nowhere\\*.*", &data), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FilesTest, LinkedFoldersAreNotPlainFolders) {
    tree_.file("c/real/keep.txt", "keep");
    tree_.folder("c/tree");
    // A link to a folder outside "tree", so that a delete which followed it would reach keep.txt.
    ASSERT_EQ(symlink(tree_.path("c/real").c_str(), tree_.path("c/tree/link").c_str()), 0);
    std::vector<DWORD> attributes;
    auto names = find_all("tree\\*.*", &attributes);
    // The first two entries are "." and "..", which leaves the link at index 2.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "link");
    // A walker testing for exactly FILE_ATTRIBUTE_DIRECTORY deletes the link as a file, not the target.
    EXPECT_EQ(attributes[2], FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(DeleteFileA("tree\\link"));
    EXPECT_EQ(tree_.read("c/real/keep.txt"), "keep");
}

// Every file of a folder with its contents, and every folder, by path below it.
std::map<std::string, std::string> contents_of(const std::string& folder) {
    // Keyed by relative path, so two maps of one folder compare equal exactly when the names, the
    // contents and the set of folders are the same. Folders get a marker as their value, which
    // keeps an empty one from going unnoticed.
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = std::filesystem::relative(e.path(), folder).string();
        if (e.is_directory()) {
            all[name] = "<folder>";
            continue;
        }
        std::ifstream in(e.path(), std::ios::binary);
        all[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
}

// A CD takes no change from any call, whichever way its path names it, and leaves nothing behind; what is
// on it reads as before, and copies off it are made.
TEST_F(FilesTest, ACdRefusesEveryChange) {
    tree_.file("d/Data/file.txt", "pressed");
    tree_.folder("d/Empty");
    tree_.file("c/mine.txt", "mine");
    // Two ways onto the CD that start on C:, one through a folder and one through a file. A check
    // that looked only at the drive letter would let both pass.
    ASSERT_EQ(symlink(tree_.path("d/Data").c_str(), tree_.path("c/ToCd").c_str()), 0);
    ASSERT_EQ(symlink(tree_.path("d/Data/file.txt").c_str(), tree_.path("c/file.lnk").c_str()), 0);
    // Takes the place of the fixture's mapping, which has C: alone, and adds D: with the ":cdrom"
    // suffix that makes it a disc.
    ScopedEnv drives("SHIM_DRIVES", "C=" + tree_.path("c") + ";D=" + tree_.path("d") + ":cdrom");
    const auto before = contents_of(tree_.path("d"));
    // Tells whether an open went through and closes what it got. On failure it returns without
    // another call, so the last error is still the one CreateFileA set.
    const auto opens = [this](const std::string& name, DWORD access, DWORD disposition) {
        HANDLE f = open(name.c_str(), access, 0, disposition);
        if (f == INVALID_HANDLE_VALUE)
            return false;
        CloseHandle(f);
        return true;
    };
    char temporary[MAX_PATH];
    // Each entry tries one change and returns whether it was allowed. Between them they come at
    // the CD as source, as target, by host path and through the links of C:.
    const struct {
        const char* what;
        std::function<bool()> change;
    } calls[] = {
        {"a new file", [&] { return opens("D:\\data\\new.txt", GENERIC_WRITE, CREATE_NEW); }},
        {"a file made anew", [&] { return opens("D:\\DATA\\FILE.TXT", GENERIC_WRITE, CREATE_ALWAYS); }},
        {"a file made anew, for reading",
         [&] { return opens("D:\\data\\file.txt", GENERIC_READ, CREATE_ALWAYS); }},
        {"a new file opened always", [&] { return opens("D:\\data\\new.txt", GENERIC_READ, OPEN_ALWAYS); }},
        {"a file opened for writing",
         [&] { return opens("D:\\data\\file.txt", GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING); }},
        {"a file opened always for writing",
         [&] { return opens("D:\\data\\file.txt", GENERIC_WRITE, OPEN_ALWAYS); }},
        {"a file emptied", [&] { return opens("D:\\data\\file.txt", GENERIC_WRITE, TRUNCATE_EXISTING); }},
        {"a host path", [&] { return opens(tree_.path("d/Data/new.txt"), GENERIC_WRITE, CREATE_ALWAYS); }},
        {"a folder of C: that leads onto the CD",
         [&] { return opens("C:\\ToCd\\new.txt", GENERIC_WRITE, CREATE_ALWAYS); }},
        {"a link of C: that leads onto the CD, written through",
         [&] { return opens("C:\\file.lnk", GENERIC_WRITE, OPEN_EXISTING); }},
        {"a file deleted", [] { return DeleteFileA("D:\\data\\file.txt"); }},
        {"a file renamed", [] { return MoveFileA("D:\\data\\file.txt", "D:\\data\\moved.txt"); }},
        {"a file moved off", [] { return MoveFileA("D:\\data\\file.txt", "C:\\moved.txt"); }},
        {"a file moved on", [] { return MoveFileA("C:\\mine.txt", "D:\\mine.txt"); }},
        {"a file moved over one",
         [] {
             // Even with leave to replace the target and to turn a move between drives into a copy
             // and a delete, the file must not arrive on the CD, and mine.txt must stay where it
             // is.
             return MoveFileExA("C:\\mine.txt", "D:\\data\\file.txt",
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED);
         }},
        {"a file moved off, replacing",
         [] { return MoveFileExA("D:\\data\\file.txt", "C:\\mine.txt", MOVEFILE_REPLACE_EXISTING); }},
        {"a file copied on", [] { return CopyFileA("C:\\mine.txt", "D:\\mine.txt", TRUE); }},
        {"a file copied over one", [] { return CopyFileA("C:\\mine.txt", "D:\\data\\file.txt", FALSE); }},
        {"a folder made", [] { return CreateDirectoryA("D:\\New", nullptr); }},
        {"a folder removed", [] { return RemoveDirectoryA("D:\\Empty"); }},
        {"a temporary name", [&] { return GetTempFileNameA("D:\\data", "fl", 0, temporary) != 0; }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        // Cleared first, or the ERROR_ACCESS_DENIED of the entry before could pass for this one's.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(c.change());
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    // The C run-time's writers, and the new files of the stand-in's own writers.
    for (const char* mode : {"w", "wb", "a", "r+", "rb+", "wt"}) {
        // Every mode meets a file that exists, one that does not, and a link from C:. Even "r+" on
        // the missing new.txt has to give EACCES, so the refusal to write takes precedence over
        // the missing file.
        for (const char* name : {"D:\\data\\file.txt", "D:\\data\\new.txt", "C:\\file.lnk"}) {
            SCOPED_TRACE(std::string(name) + " " + mode);
            errno = 0;
            EXPECT_EQ(shim_fopen(name, mode), nullptr);
            EXPECT_EQ(errno, EACCES);
        }
    }
    shim::NewFile made;
    errno = 0;
    // These writers take host paths and skip the Win32 names altogether, yet must refuse the CD
    // too. They report EROFS, where shim_fopen reports EACCES.
    EXPECT_FALSE(made.create(tree_.path("d/Data"), "fl", 0600));
    EXPECT_EQ(errno, EROFS);
    errno = 0;
    EXPECT_FALSE(shim::write_file_whole(tree_.path("d/Data/file.txt"), "x", "fl", 0600));
    EXPECT_EQ(errno, EROFS);
    // Compares the whole disc with the picture taken at the start, so a stray temporary file or a
    // missing folder shows up no matter which of the calls above caused it.
    EXPECT_EQ(contents_of(tree_.path("d")), before);
    EXPECT_EQ(tree_.read("c/mine.txt"), "mine");
    EXPECT_FALSE(tree_.exists("c/moved.txt"));

    // Reading goes on as ever, and C: takes what comes off the CD.
    HANDLE f = open("D:\\data\\file.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_ALWAYS);
    // OPEN_ALWAYS for reading is allowed here because the file exists and nothing has to be made.
    // The same disposition on the missing new.txt was refused above.
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    char buffer[16] = {};
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(f, buffer, sizeof buffer, &n, nullptr));
    EXPECT_EQ(std::string(buffer, n), "pressed");
    CloseHandle(f);
    FILE* s = shim_fopen("D:\\data\\file.txt", "rb");
    ASSERT_NE(s, nullptr);
    std::fclose(s);
    EXPECT_TRUE(CopyFileA("D:\\data\\file.txt", "C:\\copied.txt", TRUE));
    EXPECT_EQ(tree_.read("c/copied.txt"), "pressed");
    // Its files say they are read-only, whatever their host mode, and a copy on C: is not.
    const struct {
        const char* name;
        DWORD attributes;
    } entries[] = {
        {"D:\\data\\file.txt", FILE_ATTRIBUTE_READONLY},
        {"C:\\file.lnk", FILE_ATTRIBUTE_READONLY},
        {"D:\\data", FILE_ATTRIBUTE_DIRECTORY},
        {"C:\\copied.txt", FILE_ATTRIBUTE_NORMAL},
    };
    // Asks for the attributes in two ways that have to agree, directly and by a search without
    // wildcards that finds the one entry. The link on C: to a CD file reports its target's
    // read-only state and no reparse point.
    for (const auto& e : entries) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(GetFileAttributesA(e.name), e.attributes);
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA(e.name, &found);
        ASSERT_NE(search, INVALID_HANDLE_VALUE);
        EXPECT_EQ(found.dwFileAttributes, e.attributes);
        FindClose(search);
    }
    // C: still accepts changes with a CD mapped beside it, so the refusals do not spill over onto
    // other drives.
    EXPECT_TRUE(CreateDirectoryA("C:\\Mine", nullptr));
    EXPECT_TRUE(DeleteFileA("C:\\file.lnk")); // the link is C:'s own
    EXPECT_EQ(tree_.read("d/Data/file.txt"), "pressed");
}

TEST_F(FilesTest, StdioOpensThroughTheMapping) {
    tree_.file("c/PlyrData/TEAM.TDB", "team");
    // A relative name with backslashes and the wrong case, which the host's own fopen would not
    // find on a file system that minds case.
    FILE* f = shim_fopen("plyrdata\\team.tdb", "rb");
    ASSERT_NE(f, nullptr);
    char buffer[8] = {};
    // Asks for eight bytes and gets four. The rest of the buffer stays zero, which ends the string
    // for the comparison below.
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, f), 4u);
    std::fclose(f);
    EXPECT_STREQ(buffer, "team");

    f = shim_fopen("C:\\PLYRDATA\\New.cfg", "wt");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    // The new file lands in the existing PlyrData folder and not in a second one spelled PLYRDATA,
    // while its own name keeps the caller's spelling.
    EXPECT_EQ(tree_.read("c/PlyrData/New.cfg"), "x");
    EXPECT_EQ(shim_fopen("nofolder\\x.cfg", "wb"), nullptr);
    EXPECT_EQ(shim_fopen("missing.cfg", "rb"), nullptr);
}

TEST_F(FilesTest, OnlyPlainFilesOpen) {
    // A FIFO would wait for a writer for ever and a device never ends: both are refused, at once.
    tree_.folder("c/data");
    ASSERT_EQ(mkfifo(tree_.path("c/data/fifo.dat").c_str(), 0600), 0);
    // The last name is the folder itself. All three are tried through both CreateFileA and stdio,
    // as either one could otherwise block or read on without end.
    for (const char* name : {"data\\fifo.dat", "/dev/zero", "data"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open(name, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_EQ(shim_fopen(name, "rb"), nullptr);
    }
}

TEST_F(FilesTest, TemporaryNamesAndReplacingMoves) {
    tree_.folder("c/saves");
    char first[MAX_PATH], second[MAX_PATH];
    // A unique number of 0 asks the call to choose one and to make the file, which is why the two
    // names have to differ and why the first can be read back empty further down.
    const UINT a = GetTempFileNameA("saves", "flsettings", 0, first);
    const UINT b = GetTempFileNameA("saves\\", "fl", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_STRNE(first, second);
    // A search backwards from position 0 can match only at the start, so this tests that the name
    // begins with "fls", cut from "flsettings".
    EXPECT_EQ(std::string(first).rfind("saves\\fls", 0), 0u); // three characters of the prefix
    // Index 5 is the backslash right after "saves", turned into a slash to make a host path.
    EXPECT_EQ(tree_.read(std::string("c/") + std::string(first).replace(5, 1, "/")), "");
    char named[MAX_PATH];
    // A number other than 0 is used as given: it is returned unchanged and written into the name
    // in hexadecimal.
    EXPECT_EQ(GetTempFileNameA("saves", "fl", 0x1A2B, named), 0x1A2Bu);
    EXPECT_STREQ(named, "saves\\fl1A2B.tmp");

    tree_.file("c/saves/old.cfg", "old");
    tree_.file("c/saves/new.cfg", "new");
    // The plain move refuses the existing target and has to leave both files alone, since the
    // replacing move that follows needs new.cfg still in place.
    EXPECT_FALSE(MoveFileA("saves\\new.cfg", "saves\\old.cfg"));
    EXPECT_TRUE(
        MoveFileExA("saves\\new.cfg", "saves\\old.cfg", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(tree_.read("c/saves/old.cfg"), "new");
    tree_.file("c/saves/x.cfg", "x");
    EXPECT_FALSE(MoveFileExA("saves\\x.cfg", "saves", MOVEFILE_REPLACE_EXISTING)); // never over a folder
    EXPECT_EQ(tree_.read("c/saves/x.cfg"), "x");
}

TEST_F(FilesTest, InjectedFaults) {
    tree_.file("c/data.bin", "abc");
    // Fails the next two opens and no more, so the third one below succeeds without the faults
    // being cleared.
    shim::fail_next(shim::KernelCall::CreateFile, 2, ERROR_SHARING_VIOLATION);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(open("data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    }
    HANDLE f = open("data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Set after the open, so it hits the first read on a good handle. That read has to report 0
    // bytes in place of the 7 put there beforehand.
    shim::fail_next(shim::KernelCall::ReadFile, 1, ERROR_READ_FAULT);
    char buffer[4];
    DWORD n = 7;
    EXPECT_FALSE(ReadFile(f, buffer, 3, &n, nullptr));
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(GetLastError(), ERROR_READ_FAULT);
    EXPECT_TRUE(ReadFile(f, buffer, 3, &n, nullptr)); // the retry reads from where it was
    EXPECT_EQ(std::string(buffer, n), "abc");
    CloseHandle(f);
    // Opens through shim_fopen have a fault kind of their own. It is used up by the first call,
    // and the second one opens the same file.
    shim::fail_next(shim::KernelCall::OpenStream, 1, 0);
    EXPECT_EQ(shim_fopen("data.bin", "rb"), nullptr);
    FILE* s = shim_fopen("data.bin", "rb");
    EXPECT_NE(s, nullptr);
    if (s)
        std::fclose(s);
}

} // namespace
