/*
 * Defines the front end's shared pointers; a TextTable publishes itself on construction and
 * withdraws on destruction.
 */
#include "frontend/resource_cache.h"
#include "frontend/text_table.h"

ResourceCache* g_ResourceCache = nullptr;
TextTable* g_TextTable = nullptr;

TextTable::TextTable() {
    g_TextTable = this;
}

TextTable::~TextTable() {
    if (g_TextTable == this)
        g_TextTable = nullptr;
}
