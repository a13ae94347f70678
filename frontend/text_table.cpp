/*
 * Loads the screens' text files and looks up texts, fonts and positions in them by id. Two slots
 * own the loaded files, one common and one for the language, while the TextTable only points into
 * them. Loading fills a slot but does not hand the file to the table; the caller does that.
 * Freeing or reloading a slot first makes the table forget its file, and texts taken from that
 * file are then no longer valid.
 */
#include "frontend/text_table.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/damaged_file.h"
#include "base/file_access.h"
#include "frontend/sound_calls.h"
#include "match/game_data.h"

TextTable* g_TextTable = nullptr;

namespace {

struct Language {
    const char* code;
    const char* suffix;
};
// The index is the language id, so the order must match the kLanguage constants.
constexpr Language kLanguages[kLanguageCount] = {
    {"CO", ".CMN"}, {"EN", ".ENG"}, {"FR", ".FRE"}, {"FI", ".FIN"},
    {"GE", ".GER"}, {"SW", ".SWE"}, {"JP", ".JPN"}, {"SP", ".SPN"},
};

// An id outside the list, such as -1 or kLanguageCount, becomes English, so the result can always
// index kLanguages.
int ValidLanguage(int id) {
    return id >= 0 && id < kLanguageCount ? id : kLanguageEnglish;
}

// The file's name as the screens' files are named: "s72ENW.LAN".
void FormatName(char* out, size_t size, int screen, int language) {
    std::snprintf(out, size, "s%02d%sW.LAN", screen, kLanguages[ValidLanguage(language)].code);
}

std::unique_ptr<TextFile> s_commonSlot;
std::unique_ptr<TextFile> s_languageSlot;

// Frees a slot's file; the table forgets it first, so no lookup reads a freed file.
void FreeSlot(std::unique_ptr<TextFile>& slot) {
    if (g_TextTable && slot)
        g_TextTable->Forget(slot.get());
    slot.reset();
}

// The path of a text file in the "LAN" folder; false when it does not fit.
bool LanPath(char (&path)[FileAccess::kPathSize], const char* name) {
    // snprintf returns the length it wanted to write, so a result as large as the buffer means the
    // path was cut.
    return std::snprintf(path, sizeof path, "LAN\\%s", name) < int(sizeof path);
}

// The old file goes first, so a failed load leaves the slot empty instead of showing the last
// screen's texts. A null name just empties the slot.
const TextFile* LoadInto(std::unique_ptr<TextFile>& slot, const char* name) {
    FreeSlot(slot);
    if (!name)
        return nullptr;
    char path[FileAccess::kPathSize];
    if (!LanPath(path, name))
        return nullptr;
    const long size = FileAccess::FileSize(path);
    if (size < 0)
        return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    int read = 0;
    // An empty file skips the read, and FromBytes then turns it down, so it is reported as
    // damaged; a missing one has already returned without a report.
    if (size > 0) {
        // The guard ends with this block, so the music refills again before the file is parsed.
        MusicLoadGuard guard;
        read = FileAccess::ReadSpan(path, bytes.data(), 0, bytes.size());
    }
    // A file that is there but holds no table, or entries outside it, leaves those texts blank, as a missing
    // file does, and is named.
    if (read != 0) {
        ReportDamagedFile(path, "it cannot be read; its texts are left blank");
        return nullptr;
    }
    slot = TextFile::FromBytes(std::move(bytes));
    if (!slot) {
        ReportDamagedFile(path, "its table of texts does not fit it; its texts are left blank");
        return nullptr;
    }
    if (const uint32_t lost = slot->LostEntries()) {
        const std::string how = std::to_string(lost) + " of its texts lie outside it and are left blank";
        ReportDamagedFile(path, how.c_str());
    }
    return slot.get();
}

} // namespace

const char* LanguageFileCode(int language) {
    return kLanguages[ValidLanguage(language)].code;
}

const char* LanguageArchiveSuffix(int language) {
    return kLanguages[ValidLanguage(language)].suffix;
}

bool LanguageInstalled(int language) {
    // The match's texts, which both games show, stand for the language's files.
    constexpr int kMatchTexts = 97;
    // The common texts are no language of their own, so their id is refused along with those out
    // of range.
    if (language <= kLanguageCommon || language >= kLanguageCount)
        return false;
    char name[32], path[FileAccess::kPathSize];
    FormatName(name, sizeof name, kMatchTexts, language);
    return LanPath(path, name) && FileAccess::FileSize(path) > 0;
}

// --- one file ---------------------------------------------------------------------------------------------

std::unique_ptr<TextFile> TextFile::FromBytes(std::vector<uint8_t> bytes) {
    if (bytes.size() < 4 || bytes.size() > 0x7FFFFFFF)
        return nullptr;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    // The first nonzero offset is the table's size; a table of only zeros fills the file.
    uint32_t tableSize = size & ~3u;
    // Leading zeros are entries without a text. A file that starts with 0, 12, 30 has a 12-byte
    // table and so three entries.
    for (uint32_t at = 0; at + 4 <= size; at += 4) {
        const uint32_t offset = bytes::U32(bytes.data() + at);
        if (offset != 0) {
            tableSize = offset;
            break;
        }
    }
    if (tableSize < 4 || tableSize > size)
        return nullptr;
    std::unique_ptr<TextFile> file(new TextFile);
    file->count_ = tableSize / 4;
    file->size_ = size;
    file->bytes_ = std::move(bytes);
    // One zero beyond size_ ends a last text that runs to the end of the file without a zero of
    // its own.
    file->bytes_.push_back(0);
    return file;
}

// An offset of 0 means that the id has no text, so only nonzero offsets that Entry refuses are
// counted.
uint32_t TextFile::LostEntries() const {
    uint32_t lost = 0;
    for (uint32_t id = 0; id < count_; ++id)
        if (bytes::U32(bytes_.data() + 4 * id) != 0 && !Entry(id))
            ++lost;
    return lost;
}

const uint8_t* TextFile::Entry(uint32_t id) const {
    if (id >= count_)
        return nullptr;
    const uint32_t offset = bytes::U32(bytes_.data() + 4 * id);
    // An entry must start behind the table and have room for its whole header. The subtraction
    // comes after the test against size_, so it cannot wrap, while adding the header to a huge
    // offset could.
    if (offset < 4 * count_ || offset >= size_ || size_ - offset < uint32_t(kTextEntryHeader))
        return nullptr;
    return bytes_.data() + offset;
}

// --- the table --------------------------------------------------------------------------------------------

TextTable::TextTable() {
    g_TextTable = this;
    // The setup keeps the language as a byte; read as signed, FF is -1, which SetLanguage turns
    // into English.
    const int fromSetup = g_GameData ? int(int8_t(g_GameData->setup.Language())) : kLanguageEnglish;
    SetLanguage(fromSetup);
}

TextTable::~TextTable() {
    Clear();
    // A newer table may have taken the global over, and it must stay.
    if (g_TextTable == this)
        g_TextTable = nullptr;
}

void TextTable::SetLanguage(int id) {
    language = ValidLanguage(id);
    // The corrected id is written back, so the setup and the table name the same language.
    if (g_GameData)
        g_GameData->setup.SetLanguage(static_cast<uint8_t>(language));
}

const char* TextTable::CommonFileName(int screen) {
    static char name[32];
    FormatName(name, sizeof name, screen, kLanguageCommon);
    return name;
}

const char* TextTable::LanguageFileName(int screen) const {
    // This buffer is apart from CommonFileName's, so both names can be in use at once; each lasts
    // until the next call of its own function.
    static char name[32];
    FormatName(name, sizeof name, screen, language);
    return name;
}

void TextTable::SetCommonTable(const TextFile* table) {
    commonTable = table;
    stampPending = true;
}

void TextTable::Forget(const TextFile* table) {
    if (commonTable == table)
        commonTable = nullptr;
    if (languageTable == table)
        languageTable = nullptr;
}

// The common file wins, and an id it lacks or has lost is looked up in the language file. With
// neither table set, each id comes back null.
const uint8_t* TextTable::EntryOf(int id) const {
    if (id < 0)
        return nullptr;
    if (commonTable)
        if (const uint8_t* e = commonTable->Entry(static_cast<uint32_t>(id)))
            return e;
    return languageTable ? languageTable->Entry(static_cast<uint32_t>(id)) : nullptr;
}

const char* TextTable::Text(int id) const {
    const uint8_t* e = EntryOf(id);
    return e ? reinterpret_cast<const char*>(e + kTextEntryHeader) : "";
}

// A missing entry gives 0, which cannot be told from a text in font 0; Item reports the
// difference.
int TextTable::FontOf(int id) const {
    const uint8_t* e = EntryOf(id);
    return e ? e[1] : 0;
}

// The item is reset even when the id is missing, so the caller gets no values left from an earlier
// one.
bool TextTable::Item(int id, TextItem* item) const {
    const uint8_t* e = EntryOf(id);
    *item = TextItem{};
    item->kind = kTextKindText;
    if (!e)
        return false;
    item->font = e[1];
    item->style = e[2];
    item->x = bytes::I16(e + 4);
    item->y = bytes::I16(e + 6);
    item->text = reinterpret_cast<const char*>(e + kTextEntryHeader);
    return true;
}

const uint8_t* TextTable::UsedFonts() {
    std::memset(usedFonts, 0, sizeof usedFonts);
    uint32_t count = 0;
    if (commonTable)
        count = commonTable->Count();
    // The larger count covers the ids of both files: with 10 common and 40 language entries, ids
    // 39 down to 0 are tried.
    if (languageTable && languageTable->Count() > count)
        count = languageTable->Count();
    for (uint32_t id = count; id-- > 0;) {
        // Going through EntryOf leaves out a language text hidden by a common one, so its font is
        // not marked on its account.
        const uint8_t* e = EntryOf(static_cast<int>(id));
        if (e && e[0] == kTextKindText && e[1] < kTextFonts)
            usedFonts[e[1]] = 1;
    }
    return usedFonts;
}

const char* TextTable::ArchiveSuffix() const {
    return LanguageArchiveSuffix(language);
}

const char* TextTable::CommonArchiveSuffix() {
    return kLanguages[kLanguageCommon].suffix;
}

// Keeps the entry's first eight bytes in `stamp`, or zeros when there is no such entry, and ends
// the wait that SetCommonTable began.
void TextTable::CheckStamp(int id, uint32_t) {
    const uint8_t* e = EntryOf(id);
    std::memset(stamp, 0, sizeof stamp);
    if (e)
        std::memcpy(stamp, e, 8); // the entry's header and text together hold at least 12 bytes
    stampPending = false;
}

// --- the loaded-file slots --------------------------------------------------------------------------------

const TextFile* LoadCommonTextFile(const char* name) {
    return LoadInto(s_commonSlot, name);
}

const TextFile* LoadLanguageTextFile(const char* name) {
    return LoadInto(s_languageSlot, name);
}

void FreeCommonTextFile() {
    FreeSlot(s_commonSlot);
}

void FreeLanguageTextFile() {
    FreeSlot(s_languageSlot);
}
