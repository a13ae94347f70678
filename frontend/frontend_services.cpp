#include "frontend/resource_cache.h"
#include "frontend/text_table.h"

ResourceCache* TheResourceCache = nullptr;
TextTable* TheTextTable = nullptr;

TextTable::TextTable() {
    TheTextTable = this;
}

TextTable::~TextTable() {
    if (TheTextTable == this)
        TheTextTable = nullptr;
}
