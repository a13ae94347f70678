// The language text tables. This one holds no text; the text tables read from the ".LAN" files replace it.
#pragma once

class TextTable {
public:
    // Registers itself in g_TextTable; the destructor clears it.
    TextTable();
    ~TextTable();
    TextTable(const TextTable&) = delete;
    TextTable& operator=(const TextTable&) = delete;
};

extern TextTable* g_TextTable;
