/*
 * Builds nested chunks in one growing buffer, with a stack holding the start offset of each chunk
 * still open. Begin writes a zero size as a placeholder, and End pops the innermost start and
 * overwrites that placeholder. Chunks must therefore close in the reverse of the order they
 * opened.
 */
#include "chunk_writer.h"

#include <cstring>
#include <stdexcept>

namespace datagen {

void ChunkWriter::Begin(uint16_t id) {
    open_.push_back(bytes_.size());
    U16(id);
    U32(0);
}

void ChunkWriter::End() {
    if (open_.empty())
        throw std::logic_error("chunk writer: End without Begin");
    size_t start = open_.back();
    open_.pop_back();
    size_t size = bytes_.size() - start;
    if (size > UINT32_MAX)
        throw std::length_error("chunk writer: chunk too large");
    // The size field sits just after the two id bytes; a chunk with no body gets 6, stored as 06
    // 00 00 00.
    for (int i = 0; i < 4; ++i)
        bytes_[start + 2 + i] = static_cast<uint8_t>(size >> (8 * i));
}

void ChunkWriter::Float(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    U32(bits);
}

void ChunkWriter::String(std::string_view s) {
    if (s.size() > 255)
        throw std::length_error("chunk writer: string longer than 255 characters");
    U8(static_cast<uint8_t>(s.size()));
    Raw(s.data(), s.size());
}

void ChunkWriter::Raw(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes_.insert(bytes_.end(), p, p + size);
}

void ChunkWriter::Chunk(uint16_t id, const datagen::Bytes& body) {
    Begin(id);
    Raw(body.data(), body.size());
    End();
}

const datagen::Bytes& ChunkWriter::Bytes() const {
    if (!open_.empty())
        throw std::logic_error("chunk writer: chunks still open");
    return bytes_;
}

} // namespace datagen
