/*
 * Hands out blocks from one or more regions, each with a circular list of free blocks in address
 * order. An allocation rounds its size and searches those lists; on a miss it adds a region and
 * searches again. A free finds the region by address, links the block back in order and merges it
 * with touching neighbours. Alloc and Free are the raw calls' path with a stored size in front of
 * the block. The allocating, freeing and counting calls take the heap's lock, and the private
 * helpers they use rely on it being held.
 */
#include "base/block_heap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

struct BlockHeap::FreeBlock {
    FreeBlock* next;
    FreeBlock* prev;
    uint32_t size; // bytes, this header included; 0 only for a region's sentinel
};

struct BlockHeap::Region {
    // Must stay the first member: the list walks cast a RegionLink pointer straight to its Region.
    RegionLink link;
    FreeBlock sentinel; // head of the region's circular free list, kept in address order
    uint32_t size;      // bytes, this header included
    uint32_t owner;     // where the memory came from: one of the Owner values
};

namespace {

using FreeBlock = BlockHeap::FreeBlock;
using Region = BlockHeap::Region;

enum Owner : uint32_t {
    OwnFirstMemory = 0,
    FromRootHeap = 1,
    FromProcessHeap = 2,
};

// `to` must be a power of two, as the mask relies on it: AlignUp(13, 8) is 20 & ~7 = 16.
constexpr uint32_t AlignUp(uint32_t n, uint32_t to) {
    return (n + to - 1) & ~(to - 1);
}
constexpr uint32_t kHeapHeader = AlignUp(sizeof(BlockHeap), BlockHeap::kGrain);
constexpr uint32_t kRegionHeader = AlignUp(sizeof(Region), BlockHeap::kGrain);
// Larger requests are refused outright, so size arithmetic never wraps.
constexpr uint32_t kLargestBlock = 0x7fff0000u;

// A free block keeps its links and size in its own bytes, so the smallest block must have room for
// them.
static_assert(sizeof(FreeBlock) <= BlockHeap::kMinBlock);

std::atomic<void* (*)(size_t)> s_processAlloc{nullptr};
std::atomic<void (*)(void*)> s_processRelease{nullptr};

void* ProcessAlloc(size_t size) {
    auto alloc = s_processAlloc.load();
    return alloc ? alloc(size) : std::malloc(size);
}

void ProcessRelease(void* p) {
    auto release = s_processRelease.load();
    if (release)
        release(p);
    else
        std::free(p);
}

char* Bytes(void* p) {
    return static_cast<char*>(p);
}

// Lays out a region in `memory` of `size` bytes with one free block over everything after its header.
Region* MakeRegion(void* memory, uint32_t size, uint32_t owner) {
    Region* r = new (memory) Region{};
    r->size = size;
    r->owner = owner;
    // Rounded down, so a few odd bytes at the region's end may stay unused; FreeInRegion computes
    // the same figure to recognise an empty region.
    uint32_t span = (size - kRegionHeader) & ~(BlockHeap::kGrain - 1);
    FreeBlock* b = new (Bytes(r) + kRegionHeader) FreeBlock{};
    b->size = span;
    b->next = b->prev = &r->sentinel;
    r->sentinel.next = r->sentinel.prev = b;
    r->sentinel.size = 0;
    return r;
}

void Unlink(FreeBlock* b) {
    b->prev->next = b->next;
    b->next->prev = b->prev;
}

} // namespace

uint32_t BlockHeap::BlockSize(uint32_t size) {
    if (size < kMinBlock)
        size = kMinBlock;
    return AlignUp(size, kGrain);
}

BlockHeap* BlockHeap::Init(void* memory, uint32_t size, uint32_t growth, uint32_t) {
    if (!memory || reinterpret_cast<uintptr_t>(memory) % kGrain != 0 ||
        size < kHeapHeader + kRegionHeader + kMinBlock || size > kLargestBlock)
        return nullptr;
    if (growth > kLargestBlock)
        growth = kLargestBlock;
    // The heap object is built inside the caller's memory, which must therefore outlive it.
    BlockHeap* heap = new (memory) BlockHeap(AlignUp(growth, kGrain));
    heap->regions_.next = heap->regions_.prev = &heap->regions_;
    heap->AddRegion(MakeRegion(Bytes(memory) + kHeapHeader, size - kHeapHeader, OwnFirstMemory));
    return heap;
}

void BlockHeap::SetGrowCallback(GrowCallback callback) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    grow_ = callback;
}

// New regions go to the front, so Search tries the newest one first.
void BlockHeap::AddRegion(Region* region) {
    region->link.next = regions_.next;
    region->link.prev = &regions_;
    regions_.next->prev = &region->link;
    regions_.next = &region->link;
}

// Unlinks before releasing, because the links lie in the memory being given back.
void BlockHeap::RemoveRegion(Region* region) {
    region->link.prev->next = region->link.next;
    region->link.next->prev = region->link.prev;
    if (region->owner == FromRootHeap) {
        if (BlockHeap* root = RootHeap())
            root->Free(region);
    } else if (region->owner == FromProcessHeap) {
        ProcessRelease(region);
    }
}

// Expects a block of exactly `size` bytes or one at least kMinBlock larger. From a 64-byte block,
// a request for 24 with FromTop returns b + 40 and only shrinks b, whose links stay valid; without
// it, b is returned and a 40-byte rest at b + 24 takes its place in the list.
void* BlockHeap::Take(Region*, FreeBlock* b, uint32_t size, uint32_t flags) {
    uint32_t s = b->size;
    if (s == size) {
        Unlink(b);
        return b;
    }
    if (flags & FromTop) {
        b->size = s - size;
        return Bytes(b) + (s - size);
    }
    FreeBlock* rest = reinterpret_cast<FreeBlock*>(Bytes(b) + size);
    // `size` is at least kMinBlock, so this header does not overlap b, whose links are still to be
    // read.
    rest->size = s - size;
    rest->next = b->next;
    rest->prev = b->prev;
    b->prev->next = rest;
    b->next->prev = rest;
    return b;
}

void* BlockHeap::Search(uint32_t size, uint32_t flags) {
    const bool backward = (flags & FromTop) != 0;
    Region* bestRegion = nullptr;
    FreeBlock* best = nullptr;
    for (RegionLink* l = regions_.next; l != &regions_; l = l->next) {
        Region* r = reinterpret_cast<Region*>(l);
        FreeBlock* end = &r->sentinel;
        for (FreeBlock* b = backward ? end->prev : end->next; b != end; b = backward ? b->prev : b->next) {
            bool exact = b->size == size;
            // A block only a little larger is never split: the rest would be too small to be a block.
            bool splits = b->size >= size + kMinBlock;
            if (!(flags & BestFit)) {
                if (exact || splits)
                    return Take(r, b, size, flags);
                continue;
            }
            if (exact) {
                best = b;
                bestRegion = r;
                // Ends this region's walk only. Later regions are still searched, but a block that
                // splits is larger than an exact one and cannot displace it.
                break;
            }
            if (splits && (!best || b->size < best->size)) {
                best = b;
                bestRegion = r;
            }
        }
    }
    return best ? Take(bestRegion, best, size, flags) : nullptr;
}

bool BlockHeap::Grow(uint32_t size) {
    if (growth_ == 0)
        return false;
    // The region must hold the request exactly or leave a whole block over. With growth 4096 and a
    // 24-byte minimum, a request of 4072 gets 4096, while 4080 gets a region of just 4080.
    uint32_t span = size + kMinBlock > growth_ ? size : growth_;
    uint32_t regionSize = span + kRegionHeader;
    BlockHeap* root = RootHeap();
    void* memory = nullptr;
    uint32_t owner = FromProcessHeap;
    // The root heap cannot ask itself for memory, so it goes to the process heap.
    if (this == root) {
        memory = ProcessAlloc(regionSize);
    } else if (root) {
        memory = root->Alloc(regionSize);
        owner = FromRootHeap;
    }
    // Out of memory is a result here, not a crash: the caller gets null.
    if (!memory)
        return false;
    // The region is not linked yet, so a callback that allocates from this heap cannot be given
    // part of it.
    if (grow_)
        grow_(this);
    AddRegion(MakeRegion(memory, regionSize, owner));
    return true;
}

void* BlockHeap::AllocRaw(uint32_t size, uint32_t flags) {
    if (size > kLargestBlock)
        return nullptr;
    size = BlockSize(size);
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // A region added by Grow has a block that fits this request, so the next Search succeeds.
    for (;;) {
        if (void* p = Search(size, flags))
            return p;
        if (!Grow(size))
            return nullptr;
    }
}

void BlockHeap::MergeWithPrev(FreeBlock* b) {
    FreeBlock* prev = b->prev;
    // Size 0 marks the sentinel, which is not a block to merge into.
    if (prev->size != 0 && Bytes(prev) + prev->size == Bytes(b)) {
        prev->size += b->size;
        Unlink(b);
    }
}

BlockHeap::Region* BlockHeap::FindRegion(const void* block) {
    const char* p = static_cast<const char*>(block);
    for (RegionLink* l = regions_.next; l != &regions_; l = l->next) {
        Region* r = reinterpret_cast<Region*>(l);
        // This covers the region's header too, so callers must still check that the address lies
        // past it.
        if (p > Bytes(r) && p < Bytes(r) + r->size)
            return r;
    }
    return nullptr;
}

void BlockHeap::FreeRaw(void* block, uint32_t size) {
    if (!block)
        return;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    if (Region* region = FindRegion(block))
        FreeInRegion(region, block, size);
}

void BlockHeap::FreeInRegion(Region* region, void* block, uint32_t size) {
    if (size > kLargestBlock)
        return;
    size = BlockSize(size);
    char* p = Bytes(block);
    char* first = Bytes(region) + kRegionHeader;
    if (p < first || p + size > Bytes(region) + region->size || (p - first) % kGrain != 0)
        return;

    FreeBlock* end = &region->sentinel;
    FreeBlock* next = end->next;
    while (next != end && Bytes(next) < p)
        next = next->next;
    // With no free block above p, next is the sentinel and its prev is the last free block, or the
    // sentinel itself when the list is empty.
    FreeBlock* prev = next->prev;
    // A block that overlaps a free one was freed already, or never allocated: ignoring it keeps the free
    // list whole.
    if ((prev != end && Bytes(prev) + prev->size > p) || (next != end && p + size > Bytes(next)))
        return;

    FreeBlock* b = reinterpret_cast<FreeBlock*>(p);
    b->size = size;
    b->next = next;
    b->prev = prev;
    prev->next = b;
    next->prev = b;
    // This order lets one helper join all three. If b is absorbed by prev, Unlink points
    // next->prev at prev, so the second call merges next into the enlarged block.
    MergeWithPrev(b);
    if (next != end)
        MergeWithPrev(next);

    FreeBlock* head = end->next;
    uint32_t whole = (region->size - kRegionHeader) & ~(kGrain - 1);
    // Removal comes last, since the region's memory may be gone afterwards. The first region is
    // kept because it came with the heap's own memory.
    if (region->owner != OwnFirstMemory && Bytes(head) == first && head->size == whole)
        RemoveRegion(region);
}

void* BlockHeap::Alloc(uint32_t size, uint32_t flags) {
    if (size > kLargestBlock - kPrefix)
        return nullptr;
    char* block = static_cast<char*>(AllocRaw(size + kPrefix, flags));
    if (!block)
        return nullptr;
    // The unrounded sum is stored, and FreeInRegion rounds it just as AllocRaw did: with 8-byte
    // pointers a request for 100 stores 108, and both arrive at 112.
    uint32_t prefix = size + kPrefix;
    std::memcpy(block, &prefix, sizeof prefix);
    return block + kPrefix;
}

void BlockHeap::Free(void* pointer) {
    if (!pointer)
        return;
    char* block = Bytes(pointer) - kPrefix;
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // The prefix is read only once the block is known to lie in one of this heap's regions.
    Region* region = FindRegion(block);
    if (!region || block < Bytes(region) + kRegionHeader)
        return;
    uint32_t prefix;
    std::memcpy(&prefix, block, sizeof prefix);
    FreeInRegion(region, block, prefix);
}

// A sum over separate blocks, not the largest possible request: two 24-byte holes that do not
// touch give 48, yet cannot serve a raw request for 48.
uint32_t BlockHeap::FreeBytes() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    uint32_t total = 0;
    for (RegionLink* l = regions_.next; l != &regions_; l = l->next) {
        Region* r = reinterpret_cast<Region*>(l);
        for (FreeBlock* b = r->sentinel.next; b != &r->sentinel; b = b->next)
            total += b->size;
    }
    return total;
}

int BlockHeap::RegionCount() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    int n = 0;
    for (RegionLink* l = regions_.next; l != &regions_; l = l->next)
        ++n;
    return n;
}

BlockHeap* RootHeap() {
    constexpr uint32_t kRootSize = 4096;
    constexpr uint32_t kRootGrowth = 4096;
    // Initialised once, even with callers on several threads. A null result is kept as well, so
    // later calls do not try again.
    static BlockHeap* root = [] {
        void* memory = ProcessAlloc(kRootSize);
        return memory ? BlockHeap::Init(memory, kRootSize, kRootGrowth) : nullptr;
    }();
    return root;
}

// Memory is released through whichever function is set at that moment, so a replacement may be
// handed blocks that an earlier allocator supplied.
void SetProcessHeapForTest(void* (*alloc)(size_t), void (*release)(void*)) {
    s_processAlloc.store(alloc);
    s_processRelease.store(release);
}
