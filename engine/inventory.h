// The inventory: the engine's registry of loaded art (geometries, materials, textures, lights, cameras,
// animations), each object kept in a named section and found by the key of its name; and LoadChunkFile,
// which feeds it from chunk files.
#pragma once

#include <cstdint>

#include "engine/chunk_handler.h"
#include "engine/entity.h"

constexpr uint16_t kNoIndex = 0xFFFF;

// One section: an array of object pointers with holes reused lowest first.
class tEntityTable : public tEntity {
public:
    tEntityTable() = default;
    explicit tEntityTable(int n) { Reserve(n); }
    ~tEntityTable() override { ReleaseArray(); }
    tEntityTable(const tEntityTable&) = delete;
    tEntityTable& operator=(const tEntityTable&) = delete;

    static constexpr int kGrowStep = 50;

    // Stores the object; answers its slot, or kNoIndex when the table cannot take it.
    uint16_t Add(tEntity* object);
    // Empties the slot; answers what was there (null for an empty slot or one outside the table).
    tEntity* Remove(int index);
    // A new array of n empty slots (the old one is freed).
    void Reserve(int n);
    // Empties the table, keeping its array.
    void Clear();
    void ReleaseArray();

    tEntity* Get(int index) const { return index >= 0 && index < capacity ? array[index] : nullptr; }
    int Capacity() const { return capacity; }
    int Count() const { return count; }
    int Highest() const { return highest; }
    int Holes() const { return holes; }

private:
    int32_t capacity = 0;
    int32_t count = 0;
    int32_t highest = -1;
    int32_t holes = 0;
    tEntity** array = nullptr;
};

// A small cache from name keys to section indices, replacing the entry with the fewest hits.
class tLookupCache {
public:
    static constexpr int kCapacity = 32;

    tLookupCache() { Reset(); }
    virtual ~tLookupCache() = default;
    virtual void Reset();
    virtual void Insert(uint32_t key, uint16_t index);
    virtual uint16_t Find(uint32_t key);
    // Drops the entry of a key (an entry found stale).
    void Forget(uint32_t key);

    // Resets the entries and zeroes the counters.
    void ResetAll();

    int32_t capacity = kCapacity;
    int32_t lookups = 0;
    int32_t hits = 0;
    int32_t inserts = 0;
    struct Entry {
        uint32_t key;
        uint16_t index;
        uint16_t hits;
    } entries[kCapacity];
};

class tInventoryBase : public tEntity {
public:
    using ForEachFn = int (*)(tEntity* object);

    tInventoryBase() : sections(kSectionCapacity) {}
    ~tInventoryBase() override = default;

    static constexpr int kSectionCapacity = 15;

    // Calls the function for every object of the section, stopping at the first answer 0; answers 1 when
    // all answered non-zero (and 0 for a section that does not exist).
    virtual int ForEach(int section, ForEachFn fn);
    // Linear search from slot 0; kNoIndex when absent.
    virtual uint16_t FindInSection(int section, uint32_t key);
    virtual uint16_t FindSection(const char* name);

    tEntityTable* GetSection(int section) const;
    int SectionCount() const { return sections.Highest() + 1; }

protected:
    tEntityTable sections;
};

class tInventory : public tInventoryBase {
public:
    tInventory();
    ~tInventory() override;

    // The ids of the sections, as the loaders use them: the five built-in ones, then those the start-up adds.
    static int INVGEO, INVMAT, INVTEX, INVLIG, INVCAM;
    static int INVANI, INVMTR, INVSTR, INVETR;

    // Names and adds the five built-in sections, once.
    void OpenSections();
    // Adds a new, named section; answers its id (kNoIndex when the section table is full).
    int AddSection(const char* name);

    // Stores the object in the section; when owned, a purge deletes it. Answers its index or kNoIndex.
    uint16_t Add(int section, tEntity* object, uint32_t owned);
    // Takes the object out of its slot (the caller has it back) and forgets it in the section's cache.
    tEntity* Remove(int section, int index);
    uint16_t FindIndex(int section, const char* name);
    uint16_t FindIndexByKey(int section, uint32_t key);
    tEntity* Find(int section, const char* name);
    tEntity* Get(int section, int index) const;
    // Deletes the section's owned objects and forgets the others.
    void Purge(int section);
    void PurgeAll();

    tLookupCache* CacheOf(int section);
    int FirstUserSection() const { return firstUserSection; }

private:
    uint32_t sectionsOpened = 0;
    int32_t firstUserSection = 0;
    tEntityTable geometries, materials, textures, lights, cameras;
    tLookupCache materialCache, geometryCache;
};

// The single inventory of the engine, built on first use.
tInventory& Inventory();
// Start-up: the built-in sections, then INVANI, INVMTR, INVSTR and INVETR.
void InitInventorySections();

// Walks the top-level chunks of a chunk file held in memory (size bytes) and offers each to the handlers
// (a null-terminated list) in order: an answer kHandled ends the offering, kAbort ends the load at once.
// Answers 0 when the walk reached the end; 2 when a handler aborted, when there is no root chunk to read,
// or when the file turned out to be damaged (a chunk whose size cannot be right ends the walk there).
// Objects added before that stay in the inventory.
int LoadChunkFile(tChunkHandler* const* handlers, const void* data, uint32_t size, void* argument = nullptr);
