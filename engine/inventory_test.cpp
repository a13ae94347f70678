/*
 * Tests name keys, the entity table, the inventory with its caches and purges, the chunk file
 * walk, and the fatal error and debug output functions. Things report their deletion through a
 * counter, which shows who owned what when an inventory is purged or destroyed. The chunk tests
 * build small files in memory, damage them at chosen offsets, and compare the log of what the
 * handlers were offered. The fatal check tests swap in hooks that record calls instead of showing
 * a box or ending the program, and a death test at the end runs the real ones.
 */
#include "engine/inventory.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "chunk_writer.h"
#include "engine/fatal_check.h"

namespace {

// An object that counts its deletions.
struct Thing : tEntity {
    // The counter is optional and must outlive the object, because the destructor writes to it.
    explicit Thing(const char* name, int* deleted = nullptr) : deleted(deleted) { SetName(name); }
    ~Thing() override {
        if (deleted)
            ++*deleted;
    }
    int* deleted;
};

TEST(NameKey, FoldsSignedBytes) {
    // The keys are fixed numbers so that a change in the hash shows up. "AB" is 65 * 16 + 66 =
    // 1106, each step shifting by four bits and adding the byte. Bytes count as signed: \xe9 adds
    // -23, not 233, whatever the platform's plain char is.
    const struct {
        const char* name;
        uint32_t key;
    } cases[] = {
        {"", 0},
        {"A", 65},
        {"AB", 65 * 16 + 66},
        {"INVGEO", 0x4e3ab9f},
        {"a_rather_long_texture_name", 0xcf6b175},
        {"\xff", 0x0fffff0f}, // -1: every bit set, then folded
        {"\xe9t\xe9", 0x0fff2fd9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameKey(c.name), c.key) << c.name;
    tEntity e;
    EXPECT_EQ(e.SetName("AB"), 1106u);
    EXPECT_EQ(e.nameKey, 1106u);
}

TEST(EntityTable, ReusesTheLowestHoleAndTracksTheHighestSlot) {
    tEntityTable t(4);
    // These live on the stack, which is fine because a table never deletes the objects it holds.
    Thing a("a"), b("b"), c("c"), d("d");
    EXPECT_EQ(t.Add(&a), 0);
    EXPECT_EQ(t.Add(&b), 1);
    EXPECT_EQ(t.Add(&c), 2);
    EXPECT_EQ(t.Remove(1), &b);
    EXPECT_EQ(t.Holes(), 1);
    EXPECT_EQ(t.Remove(1), nullptr) << "an empty slot gives nothing back";
    EXPECT_EQ(t.Add(&d), 1) << "the freed slot is used first";
    EXPECT_EQ(t.Holes(), 0);

    // Removing the highest with a hole below it moves the highest past the hole.
    EXPECT_EQ(t.Remove(1), &d);
    EXPECT_EQ(t.Remove(2), &c);
    // Taking out slot 2 steps highest down over the empty slot 1 to slot 0, and that slot is no
    // longer counted as a hole.
    EXPECT_EQ(t.Highest(), 0);
    EXPECT_EQ(t.Holes(), 0);
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.Remove(0), &a);
    EXPECT_EQ(t.Highest(), -1);
    EXPECT_EQ(t.Remove(0), nullptr) << "nothing comes out of an empty table";
    // An empty table refuses any index before looking at it, so these two would pass here even
    // without the range checks.
    EXPECT_EQ(t.Remove(-1), nullptr);
    EXPECT_EQ(t.Remove(99), nullptr);
}

TEST(EntityTable, GrowsByFiftyKeepingItsObjects) {
    tEntityTable t(2);
    std::vector<Thing> things;
    for (int i = 0; i < 3; ++i)
        things.emplace_back("x");
    // A separate loop, since emplace_back may move the things while the vector grows; their
    // addresses hold once it is complete.
    for (auto& x : things)
        t.Add(&x);
    // The third Add finds count 2 equal to capacity 2 and grows to 2 + 50. Valid slots are then 0
    // to 51, which makes 52 the first index outside.
    EXPECT_EQ(t.Capacity(), 52);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.Get(i), &things[i]);
    EXPECT_EQ(t.Get(52), nullptr);
}

class InventoryTest : public ::testing::Test {
protected:
    // Every test gets a fresh inventory, and opening its sections sets the shared static ids to 0
    // to 4 again.
    void SetUp() override { inv.OpenSections(); }
    // Declared before the inventory, so that it outlives the objects the inventory still owns as a test ends.
    int deleted = 0;
    tInventory inv;
};

TEST_F(InventoryTest, SectionsAreNamedAndFound) {
    EXPECT_EQ(inv.FindSection("INVGEO"), tInventory::INVGEO);
    EXPECT_EQ(inv.FindSection("INVCAM"), tInventory::INVCAM);
    // The built-in sections take 0 to 4, so 5 is the first id left for AddSection.
    EXPECT_EQ(inv.FirstUserSection(), 5);
    int ani = inv.AddSection("INVANI");
    EXPECT_EQ(ani, 5);
    EXPECT_EQ(inv.FindSection("INVANI"), 5);
    EXPECT_EQ(inv.FindSection("NOPE"), kNoIndex);
}

TEST_F(InventoryTest, FindsByNameInEverySection) {
    int ani = inv.AddSection("INVANI");
    for (int section : {tInventory::INVGEO, tInventory::INVTEX, ani}) {
        inv.Add(section, new Thing("one", &deleted), 1);
        inv.Add(section, new Thing("two", &deleted), 1);
        // The lookup is made twice on purpose. For geometries the first scans the section and
        // fills the cache and the second answers from it; textures and the added section have no
        // cache and scan both times.
        EXPECT_EQ(inv.FindIndex(section, "two"), 1);
        EXPECT_EQ(inv.FindIndex(section, "two"), 1);
        EXPECT_EQ(inv.Find(section, "one")->nameKey, NameKey("one"));
        EXPECT_EQ(inv.Find(section, "three"), nullptr);
    }
    Thing stray("x");
    // The refused object is not stored, so the inventory holds no pointer to it once the test's
    // stack is gone.
    EXPECT_EQ(inv.Add(42, &stray, 0), kNoIndex) << "no such section";
    EXPECT_EQ(deleted, 0);
}

TEST_F(InventoryTest, TheCacheCountsHitsAndEvictsTheLeastUsed) {
    // Forty objects outnumber the 32 cache entries, so the cache can be filled and then forced to
    // replace one. Each object gN lands in slot N.
    for (int i = 0; i < 40; ++i)
        inv.Add(tInventory::INVGEO, new Thing(("g" + std::to_string(i)).c_str()), 1);
    tLookupCache* cache = inv.CacheOf(tInventory::INVGEO);
    EXPECT_EQ(inv.FindIndex(tInventory::INVGEO, "g0"), 0);
    EXPECT_EQ(cache->hits, 0);
    EXPECT_EQ(inv.FindIndex(tInventory::INVGEO, "g0"), 0);
    EXPECT_EQ(cache->hits, 1) << "a name looked up twice in a row is a hit the second time";
    // With g0 already cached, these 31 misses fill the remaining entries, in order, so entry N
    // holds gN.
    for (int i = 1; i < 32; ++i)
        inv.FindIndex(tInventory::INVGEO, ("g" + std::to_string(i)).c_str());
    inv.FindIndex(tInventory::INVGEO, "g1"); // entry 1 now has a hit, entry 2 is the first with none
    EXPECT_EQ(cache->inserts, 32);
    EXPECT_EQ(inv.FindIndex(tInventory::INVGEO, "g32"), 32);
    EXPECT_EQ(cache->inserts, 33);
    // Entries 0 and 1 have one hit each and entry 2 has none, so it is the earliest with the
    // fewest.
    EXPECT_EQ(cache->entries[2].key, NameKey("g32"))
        << "the 33rd name replaces the first entry with fewest hits";
    EXPECT_EQ(cache->entries[0].key, NameKey("g0"));
    EXPECT_EQ(cache->entries[1].key, NameKey("g1"));
    // Two for g0, 31 for g1 to g31, one more for g1 and one for g32. Misses count as lookups too.
    EXPECT_EQ(cache->lookups, 35);
}

TEST_F(InventoryTest, ARemovedEntryNeverAnswersFromTheCache) {
    inv.Add(tInventory::INVMAT, new Thing("ice", &deleted), 1);
    inv.Add(tInventory::INVMAT, new Thing("wood", &deleted), 1);
    ASSERT_EQ(inv.FindIndex(tInventory::INVMAT, "wood"), 1); // now cached

    // Through the inventory: the cache forgets at once.
    delete inv.Remove(tInventory::INVMAT, 1);
    EXPECT_EQ(inv.FindIndex(tInventory::INVMAT, "wood"), kNoIndex);
    EXPECT_EQ(inv.Find(tInventory::INVMAT, "wood"), nullptr);

    // Behind its back, straight on the section, with another object taking the slot: still no stale answer.
    inv.Add(tInventory::INVMAT, new Thing("wood", &deleted), 1);
    // The new object went back into slot 1, the highest slot having dropped to 0 after the
    // removal.
    ASSERT_EQ(inv.FindIndex(tInventory::INVMAT, "wood"), 1);
    tEntityTable* table = inv.GetSection(tInventory::INVMAT);
    // The table knows nothing of the cache, so the entry for "wood" still points to slot 1. The
    // next lookup finds that slot empty, drops the entry and scans the section in vain.
    delete table->Remove(1);
    EXPECT_EQ(inv.FindIndex(tInventory::INVMAT, "wood"), kNoIndex);
    auto* glass = new Thing("glass", &deleted);
    // Adding straight to the table does not mark the object as owned as tInventory::Add does.
    // Without this line the inventory would not delete it at the end.
    glass->owned = 1;
    table->Add(glass);
    EXPECT_EQ(inv.FindIndex(tInventory::INVMAT, "wood"), kNoIndex);
    EXPECT_EQ(inv.FindIndex(tInventory::INVMAT, "glass"), 1);
}

TEST_F(InventoryTest, PurgeDeletesOwnedObjectsAndKeepsSmallArrays) {
    // Not owned and on the stack, so it must leave the inventory before the test ends: a later
    // purge would read its owned flag after its destruction. The purge of the textures below sees
    // to that.
    Thing kept("kept", &deleted);
    inv.Add(tInventory::INVTEX, new Thing("a", &deleted), 1);
    inv.Add(tInventory::INVTEX, &kept, 0);
    tEntityTable* tex = inv.GetSection(tInventory::INVTEX);
    // The first Add grew the array from no slots to 50.
    ASSERT_EQ(tex->Capacity(), 50);
    inv.Purge(tInventory::INVTEX);
    EXPECT_EQ(deleted, 1) << "a non-owned object survives a purge";
    EXPECT_EQ(tex->Count(), 0);
    EXPECT_EQ(tex->Capacity(), 0) << "a section of 50 slots gives its array back";

    // Ten is the largest capacity that a purge keeps, so this checks the edge of the rule.
    tex->Reserve(10);
    inv.Add(tInventory::INVTEX, new Thing("b", &deleted), 1);
    inv.Purge(tInventory::INVTEX);
    EXPECT_EQ(tex->Capacity(), 10) << "one of 10 keeps it";

    inv.Add(tInventory::INVGEO, new Thing("g", &deleted), 1);
    inv.FindIndex(tInventory::INVGEO, "g");
    inv.FindIndex(tInventory::INVGEO, "g");
    inv.Purge(tInventory::INVGEO);
    tLookupCache* cache = inv.CacheOf(tInventory::INVGEO);
    // Before the purge these were 2 lookups, 1 hit and 1 insert. None can be negative here, so a
    // sum of 0 means each is 0.
    EXPECT_EQ(cache->lookups + cache->hits + cache->inserts, 0);
    EXPECT_EQ(cache->entries[0].index, kNoIndex);
}

TEST(InventoryLifetime, DestructorDeletesOwnedObjectsAndUserSections) {
    // Declared outside the block because the inventory's destructor deletes the things, and each
    // of them then writes to this counter.
    int deleted = 0;
    {
        tInventory inv;
        inv.OpenSections();
        int ani = inv.AddSection("INVANI");
        inv.Add(ani, new Thing("a", &deleted), 1);
        inv.Add(tInventory::INVGEO, new Thing("g", &deleted), 1);
    }
    // One object came from an added section and one from a built-in one, so the purge must reach
    // both kinds before the tables go.
    EXPECT_EQ(deleted, 2);
}

TEST(InventoryLifetime, StartUpAddsTheFourUserSections) {
    // Works on the shared inventory, not a fixture's. The other tests keep the id of their added
    // section in a local variable, so INVANI is still -1 here and start-up really runs.
    InitInventorySections();
    EXPECT_EQ(tInventory::INVANI, 5);
    EXPECT_EQ(tInventory::INVMTR, 6);
    EXPECT_EQ(tInventory::INVSTR, 7);
    EXPECT_EQ(tInventory::INVETR, 8);
    EXPECT_EQ(Inventory().FindSection("INVETR"), 8);
}

// ---------------------------------------------------------------------------------------------------------
// LoadChunkFile

struct Recorder : tChunkHandler {
    // With takes left at 0 the recorder gives its answer to every chunk; otherwise it answers
    // kNotMine to any other id.
    Recorder(std::vector<std::string>* log, std::string name, int answer, uint16_t takes = 0)
        : log(log), name(std::move(name)), answer(answer), takes(takes) {}
    int Load(tChunkReader& reader, void* argument) override {
        // Logged before the id is checked, so the log shows what was offered, not what was
        // handled.
        log->push_back(name + ":" + std::to_string(reader.GetId()));
        lastArgument = argument;
        if (takes && reader.GetId() != takes)
            return kNotMine;
        // A handler that reads a little of the body: the loader still moves on by the chunk's size.
        reader.GetStream()->ReadU8();
        return answer;
    }
    std::vector<std::string>* log;
    std::string name;
    int answer;
    uint16_t takes;
    void* lastArgument = nullptr;
};

// A root of 36 bytes: its 6-byte header, then three chunks of 10, each a 6-byte header and a
// 4-byte body holding the id.
datagen::Bytes ThreeChunks() {
    datagen::ChunkWriter w;
    w.Begin(0xFF04);
    for (uint16_t id : {1, 2, 3}) {
        w.Begin(id);
        w.U32(id);
        w.End();
    }
    w.End();
    return w.Bytes();
}

int Load(const datagen::Bytes& bytes, tChunkHandler* const* handlers, void* argument = nullptr) {
    return LoadChunkFile(handlers, bytes.data(), static_cast<uint32_t>(bytes.size()), argument);
}

TEST(LoadChunkFile, OffersEachChunkToTheHandlersInOrder) {
    std::vector<std::string> log;
    Recorder first(&log, "a", tChunkHandler::kNotMine);
    Recorder second(&log, "b", tChunkHandler::kHandled, 2);
    Recorder third(&log, "c", tChunkHandler::kHandled);
    tChunkHandler* handlers[] = {&first, &second, &third, nullptr};
    int argument = 0;
    EXPECT_EQ(Load(ThreeChunks(), handlers, &argument), 0);
    // Chunk 2 has no "c" entry because "b" handled it. For 1 and 3 "b" answers kNotMine, so the
    // offer goes on to "c".
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "b:1", "c:1", "a:2", "b:2", "a:3", "b:3", "c:3"}));
    EXPECT_EQ(third.lastArgument, &argument);
}

TEST(LoadChunkFile, AnAbortEndsTheLoadAtOnce) {
    std::vector<std::string> log;
    Recorder aborts(&log, "x", tChunkHandler::kAbort, 2);
    Recorder after(&log, "y", tChunkHandler::kHandled);
    tChunkHandler* handlers[] = {&aborts, &after, nullptr};
    EXPECT_EQ(Load(ThreeChunks(), handlers), 2);
    // "x" passes on chunk 1 and aborts at chunk 2, so "y" is not asked about 2 and nobody is
    // offered 3.
    EXPECT_EQ(log, (std::vector<std::string>{"x:1", "y:1", "x:2"}));
}

TEST(LoadChunkFile, DamagedFilesEndTheWalkWithoutHarm) {
    std::vector<std::string> log;
    Recorder all(&log, "r", tChunkHandler::kHandled);
    tChunkHandler* handlers[] = {&all, nullptr};
    tChunkHandler* none[] = {nullptr};
    EXPECT_EQ(Load(ThreeChunks(), none), 0) << "an empty handler list skips every chunk";

    // Overwrites a 32-bit size, low byte first, in a copy of the file. A chunk's size field starts
    // 2 bytes after the chunk, so offset 18 belongs to the chunk at 16 and 28 to the one at 26.
    auto setSize = [](datagen::Bytes b, size_t at, uint32_t v) {
        for (size_t i = 0; i < 4 && at + i < b.size(); ++i)
            b.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
        return b;
    };
    const datagen::Bytes good = ThreeChunks(); // root 0, chunks at 6, 16, 26; 36 bytes
    datagen::ChunkWriter empty;
    empty.Begin(7);
    empty.End();
    // Sizes 0 and 5 are smaller than a header. Size 11 at 26 ends at 37, one byte past the root,
    // and 0xFFFFFFFF would wrap if added to the offset in 32 bits. The truncated file has 33
    // bytes, so its first two chunks are whole and still offered. A root of size 6 ends before the
    // first chunk, which makes it empty rather than damaged.
    const struct {
        const char* what;
        datagen::Bytes bytes;
        int answer;
        std::vector<std::string> offered;
    } cases[] = {
        {"an empty root", empty.Bytes(), 0, {}},
        {"a chunk of size 0", setSize(good, 18, 0), 2, {"r:1"}},
        {"a chunk of size 5", setSize(good, 18, 5), 2, {"r:1"}},
        {"a chunk past the root", setSize(good, 28, 11), 2, {"r:1", "r:2"}},
        {"a chunk past the buffer", setSize(good, 28, 0xFFFFFFFF), 2, {"r:1", "r:2"}},
        {"a truncated file", datagen::Bytes(good.begin(), good.end() - 3), 2, {"r:1", "r:2"}},
        {"a root of size 0", setSize(good, 2, 0), 2, {}},
        {"a root that is all header", setSize(good, 2, 6), 0, {}},
        {"a file shorter than a header", datagen::Bytes(good.begin(), good.begin() + 5), 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log.clear();
        EXPECT_EQ(Load(c.bytes, handlers), c.answer);
        EXPECT_EQ(log, c.offered);
    }
    // The size claims 100 bytes, so it is the null pointer itself that must be refused.
    EXPECT_EQ(LoadChunkFile(handlers, nullptr, 100), 2);
}

// ---------------------------------------------------------------------------------------------------------
// FatalCheck and DebugPrint

struct Boxes {
    // The hooks are plain function pointers and carry no state, so what they record has to be
    // static.
    static inline std::vector<std::string> shown;
    static inline std::vector<int> exits;
    static inline bool answerOk = true;
    static bool Box(const char* text) {
        shown.emplace_back(text);
        return answerOk;
    }
    // Returns to the caller, unlike a real exit, so a test can go on and look at the code.
    static void Exit(int code) { exits.push_back(code); }
    static inline std::string debug;
    static void Debug(const char* text) { debug += text; }
};

class FatalCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The records are static and would otherwise carry over from the test before. answerOk is
        // not reset, so a test that depends on it has to set it.
        Boxes::shown.clear();
        Boxes::exits.clear();
        Boxes::debug.clear();
        oldBox = SetFatalBox(Boxes::Box);
        oldExit = SetFatalExit(Boxes::Exit);
        oldDebug = SetDebugOutput(Boxes::Debug);
    }
    void TearDown() override {
        // Puts back what the setters returned in SetUp, so that later tests, such as the death
        // test, meet the real hooks.
        SetFatalBox(oldBox);
        SetFatalExit(oldExit);
        SetDebugOutput(oldDebug);
    }
    FatalBoxFn oldBox;
    FatalExitFn oldExit;
    DebugOutputFn oldDebug;
};

TEST_F(FatalCheckTest, OkGoesOnAndCancelEndsWithMinusFive) {
    EXPECT_TRUE(FatalCheck(true, "never shown"));
    EXPECT_TRUE(Boxes::shown.empty());

    Boxes::answerOk = true;
    EXPECT_FALSE(FatalCheck(false, "Can't load ", nullptr, "GFXI library"));
    // The null in the middle is skipped and the strings after it are still joined on.
    EXPECT_EQ(Boxes::shown, (std::vector<std::string>{"Can't load GFXI library"}));
    EXPECT_TRUE(Boxes::exits.empty());

    Boxes::answerOk = false;
    FatalCheck(false, "Render geo failed");
    EXPECT_EQ(Boxes::exits, (std::vector<int>{-5}));
}

TEST_F(FatalCheckTest, TheTextStopsAt255Characters) {
    std::string longText(200, 'x');
    FatalCheck(false, longText.c_str(), longText.c_str(), "tail");
    ASSERT_EQ(Boxes::shown.size(), 1u);
    // The pieces add up to 200 + 200 + 4 = 404 characters, so the cut falls inside the second one
    // and the tail is lost.
    EXPECT_EQ(Boxes::shown[0].size(), 255u);
}

TEST_F(FatalCheckTest, DebugPrintWritesEachNonNullString) {
    DebugPrint("Texture not in the Inventory ", "ice", nullptr, "!");
    EXPECT_EQ(Boxes::debug, "Texture not in the Inventory ice!");
}

} // namespace

namespace {

// The real box, headless and unanswered: Cancel, its default button, ends the program with -5.
TEST(FatalCheckDeathTest, CancelEndsTheProgramWithMinusFive) {
    // In this style the child process runs the test program again from its start instead of going
    // on from a fork, which suits a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exit status keeps 8 bits, so -5 arrives as 251, hence the cast. The last argument is a
    // regular expression matched against the child's stderr, so the square brackets are escaped.
    EXPECT_EXIT(FatalCheck(false, "Could not ", "initialize DirectDraw!"),
                ::testing::ExitedWithCode(static_cast<uint8_t>(kFatalCheckExitCode)),
                "MessageBox \\[Error\\]: Could not initialize DirectDraw!");
}

} // namespace
