// What the texpatch tests share: a scratch folder of their own, and small pictures and data files built in
// code.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "texpatch/picture.h"

namespace texpatch_test {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const Bytes& bytes);

// A palettised picture: width x height indices (row 0 the top) into a palette of 1 << depth colours.
struct Indexed {
    int width = 0;
    int height = 0;
    int depth = 8;
    std::vector<PaletteEntry> palette;
    std::vector<uint8_t> indices;
};
// index(x, y) = (x * 3 + y * 7) mod colours; colour i = (i, 255 - i, i * 2 mod 256).
Indexed Pattern(int width, int height, int depth);
// The BMP file of a picture, through the picture library's writer.
Bytes EncodeBmp(const Indexed& picture);

// A texture chunk as texpatch writes it, for files built by hand.
Bytes TextureChunk(const std::string& name, uint16_t width, uint16_t height, uint8_t fill);
// A texture data file: the root chunk around the given children.
Bytes DataFile(const std::vector<Bytes>& children);

// Runs each test in a new empty folder that is also the current directory.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::filesystem::path dir;

private:
    std::filesystem::path previous;
};

} // namespace texpatch_test
