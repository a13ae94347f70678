// The front-end screens' texts against their art, in every language of the installed data. A translation
// longer than the room it gets runs over the art's edges.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frontend/font.h"
#include "frontend/text_table.h"

namespace {

std::vector<uint8_t> ReadInstalled(const std::filesystem::path& relative) {
    std::ifstream in(std::filesystem::path(FL_INSTALL_DIR) / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::unique_ptr<Font> InstalledFont(const char* name) {
    return Font::Parse(ReadInstalled(std::string("vorta/") + name + ".fon"));
}

// One language's text tables of a screen, the common one first.
class ScreenTexts {
public:
    ScreenTexts(int screen, const char* language) {
        char name[16];
        std::snprintf(name, sizeof name, "s%02dCOW.LAN", screen);
        common_ = TextFile::FromBytes(ReadInstalled(std::string("lan/") + name));
        std::snprintf(name, sizeof name, "s%02d%sW.LAN", screen, language);
        language_ = TextFile::FromBytes(ReadInstalled(std::string("lan/") + name));
    }
    bool Loaded() const { return common_ && language_; }
    // Whether the language's own table has an entry for the id (a common entry serves every language).
    bool HasOwn(int id) const { return language_->Entry(uint32_t(id)) != nullptr; }
    bool HasCommon(int id) const { return common_->Entry(uint32_t(id)) != nullptr; }
    uint32_t Ids() const { return std::max(common_->Count(), language_->Count()); }
    const char* operator()(int id) const {
        for (const TextFile* table : {common_.get(), language_.get()})
            if (const uint8_t* entry = table->Entry(uint32_t(id)))
                return reinterpret_cast<const char*>(entry + kTextEntryHeader);
        return "";
    }

private:
    std::unique_ptr<TextFile> common_;
    std::unique_ptr<TextFile> language_;
};

const char* const kLanguages[] = {"EN", "FR", "GE"};

// Where a screen draws some of its texts: the fonts it may take for them and the room they get, in pixels of
// the 640-wide screen. A panel that is as wide as one of its lines names that line (another one in German)
// and gets `room` more than it.
struct TextRoom {
    const char* where;
    int screen;
    std::vector<const char*> fonts;
    std::vector<int> ids;
    int room;
    int sizedBy = 0, sizedByInGerman = 0;
};

// The main menu's lists are centred 104 pixels right of the middle, inside the panel from 262 to 586 with its
// 4-pixel rim; a heading starts 288 pixels left of the middle and its plate ends at 300. The controller
// configuration's action labels stand centred 50 pixels right of the middle in the panel from 196 to 546; the
// tabs' help line stands centred under it, between the button column's panel (ending at 122) and the same
// distance from the right edge; both panels have a 4-pixel rim. The pause menu's panel is its longest line
// and 10 more, and the camera page's caption is cut at the panel's width. A match message's lines start 3
// pixels into the 192-pixel team bar.
const TextRoom kRooms[] = {
    {"main menu: the main column, the game types, the season and series lengths, the languages",
     72,
     {"FONT01"},
     {44, 43, 42, 39, 38, 36, 32, 31, 30, 29, 27, 26, 25, 24, 22, 21, 20, 19, 35, 34, 33},
     2 * (586 - 4 - 424)},
    {"main menu: the headings of the further lists", 72, {"FONT01"}, {44, 38, 31, 30, 23}, 300 - 32},
    {"controller configuration: the action labels",
     35,
     {"FONT02"},
     {38, 39, 40, 41, 42, 43, 44, 45, 46, 47},
     2 * (546 - 4 - 370)},
    {"controller configuration: the tabs' help lines", 35, {"FONT00"}, {23, 24, 25}, 2 * (320 - 122 - 4)},
    {"pause menu: its pages' lines",
     95,
     {"FONT02", "FONT12"},
     {6, 7, 8, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22},
     10,
     15,
     17},
    {"pause menu: the camera page's captions", 95, {"FONT02", "FONT12"}, {1, 2, 3, 4, 5}, 10, 15, 17},
    {"match messages: the penalties and the injuries",
     97,
     {"FONT07"},
     {3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28},
     192 - 2 * 3},
};

TEST(ScreenTexts, EveryTextFitsWhereItsScreenDrawsIt) {
    for (const TextRoom& where : kRooms) {
        SCOPED_TRACE(where.where);
        for (const char* fontName : where.fonts) {
            SCOPED_TRACE(fontName);
            const std::unique_ptr<Font> font = InstalledFont(fontName);
            ASSERT_TRUE(font);
            for (const char* language : kLanguages) {
                SCOPED_TRACE(language);
                const ScreenTexts text(where.screen, language);
                ASSERT_TRUE(text.Loaded());
                const int sizedBy = std::string(language) == "GE" ? where.sizedByInGerman : where.sizedBy;
                const int room = where.room + (sizedBy ? TextWidthOf(*font, text(sizedBy)) : 0);
                for (int id : where.ids) {
                    EXPECT_STRNE(text(id), "") << id;
                    EXPECT_LE(TextWidthOf(*font, text(id)), room) << id << " \"" << text(id) << '"';
                }
            }
        }
    }
}

// A text one language has and another lacks shows as nothing in the other; a text the same as the English
// one is a word the language shares with English, never a line left untranslated.
TEST(ScreenTexts, EveryLanguageHasItsOwnWordingOfEveryText) {
    const std::set<std::string> shared = {"OPTIONS", "PAUSE", "PLAYOFFS", "PP", "RECORDS", "C", "G"};
    for (int screen : {7, 15, 35, 72, 95, 97}) {
        SCOPED_TRACE(screen);
        const ScreenTexts english(screen, "EN");
        ASSERT_TRUE(english.Loaded());
        for (const char* language : {"FR", "GE"}) {
            SCOPED_TRACE(language);
            const ScreenTexts other(screen, language);
            ASSERT_TRUE(other.Loaded());
            for (int id = 1; id < int(std::max(english.Ids(), other.Ids())); ++id) {
                if (english.HasCommon(id))
                    continue;
                EXPECT_EQ(other.HasOwn(id), english.HasOwn(id)) << id;
                const std::string text = english(id);
                EXPECT_TRUE(!english.HasOwn(id) || text != other(id) || shared.count(text))
                    << id << " \"" << text << '"';
            }
        }
    }
}

} // namespace
