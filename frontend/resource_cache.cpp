/*
 * Loads container files through a FileSystem and gives the caller an unpacked image of its own.
 * Load finds the raw file in the list or reads it in, locks the entry while the copy is made, then
 * evicts until the byte count fits the budget. Get never adds a file to the list. The order of the
 * list carries the recency: a hit moves its entry to the front, and EvictOne walks from the tail.
 */
#include "frontend/resource_cache.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/damaged_file.h"
#include "base/file_system.h"
#include "shim/crt.h"

ResourceCache* g_ResourceCache = nullptr;

namespace {

// The largest file the cache reads: the largest 32-bit signed value, entry overhead included.
constexpr int64_t kReadLimit = 2147483647;

// A container that is there but is none is left out as a missing one is, and named.
std::unique_ptr<ContainerImage> OpenContainer(const char* name, std::vector<uint8_t> file) {
    const char* problem = "it is no container";
    std::unique_ptr<ContainerImage> image = ContainerImage::FromFile(std::move(file), &problem);
    if (!image)
        ReportDamagedFile(name, (std::string(problem) + "; its pictures are left out").c_str());
    return image;
}

} // namespace

ResourceCache::ResourceCache(FileSystem* files) : files_(files) {
    if (!files_) {
        ownFiles_ = std::make_unique<FileSystem>();
        files_ = ownFiles_.get();
    }
    g_ResourceCache = this;
}

ResourceCache::~ResourceCache() {
    Trim();
    // A cache built later has taken the pointer over, and its pointer must outlast this cache.
    if (g_ResourceCache == this)
        g_ResourceCache = nullptr;
}

std::unique_ptr<ContainerImage> ResourceCache::Load(const char* name, int priority) {
    if (!name)
        return nullptr;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const auto& e) { return _stricmp(e->name, name) == 0; });
    ResourceEntry* entry;
    if (found != entries.end()) {
        std::rotate(entries.begin(), found, found + 1);
        entry = entries.front().get();
    } else {
        auto fresh = std::make_unique<ResourceEntry>();
        if (!ReadEntry(fresh.get(), name, kReadLimit))
            return nullptr;
        entry = fresh.get();
        entries.insert(entries.begin(), std::move(fresh));
        used += int64_t(entry->size) + kResourceEntryOverhead;
        // Only a fresh entry takes the caller's priority; a cached one keeps the priority it was
        // first loaded with.
        entry->priority = static_cast<uint8_t>(priority);
    }

    // Only the outermost lock saves the priority; a nested one would save 127 and leave the entry
    // locked for good.
    if (entry->lockCount++ == 0)
        entry->savedPriority = entry->priority;
    entry->priority = kResourceLocked;
    std::unique_ptr<ContainerImage> copy = OpenContainer(name, entry->data);
    if (--entry->lockCount == 0)
        entry->priority = entry->savedPriority;

    // Runs after the copy is made because it may evict the very entry used: with a budget of 0,
    // its size plus 276 is already over. Do not touch entry from here on.
    while (used > budget && EvictOne()) {
    }
    return copy;
}

std::unique_ptr<ContainerImage> ResourceCache::Get(const char* name) {
    if (!name)
        return nullptr;
    auto found = std::find_if(entries.begin(), entries.end(),
                              [&](const auto& e) { return _stricmp(e->name, name) == 0; });
    if (found != entries.end())
        return Load(name, (*found)->priority);
    ResourceEntry scratch;
    if (!ReadEntry(&scratch, name, kReadLimit))
        return nullptr;
    return OpenContainer(name, std::move(scratch.data));
}

std::span<const uint8_t> ResourceCache::FindEntry(const ContainerImage* image, std::string_view name) {
    return image ? image->Find(name) : std::span<const uint8_t>();
}

int ResourceCache::EvictOne() {
    // Walking from the tail, the first of the lowest priority is the least recently used of them.
    auto victim = entries.end();
    for (auto it = entries.end(); it != entries.begin();) {
        --it;
        if ((*it)->priority == kResourceLocked)
            continue;
        // The strict comparison keeps the entry nearest the tail among equals: with priorities 1,
        // 1, 1, 5 from the front, the 5 is held first, then the third entry replaces it and stays.
        if (victim == entries.end() || (*it)->priority < (*victim)->priority)
            victim = it;
    }
    if (victim == entries.end())
        return 0;
    used -= int64_t((*victim)->size) + kResourceEntryOverhead;
    entries.erase(victim);
    return 1;
}

void ResourceCache::Trim() {
    while (!entries.empty() && EvictOne()) {
    }
}

int ResourceCache::ReadEntry(ResourceEntry* entry, const char* name, int64_t limit) {
    std::strncpy(entry->name, name, sizeof entry->name - 1);
    uint32_t offset = 0, size = 0;
    if (!files_->GetFileInfo(name, &offset, &size))
        return 0;
    if (size == 0) {
        ReportDamagedFile(name, "empty; its pictures are left out");
        return 0;
    }
    // Summed in 64 bits so that a size near 4 GiB cannot wrap. Under kReadLimit the largest file
    // accepted is 2147483647 - 276 = 2147483371 bytes.
    if (int64_t(size) + kResourceEntryOverhead > limit)
        return 0;
    entry->priority = 0;
    entry->data.assign(size, 0);
    entry->size = size;
    // The load channel moves a step per service; a channel that never comes idle is given up.
    const int64_t maxSteps = int64_t(size) / FileSystem::kChunk + 1000;
    int64_t steps = 0;
    // Asks again until the request is accepted. The wait for idle below goes on with the same step
    // count, so both loops share one limit.
    while (!files_->RequestLoad(name, entry->data.data(), 0, size) && steps++ < maxSteps)
        files_->Service();
    while (!files_->LoadIdle() && steps++ < maxSteps)
        files_->Service();
    if (!files_->LoadIdle() || files_->LoadFailed()) {
        entry->data.clear();
        entry->size = 0;
        return 0;
    }
    return 1;
}
