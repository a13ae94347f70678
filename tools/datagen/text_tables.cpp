// The ".LAN" text tables of the screens, from data/lan/sNN.txt: per screen a common table and one per
// language, each a table of u32 offsets by id (the first nonzero offset is the table's size), then entries
// of kind 1: font, style, a spare byte, x and y (i16), four bytes of space and the text; entry 0 the stamp.
#include <algorithm>
#include <cstdio>

#include "frontend_data.h"

namespace datagen {

namespace {

Bytes TextTableFile(const ScreenTexts& texts, const std::string& table) {
    const auto found = texts.entries.find(table);
    int last = 0;
    // Every table of a screen has the same number of ids.
    for (const auto& [name, entries] : texts.entries)
        if (!entries.empty())
            last = std::max(last, entries.rbegin()->first);
    Bytes file(4 * size_t(last + 1), 0);
    auto offset = [&](int id) {
        const auto at = static_cast<uint32_t>(file.size());
        for (int k = 0; k < 4; ++k)
            file[4 * size_t(id) + k] = static_cast<uint8_t>(at >> (8 * k));
    };
    // The stamp: eight hexadecimal digits where an entry's header would be.
    char stamp[16];
    std::snprintf(stamp, sizeof stamp, "%08X", texts.stamp);
    offset(0);
    file.insert(file.end(), stamp, stamp + 8);
    file.insert(file.end(), 5, 0);
    if (found != texts.entries.end())
        for (const auto& [id, e] : found->second) {
            offset(id);
            put_u8(file, 1);
            put_u8(file, static_cast<uint8_t>(e.font));
            put_u8(file, static_cast<uint8_t>(e.style));
            put_u8(file, 0);
            put_u16(file, static_cast<uint16_t>(e.x));
            put_u16(file, static_cast<uint16_t>(e.y));
            put_u32(file, 0);
            file.insert(file.end(), e.text.begin(), e.text.end());
            file.push_back(0);
        }
    return file;
}

} // namespace

void generate_text_tables(const Output& out) {
    // Every data/lan/sNN.txt is a screen's texts.
    std::vector<int> screens;
    for (const auto& entry : std::filesystem::directory_iterator(out.data / "lan")) {
        const std::string name = entry.path().filename().string();
        int screen = -1;
        char tail = 0;
        if (std::sscanf(name.c_str(), "s%2d.tx%c", &screen, &tail) == 2 && tail == 't' && name.size() == 7)
            screens.push_back(screen);
    }
    std::sort(screens.begin(), screens.end());
    for (int screen : screens) {
        const ScreenTexts texts = read_screen_texts(out, screen);
        for (const LanguageCode& l : text_languages()) {
            char name[32];
            std::snprintf(name, sizeof name, "s%02d%sW.LAN", screen, l.file);
            write_data(out, std::filesystem::path("lan") / name, TextTableFile(texts, l.source));
        }
    }
}

} // namespace datagen
