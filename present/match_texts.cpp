/*
 * Fills the shared text table with one screen's common and language files for lookups by id.
 */
#include "present/match_texts.h"

#include "frontend/text_table.h"

void LoadMatchTexts(int screen) {
    const TextFile* common = LoadCommonTextFile(TextTable::CommonFileName(screen));
    TextTable* table = g_TextTable;
    if (!table)
        return;
    // The table itself names the language file, so without a table only the common file gets
    // loaded.
    const TextFile* language = LoadLanguageTextFile(table->LanguageFileName(screen));
    table->SetCommonTable(common);
    table->SetLanguageTable(language);
    table->CheckStamp(0, 0);
}

void FreeMatchTexts() {
    FreeCommonTextFile();
    FreeLanguageTextFile();
    if (g_TextTable)
        g_TextTable->Clear();
}

const char* MatchText(int id) {
    return g_TextTable ? g_TextTable->Text(id) : nullptr;
}
