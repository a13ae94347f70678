// The node pool: fixed-size elements with a free list, grown in blocks from the root heap. All timers of all
// timer wheels come from one pool; the sound system keeps pools of its own.
//
// A pool is used from the main thread and the timer thread at once (the game wheel and the sound wheel share
// the timer pool), so taking and returning an element holds the pool's lock for a few instructions; a grow
// also holds the root heap's.
#pragma once

#include <cstdint>
#include <mutex>

class NodePool {
public:
    // A pool whose first block holds `count` elements of `elementSize` bytes; further blocks hold the grow
    // count (at first `count`). Null when the root heap cannot give the block.
    static NodePool* Create(uint32_t elementSize, uint32_t count);

    // Gives every block back to the root heap; the pool's elements are gone with them.
    static void Destroy(NodePool* pool);

    void SetGrowCount(uint32_t count);

    // An element (pointer-aligned, contents undefined), or null when the pool is empty and cannot grow.
    void* Alloc();

    // Returns an element to the pool; the last freed is the first reused. Null is ignored.
    void Free(void* element);

    // Elements are laid out at this distance: the element size rounded up to a multiple of the pointer size.
    uint32_t Stride() const { return stride_; }

    NodePool(const NodePool&) = delete;
    NodePool& operator=(const NodePool&) = delete;

private:
    struct Block;
    NodePool(uint32_t stride, uint32_t growCount) : stride_(stride), growCount_(growCount) {}

    static Block* NewBlock(uint32_t stride, uint32_t count, void** firstElement);
    void* Grow();

    Block* nextBlock_ = nullptr; // the blocks grown later
    uint32_t stride_;
    uint32_t growCount_;
    void* free_ = nullptr; // a free element's first word points to the next free element
    std::mutex lock_;
};
