// The main menu's texts against its art, in every language of the installed data: the lists stand centred
// in the panel on the right of the screen's picture, and the item chosen from a list moves, left-aligned,
// onto the plate at the bottom left. A translation longer than the room it gets runs over the art's edges.
#include <cstdint>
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

// In pixels of the 640-wide screen. The lists are centred 104 pixels right of the middle, inside the panel
// from 262 to 586 with its 4-pixel rim; a heading starts 288 pixels left of the middle and its plate ends
// at 300.
constexpr int kListRoom = 2 * (586 - 4 - 424);
constexpr int kHeadingRoom = 300 - 32;

TEST(MainMenuTexts, EveryItemFitsThePanelAndEveryHeadingItsPlate) {
    const std::unique_ptr<Font> font = Font::Parse(ReadInstalled("vorta/FONT01.fon"));
    ASSERT_TRUE(font);
    // The main column, the game types, the season lengths, the series lengths and the languages.
    const int listed[] = {44, 43, 42, 39, 38, 36, 32, 31, 30, 29, 27, 26, 25, 24, 22, 21, 20, 19, 35, 34, 33};
    // The items that lead to a further list, and the season's playoff heading.
    const int headings[] = {44, 38, 31, 30, 23};
    for (const char* file : {"s72ENW.LAN", "s72FRW.LAN", "s72GEW.LAN"}) {
        SCOPED_TRACE(file);
        const std::unique_ptr<TextFile> common = TextFile::FromBytes(ReadInstalled("lan/s72COW.LAN"));
        const std::unique_ptr<TextFile> language =
            TextFile::FromBytes(ReadInstalled(std::string("lan/") + file));
        ASSERT_TRUE(common && language);
        auto text = [&](int id) {
            for (const TextFile* table : {common.get(), language.get()})
                if (const uint8_t* entry = table->Entry(uint32_t(id)))
                    return reinterpret_cast<const char*>(entry + kTextEntryHeader);
            return "";
        };
        for (int id : listed)
            EXPECT_LE(TextWidthOf(*font, text(id)), kListRoom) << text(id);
        for (int id : headings)
            EXPECT_LE(TextWidthOf(*font, text(id)), kHeadingRoom) << text(id);
    }
}

} // namespace
