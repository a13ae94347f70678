// Feeds arbitrary bytes to the text-table reader as a ".LAN" file: what it accepts must answer every id,
// font and item from inside the file, as the common and as the language table.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "frontend/text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<TextFile> file = TextFile::FromBytes(std::vector<uint8_t>(data, data + size));
    if (!file)
        return 0;
    static TextTable table;
    table.SetCommonTable(file.get());
    table.SetLanguageTable(file.get());
    const int ids = static_cast<int>(std::min<uint32_t>(file->Count() + 2, 4096));
    size_t total = 0;
    for (int id = -1; id < ids; ++id) {
        total += std::strlen(table.Text(id));
        TextItem item;
        table.Item(id, &item);
        total += std::strlen(item.text) + item.font + table.FontOf(id);
    }
    total += file->LostEntries();
    table.UsedFonts();
    table.CheckStamp(0, 0);
    table.Clear();
    return total == 0xFFFFFFFF;
}
