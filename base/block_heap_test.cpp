#include "base/block_heap.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "base/node_pool.h"

namespace {

constexpr uint32_t W = sizeof(void*); // the heap's grain

void* FailingAlloc(size_t) {
    return nullptr;
}

// A heap of its own on a buffer, so that the tests see exact free-block layouts.
struct LocalHeap {
    alignas(16) unsigned char memory[4096];
    BlockHeap* heap;
    explicit LocalHeap(uint32_t size = 4096, uint32_t growth = 0)
        : heap(BlockHeap::Init(memory, size, growth)) {}
};

char* At(void* p) {
    return static_cast<char*>(p);
}

TEST(BlockHeap, RequestsTakeWholeAlignedBlocksWithTheirPrefix) {
    LocalHeap h;
    ASSERT_NE(h.heap, nullptr);
    const uint32_t start = h.heap->FreeBytes();
    struct Case {
        uint32_t request;
        uint32_t taken;
    };
    const Case cases[] = {
        {1, 3 * W},         // the minimum block
        {13, 3 * W},        // 13 + prefix, aligned
        {2 * W, 3 * W},     // exactly a minimum block with its prefix
        {2 * W + 1, 4 * W}, // one byte more: one grain more
        {100, ((100 + W + W - 1) / W) * W},
    };
    std::vector<void*> blocks;
    for (const Case& c : cases) {
        uint32_t before = h.heap->FreeBytes();
        void* p = h.heap->Alloc(c.request);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % W, 0u);
        EXPECT_EQ(before - h.heap->FreeBytes(), c.taken) << "request " << c.request;
        blocks.push_back(p);
    }
    // Freed in a scattered order, the blocks coalesce back into one that takes everything.
    for (size_t i : {1u, 3u, 0u, 4u, 2u})
        h.heap->Free(blocks[i]);
    EXPECT_EQ(h.heap->FreeBytes(), start);
    void* all = h.heap->Alloc(start - BlockHeap::kPrefix);
    EXPECT_NE(all, nullptr);
    EXPECT_EQ(h.heap->FreeBytes(), 0u);
    EXPECT_EQ(h.heap->Alloc(1), nullptr); // full, and it does not grow
    h.heap->Free(all);
    EXPECT_EQ(h.heap->FreeBytes(), start);
}

TEST(BlockHeap, FromTopTakesTheUpperEnd) {
    LocalHeap h;
    void* low = h.heap->AllocRaw(3 * W, 0);
    void* high = h.heap->AllocRaw(3 * W, BlockHeap::FromTop);
    ASSERT_NE(low, nullptr);
    ASSERT_NE(high, nullptr);
    EXPECT_LT(At(low), At(high));
    EXPECT_EQ(At(high) + 3 * W, At(h.heap) + 4096); // the last bytes of the region
}

TEST(BlockHeap, BestFitTakesAnExactBlockOrTheSmallestThatSplits) {
    LocalHeap h;
    // Holes of 4, 5, 7 and 6 grains between separators; the request is 3 grains (12 bytes in 4-byte grains,
    // scaled to this host: holes of 16 and 20 bytes are passed over, 28 and 24 are candidates).
    const uint32_t holes[] = {4 * W, 5 * W, 7 * W, 6 * W};
    std::vector<void*> hole_blocks;
    for (uint32_t size : holes) {
        hole_blocks.push_back(h.heap->AllocRaw(size, 0));
        ASSERT_NE(h.heap->AllocRaw(3 * W, 0), nullptr);
    }
    for (size_t i = 0; i < hole_blocks.size(); ++i)
        h.heap->FreeRaw(hole_blocks[i], holes[i]);

    void* best = h.heap->AllocRaw(3 * W, BlockHeap::BestFit);
    EXPECT_EQ(best, hole_blocks[3]); // the 6-grain hole: smallest that leaves a whole block
    h.heap->FreeRaw(best, 3 * W);

    void* first = h.heap->AllocRaw(3 * W, 0);
    EXPECT_EQ(first, hole_blocks[2]); // first fit: the first hole that is exact or splits
    h.heap->FreeRaw(first, 3 * W);
}

TEST(BlockHeap, BestFitPrefersAnExactBlockInALaterRegion) {
    alignas(16) unsigned char memory[512];
    BlockHeap* heap = BlockHeap::Init(memory, sizeof memory, 1024);
    ASSERT_NE(heap, nullptr);
    // The first region: an exact hole, a separator, the rest taken.
    void* old_hole = heap->AllocRaw(3 * W, 0);
    ASSERT_NE(heap->AllocRaw(3 * W, 0), nullptr);
    ASSERT_NE(heap->AllocRaw(heap->FreeBytes(), 0), nullptr);
    EXPECT_EQ(heap->FreeBytes(), 0u);
    // A new region, searched first from now on, with an exact hole of its own.
    void* new_hole = heap->AllocRaw(3 * W, 0);
    ASSERT_NE(new_hole, nullptr);
    EXPECT_EQ(heap->RegionCount(), 2);
    ASSERT_NE(heap->AllocRaw(3 * W, 0), nullptr);
    heap->FreeRaw(old_hole, 3 * W);
    heap->FreeRaw(new_hole, 3 * W);

    EXPECT_EQ(heap->AllocRaw(3 * W, 0), new_hole); // first fit: the newest region first
    heap->FreeRaw(new_hole, 3 * W);
    EXPECT_EQ(heap->AllocRaw(3 * W, BlockHeap::BestFit), old_hole);
}

TEST(BlockHeap, AGrownRegionGoesBackWhenEmptyTheFirstStays) {
    BlockHeap* root = RootHeap();
    ASSERT_NE(root, nullptr);
    alignas(16) unsigned char memory[256];
    BlockHeap* heap = BlockHeap::Init(memory, sizeof memory, 512);
    ASSERT_NE(heap, nullptr);
    uint32_t first_region = heap->FreeBytes();
    void* a = heap->Alloc(first_region - BlockHeap::kPrefix);
    ASSERT_NE(a, nullptr);
    uint32_t root_free = root->FreeBytes();
    int root_regions = root->RegionCount();
    void* b = heap->Alloc(100);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(heap->RegionCount(), 2);
    void* large = heap->Alloc(2000); // larger than the growth: a region of its own size
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap->RegionCount(), 3);
    heap->Free(large);
    heap->Free(b);
    EXPECT_EQ(heap->RegionCount(), 1);
    EXPECT_EQ(root->FreeBytes(), root_free); // the regions went back to the root heap
    EXPECT_EQ(root->RegionCount(), root_regions);
    heap->Free(a);
    EXPECT_EQ(heap->RegionCount(), 1);
    EXPECT_EQ(heap->FreeBytes(), first_region);
}

TEST(BlockHeap, ForeignAndRepeatedFreesAreIgnored) {
    LocalHeap h;
    uint32_t start = h.heap->FreeBytes();
    void* a = h.heap->Alloc(40);
    void* b = h.heap->Alloc(40);
    int outside = 0;
    h.heap->Free(&outside);
    h.heap->Free(nullptr);
    h.heap->Free(a);
    uint32_t after_one = h.heap->FreeBytes();
    h.heap->Free(a); // again
    EXPECT_EQ(h.heap->FreeBytes(), after_one);
    h.heap->Free(b);
    EXPECT_EQ(h.heap->FreeBytes(), start);
    EXPECT_EQ(h.heap->Alloc(0x7fffffffu), nullptr);
    EXPECT_EQ(BlockHeap::Init(h.memory, 16, 0), nullptr); // too small for any block
}

TEST(BlockHeap, AnExhaustedProcessHeapGivesNull) {
    alignas(16) unsigned char memory[256];
    BlockHeap* heap = BlockHeap::Init(memory, sizeof memory, 512);
    ASSERT_NE(heap, nullptr);
    SetProcessHeapForTest(FailingAlloc, nullptr);
    // Larger than anything the root heap has free: it would have to grow.
    EXPECT_EQ(heap->Alloc(64 * 1024), nullptr);
    EXPECT_EQ(RootHeap()->Alloc(64 * 1024), nullptr);
    SetProcessHeapForTest(nullptr, nullptr);
    void* p = heap->Alloc(64 * 1024);
    EXPECT_NE(p, nullptr);
    heap->Free(p);
    EXPECT_EQ(heap->RegionCount(), 1);
}

TEST(NodePool, ReusesTheLastFreedAndGrowsByTheGrowCount) {
    NodePool* pool = NodePool::Create(22, 2);
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Stride(), 24u); // rounded up, so that neighbours never overlap
    pool->SetGrowCount(3);
    std::vector<char*> e;
    for (int i = 0; i < 6; ++i) {
        e.push_back(static_cast<char*>(pool->Alloc()));
        ASSERT_NE(e.back(), nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(e.back()) % W, 0u);
    }
    EXPECT_EQ(e[1] - e[0], 24); // the first block, in address order
    EXPECT_EQ(e[3] - e[2], 24); // a grown block of three
    EXPECT_EQ(e[4] - e[3], 24);
    pool->Free(e[4]);
    pool->Free(e[1]);
    EXPECT_EQ(pool->Alloc(), e[1]);
    EXPECT_EQ(pool->Alloc(), e[4]);
    NodePool::Destroy(pool);
}

TEST(NodePool, AllocReturnsNullWhenItCannotGrow) {
    NodePool* pool = NodePool::Create(6000, 1);
    ASSERT_NE(pool, nullptr);
    void* first = pool->Alloc();
    ASSERT_NE(first, nullptr);
    SetProcessHeapForTest(FailingAlloc, nullptr);
    EXPECT_EQ(pool->Alloc(), nullptr);
    EXPECT_EQ(NodePool::Create(6000, 1), nullptr);
    SetProcessHeapForTest(nullptr, nullptr);
    void* second = pool->Alloc();
    EXPECT_NE(second, nullptr);
    EXPECT_NE(second, first);
    NodePool::Destroy(pool);
}

} // namespace
