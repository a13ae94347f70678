// Writes the engine's chunk files: nested chunks of a u16 id and a u32 size counted from the chunk's first
// byte (the 6-byte header and all nested chunks included), then the body. Little-endian throughout.
//
//   ChunkWriter w;
//   w.Begin(0xFF00);            // the root
//   w.Begin(0x3020);            // a material
//   w.String("ice"); w.U32(0);
//   w.End(); w.End();
//   datagen::write_file(path, w.Bytes());
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "datagen.h"

namespace datagen {

class ChunkWriter {
public:
    // Opens a chunk; its size is filled in by the matching End.
    void Begin(uint16_t id);
    void End();
    // Open chunks left.
    size_t Depth() const { return open_.size(); }

    void U8(uint8_t v) { put_u8(bytes_, v); }
    void U16(uint16_t v) { put_u16(bytes_, v); }
    void I16(int16_t v) { put_u16(bytes_, static_cast<uint16_t>(v)); }
    void U32(uint32_t v) { put_u32(bytes_, v); }
    void Float(float v);
    // u8 length, then the characters without terminator; throws std::length_error past 255 characters.
    void String(std::string_view s);
    void Raw(const void* data, size_t size);
    // A whole chunk of raw bytes.
    void Chunk(uint16_t id, const datagen::Bytes& body);

    // The file so far; throws std::logic_error while chunks are still open.
    const datagen::Bytes& Bytes() const;

private:
    datagen::Bytes bytes_;
    std::vector<size_t> open_;
};

} // namespace datagen
