// Writes a chunk through a stream handle: Begin puts the id and a size of 0, End goes back and puts the
// size (from the chunk's first byte to the position End finds). Chunks nest by nesting writers.
#pragma once

#include <cstdint>

#include "engine/chunk.h"

class tChunkWriter : public tChunkOf<StreamHandle> {
public:
    tChunkWriter(StreamHandle* handle, uint16_t id);
    // Ends the chunk when it has not been ended.
    virtual ~tChunkWriter();
    tChunkWriter(const tChunkWriter&) = delete;
    tChunkWriter& operator=(const tChunkWriter&) = delete;

    void Begin(uint16_t chunkId);
    void End();
    // False when a write of the header or of the size did not go through.
    bool Ok() const { return ok; }

private:
    bool open = false;
    bool ok = true;
};
