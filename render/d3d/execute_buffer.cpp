/*
 * Fills a Direct3D execute buffer with vertices and drawing instructions through the pointer that
 * Lock gets and Unlock drops. PutVertex writes at the vertex offset, the other Put methods at the
 * instruction offset through Write; the two offsets are one counter until SeparateOffsets splits
 * them. PutTriangle, PutTriangleFan, PutProcessVertices and PutState write bare records, so a
 * PutInstruction with the matching size and count has to come before them.
 */
#include "render/d3d/execute_buffer.h"

#include <cstring>

namespace {

// Every edge drawn in wire frame; with a count, the start of a flat fan of that many more triangles.
constexpr uint16_t kAllEdges = D3DTRIFLAG_EDGEENABLETRIANGLE;
constexpr uint16_t kFanContinues = D3DTRIFLAG_EDGEENABLETRIANGLE | D3DTRIFLAG_EVEN;

} // namespace

tExecuteBuffer::tExecuteBuffer(IDirect3DDevice* device, uint32_t size_) : size(size_) {
    vertexOffsetPtr = &vertexOffset;
    // Vertices and instructions share one counter at first, so a write of either kind moves the
    // other's offset too.
    instructionOffset = &vertexOffset;
    description.dwSize = sizeof(D3DEXECUTEBUFFERDESC);
    description.dwFlags = D3DDEB_BUFSIZE;
    description.dwCaps = 0;
    description.dwBufferSize = size;
    description.lpData = nullptr;
    if (device == nullptr || device->CreateExecuteBuffer(&description, &executeBuffer, nullptr) != D3D_OK)
        executeBuffer = nullptr;
    if (uint8_t* bytes = Lock()) {
        // Lock may have lowered size, so the clear stays inside the memory it returned.
        std::memset(bytes, 0, size);
        Unlock();
    }
}

tExecuteBuffer::~tExecuteBuffer() {
    if (executeBuffer)
        executeBuffer->Release();
}

uint8_t* tExecuteBuffer::Lock() {
    if (!executeBuffer)
        return nullptr;
    D3DEXECUTEBUFFERDESC desc{};
    desc.dwSize = sizeof(D3DEXECUTEBUFFERDESC);
    desc.dwFlags = D3DDEB_BUFSIZE;
    desc.dwBufferSize = size;
    // Set before the attempt: after a failed lock Locked() is true while Writable() is false.
    locked = 1;
    // A buffer already locked (or failing to lock) gives no new pointer; writes then go nowhere.
    data = executeBuffer->Lock(&desc) == D3D_OK ? static_cast<uint8_t*>(desc.lpData) : nullptr;
    // Write and PutVertex check against size, so it shrinks to what was really locked.
    if (data && desc.dwBufferSize < size)
        size = desc.dwBufferSize;
    return data;
}

void tExecuteBuffer::Unlock() {
    if (executeBuffer && executeBuffer->Unlock() == D3D_OK)
        locked = 0;
    data = nullptr;
}

// Moves no offset to start: the new counter begins at 0 until Rewind or SetInstructionOffset
// places it.
void tExecuteBuffer::SeparateOffsets(uint32_t start) {
    instructionAreaStart = start;
    instructionOffset = &instructionOffsetValue;
}

void tExecuteBuffer::Rewind() {
    *vertexOffsetPtr = vertexAreaStart;
    *instructionOffset = instructionAreaStart;
}

void tExecuteBuffer::Write(const void* record, uint32_t bytes) {
    const uint32_t at = *instructionOffset;
    // Testing at first keeps size - at from wrapping. With size 100 and at 96, 8 bytes do not fit
    // in the 4 left; the offset still goes to 104, so later writes are dropped too.
    if (data && at <= size && bytes <= size - at)
        std::memcpy(data + at, record, bytes);
    *instructionOffset = at + bytes;
}

void tExecuteBuffer::PutInstruction(uint8_t opcode, uint8_t recordSize, uint16_t count) {
    const D3DINSTRUCTION header{opcode, recordSize, count};
    Write(&header, sizeof header);
}

void tExecuteBuffer::PutExit() {
    PutInstruction(D3DOP_EXIT, 0, 1);
}

void tExecuteBuffer::PutProcessVertices(uint32_t flags, uint16_t start, uint32_t count) {
    const D3DPROCESSVERTICES record{flags, start, start, count, 0};
    Write(&record, sizeof record);
}

void tExecuteBuffer::PutTriangle(uint16_t v) {
    const D3DTRIANGLE t{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2), kAllEdges};
    Write(&t, sizeof t);
}

// For v = 10 and n = 3 the records are (10, 11, 12), (10, 12, 13) and (10, 13, 14), the first
// carrying a count of 2. A convex polygon of k vertices needs n = k - 2.
void tExecuteBuffer::PutTriangleFan(uint16_t v, int n) {
    if (n < 1)
        return;
    const D3DTRIANGLE first{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2),
                            static_cast<uint16_t>(kAllEdges + D3DTRIFLAG_STARTFLAT(n - 1))};
    Write(&first, sizeof first);
    for (int i = 1; i < n; ++i) {
        const D3DTRIANGLE next{v, static_cast<uint16_t>(v + i + 1), static_cast<uint16_t>(v + i + 2),
                               kFanContinues};
        Write(&next, sizeof next);
    }
}

void tExecuteBuffer::PutState(uint32_t type, uint32_t value) {
    const D3DSTATE state{type, value};
    Write(&state, sizeof state);
}

void tExecuteBuffer::PutTextureHandle(uint32_t handle) {
    PutInstruction(D3DOP_STATERENDER, sizeof(D3DSTATE), 1);
    PutState(D3DRENDERSTATE_TEXTUREHANDLE, handle);
}

// Leaves the offset alone, so the caller points it at the header with SetInstructionOffset first
// and puts it back afterwards.
void tExecuteBuffer::SetCount(uint16_t n) {
    const uint32_t at = *instructionOffset;
    if (data && at <= size && sizeof(D3DINSTRUCTION) <= size - at)
        std::memcpy(data + at + offsetof(D3DINSTRUCTION, wCount), &n, sizeof n);
}

void tExecuteBuffer::SetExecuteData(uint32_t vertexOffset_, uint32_t vertexCount, uint32_t instructionOffset_,
                                    uint32_t instructionLength) {
    if (!executeBuffer)
        return;
    D3DEXECUTEDATA execute{};
    execute.dwSize = sizeof(D3DEXECUTEDATA);
    execute.dwVertexOffset = vertexOffset_;
    execute.dwVertexCount = vertexCount;
    execute.dwInstructionOffset = instructionOffset_;
    execute.dwInstructionLength = instructionLength;
    executeBuffer->SetExecuteData(&execute);
}

void tExecuteBuffer::PutVertex(const D3DTLVERTEX& vertex) {
    const uint32_t at = *vertexOffsetPtr;
    if (data && at <= size && sizeof vertex <= size - at)
        std::memcpy(data + at, &vertex, sizeof vertex);
    *vertexOffsetPtr = at + sizeof vertex;
}
