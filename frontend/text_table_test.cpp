#include "frontend/text_table.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/file_access.h"
#include "match/game_data.h"
#include "shim/testing/kernel_test_support.h"

namespace {

struct Entry {
    int kind = 1, font = 0, style = 0, x = 0, y = 0;
    std::string text;
};

// A ".LAN" file of the entries (by id) and the stamp.
std::vector<uint8_t> LanFile(const std::map<int, Entry>& entries, int ids, const char* stamp = "33CE0690") {
    std::vector<uint8_t> f(4 * size_t(ids), 0);
    auto put = [&](int id, const std::vector<uint8_t>& bytes) {
        const auto at = static_cast<uint32_t>(f.size());
        for (int k = 0; k < 4; ++k)
            f[4 * size_t(id) + k] = static_cast<uint8_t>(at >> (8 * k));
        f.insert(f.end(), bytes.begin(), bytes.end());
    };
    std::vector<uint8_t> s(stamp, stamp + 8);
    s.resize(13, 0);
    put(0, s);
    for (const auto& [id, e] : entries) {
        std::vector<uint8_t> b = {uint8_t(e.kind),
                                  uint8_t(e.font),
                                  uint8_t(e.style),
                                  0,
                                  uint8_t(e.x),
                                  uint8_t(e.x >> 8),
                                  uint8_t(e.y),
                                  uint8_t(e.y >> 8),
                                  0,
                                  0,
                                  0,
                                  0};
        b.insert(b.end(), e.text.begin(), e.text.end());
        b.push_back(0);
        put(id, b);
    }
    return f;
}

std::string AsString(const std::vector<uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

class TextTableTest : public ::testing::Test {
protected:
    TextTableTest() : drives_("SHIM_DRIVES", "C=" + tree_.path("c")) {
        tree_.folder("c/game/LAN");
        cwd_ = std::make_unique<shim::test::ScopedCwd>(tree_.path("c/game"));
        FileAccess::LocateCd();
        AllocGameData();
    }
    ~TextTableTest() override {
        FreeCommonTextFile();
        FreeLanguageTextFile();
        FreeGameData();
    }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) {
        tree_.file("c/game/LAN/" + name, AsString(bytes));
    }
    // Loads a screen's two files into the table, as the screens do.
    void Install(TextTable& table, int screen) {
        table.SetCommonTable(LoadCommonTextFile(TextTable::CommonFileName(screen)));
        table.SetLanguageTable(LoadLanguageTextFile(table.LanguageFileName(screen)));
    }

    shim::test::ScratchTree tree_;
    shim::test::ScopedEnv drives_;
    std::unique_ptr<shim::test::ScopedCwd> cwd_;
};

TEST_F(TextTableTest, LooksUpTheCommonFileFirstThenTheLanguage) {
    Put("s72COW.LAN", LanFile({{4, {1, 0, 0, 0, 0, "S72BACK"}}, {5, {1, 2, 1, 0, 0, "COMMON"}}}, 8));
    Put("s72ENW.LAN", LanFile({{5, {1, 1, 0, 0, 0, "ENGLISH FIVE"}}, {6, {1, 3, 2, -12, 40, "QUIT"}}}, 8));
    Put("s72FRW.LAN", LanFile({{6, {1, 3, 2, 0, 0, "QUITTER"}}}, 8));
    TextTable table;
    EXPECT_EQ(g_TextTable, &table);
    EXPECT_EQ(table.Language(), kLanguageEnglish); // the game data's language byte
    Install(table, 72);
    EXPECT_STREQ(table.Text(5), "COMMON") << "an id in both files comes from the common file";
    EXPECT_STREQ(table.Text(6), "QUIT");
    EXPECT_STREQ(table.Text(4), "S72BACK");
    TextItem item;
    ASSERT_TRUE(table.Item(6, &item));
    EXPECT_EQ(item.kind, 1);
    EXPECT_EQ(item.font, 3);
    EXPECT_EQ(item.style, 2);
    EXPECT_EQ(item.x, -12);
    EXPECT_EQ(item.y, 40);
    EXPECT_STREQ(item.text, "QUIT");
    // Ids that neither file has, or beyond the table: a blank text, no read outside the files.
    for (int id : {1, 7, 8, 1000, -1}) {
        EXPECT_STREQ(table.Text(id), "") << id;
        EXPECT_FALSE(table.Item(id, &item)) << id;
        EXPECT_STREQ(item.text, "");
    }
    table.CheckStamp(0, 869168528);
    EXPECT_STREQ(table.stamp, "33CE0690");
    EXPECT_FALSE(table.stampPending);

    table.SetLanguage(kLanguageFrench);
    EXPECT_EQ(g_GameData->setup.Language(), kLanguageFrench);
    EXPECT_STREQ(table.LanguageFileName(72), "s72FRW.LAN");
    EXPECT_STREQ(TextTable::CommonFileName(72), "s72COW.LAN");
    EXPECT_STREQ(table.ArchiveSuffix(), ".FRE");
    EXPECT_STREQ(TextTable::CommonArchiveSuffix(), ".CMN");
    Install(table, 72);
    EXPECT_STREQ(table.Text(6), "QUITTER");
    table.SetLanguage(kLanguageGerman);
    EXPECT_STREQ(table.LanguageFileName(7), "s07GEW.LAN");
    EXPECT_STREQ(table.ArchiveSuffix(), ".GER");
    table.SetLanguage(99); // no such language: English's files
    EXPECT_EQ(table.Language(), kLanguageEnglish);
    EXPECT_STREQ(table.LanguageFileName(7), "s07ENW.LAN");
}

TEST_F(TextTableTest, UsedFontsReportsExactlyTheScreenFonts) {
    Put("s15COW.LAN", LanFile({{1, {1, 0, 0, 0, 0, "A"}}, {2, {2, 4, 0, 0, 0, "not a text"}}}, 6));
    // A font byte of 6 or more is no screen font and must not mark anything.
    Put("s15ENW.LAN",
        LanFile({{3, {1, 3, 0, 0, 0, "B"}}, {4, {1, 9, 0, 0, 0, "C"}}, {5, {1, 255, 0, 0, 0, "D"}}}, 6));
    TextTable table;
    Install(table, 15);
    const uint8_t* fonts = table.UsedFonts();
    EXPECT_EQ(std::vector<uint8_t>(fonts, fonts + kTextFonts), (std::vector<uint8_t>{1, 0, 0, 1, 0, 0}));
    EXPECT_EQ(table.FontOf(4), 9);
}

// A missing file says nothing; one that is there but damaged is named once on standard error, and a table
// of it keeps only the entries that lie inside it.
TEST_F(TextTableTest, MissingShortAndBrokenFilesAreRefused) {
    TextTable table;
    EXPECT_EQ(LoadCommonTextFile(nullptr), nullptr);
    std::vector<uint8_t> f = LanFile({{1, {1, 0, 0, 0, 0, "OK"}}}, 4);
    f[8] = 2;     // id 2 points into the table
    f[12] = 0xF0; // id 3 points past the file
    Put("s02COW.LAN", {1, 2});
    Put("s03COW.LAN", {0x00, 0x10, 0, 0, 0, 0, 0, 0}); // the first offset points past the file
    Put("s04COW.LAN", f);
    Put("s06COW.LAN", {});
    const std::string noTable = " is damaged: its table of texts does not fit it; its texts are left blank\n";
    const struct {
        const char* name;
        bool loads;
        std::string said;
    } cases[] = {
        {"s01COW.LAN", false, ""},
        {"s02COW.LAN", false, "LAN\\s02COW.LAN" + noTable},
        {"s03COW.LAN", false, "LAN\\s03COW.LAN" + noTable},
        {"s06COW.LAN", false, "LAN\\s06COW.LAN" + noTable},
        {"s04COW.LAN", true,
         "LAN\\s04COW.LAN is damaged: 2 of its texts lie outside it and are left blank\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int load = 0; load < 2; ++load) {
            testing::internal::CaptureStderr();
            EXPECT_EQ(LoadCommonTextFile(c.name) != nullptr, c.loads);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), load == 0 ? c.said : "");
        }
    }
    const TextFile* file = LoadCommonTextFile("s04COW.LAN");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(file->Entry(1), nullptr);
    EXPECT_EQ(file->Entry(2), nullptr);
    EXPECT_EQ(file->Entry(3), nullptr);
    // A text without its NUL ends at the file's end.
    std::vector<uint8_t> cut = LanFile({{1, {1, 0, 0, 0, 0, "CUT"}}}, 2);
    cut.pop_back();
    Put("s05COW.LAN", cut);
    table.SetCommonTable(LoadCommonTextFile("s05COW.LAN"));
    EXPECT_STREQ(table.Text(1), "CUT");
    // Freeing a slot the table uses leaves the table without it.
    FreeCommonTextFile();
    EXPECT_STREQ(table.Text(1), "");
}

} // namespace
