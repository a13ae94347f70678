// The Direct3D stand-in's execute-buffer interpreter and reference rasterizer on arbitrary instruction
// streams. The input is the execute data (four u32: vertex offset, vertex count, instruction offset,
// instruction length) followed by the buffer's bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "shim/machine/d3d.h"

namespace {

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 16)
        return 0;
    D3DEXECUTEDATA execute{};
    execute.dwSize = sizeof execute;
    execute.dwVertexOffset = Word(data);
    execute.dwVertexCount = Word(data + 4) & 0xFFFF; // the device never holds more
    execute.dwInstructionOffset = Word(data + 8);
    execute.dwInstructionLength = Word(data + 12);
    // A copy of its own, so that a read past the buffer's end is one past an allocation of exactly its size.
    const std::vector<uint8_t> buffer(data + 16, data + size);
    shim::d3d::run_scratch_execute(buffer.data(), static_cast<DWORD>(buffer.size()), execute);
    return 0;
}
