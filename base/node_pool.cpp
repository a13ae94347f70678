#include "base/node_pool.h"

#include <new>

#include "base/block_heap.h"

// Every block starts with this header; the pool's own fields sit in front of the first block's.
struct NodePool::Block {
    Block* next;
};

namespace {

constexpr uint32_t kWord = sizeof(void*);
constexpr uint32_t AlignUp(uint32_t n, uint32_t to) {
    return (n + to - 1) & ~(to - 1);
}
constexpr uint32_t kLargestBlock = 0x7fff0000u;

// Links `count` elements starting at `first` into a chain in address order, the last one null.
void LinkElements(char* first, uint32_t stride, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        void* next = i + 1 < count ? first + (i + 1) * stride : nullptr;
        *reinterpret_cast<void**>(first + i * stride) = next;
    }
}

// One allocation from the root heap: `header` bytes, then `count` elements of `stride` bytes linked into a
// chain. Null when the block would pass the largest block or the root heap has no room.
char* AllocLinkedBlock(uint32_t header, uint32_t stride, uint32_t count) {
    if (count == 0 || count > (kLargestBlock - header) / stride)
        return nullptr;
    BlockHeap* root = RootHeap();
    auto* memory = static_cast<char*>(root ? root->Alloc(header + count * stride) : nullptr);
    if (memory)
        LinkElements(memory + header, stride, count);
    return memory;
}

} // namespace

NodePool::Block* NodePool::NewBlock(uint32_t stride, uint32_t count, void** firstElement) {
    uint32_t header = AlignUp(sizeof(Block), kWord);
    char* memory = AllocLinkedBlock(header, stride, count);
    if (!memory)
        return nullptr;
    *firstElement = memory + header;
    return new (memory) Block{nullptr};
}

NodePool* NodePool::Create(uint32_t elementSize, uint32_t count) {
    // Rounded up: the element size cut down would let neighbouring elements overlap, and every element has
    // to hold the free-list link.
    if (elementSize > kLargestBlock)
        return nullptr;
    uint32_t stride = AlignUp(elementSize < kWord ? kWord : elementSize, kWord);
    uint32_t header = AlignUp(sizeof(NodePool), kWord);
    char* memory = AllocLinkedBlock(header, stride, count);
    if (!memory)
        return nullptr;
    NodePool* pool = new (memory) NodePool(stride, count);
    pool->free_ = memory + header;
    return pool;
}

void NodePool::Destroy(NodePool* pool) {
    if (!pool)
        return;
    BlockHeap* root = RootHeap();
    Block* block = pool->nextBlock_;
    while (block) {
        Block* next = block->next;
        root->Free(block);
        block = next;
    }
    pool->~NodePool();
    root->Free(pool);
}

void NodePool::SetGrowCount(uint32_t count) {
    std::lock_guard<std::mutex> guard(lock_);
    growCount_ = count;
}

void* NodePool::Grow() {
    void* first = nullptr;
    Block* block = NewBlock(stride_, growCount_, &first);
    if (!block)
        return nullptr;
    block->next = nextBlock_;
    nextBlock_ = block;
    // The new block's first element is handed out; the rest become the free list.
    free_ = *static_cast<void**>(first);
    return first;
}

void* NodePool::Alloc() {
    std::lock_guard<std::mutex> guard(lock_);
    void* element = free_;
    if (!element)
        return Grow();
    free_ = *static_cast<void**>(element);
    return element;
}

void NodePool::Free(void* element) {
    if (!element)
        return;
    std::lock_guard<std::mutex> guard(lock_);
    *static_cast<void**>(element) = free_;
    free_ = element;
}
