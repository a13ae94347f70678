/*
 * Keeps pointers to named entities in sections, finds them by name key, and walks chunk files on
 * behalf of handlers. Sections are entities too and sit in an outer table, so a section id is a
 * slot number there and an object's index is a slot number in its section. A lookup by name turns
 * the name into a key, tries a small cache for geometries and materials, and falls back to a
 * linear scan. Sections must be opened before objects can be stored, built-in ones first, because
 * ids follow the order of adding.
 */
#include "engine/inventory.h"

#include <cstring>

#include "engine/chunk.h"

// ---------------------------------------------------------------------------------------------------------
// tEntityTable

uint16_t tEntityTable::Add(tEntity* object) {
    // Indices are 16 bits with 0xFFFF meaning none: a table never grows past that.
    if (count >= kNoIndex)
        return kNoIndex;
    // count + holes equals highest + 1, so a full array has no holes, and while count is below
    // capacity with no holes, highest + 1 still lies inside the array. The () on the new array
    // sets its slots to null, which is how an empty slot is recognised.
    if (count >= capacity) {
        int32_t grown = capacity + kGrowStep;
        auto** bigger = new tEntity*[grown]();
        for (int i = 0; i < capacity; ++i)
            bigger[i] = array[i];
        delete[] array;
        array = bigger;
        capacity = grown;
    }
    int slot;
    if (holes > 0) {
        // A positive holes count guarantees an empty slot below highest, so the scan needs no
        // bound.
        slot = 0;
        while (array[slot])
            ++slot;
        --holes;
    } else {
        slot = highest + 1;
    }
    array[slot] = object;
    if (slot > highest)
        highest = slot;
    ++count;
    return static_cast<uint16_t>(slot);
}

tEntity* tEntityTable::Remove(int index) {
    if (count == 0 || index < 0 || index > highest || !array[index])
        return nullptr;
    tEntity* object = array[index];
    array[index] = nullptr;
    --count;
    if (count == 0) {
        highest = -1;
        holes = 0;
    } else if (index == highest) {
        // The highest slot is kept occupied, so empty slots just below the removed one stop
        // counting as holes. With 0 and 2 filled and 1 empty, removing 2 takes highest to 0 and
        // holes from 1 to 0.
        --highest;
        while (highest >= 0 && !array[highest]) {
            --highest;
            --holes;
        }
    } else {
        ++holes;
    }
    return object;
}

// Frees the pointer array but not the objects in it, so their owner must have dealt with them
// first. With n at 0 or less there is no array, and the next Add grows the capacity from 0 to 50.
void tEntityTable::Reserve(int n) {
    delete[] array;
    array = n > 0 ? new tEntity*[n]() : nullptr;
    capacity = n > 0 ? n : 0;
    count = 0;
    highest = -1;
    holes = 0;
}

void tEntityTable::Clear() {
    for (int i = 0; i < capacity; ++i)
        array[i] = nullptr;
    count = 0;
    highest = -1;
    holes = 0;
}

void tEntityTable::ReleaseArray() {
    delete[] array;
    array = nullptr;
    capacity = 0;
    count = 0;
    highest = -1;
    holes = 0;
}

// ---------------------------------------------------------------------------------------------------------
// tLookupCache

void tLookupCache::Reset() {
    for (Entry& e : entries)
        e = {0, kNoIndex, 0};
}

void tLookupCache::ResetAll() {
    Reset();
    lookups = hits = inserts = 0;
}

// Takes the first free entry, else the one with the fewest hits; the strict comparison lets the
// earliest win a tie. It does not look for the key, so the caller must know it is absent, as
// FindIndexByKey does after a miss or a Forget.
void tLookupCache::Insert(uint32_t key, uint16_t index) {
    Entry* taken = nullptr;
    for (Entry& e : entries)
        if (e.index == kNoIndex) {
            taken = &e;
            break;
        }
    if (!taken) {
        taken = &entries[0];
        for (Entry& e : entries)
            if (e.hits < taken->hits)
                taken = &e;
    }
    ++inserts;
    *taken = {key, index, 0};
}

uint16_t tLookupCache::Find(uint32_t key) {
    ++lookups;
    for (Entry& e : entries)
        if (e.index != kNoIndex && e.key == key) {
            // The count stops at 0xFFFF: wrapping to 0 would make the most used entry the next one
            // replaced.
            if (e.hits < 0xFFFF)
                ++e.hits;
            ++hits;
            return e.index;
        }
    return kNoIndex;
}

void tLookupCache::Forget(uint32_t key) {
    for (Entry& e : entries)
        if (e.index != kNoIndex && e.key == key)
            e = {0, kNoIndex, 0};
}

// ---------------------------------------------------------------------------------------------------------
// tInventoryBase

tEntityTable* tInventoryBase::GetSection(int section) const {
    // The cast holds because OpenSections and AddSection put nothing but tEntityTable objects into
    // sections; keep it so.
    return static_cast<tEntityTable*>(sections.Get(section));
}

int tInventoryBase::ForEach(int section, ForEachFn fn) {
    tEntityTable* table = GetSection(section);
    if (!table)
        return 0;
    // Highest is asked again on each turn, so the end of the walk follows if the function removes
    // objects. An empty section has highest -1 and answers 1.
    for (int i = 0; i <= table->Highest(); ++i)
        if (tEntity* object = table->Get(i))
            if (!fn(object))
                return 0;
    return 1;
}

uint16_t tInventoryBase::FindInSection(int section, uint32_t key) {
    tEntityTable* table = GetSection(section);
    if (!table)
        return kNoIndex;
    // When several objects share a key, the lowest slot wins.
    for (int i = 0; i <= table->Highest(); ++i) {
        tEntity* object = table->Get(i);
        if (object && object->nameKey == key)
            return static_cast<uint16_t>(i);
    }
    return kNoIndex;
}

uint16_t tInventoryBase::FindSection(const char* name) {
    uint32_t key = NameKey(name);
    for (int i = 0; i <= sections.Highest(); ++i) {
        tEntity* table = sections.Get(i);
        if (table && table->nameKey == key)
            return static_cast<uint16_t>(i);
    }
    return kNoIndex;
}

// ---------------------------------------------------------------------------------------------------------
// tInventory

int tInventory::INVGEO = 0;
int tInventory::INVMAT = 1;
int tInventory::INVTEX = 2;
int tInventory::INVLIG = 3;
int tInventory::INVCAM = 4;
// Until start-up assigns real ids, -1 reaches no table, so an Add made too early answers kNoIndex.
int tInventory::INVANI = -1;
int tInventory::INVMTR = -1;
int tInventory::INVSTR = -1;
int tInventory::INVETR = -1;

tInventory::tInventory() {}

tInventory::~tInventory() {
    PurgeAll();
    for (int i = sections.Highest(); i >= 0; --i) {
        tEntity* table = sections.Remove(i);
        // The built-in tables are members and die with the inventory; deleting them here would
        // destroy them twice. A hole in sections gives null, which delete ignores.
        bool builtin = table == &geometries || table == &materials || table == &textures ||
                       table == &lights || table == &cameras;
        if (!builtin)
            delete table;
    }
}

void tInventory::OpenSections() {
    if (sectionsOpened)
        return;
    sectionsOpened = 1;
    struct Builtin {
        tEntityTable* table;
        const char* name;
        int* id;
    } builtins[] = {{&geometries, "INVGEO", &INVGEO},
                    {&materials, "INVMAT", &INVMAT},
                    {&textures, "INVTEX", &INVTEX},
                    {&lights, "INVLIG", &INVLIG},
                    {&cameras, "INVCAM", &INVCAM}};
    // With sections still empty, the slots come out as 0 to 4 in the order of this list. The ids
    // are static and shared by every inventory, so a user section added before this call would
    // shift them for all.
    for (Builtin& b : builtins) {
        b.table->SetName(b.name);
        *b.id = sections.Add(b.table);
    }
    firstUserSection = sections.Highest() + 1;
}

int tInventory::AddSection(const char* name) {
    auto* table = new tEntityTable;
    table->SetName(name);
    uint16_t id = sections.Add(table);
    if (id == kNoIndex) {
        delete table;
        return kNoIndex;
    }
    return id;
}

uint16_t tInventory::Add(int section, tEntity* object, uint32_t owned) {
    tEntityTable* table = GetSection(section);
    if (!table || !object)
        return kNoIndex;
    // Zero leaves the flag as it was: an object already marked as owned stays owned.
    if (owned)
        object->owned = 1;
    return table->Add(object);
}

tLookupCache* tInventory::CacheOf(int section) {
    if (section == INVGEO)
        return &geometryCache;
    if (section == INVMAT)
        return &materialCache;
    return nullptr;
}

tEntity* tInventory::Remove(int section, int index) {
    tEntityTable* table = GetSection(section);
    if (!table)
        return nullptr;
    tEntity* object = table->Remove(index);
    if (object)
        if (tLookupCache* cache = CacheOf(section))
            cache->Forget(object->nameKey);
    return object;
}

uint16_t tInventory::FindIndexByKey(int section, uint32_t key) {
    tLookupCache* cache = CacheOf(section);
    if (!cache)
        return FindInSection(section, key);
    uint16_t index = cache->Find(key);
    if (index != kNoIndex) {
        // A slot emptied behind the inventory's back (or refilled with another object) must not answer.
        tEntity* object = Get(section, index);
        if (object && object->nameKey == key)
            return index;
        // The cached slot no longer holds this key. Dropping the entry keeps the Insert below from
        // making a second one for the same key.
        cache->Forget(key);
    }
    index = FindInSection(section, key);
    if (index != kNoIndex)
        cache->Insert(key, index);
    return index;
}

uint16_t tInventory::FindIndex(int section, const char* name) {
    return FindIndexByKey(section, NameKey(name));
}

tEntity* tInventory::Get(int section, int index) const {
    tEntityTable* table = GetSection(section);
    return table ? table->Get(index) : nullptr;
}

tEntity* tInventory::Find(int section, const char* name) {
    uint16_t index = FindIndex(section, name);
    return index == kNoIndex ? nullptr : Get(section, index);
}

void tInventory::Purge(int section) {
    tEntityTable* table = GetSection(section);
    if (!table)
        return;
    for (int i = 0; i <= table->Highest(); ++i) {
        tEntity* object = table->Get(i);
        if (object && (object->owned & tEntity::kOwned))
            delete object;
    }
    // The objects are gone or forgotten by now, so just the array is at stake: 50 slots are given
    // back, 10 are kept for refilling.
    if (table->Capacity() > 10)
        table->ReleaseArray();
    else
        table->Clear();
    if (tLookupCache* cache = CacheOf(section))
        cache->ResetAll();
}

void tInventory::PurgeAll() {
    for (int i = 0; i <= sections.Highest(); ++i)
        if (sections.Get(i))
            Purge(i);
}

tInventory& Inventory() {
    // Destroyed at normal program exit, which purges the owned objects still stored.
    static tInventory inventory;
    return inventory;
}

void InitInventorySections() {
    tInventory& inventory = Inventory();
    // INVANI doubles as the mark that start-up has run, since it stays negative until AddSection
    // below gives it an id.
    if (tInventory::INVANI >= 0)
        return; // once

    inventory.OpenSections();
    tInventory::INVANI = inventory.AddSection("INVANI");
    tInventory::INVMTR = inventory.AddSection("INVMTR");
    tInventory::INVSTR = inventory.AddSection("INVSTR");
    tInventory::INVETR = inventory.AddSection("INVETR");
}

// ---------------------------------------------------------------------------------------------------------
// LoadChunkFile

int LoadChunkFile(tChunkHandler* const* handlers, const void* data, uint32_t size, void* argument) {
    // Without a whole root header of a believable size there is nothing to read.
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (!bytes || size < tChunkReader::kHeaderSize)
        return tChunkHandler::kAbort;
    // The size is stored low byte first: 24 00 00 00 in hex is 36. The cast on the top byte keeps
    // its shift out of the sign bit of int.
    uint32_t rootSize =
        bytes[2] | (bytes[3] << 8) | (bytes[4] << 16) | (static_cast<uint32_t>(bytes[5]) << 24);
    if (rootSize < tChunkReader::kHeaderSize)
        return tChunkHandler::kAbort;

    // The file is read in place and never written.
    tMemoryStream memory(const_cast<void*>(data), size);
    tStreamProxy proxy(&memory, 0);
    if (!proxy.IsOpen())
        return tChunkHandler::kAbort;

    // Each reader works through the one before it, so memory, proxy, root and chunk must be
    // declared in this order. The check above read the buffer directly, so the stream still stands
    // at the root header.
    tChunkReader root(&proxy);
    root.ReadHeader();
    // A root cut short (a truncated file) still offers the whole chunks it holds.
    bool damaged = root.Malformed();

    tChunkReader chunk(&root);
    while (!root.AtEnd()) {
        chunk.Next();
        // Without a believable size there is no telling where the next chunk starts, so the walk
        // cannot go on past this one.
        if (chunk.Malformed()) {
            damaged = true;
            break;
        }
        for (tChunkHandler* const* h = handlers; h && *h; ++h) {
            int answer = (*h)->Load(chunk, argument);
            if (answer == tChunkHandler::kHandled)
                break;
            if (answer == tChunkHandler::kAbort)
                return tChunkHandler::kAbort;
        }
        // A handler may have read none, part or all of the body; this moves to the chunk's end
        // either way.
        chunk.Skip();
    }
    return damaged ? tChunkHandler::kAbort : 0;
}
