/*
 * Queues text during a frame and draws it later with GDI. QueueText carves a record from the
 * single pool and pushes its address on the single list; DrawAll walks the list in order and
 * empties it. The list holds bare pointers into pool memory, so DrawAll has to run before the pool
 * is rewound or freed. Rewind keeps the blocks, and the next frame fills them again from the first
 * on.
 */
#include "engine/prim2d.h"

#include <cstring>
#include <new>

#include "engine/fatal_check.h"
#include "shim/gditext.h"

// ---------------------------------------------------------------------------------------------------------
// tPrimitivePool

tPrimitivePool::Block* tPrimitivePool::NewBlock(uint32_t size) {
    // Header and data share one array, so FreeAll releases both with a single delete[] on the
    // header's address.
    auto* raw = new uint8_t[sizeof(Block) + size];
    auto* block = new (raw) Block{size, nullptr, raw + sizeof(Block)};
    ++blockCount;
    capacity += size;
    return block;
}

void tPrimitivePool::Init(uint32_t size) {
    FreeAll();
    if (size) {
        first = NewBlock(size);
        capacity = size;
    }
    current = first;
    offset = 0;
    allocations = 0;
    wasted = 0;
    freeBytes = size;
}

void* tPrimitivePool::Alloc(uint32_t n) {
    uint32_t a = (n + 3) & ~3u;
    // Every block after the first has the block size: nothing larger can be carved.
    if (n == 0 || a > blockSize)
        return nullptr;
    if (!first)
        first = current = NewBlock(blockSize);
    uint8_t* result;
    // The comparison is strict: a request that would end exactly at the block's end goes to the
    // next block. After 341 records of 144 bytes in a block of 49152, 48 bytes remain, so the next
    // record moves on and those 48 count as wasted.
    if (n + offset < current->size) {
        result = current->data + offset;
        offset += a;
    } else {
        wasted += current->size - offset;
        // After a Rewind the next block may already exist, and is then reused.
        if (!current->next)
            current->next = NewBlock(blockSize);
        current = current->next;
        result = current->data;
        offset = a;
    }
    ++allocations;
    freeBytes = current->size - offset;
    return result;
}

void tPrimitivePool::Rewind() {
    current = first;
    offset = 0;
    allocations = 0;
    wasted = 0;
    freeBytes = first ? first->size : 0;
}

void tPrimitivePool::FreeAll() {
    for (Block* b = first; b;) {
        Block* next = b->next;
        delete[] reinterpret_cast<uint8_t*>(b);
        b = next;
    }
    first = current = nullptr;
    capacity = 0;
    blockCount = 0;
    allocations = 0;
    wasted = 0;
    freeBytes = 0;
    offset = 0;
}

// ---------------------------------------------------------------------------------------------------------
// tTextPrimitive

namespace {

// A surface busy with another lock or a blit comes free within a few tries; one that never does must not
// hold the frame forever.
constexpr int kGetDCTries = 64;

HDC AcquireDC(IDirectDrawSurface* surface) {
    for (int tries = 0; tries < kGetDCTries; ++tries) {
        HDC dc = nullptr;
        HRESULT result = surface->GetDC(&dc);
        if (result == DD_OK)
            return dc;
        // A lost surface has no usable memory until it is restored; the restore uses up one try,
        // just as a busy answer does.
        if (result == DDERR_SURFACELOST)
            surface->Restore();
        else if (result != DDERR_SURFACEBUSY && result != DDERR_WASSTILLDRAWING)
            return nullptr;
    }
    return nullptr;
}

} // namespace

void tTextPrimitive::Draw(IDirectDrawSurface* surface) const {
    if (!surface)
        return;
    HDC dc = AcquireDC(surface);
    if (!dc)
        return;
    SetTextColor(dc, RGB((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF));
    SetBkMode(dc, TRANSPARENT);
    TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
    // GetDC keeps the surface locked until this call, so every successful acquire needs it.
    surface->ReleaseDC(dc);
}

// ---------------------------------------------------------------------------------------------------------
// tPrimitiveList

void tPrimitiveList::Reserve(int n) {
    delete[] items;
    items = n > 0 ? new tTextPrimitive*[n]() : nullptr;
    capacity = n > 0 ? n : 0;
    count = 0;
}

void tPrimitiveList::Push(tTextPrimitive* primitive) {
    if (count >= capacity) {
        DebugPrint("Nimbo3D warning:  2D Primitive buffer is full!\n");
        return;
    }
    items[count++] = primitive;
}

void tPrimitiveList::DrawAll(IDirectDrawSurface* surface) {
    for (int i = 0; i < count; ++i)
        if (items[i]->kind == tTextPrimitive::kKindText)
            items[i]->Draw(surface);
    // The list is emptied even when surface is null and nothing was drawn.
    count = 0;
}

// ---------------------------------------------------------------------------------------------------------

tPrimitivePool& PrimitivePool() {
    static tPrimitivePool pool;
    return pool;
}

tPrimitiveList& PrimitiveList() {
    static tPrimitiveList list;
    return list;
}

void QueueText(int x, int y, const char* text, uint32_t colour) {
    void* block = PrimitivePool().Alloc(sizeof(tTextPrimitive));
    if (!block)
        return;
    // After a Rewind the block still holds an old record. The braces zero it, so a null text gives
    // an empty string.
    auto* primitive = new (block) tTextPrimitive{};
    primitive->kind = tTextPrimitive::kKindText;
    if (text)
        std::strncpy(primitive->text, text, tTextPrimitive::kTextSize - 1);
    primitive->text[tTextPrimitive::kTextSize - 1] = '\0';
    primitive->x = x;
    primitive->y = y;
    primitive->colour = colour;
    PrimitiveList().Push(primitive);
}
