// texpatch's stream over a block of memory, in the file family's slot order, over the engine's memory
// stream: reads and seeks stay inside the block (a read that runs past its end copies what there is, fills
// the rest with zeros, leaves the cursor at the end and answers 0), and a write never grows it.
#pragma once

#include <cstdint>

#include "engine/stream.h"

class MemoryStream : public Stream {
public:
    // Reads the whole of `source` into a block of its own (an empty one when it cannot be had); deletes the
    // source afterwards when asked to.
    MemoryStream(Stream* source, bool deleteSource);
    // Over the caller's block, which it does not own.
    MemoryStream(uint8_t* data, uint32_t size);
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint32_t Size() override { return block.Size(); }
    uint32_t Tell() override { return block.Tell(); }
    int Seek(uint32_t position) override { return block.Seek(position); }
    int Read(void* destination, uint32_t length) override { return block.Read(destination, length); }
    // Writes what fits; answers 0 when not all of it did.
    int Write(const void* source, uint32_t length) override;
    int AtEnd() override { return block.AtEnd(); }
    int IsOpen() override { return 1; }
    // A new stream over [offset, offset + length) of this block, cut to the block; the caller owns it.
    Stream* SubStream(uint32_t offset, uint32_t length) override;

    // False when the source could not be read whole.
    bool Complete() const { return complete; }

private:
    static uint32_t SizeOf(Stream* source) { return source ? source->Size() : 0; }

    tMemoryStream block;
    uint8_t* data; // the block's first byte
    bool complete = true;
};
