/*
 * Builds chunk files byte by byte and BMP files through the picture library, so that tests can
 * compare the patcher's output with bytes laid out without tChunkWriter. DataFile joins what
 * TextureChunk makes, and Chunk computes each size from the finished body, so nested chunks are
 * built from the inside out. Tests can use bare file names because ScratchFolder changes the
 * current directory before each one.
 */
#include "texpatch/testing/texpatch_fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace texpatch_test {

Bytes ReadAll(const std::filesystem::path& path) {
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

void WriteAll(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Indexed Pattern(int width, int height, int depth) {
    Indexed p{width, height, depth, std::vector<PaletteEntry>(256), {}};
    const int colours = 1 << depth;
    for (int i = 0; i < colours; ++i)
        SetPaletteEntry(p.palette[i], uint16_t(i), uint16_t(255 - i), uint16_t((i * 2) % 256));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.indices.push_back(uint8_t((x * 3 + y * 7) % colours));
    return p;
}

Bytes EncodeBmp(const Indexed& p) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    EXPECT_TRUE(WritePalettisedBmp(memory, p.width, p.height, p.depth, p.palette, p.indices.data()));
    // Closing the stream makes `buffer` and `size` final, so it must come before the copy; the
    // buffer is then the caller's to free.
    std::fclose(memory);
    Bytes bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

namespace {
void Put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}
Bytes Chunk(uint16_t id, const Bytes& body) {
    Bytes b;
    Put16(b, id);
    // The size counts the six header bytes too: an empty body gives 6, a 768-byte palette 774.
    Put32(b, uint32_t(body.size() + 6));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}
} // namespace

Bytes TextureChunk(const std::string& name, uint16_t width, uint16_t height, uint8_t fill) {
    Bytes body(name.begin(), name.end());
    // The length is one byte, so a name may have at most 255 characters.
    body.insert(body.begin(), uint8_t(name.size()));
    Put32(body, 0);
    Put16(body, width);
    Put16(body, height);
    Put16(body, 8);
    Bytes palette(768);
    for (size_t i = 0; i < palette.size(); ++i)
        palette[i] = uint8_t(i + fill);
    const Bytes p = Chunk(0x3011, palette);
    body.insert(body.end(), p.begin(), p.end());
    const Bytes q = Chunk(0x3012, Bytes(size_t(width) * height, fill));
    body.insert(body.end(), q.begin(), q.end());
    return Chunk(0x3010, body);
}

Bytes DataFile(const std::vector<Bytes>& children) {
    Bytes body;
    for (const Bytes& c : children)
        body.insert(body.end(), c.begin(), c.end());
    return Chunk(0xFF04, body);
}

void ScratchFolder::SetUp() {
    std::string pattern = (std::filesystem::temp_directory_path() / "texpatch_test.XXXXXX").string();
    // mkdtemp writes the folder's real name over the XXXXXX in place, so `pattern` is the path
    // afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
}

void ScratchFolder::TearDown() {
    // Leaves the folder first, so that the current directory is not the one being removed.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(dir);
}

} // namespace texpatch_test
