/*
 * Runs the cache against real files in a scratch tree that is mapped as drive C. Put writes a
 * small container there, and the tests load it through ResourceCache, then look at the public
 * list, the byte count and standard error. They cover private copies, eviction order, refused
 * files and the size limit. The fixture's members build on one another, so their order matters.
 */
#include "frontend/resource_cache.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/block_reader.h"
#include "base/file_access.h"
#include "base/timer_wheel.h"
#include "container_writer.h"
#include "shim/testing/kernel_test_support.h"

namespace {

std::string AsString(const datagen::Bytes& b) {
    return std::string(b.begin(), b.end());
}

// The game runs in C:\game; its art files are written there.
class CacheTest : public ::testing::Test {
protected:
    // The folder has to exist before it can become the working directory, so cwd_ is a pointer
    // filled in here and not in the initializer list.
    CacheTest() : drives_("SHIM_DRIVES", "C=" + tree_.path("c")) {
        tree_.folder("c/game/vorta");
        cwd_ = std::make_unique<shim::test::ScopedCwd>(tree_.path("c/game"));
        FileAccess::LocateCd();
        // The pool is a global that may be left from an earlier test, so it is made only when
        // there is none.
        InitFileDevice();
        if (!g_TimerPool)
            CreateTimerPool(40);
    }

    // A container of one object of `size` bytes of `fill`, packed or not.
    void Put(const std::string& name, size_t size, uint8_t fill, bool packed = true) {
        const datagen::Bytes image =
            datagen::BuildContainerImage({{"thing", datagen::Bytes(size, fill)}}, true);
        tree_.file("c/game/vorta/" + name, AsString(datagen::ContainerFile(image, packed)));
    }

    // Declared first because drives_ takes its path from it; being destroyed last, it also
    // outlives the working directory set inside it.
    shim::test::ScratchTree tree_;
    shim::test::ScopedEnv drives_;
    std::unique_ptr<shim::test::ScopedCwd> cwd_;
};

TEST_F(CacheTest, EachLoadIsAPrivateCopyAndABudgetOfZeroKeepsNothing) {
    Put("a.cmn", 300, 0x11);
    ResourceCache cache;
    EXPECT_EQ(g_ResourceCache, &cache);
    auto first = cache.Load("vorta\\a.cmn", 0);
    // With a budget of 0 the first entry is already gone, so this spelling is matched by the file
    // system and not by the cache's own comparison.
    auto second = cache.Load("VORTA\\A.CMN", 0);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->Bytes().data(), second->Bytes().data());
    EXPECT_EQ(first->Find("THING")[299], 0x11);
    // The table has two entries, the object and the directory, so the object starts at byte 8 and
    // byte 20 holds its fill, 0x11.
    first->MutableBytes()[20] = 0x99; // a copy changed does not change the next one
    EXPECT_NE(cache.Load("vorta\\a.cmn", 0)->Bytes()[20], 0x99);
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(cache.used, 0);
}

TEST_F(CacheTest, AFullCacheEvictsTheLowestPriorityThenTheLeastRecentlyUsed) {
    for (const char* name : {"a.cmn", "b.cmn", "c.cmn", "d.cmn"})
        Put(name, 100, 1, false);
    // The files are written unpacked, so the image size is also the file size the cache counts.
    const int64_t entry =
        int64_t(datagen::BuildContainerImage({{"thing", datagen::Bytes(100, 1)}}, true).size()) +
        kResourceEntryOverhead;
    ResourceCache cache;
    // Exactly three entries fit, since eviction starts only when the count is above the budget.
    cache.SetBudget(static_cast<int32_t>(3 * entry));
    cache.Load("vorta\\a.cmn", 5);
    cache.Load("vorta\\b.cmn", 1);
    cache.Load("vorta\\c.cmn", 1);
    EXPECT_EQ(cache.used, 3 * entry);
    cache.Load("vorta\\b.cmn", 1); // b is now more recent than c
    cache.Load("vorta\\d.cmn", 1); // over budget: c goes (priority 1, least recently used)
    ASSERT_EQ(cache.entries.size(), 3u);
    EXPECT_STREQ(cache.entries[0]->name, "vorta\\d.cmn");
    EXPECT_STREQ(cache.entries[1]->name, "vorta\\b.cmn");
    EXPECT_STREQ(cache.entries[2]->name, "vorta\\a.cmn");
    // The lock's 127 has been replaced by the priority given at loading.
    EXPECT_EQ(cache.entries[2]->priority, 5);
    cache.Trim();
    EXPECT_TRUE(cache.entries.empty());
    EXPECT_EQ(cache.used, 0);
}

TEST_F(CacheTest, MissingAndDamagedFilesGiveNoImage) {
    ResourceCache cache;
    // Room enough that nothing is evicted, so an empty list below means the failed read was never
    // entered.
    cache.SetBudget(1 << 20);
    EXPECT_FALSE(cache.Load("vorta\\none.cmn", 0));
    EXPECT_TRUE(cache.entries.empty()) << "a failed read keeps no entry";
    // The length is given because the bytes hold zeros, which would end a plain C string early.
    // After one literal, the copy 80 20 reaches 0x20 + 1 = 33 bytes back, before the start of the
    // output.
    tree_.file("c/game/vorta/bad.cmn", std::string("\xCE\xFA\x00\x01\x00\x00\xC0\x41\x80\x20\xFF", 11));
    EXPECT_FALSE(cache.Load("vorta\\bad.cmn", 0));
    tree_.file("c/game/vorta/empty.cmn", "");
    EXPECT_FALSE(cache.Load("vorta\\empty.cmn", 0));
    EXPECT_FALSE(cache.Load(nullptr, 0));
}

// A file that is there but is no container is left out as a missing one is, and named once on standard
// error with what is wrong with it; a missing file says nothing.
TEST_F(CacheTest, ADamagedContainerIsNamedOnce) {
    const struct {
        const char* name;
        std::string bytes;
        const char* why;
    } cases[] = {
        {"nothing.cmn", "", "empty"},
        {"cut.cmn", std::string("\xCE\xFA\x01", 3), "shorter than its packing header"},
        {"huge.cmn", std::string("\xCE\xFA\xFF\xFF\xFF\x0F\x00", 7),
         "its packed code cannot give the size it states"},
        {"corrupt.cmn", std::string("\xCE\xFA\x40\x00\x00\x00\xC0\x41\x80\x20\xFF", 11),
         "its packed code is corrupt"},
        {"less.cmn", std::string("\xCE\xFA\x10\x00\x00\x00\xC0\x41\xFF", 9),
         "its packed code gives less than it states"},
        {"tiny.cmn", "\x01\x02", "shorter than an offset table"},
        {"table.cmn", std::string("\x40\x00\x00\x00\x08\x00\x00\x00", 8), "its offset table does not fit it"},
    };
    ResourceCache cache;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tree_.file(std::string("c/game/vorta/") + c.name, c.bytes);
        const std::string name = std::string("vorta\\") + c.name;
        testing::internal::CaptureStderr();
        // Load and Get each read the file and find the damage anew, so the single line expected
        // below also tests that ReportDamagedFile does not repeat itself for a name.
        EXPECT_FALSE(cache.Load(name.c_str(), 0));
        EXPECT_FALSE(cache.Get(name.c_str()));
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  name + " is damaged: " + c.why + "; its pictures are left out\n");
    }
    testing::internal::CaptureStderr();
    EXPECT_FALSE(cache.Get("vorta\\none.cmn"));
    Put("whole.cmn", 10, 1);
    EXPECT_TRUE(cache.Get("vorta\\whole.cmn"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(CacheTest, AnEntryLargerThanTheLimitIsNotRead) {
    Put("big.cmn", 5000, 3);
    ResourceCache cache;
    ResourceEntry entry;
    // The overhead of 276 alone is above this limit, so the outcome does not depend on how small
    // the file packs.
    EXPECT_EQ(cache.ReadEntry(&entry, "vorta\\big.cmn", 100), 0);
    EXPECT_TRUE(entry.data.empty());
    // The limit is above what a 32-bit size plus the overhead can reach, and the refused entry can
    // be used again.
    EXPECT_EQ(cache.ReadEntry(&entry, "vorta\\big.cmn", int64_t(1) << 40), 1);
    EXPECT_EQ(entry.data.size(), entry.size);
}

} // namespace
