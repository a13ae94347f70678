// The front-end screens' texts against their art, in every language of the installed data. A translation
// longer than the room it gets runs over the art's edges.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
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

// In pixels of the 640-wide screen. The lists are centred 104 pixels right of the middle, inside the panel
// from 262 to 586 with its 4-pixel rim; a heading starts 288 pixels left of the middle and its plate ends
// at 300.
constexpr int kListRoom = 2 * (586 - 4 - 424);
constexpr int kHeadingRoom = 300 - 32;

TEST(ScreenTexts, EveryMainMenuItemFitsThePanelAndEveryHeadingItsPlate) {
    const std::unique_ptr<Font> font = InstalledFont("FONT01");
    ASSERT_TRUE(font);
    // The main column, the game types, the season lengths, the series lengths and the languages.
    const int listed[] = {44, 43, 42, 39, 38, 36, 32, 31, 30, 29, 27, 26, 25, 24, 22, 21, 20, 19, 35, 34, 33};
    // The items that lead to a further list, and the season's playoff heading.
    const int headings[] = {44, 38, 31, 30, 23};
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        const ScreenTexts text(72, language);
        ASSERT_TRUE(text.Loaded());
        for (int id : listed)
            EXPECT_LE(TextWidthOf(*font, text(id)), kListRoom) << text(id);
        for (int id : headings)
            EXPECT_LE(TextWidthOf(*font, text(id)), kHeadingRoom) << text(id);
    }
}

// The controller configuration: the action labels stand centred 50 pixels right of the middle in the panel
// from 196 to 546; the tabs' help line stands centred under it, between the button column's panel (ending
// at 122) and the same distance from the right edge. Both panels have a 4-pixel rim.
constexpr int kActionRoom = 2 * (546 - 4 - 370);
constexpr int kHelpRoom = 2 * (320 - 122 - 4);

TEST(ScreenTexts, EveryControllerConfigurationLabelFitsItsPanel) {
    const std::unique_ptr<Font> labelFont = InstalledFont("FONT02");
    const std::unique_ptr<Font> helpFont = InstalledFont("FONT00");
    ASSERT_TRUE(labelFont && helpFont);
    for (const char* language : kLanguages) {
        SCOPED_TRACE(language);
        const ScreenTexts text(35, language);
        ASSERT_TRUE(text.Loaded());
        for (int id = 38; id <= 47; ++id)
            EXPECT_LE(TextWidthOf(*labelFont, text(id)), kActionRoom) << text(id);
        for (int id : {23, 24, 25})
            EXPECT_LE(TextWidthOf(*helpFont, text(id)), kHelpRoom) << text(id);
    }
}

} // namespace
