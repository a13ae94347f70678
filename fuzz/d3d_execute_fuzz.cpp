// The Direct3D stand-in's execute-buffer interpreter and reference rasterizer on arbitrary instruction
// streams. The input is the execute data (four u32: vertex offset, vertex count, instruction offset,
// instruction length) followed by the buffer's bytes; the target is small, with a depth buffer, and two
// texture handles name a 16-bit texture and a palettised one.
#include <cstdint>
#include <cstring>
#include <vector>

#include "d3d_raster.h"

namespace {

using namespace shim::d3d;

struct Fixture {
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64 * 48 * 2);
    std::vector<uint8_t> depth = std::vector<uint8_t>(64 * 48 * 2);
    std::vector<uint8_t> texels16 = std::vector<uint8_t>(8 * 8 * 2, 0x5A);
    std::vector<uint8_t> texels8 = std::vector<uint8_t>(4 * 4, 3);
    PALETTEENTRY palette[256]{};
    TextureView rgb, indexed;
    TargetView target;

    Fixture() {
        target.pixels = pixels.data();
        target.pitch = 64 * 2;
        target.width = 64;
        target.height = 48;
        target.layout = PixelLayout{16, 0xF800, 0x07E0, 0x001F, 0, nullptr};
        target.depth = depth.data();
        target.depthPitch = 64 * 2;
        target.depthBits = 16;
        rgb.pixels = texels16.data();
        rgb.pitch = 16;
        rgb.width = rgb.height = 8;
        rgb.layout = PixelLayout{16, 0x0F00, 0x00F0, 0x000F, 0xF000, nullptr};
        rgb.keyed = true;
        rgb.keyLow = rgb.keyHigh = 0x5A5A;
        indexed.pixels = texels8.data();
        indexed.pitch = 4;
        indexed.width = indexed.height = 4;
        indexed.layout = PixelLayout{8, 0, 0, 0, 0, palette};
    }
};

const TextureView* LookUp(DWORD handle, void* context) {
    auto* f = static_cast<Fixture*>(context);
    return handle == 1 ? &f->rgb : handle == 2 ? &f->indexed : nullptr;
}

uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Fixture fixture;
    if (size < 16)
        return 0;
    D3DEXECUTEDATA execute{};
    execute.dwSize = sizeof execute;
    execute.dwVertexOffset = Word(data);
    execute.dwVertexCount = Word(data + 4) & 0xFFFF; // the device never holds more
    execute.dwInstructionOffset = Word(data + 8);
    execute.dwInstructionLength = Word(data + 12);
    const std::vector<uint8_t> buffer(data + 16, data + size);
    ExecuteState state;
    ClipRect clip{0, 0, 64, 48};
    RunExecuteBuffer(buffer.data(), buffer.size(), execute, state, fixture.target, clip, LookUp, &fixture);
    return 0;
}
