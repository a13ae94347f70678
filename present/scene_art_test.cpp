// The scene art loader against a file layer of its own: which files each texture-level mask asks for, the
// players' name textures, the user's own name file, a second load that loads nothing; the motion index
// tables; and the art's frame counts against the simulation's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "engine/fatal_check.h"
#include "engine/inventory.h"
#include "match/game_data.h"
#include "match/motion_index_tables.h"
#include "match/motion_tables.h"
#include "match/skater_anims.h"
#include "present/scene_art.h"
#include "present/scene_art_names.h"
#include "present/scene_files.h"
#include "present/world.h"

namespace {

// Finds the files listed as present (names as the loader forms them), each an empty chunk file, and records
// every name asked for.
class ListedFiles : public SceneFiles {
public:
    // The name is recorded before the presence check, so files that are missing count as asked for
    // too. A found name comes back unchanged as its path, which lets Load look it up in the same
    // set.
    bool Resolve(const std::string& name, std::string* path) override {
        asked.push_back(name);
        if (!present.count(name))
            return false;
        *path = name;
        return true;
    }
    bool Load(const std::string& path, SceneBytes* bytes) override {
        if (!present.count(path))
            return false;
        // Every present file gets these same bytes, so a test controls which files are found but
        // not what they hold.
        static constexpr uint8_t kEmptyChunkFile[] = {0x00, 0xFF, 6, 0, 0, 0};
        // The block goes to SceneBytes together with a deleter that uses delete[], matching this
        // new[]; the caller's SceneBytes then owns it.
        auto* block = new uint8_t[sizeof kEmptyChunkFile];
        std::memcpy(block, kEmptyChunkFile, sizeof kEmptyChunkFile);
        *bytes = SceneBytes(block, sizeof kEmptyChunkFile, [](uint8_t* b) { delete[] b; });
        return true;
    }
    // The comparison is exact and matches case, so ".bin" and ".BIN" are different names here.
    bool Asked(const std::string& name) const { return std::count(asked.begin(), asked.end(), name) > 0; }
    // Names in the order of the Resolve calls, repeats included; Load adds nothing. The tests rely
    // on both the order and the size.
    std::vector<std::string> asked;
    std::set<std::string> present;
};

// Each test starts with no file present, so a load runs through its lookups and leaves a list of
// what it wanted.
class SceneArtTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The file layer is global and now points into this fixture, so the former one is kept and
        // must be put back before the fixture goes.
        previous = SetSceneFiles(&files);
        data = AllocGameData();
        data->setup.SetMatchDefaults(); // team 8 at home, team 17 away
        InitInventorySections();
    }
    void TearDown() override {
        SetSceneFiles(previous);
        FreeGameData();
    }
    ListedFiles files;
    SceneFiles* previous = nullptr;
    GameData* data = nullptr;
};

// No file is present, so the requests alone show the choice. The lists are compared as vectors:
// order and repeats matter, not just membership.
TEST_F(SceneArtTest, TheTextureLevelMaskChoosesTheJerseyFiles) {
    const std::string home = "GART3\\JHM\\JHKRV", away = "GART3\\JAW\\JATVL";
    // Bits 4, 2 and 1 stand for levels 1, 2 and 3. Mask 3 is 2 + 1, so it asks for levels 2 and 3
    // of both sets and skips a1 and b1; the helmet is asked for whatever the mask.
    struct Case {
        int mask;
        std::vector<std::string> suffixes;
    } cases[] = {
        {4, {"a1", "b1", "h"}},
        {3, {"a2", "a3", "b2", "b3", "h"}},
        {7, {"a1", "a2", "a3", "b1", "b2", "b3", "h"}},
    };
    // The mask is a global that outlives the test. The checks below are EXPECTs, which do not
    // leave the function, so the restore at the end is reached even when one fails.
    const int saved = g_TextureLevelMask;
    for (const Case& c : cases) {
        files.asked.clear();
        g_TextureLevelMask = c.mask;
        World world;
        world.LoadJerseys();
        for (const std::string& prefix : {home, away}) {
            std::vector<std::string> jerseys;
            // The 4 is the length of ".BIN". The home prefix has 15 characters: with "a1" the name
            // has 21 and yields "a1", while the name textures' file has 19, which is not above 15
            // + 4, and is left out.
            for (const std::string& name : files.asked)
                if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() + 4)
                    jerseys.push_back(name.substr(prefix.size(), name.size() - prefix.size() - 4));
            EXPECT_EQ(jerseys, c.suffixes) << prefix << " mask " << c.mask;
        }
        EXPECT_TRUE(files.Asked(home + ".BIN")) << "the name textures' file";
    }
    g_TextureLevelMask = saved;
}

// First and last name are joined with nothing between them: in "J_P_ST_LOUIS12A" the underscore
// before ST comes from the point that ends "J.P.". "Jan" is dropped because its flag is clear, and
// two empty names leave just the number and the side.
TEST(NameTextures, NamesBecomeFileNames) {
    struct Case {
        const char* first;
        const char* last;
        int number;
        bool withFirst;
        int side;
        const char* name;
    } cases[] = {
        {"", "O'Neil", 7, false, 0, "O_NEIL7H"},
        {"J.P.", "St Louis", 12, true, 1, "J_P_ST_LOUIS12A"},
        {"Jan", "Ek", 99, false, 1, "EK99A"},
        {"", "", 4, false, 0, "4H"},
    };
    for (const Case& c : cases) {
        // Zeroing the record ends the short names and clears the other fields. The first name has
        // bytes 40 to 46, the last name 47 to 62 and the number byte 63, so the fields touch
        // without overlapping.
        PlayerRecord p{};
        std::strncpy(reinterpret_cast<char*>(p.bytes + 40), c.first, 7);
        std::strncpy(reinterpret_cast<char*>(p.bytes + 47), c.last, 16);
        p.bytes[63] = static_cast<uint8_t>(c.number);
        p.bytes[12] = c.withFirst ? 0x80 : 0;
        EXPECT_EQ(NameTextureName(p, c.side), c.name);
    }
}

TEST(NameTextures, TheUsersFolderIsAFolderOfItsOwn) {
    EXPECT_EQ(UserNameFile("noname.t", 0, "KRV"), "SAVES\\noname.t\\home\\JHKRV.bin");
    EXPECT_EQ(UserNameFile("noname.t", 1, "TVL"), "SAVES\\noname.t\\away\\JATVL.bin");
    // A single point inside a name is accepted, as in "noname.t" above. Separators, a colon, an
    // empty name, "." and two points in a row, even in the middle as in "x..y", all give "".
    for (const char* hostile : {"", ".", "..", "..\\x", "a\\b", "c:x", "a/b", "x..y"})
        EXPECT_EQ(UserNameFile(hostile, 0, "KRV"), "") << hostile;
}

TEST_F(SceneArtTest, TheUsersOwnNameFileComesFirst) {
    std::strcpy(data->saveName, "noname.t");
    World world;
    world.LoadJerseys();
    EXPECT_TRUE(files.Asked("SAVES\\noname.t\\home\\JHKRV.bin"));
    EXPECT_TRUE(files.Asked("GART3\\JHM\\JHKRV.BIN")) << "no own file: the team's";
    // Without this the team file's request from the first load would still be listed and the
    // EXPECT_FALSE below would fail.
    files.asked.clear();
    files.present.insert("SAVES\\noname.t\\home\\JHKRV.bin");
    world.LoadJerseys();
    EXPECT_FALSE(files.Asked("GART3\\JHM\\JHKRV.BIN"));
    // Every roster slot has a node; a name the art has no texture for is absent.
    ASSERT_EQ(g_HomeNameTextures.count, 32);
    // A node marked kAbsent differs from no node at all: slot 31 is the last of the 32 and has
    // one, while 40 lies beyond them and gives null.
    EXPECT_EQ(g_HomeNameTextures.Find(31)->texture, NameTextureList::kAbsent);
    EXPECT_EQ(g_HomeNameTextures.Find(40), nullptr);
}

TEST_F(SceneArtTest, ASecondLoadWithoutAnUnloadLoadsNothing) {
    World world;
    world.LoadArt();
    EXPECT_TRUE(world.ArtLoaded());
    const size_t first = files.asked.size();
    EXPECT_GT(first, 100u); // every piece, animation, overlay and jersey was looked for
    world.LoadArt();
    EXPECT_EQ(files.asked.size(), first);
    world.UnloadArt();
    EXPECT_FALSE(world.ArtLoaded());
    world.LoadArt();
    // The list was not cleared, so a full reload after the unload doubles it; the blocked second
    // load added nothing.
    EXPECT_EQ(files.asked.size(), 2 * first);
    // Missing files leave the pieces unbound: they draw nothing.
    EXPECT_FALSE(world.models.boards->IsBound());
    EXPECT_FALSE(world.models.nets[1]->IsBound());
}

// A word holds the motion's row in its high byte and the frame in its low byte: RefereeSkate[12]
// is 1 * 256 + 12 = 268.
TEST(MotionIndexTables, TheRefereesAndGoaliesWordsAreTheirMotionsFrames) {
    BuildRefereeAnimTables();
    BuildGoalieAnimTables();
    const int reff01 = 0, reff02 = 1, reff04 = 2;
    // Frames 6 and 11 are each held for two entries. The first and last entries are frame 0 of
    // another motion, reff04, so the last word is 2 * 256 + 0 = 512.
    const int drop[17] = {0, 1, 2, 3, 4, 5, 6, 6, 7, 8, 9, 10, 11, 11, 12, 13, 0};
    for (int i = 0; i < 17; ++i) {
        const int motion = (i == 0 || i == 16) ? reff04 : reff01;
        EXPECT_EQ(MotionIndex::RefereeDrop[i], motion * 256 + drop[i]) << i;
    }
    EXPECT_EQ(MotionIndex::RefereeStand, reff04 * 256);
    EXPECT_EQ(MotionIndex::RefereeSkate[12], reff02 * 256 + 12);
    EXPECT_EQ(MotionIndex::RefereeSignal[0], reff04 * 256);

    // The count is not always last - first + 1: goal05 has 12 words yet ends on frame 3, so frames
    // can repeat.
    struct Case {
        const char* name;
        int count, first, last;
    } cases[] = {{"goal02", 14, 7, 20}, {"goal03", 1, 3, 3},    {"goal05", 12, 0, 3}, {"goal18b", 24, 15, 23},
                 {"goal23", 9, 0, 8},   {"goal23b", 16, 9, 24}, {"goal25", 5, 6, 8},  {"goal53", 35, 0, 34}};
    for (const Case& c : cases) {
        const MotionIndex::Table* t = MotionIndex::GoalieTable(c.name);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->count, c.count) << c.name;
        EXPECT_EQ(t->words[0] & 0xFF, c.first) << c.name;
        EXPECT_EQ(t->words[t->count - 1] & 0xFF, c.last) << c.name;
        // Cutting the name to six characters drops a trailing "b": goal23 and goal23b are separate
        // tables over the same motion row.
        const int motion = AnimTables::Find(
            AnimTables::kGoalieMotions, std::string(c.name).substr(0, 6).c_str(), AnimTables::kGoalieRows);
        EXPECT_EQ(t->words[0] >> 8, motion) << c.name;
    }
    EXPECT_EQ(MotionIndex::GoalieTable("goal99"), nullptr);
}

TEST(ArtNames, EveryFrameTheGamePlaysIsInTheArt) {
    AnimTables::Init();
    for (int row = 0; row < AnimTables::kSkaterRows; ++row)
        EXPECT_GE(ArtNames::kSkaterFrames[row], AnimTables::MotionFrameCount(row))
            << AnimTables::kSkaterMotions[row].lookupName;
    // The goalie model draws the goalie's motions: a sequence it plays from another family draws nothing.
    std::vector<const MotionSequence*> goalie = {
        &Sequences::GoalieStance,      &Sequences::GoalieStride,   &Sequences::GoalieShuffle,
        &Sequences::GoalieSideShuffle, &Sequences::PostLeft,       &Sequences::PostRight,
        &Sequences::GoaliePoke,        &Sequences::GoalieCharge,   &Sequences::GoalieCover,
        &Sequences::GoalieCovered,     &Sequences::GoaliePass,     &Sequences::GoalieIcing,
        &Sequences::GoalieDejected,    &Sequences::GoalieFalls[0], &Sequences::GoalieFalls[1],
        &Sequences::GoalieLowFall};
    for (const MotionSequence& save : Sequences::GoalieSaves)
        goalie.push_back(&save);
    for (const MotionSequence* seq : goalie)
        for (int i = 0; i < seq->count; ++i) {
            // The row is checked with an ASSERT because the next line uses it as an index into
            // kGoalieFrames. Frames count from 0, so each must be strictly below the art's count.
            const int motion = seq->frames[i] >> 8;
            ASSERT_LT(motion, AnimTables::kGoalieRows) << i;
            EXPECT_LT(seq->frames[i] & 0xFF, ArtNames::kGoalieFrames[motion]) << i;
        }
    // The tables are built here as well, so this test does not depend on another having run first.
    BuildGoalieAnimTables();
    for (int t = 0; t < MotionIndex::GoalieTableCount(); ++t) {
        const MotionIndex::Table& table = MotionIndex::GoalieTableAt(t);
        for (int i = 0; i < table.count; ++i)
            EXPECT_LT(table.words[i] & 0xFF, ArtNames::kGoalieFrames[table.words[i] >> 8]) << table.name;
    }
    BuildRefereeAnimTables();
    for (uint16_t w : MotionIndex::RefereeDrop)
        EXPECT_LT(w & 0xFF, ArtNames::kRefereeFrames[w >> 8]);
}

} // namespace
