// The block heap: a region-based heap with first-fit or best-fit allocation and coalescing on free.
//
// A heap is a header at the start of its first memory followed by that memory as its first region; when it
// runs out and has a growth size, it adds regions taken from the root heap (or, for the root heap itself,
// from the process heap) and gives a region back as soon as it is entirely free again. The root heap serves
// the node pools, whole-file loads and the scene loaders.
//
// Sizes are kept in multiples of the host's pointer size: a free block holds two links and its size, and
// callers keep pointers in what they allocate, so every block is pointer-aligned and at least three words.
//
// Every heap has a lock of its own: the root heap and the node pools are used from the main thread and the
// timer thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

class BlockHeap {
public:
    // Called with the heap before it adds a region.
    using GrowCallback = void (*)(BlockHeap* heap);

    enum Flags : uint32_t {
        FromTop = 1, // search the free lists backwards and take the upper end of a block
        BestFit = 2, // the smallest block that fits, over all regions, instead of the first one
    };

    static constexpr uint32_t kGrain = sizeof(void*);        // sizes are multiples of this
    static constexpr uint32_t kMinBlock = 3 * sizeof(void*); // next, previous, size
    static constexpr uint32_t kPrefix = sizeof(void*);       // before each Alloc block: its size + kPrefix

    // Makes a heap in `memory` (pointer-aligned): the header at its start, the rest its first region.
    // `growth` is the size of the regions it adds when full (0: it never grows). Null when `memory` is too
    // small to hold a block after the headers.
    static BlockHeap* Init(void* memory, uint32_t size, uint32_t growth, uint32_t unused = 0);

    // A block of `size` bytes, pointer-aligned, or null when the heap is full and cannot grow.
    void* Alloc(uint32_t size, uint32_t flags = 0);

    // Gives back a block from Alloc. Null and pointers that lie in no region of this heap are ignored, and
    // so is a block that overlaps a free one (freed twice).
    void Free(void* pointer);

    // The allocator without the size prefix: the caller passes the size back to FreeRaw.
    void* AllocRaw(uint32_t size, uint32_t flags);
    void FreeRaw(void* block, uint32_t size);

    void SetGrowCallback(GrowCallback callback);

    // For inspection: the bytes in free blocks, the number of regions.
    uint32_t FreeBytes();
    int RegionCount();

    // The size a request of `size` bytes takes from a region (minimum, alignment), before the Alloc prefix.
    static uint32_t BlockSize(uint32_t size);

    BlockHeap(const BlockHeap&) = delete;
    BlockHeap& operator=(const BlockHeap&) = delete;

    struct FreeBlock;
    struct Region;
    struct RegionLink {
        RegionLink* next;
        RegionLink* prev;
    };

private:
    BlockHeap(uint32_t growth) : growth_(growth) {}

    void* Search(uint32_t size, uint32_t flags);
    void* Take(Region* region, FreeBlock* block, uint32_t size, uint32_t flags);
    bool Grow(uint32_t size);
    void AddRegion(Region* region);
    void RemoveRegion(Region* region);
    static void MergeWithPrev(FreeBlock* block);
    Region* FindRegion(const void* block);
    void FreeInRegion(Region* region, void* block, uint32_t size);

    RegionLink regions_; // circular list of regions, newest first; this header is its head
    uint32_t growth_;
    GrowCallback grow_ = nullptr;
    std::recursive_mutex lock_; // recursive: a grow callback may allocate from its own heap
};

// The root heap, made on the first call from 4096 bytes of the process heap, growing by 4096. Null only when
// the process heap could not give those first bytes.
BlockHeap* RootHeap();

// Where heaps get memory from the process heap. Tests replace it to make the process heap run out; null
// restores malloc and free.
void SetProcessHeapForTest(void* (*alloc)(size_t), void (*release)(void*));
