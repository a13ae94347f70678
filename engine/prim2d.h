// The 2D primitives: text the game wants on top of the 3D picture is queued during the frame and drawn
// with GDI on the back surface just before the frame is presented. Primitives are carved from a block pool
// that is rewound every frame, so queuing allocates nothing once the pool has grown to a frame's need.
//
// The render port drives them: at Open, PrimitivePool().Init(kFirstBlockSize) and
// PrimitiveList().Reserve(kListCapacity); tPort::DrawText is QueueText; at the end of a frame,
// PrimitiveList().DrawAll(back surface's DirectDraw surface), then PrimitivePool().Rewind(); at shutdown
// PrimitivePool().FreeAll().
#pragma once

#include <cstddef>
#include <cstdint>

#include "shim/ddraw.h"

class tPrimitivePool {
public:
    static constexpr uint32_t kBlockSize = 4096;
    static constexpr uint32_t kFirstBlockSize = 49152; // what the render port asks for at Open

    tPrimitivePool() = default;
    ~tPrimitivePool() { FreeAll(); }
    tPrimitivePool(const tPrimitivePool&) = delete;
    tPrimitivePool& operator=(const tPrimitivePool&) = delete;

    // Frees every block; with a size, starts again with one block of that size.
    void Init(uint32_t size);
    // n bytes, 4-byte aligned, valid until the next Rewind; null for a request larger than a block.
    void* Alloc(uint32_t n);
    void Rewind();
    void FreeAll();

    uint32_t Capacity() const { return capacity; }
    int32_t BlockCount() const { return blockCount; }
    int32_t Allocations() const { return allocations; }
    uint32_t Wasted() const { return wasted; }
    uint32_t Free() const { return freeBytes; }

private:
    struct Block {
        uint32_t size;
        Block* next;
        uint8_t* data;
    };
    Block* NewBlock(uint32_t size);

    uint32_t blockSize = kBlockSize;
    uint32_t offset = 0;
    uint32_t capacity = 0;
    int32_t blockCount = 0;
    int32_t allocations = 0;
    uint32_t wasted = 0;    // block tails left empty this frame
    uint32_t freeBytes = 0; // in the current block
    Block* first = nullptr;
    Block* current = nullptr;
};

// A queued text: 144 bytes carved from the pool. The kind word stands where a virtual-table pointer
// would, so the record keeps its size on a 64-bit host; Draw is chosen by it.
struct tTextPrimitive {
    static constexpr uint32_t kKindText = 1;
    static constexpr int kTextSize = 128; // 127 characters and a terminator

    uint32_t kind;
    char text[kTextSize];
    int32_t x;
    int32_t y;
    uint32_t colour; // 0x00RRGGBB

    // Draws the text with GDI on the surface; nothing when its device context cannot be had.
    void Draw(IDirectDrawSurface* surface) const;
};
static_assert(sizeof(tTextPrimitive) == 144);
static_assert(offsetof(tTextPrimitive, x) == 132);

class tPrimitiveList {
public:
    static constexpr int kListCapacity = 256; // what the render port reserves at Open

    tPrimitiveList() = default;
    ~tPrimitiveList() { delete[] items; }
    tPrimitiveList(const tPrimitiveList&) = delete;
    tPrimitiveList& operator=(const tPrimitiveList&) = delete;

    void Reserve(int n);
    // A full list drops the primitive with "Nimbo3D warning:  2D Primitive buffer is full!\n".
    void Push(tTextPrimitive* primitive);
    // Draws every queued primitive in order on the surface, then empties the list.
    void DrawAll(IDirectDrawSurface* surface);

    int Count() const { return count; }
    tTextPrimitive* Get(int i) const { return i >= 0 && i < count ? items[i] : nullptr; }

private:
    tTextPrimitive** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// The two single instances.
tPrimitivePool& PrimitivePool();
tPrimitiveList& PrimitiveList();

// tPort::DrawText: queues the text (at most 127 characters kept) at (x, y) in the colour 0x00RRGGBB.
void QueueText(int x, int y, const char* text, uint32_t colour);
