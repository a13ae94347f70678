// The language text tables. Every text the games show is looked up by numeric id in the ".LAN" files of a
// screen (front-end screen, pause menu, match texts): a common file holding the entries that are the same in
// every language and a file of the current language. A lookup tries the common file first.
//
// A ".LAN" file: a table of u32 offsets, one per id from 0 (0: no entry; the first nonzero offset is the
// table's size), then the entries: kind (1 for a text), font (0-5), style, a spare byte, x and y (i16), four
// bytes of space, then the NUL-terminated text. Entry 0 is the stamp: eight hexadecimal digits.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

constexpr int kLanguageCommon = 0;
constexpr int kLanguageEnglish = 1;
constexpr int kLanguageFrench = 2;
constexpr int kLanguageGerman = 4;
constexpr int kLanguageCount = 8;

constexpr int kTextKindText = 1;
constexpr int kTextFonts = 6;
constexpr int kTextEntryHeader = 12;

// A text entry as callers see it.
struct TextItem {
    uint8_t kind = 0; // always 1
    uint8_t font = 0;
    uint8_t style = 0;
    uint8_t spare = 0;
    int16_t x = 0;
    int16_t y = 0;
    const char* text = ""; // inside the loaded file
};

// One loaded ".LAN" file, its offsets checked once.
class TextFile {
public:
    // Null when the bytes are too few for a table or the table runs past them.
    static std::unique_ptr<TextFile> FromBytes(std::vector<uint8_t> bytes);

    // The number of ids the table has room for.
    uint32_t Count() const { return count_; }
    // The entry of an id: its 12-byte header followed by its text, which ends inside the file; null when the
    // id is beyond the table, has no entry, or its entry does not fit the file.
    const uint8_t* Entry(uint32_t id) const;
    // The ids whose offset is set but whose entry Entry refuses.
    uint32_t LostEntries() const;

private:
    TextFile() = default;
    std::vector<uint8_t> bytes_; // the file, with a NUL after it so every text ends inside
    uint32_t count_ = 0;
    uint32_t size_ = 0; // of the file
};

class TextTable {
public:
    // Registers itself as g_TextTable; the language is the game-setup record's byte 98 (written back).
    TextTable();
    ~TextTable();
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;

    // Sets the language and the game-setup record's byte 98. An id outside 0-7 is taken as English.
    void SetLanguage(int id);
    int Language() const { return language; }

    // "s72COW.LAN" for screen 72, and its file in the current language; in buffers of their own that the
    // next call overwrites.
    static const char* CommonFileName(int screen);
    const char* LanguageFileName(int screen) const;

    void SetCommonTable(const TextFile* table);
    void SetLanguageTable(const TextFile* table) { languageTable = table; }
    void Clear() { commonTable = languageTable = nullptr; }
    // Stops using a file that is being freed.
    void Forget(const TextFile* table);

    // The text of an id, from the common table when it has the id, else from the language table; "" when
    // neither has it.
    const char* Text(int id) const;
    // The entry's font number; 0 when neither table has the id.
    int FontOf(int id) const;
    // Fills the item from the entry; false (and the item a blank text) when neither table has the id.
    bool Item(int id, TextItem* item) const;
    // Six flags: flag f is 1 when an entry of kind 1 uses font f in either table (fonts 6 and above are not
    // screen fonts and set nothing).
    const uint8_t* UsedFonts();

    // The screen-art archive suffix of the language (".ENG") and of the common archive (".CMN").
    const char* ArchiveSuffix() const;
    static const char* CommonArchiveSuffix();

    // Reads the stamp of the entry (the expected stamp is not compared) and clears the stamp-pending flag;
    // the stamp read is kept.
    void CheckStamp(int id, uint32_t expected);

    int32_t language = kLanguageEnglish;
    bool stampPending = false;
    char stamp[9] = {};
    uint8_t usedFonts[kTextFonts] = {};

private:
    const uint8_t* EntryOf(int id) const;
    const TextFile* commonTable = nullptr;
    const TextFile* languageTable = nullptr;
};

extern TextTable* g_TextTable;

// The language file code ("EN") and archive suffix (".ENG") of a language id; English's for ids outside 0-7.
const char* LanguageFileCode(int language);
const char* LanguageArchiveSuffix(int language);
// Whether a language (1-7; 0 names the common texts) has its texts installed.
bool LanguageInstalled(int language);

// The two loaded-file slots: the named file of "LAN\" read whole into the slot (a file already there is
// freed first). Null when the file is missing or not a table; the slot is empty then. A file that is there
// but damaged (no table, or entries outside it) is named once on standard error.
const TextFile* LoadCommonTextFile(const char* name);
const TextFile* LoadLanguageTextFile(const char* name);
void FreeCommonTextFile();
void FreeLanguageTextFile();
