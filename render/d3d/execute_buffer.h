// An execute buffer of d3draster and the instructions it writes. A batch buffer keeps its vertices at the
// front and its instructions after them, each written at its own offset; the render-state buffer writes
// instructions only, from byte 0.
#pragma once

#include <cstdint>

#include "shim/d3d.h"

class tExecuteBuffer {
public:
    tExecuteBuffer(IDirect3DDevice* device, uint32_t size);
    virtual ~tExecuteBuffer();
    tExecuteBuffer(const tExecuteBuffer&) = delete;
    tExecuteBuffer& operator=(const tExecuteBuffer&) = delete;

    // Null when the buffer could not be made or locked.
    uint8_t* Lock();
    void Unlock();
    // A batch buffer writes its instructions after its vertices, from `start`.
    void SeparateOffsets(uint32_t start);
    void Rewind();

    void PutInstruction(uint8_t opcode, uint8_t size, uint16_t count);
    void PutExit();
    void PutProcessVertices(uint32_t flags, uint16_t start, uint32_t count);
    void PutTriangle(uint16_t v);
    // n triangles of a fan around vertex v.
    void PutTriangleFan(uint16_t v, int n);
    void PutState(uint32_t type, uint32_t value);
    void PutTextureHandle(uint32_t handle);
    // The count of the instruction whose header lies at the instruction offset.
    void SetCount(uint16_t n);
    void SetExecuteData(uint32_t vertexOffset, uint32_t vertexCount, uint32_t instructionOffset,
                        uint32_t instructionLength);
    // Copies a vertex to the vertex offset and moves it on.
    void PutVertex(const D3DTLVERTEX& vertex);

    bool Locked() const { return locked != 0; }
    // Locked with its memory in hand: what is written now lands in the buffer.
    bool Writable() const { return data != nullptr; }
    bool Valid() const { return executeBuffer != nullptr; }
    uint32_t Size() const { return size; }
    uint32_t VertexOffset() const { return vertexOffset; }
    uint32_t InstructionOffset() const { return *instructionOffset; }
    void SetInstructionOffset(uint32_t offset) { *instructionOffset = offset; }
    uint32_t InstructionAreaStart() const { return instructionAreaStart; }
    IDirect3DExecuteBuffer* Buffer() const { return executeBuffer; }

private:
    // Writes `bytes` at the instruction offset, when they fit in the locked buffer.
    void Write(const void* record, uint32_t bytes);

    int32_t locked = 0;
    uint32_t* vertexOffsetPtr;
    uint32_t* instructionOffset;
    uint32_t vertexOffset = 0;
    uint32_t instructionOffsetValue = 0;
    uint32_t vertexAreaStart = 0;
    uint32_t instructionAreaStart = 0;
    uint32_t size;
    uint8_t* data = nullptr;
    IDirect3DExecuteBuffer* executeBuffer = nullptr;
    D3DEXECUTEBUFFERDESC description{};
};
