/*
 * Copies a source stream into its own block or wraps the caller's bytes, keeping writes and
 * sub-streams within the block's size.
 */
#include "texpatch/memory_stream.h"

#include <cstring>
#include <new>

MemoryStream::MemoryStream(Stream* source, bool deleteSource)
    : block(nullptr, SizeOf(source)), data(block.Data()) {
    const uint32_t wanted = SizeOf(source);
    complete = source && block.Size() == wanted && source->Seek(0) && source->Read(data, wanted);
    if (!complete && data)
        std::memset(data, 0, block.Size());
    if (deleteSource)
        delete source;
}

MemoryStream::MemoryStream(uint8_t* bytes, uint32_t size) : block(bytes, size), data(bytes) {}

int MemoryStream::Write(const void* source, uint32_t length) {
    // With 10 bytes and the cursor at 8, a length of 5 is cut to 2 and the answer is 0.
    const uint32_t room = Size() - Tell();
    const uint32_t n = length < room ? length : room;
    if (n)
        std::memcpy(block.Data(), source, n);
    block.Seek(Tell() + n);
    return n == length;
}

Stream* MemoryStream::SubStream(uint32_t offset, uint32_t length) {
    const uint32_t size = Size();
    if (offset > size)
        offset = size;
    if (length > size - offset)
        length = size - offset;
    // The new stream points into this block, which must outlive it; null when memory runs out.
    return new (std::nothrow) MemoryStream(data + offset, length);
}
