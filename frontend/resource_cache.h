// The cache of packed art files: it reads a container file whole through the file system, keeps the raw
// file images in a list (most recently used first) within a byte budget, and hands each caller its own
// unpacked copy. Both games run it with a budget of 0, so an entry lives only while its copy is made and
// every load reads the file again.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "frontend/packed_container.h"

class FileSystem;

// The bytes every entry counts beside its file's size.
constexpr int64_t kResourceEntryOverhead = 276;
// The priority of an entry whose copy is being made: never evicted.
constexpr uint8_t kResourceLocked = 127;

struct ResourceEntry {
    char name[260] = {};
    std::vector<uint8_t> data; // the raw file image
    uint32_t size = 0;
    uint8_t priority = 0;
    uint8_t lockCount = 0;
    uint8_t savedPriority = 0;
};

class ResourceCache {
public:
    // Reads through `files`; without one, through a file system of its own.
    explicit ResourceCache(FileSystem* files = nullptr);
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    void SetBudget(int32_t bytes) { budget = bytes; }

    // A new unpacked copy of the container file, the caller's to keep; null when the file is missing, could
    // not be read whole or is not a container.
    std::unique_ptr<ContainerImage> Load(const char* name, int priority);

    // game2d's match art: the cached entry's copy when the file is cached (the entry moves to the front),
    // else the file read whole into a copy that is not entered in the cache. Null as for Load.
    std::unique_ptr<ContainerImage> Get(const char* name);

    // The object of that name in an image's directory; empty when there is none.
    static std::span<const uint8_t> FindEntry(const ContainerImage* image, std::string_view name);

    // Evicts the unlocked entry of the lowest priority, the least recently used among equals: 1, or 0 when
    // nothing can be evicted.
    int EvictOne();
    // Evicts every entry.
    void Trim();

    // Reads the file into the entry: 1, or 0 when it is larger than `limit` with the entry's overhead, is
    // missing, or could not be read whole (the entry then keeps no data).
    int ReadEntry(ResourceEntry* entry, const char* name, int64_t limit);

    int32_t budget = 0;
    int64_t used = 0; // file sizes + 276 per entry
    // Most recently used first.
    std::vector<std::unique_ptr<ResourceEntry>> entries;

private:
    FileSystem* files_;
    std::unique_ptr<FileSystem> ownFiles_;
};

// The cache of the run (set by its constructor, cleared by its destructor).
extern ResourceCache* g_ResourceCache;
