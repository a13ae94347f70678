#include "base/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "shim/machine/kernel_faults.h"
#include "shim/testing/kernel_test_support.h"
#include "shim/winbase.h"

namespace {

using shim::test::ScratchTree;

class ReplaceFile : public ::testing::Test {
protected:
    ~ReplaceFile() override { shim::clear_faults(); }

    // Every name in the folder but the ones a test made itself.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(tree_.path("d")))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    ScratchTree tree_;
    bool made_ = (tree_.folder("d"), true);
};

TEST_F(ReplaceFile, TheNewBytesReplaceTheOldAndNothingIsLeftBeside) {
    const std::string path = tree_.path("d/data.hcf");
    ASSERT_TRUE(ReplaceFileWhole(path.c_str(), "abcd", 4));
    EXPECT_EQ(tree_.read("d/data.hcf"), "abcd");
    ASSERT_TRUE(ReplaceFileWhole(path.c_str(), "xy", 2));
    EXPECT_EQ(tree_.read("d/data.hcf"), "xy");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.hcf"});
}

TEST_F(ReplaceFile, APlantedLinkIsNeverWrittenThrough) {
    // Links planted under the names a fixed temporary would have: none is followed.
    tree_.file("victim.txt", "precious");
    for (const char* name : {"d/data.hcf.tmp", "d/data.hcf.new"})
        ASSERT_EQ(symlink(tree_.path("victim.txt").c_str(), tree_.path(name).c_str()), 0);
    ASSERT_TRUE(ReplaceFileWhole(tree_.path("d/data.hcf").c_str(), "abcd", 4));
    EXPECT_EQ(tree_.read("victim.txt"), "precious");
    EXPECT_EQ(tree_.read("d/data.hcf"), "abcd");
}

TEST_F(ReplaceFile, AFailedWriteLeavesTheOldFileWhole) {
    tree_.file("d/data.hcf", "old!");
    const std::string path = tree_.path("d/data.hcf");
    struct Case {
        shim::KernelCall call;
        const char* what;
    } cases[] = {{shim::KernelCall::CreateFile, "cannot create"}, {shim::KernelCall::WriteFile, "disk full"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        shim::fail_next(c.call, 1, ERROR_DISK_FULL);
        EXPECT_FALSE(ReplaceFileWhole(path.c_str(), "new!", 4));
        shim::clear_faults();
        EXPECT_EQ(tree_.read("d/data.hcf"), "old!");
        EXPECT_EQ(Names(), std::vector<std::string>{"data.hcf"});
    }
    EXPECT_FALSE(ReplaceFileWhole(tree_.path("missing/data.hcf").c_str(), "new!", 4));
    EXPECT_FALSE(std::filesystem::exists(tree_.path("missing")));
}

// A CD mapped over the host's root holds every folder but C:'s, /proc among them, through which the new file
// is written while it has no name: the file on C: is still written, and one beside it on the CD is not.
TEST_F(ReplaceFile, ACdOverTheHostsRootLeavesTheFilesOnTheOtherDrivesWritable) {
    tree_.file("d/data.hcf", "old!");
    tree_.file("cd/data.hcf", "pressed");
    const shim::test::ScopedEnv drives("SHIM_DRIVES", "C=" + tree_.path("d") + ";D=/:cdrom");
    const struct {
        const char* file;
        bool written;
        const char* after;
    } cases[] = {{"d/data.hcf", true, "new!"}, {"cd/data.hcf", false, "pressed"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(ReplaceFileWhole(tree_.path(c.file).c_str(), "new!", 4), c.written);
        EXPECT_EQ(tree_.read(c.file), c.after);
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"data.hcf"});
}

// A file-size limit stands for a disk that fills: the write fails and says so, and the writer lives on to
// tell the player, where the limit's signal would end it part-way through the save.
TEST_F(ReplaceFile, AWritePastTheFileSizeLimitFailsAndTheWriterLivesOn) {
    tree_.file("d/data.hcf", "old!");
    const std::string path = tree_.path("d/data.hcf");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{4096, RLIM_INFINITY};
        const std::string bytes(1 << 16, 'n');
        _exit(setrlimit(RLIMIT_FSIZE, &limit) == 0 &&
                      !ReplaceFileWhole(path.c_str(), bytes.data(), bytes.size())
                  ? 0
                  : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(tree_.read("d/data.hcf"), "old!");
    EXPECT_EQ(Names(), std::vector<std::string>{"data.hcf"});
}

// A file its owner may only read is rewritten all the same, and keeps its mode, as any owner but root
// (whom modes do not stop) sees it: run as another user where the test may take one.
TEST_F(ReplaceFile, ARewrittenFileKeepsItsModeEvenWhenReadOnly) {
    const std::string path = tree_.path("d/data.hcf");
    for (const mode_t mode : {0444, 0640, 0755}) {
        SCOPED_TRACE(mode);
        tree_.file("d/data.hcf", "old!");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        bool replaced = false;
        if (geteuid() == 0) {
            constexpr uid_t kNobody = 65534;
            for (const std::string& owned : {tree_.root(), tree_.path("d"), path})
                ASSERT_EQ(chown(owned.c_str(), kNobody, kNobody), 0);
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                _exit(setgid(kNobody) == 0 && setuid(kNobody) == 0 &&
                              ReplaceFileWhole(path.c_str(), "new!", 4)
                          ? 0
                          : 1);
            int status = 0;
            waitpid(child, &status, 0);
            replaced = WIFEXITED(status) && WEXITSTATUS(status) == 0;
        } else {
            replaced = ReplaceFileWhole(path.c_str(), "new!", 4);
        }
        EXPECT_TRUE(replaced);
        EXPECT_EQ(tree_.read("d/data.hcf"), "new!");
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(Names(), std::vector<std::string>{"data.hcf"});
    }
}

// What stood under the name and was no plain file, or a plain file with set-id bits, lends the new file no
// more than read and write permissions: a link to a device anyone may write (as /dev/zero) or a pipe made
// writable for all leaves a settings file that only its owner may write.
TEST_F(ReplaceFile, ARewrittenFileTakesOnlyAPlainFilesPermissions) {
    const std::string path = tree_.path("d/data.hcf");
    const std::string pipe = tree_.path("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(chmod(pipe.c_str(), 0666), 0);
    struct Case {
        const char* what;
        int setUp; // 0: a link to the pipe, 1: the pipe itself there, 2: a set-id plain file
        mode_t expected;
    } cases[] = {{"link to a pipe anyone may write", 0, 0644},
                 {"pipe anyone may write", 1, 0644},
                 {"set-id plain file", 2, 0750}};
    const mode_t mask = umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(path);
        if (c.setUp == 0) {
            ASSERT_EQ(symlink(pipe.c_str(), path.c_str()), 0);
        } else if (c.setUp == 1) {
            ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
            ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        } else {
            tree_.file("d/data.hcf", "old!");
            ASSERT_EQ(chmod(path.c_str(), 06750), 0);
        }
        EXPECT_TRUE(ReplaceFileWhole(path.c_str(), "new!", 4));
        struct stat st {};
        ASSERT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.expected);
        EXPECT_EQ(tree_.read("d/data.hcf"), "new!");
    }
    umask(mask);
}

// A writer killed part-way through its new file (its process ends with nothing cleaned up) leaves nothing
// in the folder, or a new file that the next write there sweeps, while one that a live writer holds, and
// files of other names, stay: where the file system gives new files no name and where it must.
TEST_F(ReplaceFile, AKilledWriterLeavesNothingBehindForLong) {
    const std::string path = tree_.path("d/data.hcf");
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "unnamed" : "named");
        shim::refuse_unnamed_files(!unnamed);
        tree_.file("d/data.hcf", "old!");
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            auto* writer = new ::ReplaceFile; // never destroyed: as a kill leaves it
            if (writer->Begin(path.c_str()))
                if (FILE* f = writer->OpenStdio())
                    std::fputs("half", f), std::fflush(f);
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_EQ(Names().size(), unnamed ? 1u : 2u) << "the killed writer's new file";
        tree_.file("d/fl1A2B.tmp", "a killed writer's");
        tree_.file("d/flBEEF.tmp", "a live writer's");
        tree_.file("d/flower.tmp", "the user's");
        const int live = open(tree_.path("d/flBEEF.tmp").c_str(), O_RDONLY);
        ASSERT_EQ(flock(live, LOCK_EX), 0);
        EXPECT_EQ(tree_.read("d/data.hcf"), "old!");
        ASSERT_TRUE(ReplaceFileWhole(path.c_str(), "new!", 4));
        close(live);
        EXPECT_EQ(tree_.read("d/data.hcf"), "new!");
        EXPECT_EQ(Names(), (std::vector<std::string>{"data.hcf", "flBEEF.tmp", "flower.tmp"}));
        for (const char* name : {"d/flBEEF.tmp", "d/flower.tmp"})
            std::filesystem::remove(tree_.path(name));
    }
}

// Another writer's sweep that comes between the making of a named new file and its locking (run from the
// moment between them) leaves that file to its writer: both writes land whole and nothing is left beside.
std::string s_otherTarget;
void WriteAnotherFile() {
    shim::on_new_file_made(nullptr);
    EXPECT_TRUE(ReplaceFileWhole(s_otherTarget.c_str(), "other", 5));
}

TEST_F(ReplaceFile, ASweepNeverTakesANewFileNotYetLocked) {
    shim::refuse_unnamed_files(true);
    s_otherTarget = tree_.path("d/other.hcf");
    shim::on_new_file_made(WriteAnotherFile);
    const std::string path = tree_.path("d/data.hcf");
    ASSERT_TRUE(ReplaceFileWhole(path.c_str(), "new!", 4));
    EXPECT_EQ(tree_.read("d/data.hcf"), "new!");
    EXPECT_EQ(tree_.read("d/other.hcf"), "other");
    EXPECT_EQ(Names(), (std::vector<std::string>{"data.hcf", "other.hcf"}));
}

} // namespace
