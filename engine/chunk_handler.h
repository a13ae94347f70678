// A chunk handler is offered the top-level chunks of a chunk file (LoadChunkFile) and builds what it
// recognises into the inventory.
#pragma once

#include <cstdint>

#include "engine/chunk.h"

class tEntity;

class tChunkHandler {
public:
    enum : int {
        kHandled = 0, // the chunk was this handler's and is done
        kNotMine = 1, // offer it to the next handler
        kAbort = 2,   // end the whole load
    };
    // Answers whether a new object goes into the inventory; null accepts everything.
    using Filter = int (*)(tEntity* object);

    // The reader stands on the chunk's header; walk its children with `tChunkReader child(&reader)`. The
    // art's handlers take the argument as the name of the file being read (a C string), or null.
    virtual int Load(tChunkReader& reader, void* argument) = 0;
    virtual ~tChunkHandler() = default;

    Filter filter = nullptr;
    uint32_t owned = 0; // passed to tInventory::Add

protected:
    bool Accepts(tEntity* object) const { return !filter || filter(object); }
};
