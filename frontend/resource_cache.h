// The cache of packed front-end art. This one caches nothing; the resource cache with its packed containers
// replaces it.
#pragma once

#include <cstdint>

class ResourceCache {
public:
    ResourceCache() = default;
    ~ResourceCache() = default;
    void SetBudget(int32_t bytes) { budget = bytes; }
    void Trim() {}

    int32_t budget = 0;
};

extern ResourceCache* g_ResourceCache;
