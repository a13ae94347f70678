// Art chunks for the tests of the art loader: written with the stand-in data's own chunk writer.
#pragma once

#include <cstdint>

#include "chunk_writer.h"
#include "engine/art_handlers.h"

namespace arttest {

// A palettised texture chunk: a palette of 256 distinct colours and every texel filled.
inline void WriteTexture(datagen::ChunkWriter& w, const char* name, int16_t width, int16_t height,
                         int16_t bits = 8) {
    w.Begin(ArtChunk::kTexture);
    w.String(name);
    w.U32(0);
    w.I16(width), w.I16(height), w.I16(bits);
    w.Begin(ArtChunk::kPalette);
    for (int i = 0; i < 256; ++i)
        w.U8(uint8_t(i)), w.U8(uint8_t(255 - i)), w.U8(7);
    w.End();
    w.Begin(ArtChunk::kPixels);
    for (int i = 0; i < width * height; ++i)
        w.U8(uint8_t(i * 7));
    w.End();
    w.End();
}

} // namespace arttest
