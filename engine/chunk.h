// The chunk format of the engine's art files:
//   offset 0  u16 id
//   offset 2  u32 size: the bytes from offset 0 to the chunk's end, header and nested chunks included
//   offset 6  body: the chunk's own fields, then nested chunks until the end
// A chunk file is one root chunk whose body is a sequence of top-level chunks.
//
// The reader works over the engine's tStreamProxy (tChunk, tChunkReader) and over the file family's
// StreamHandle (texpatch walks its data files with it): both have the same typed reads.
//
// Sizes come from outside files and are not trusted. A reader knows the end of what holds it (its parent
// chunk, or the stream) and a header that cannot be right is marked malformed:
//  - fewer than 6 bytes left, or a size below 6: nothing after it can be trusted. The chunk gets id 0 and
//    runs to the end of its parent, and the reader stands there, so the parent's walk ends.
//  - a size past the parent's end: the id is kept and the size is cut at the parent's end.
// On a well-formed file none of this changes anything.
#pragma once

#include <cstdint>

#include "engine/stream.h"

template <class Source> class tChunkOf {
public:
    tChunkOf() : id(0), size(0), start(0), stream(nullptr) {}
    explicit tChunkOf(Source* s) : id(0), size(0), start(0), stream(s) {}

    void SetStream(Source* s) { stream = s; }
    Source* GetStream() const { return stream; }

protected:
    uint16_t id;
    uint32_t size;
    uint32_t start;
    Source* stream;
};

template <class Source> class tChunkReaderOf : public tChunkOf<Source> {
    using tChunkOf<Source>::id;
    using tChunkOf<Source>::size;
    using tChunkOf<Source>::start;
    using tChunkOf<Source>::stream;

public:
    static constexpr uint32_t kHeaderSize = 6;

    // A reader of the chunks at the stream's position, bounded by the end of the stream.
    explicit tChunkReaderOf(Source* s) : tChunkOf<Source>(s), limit(s ? s->Size() : 0), malformed(false) {}
    // A reader of the chunks nested in the parent's current chunk, bounded by its end.
    // Handlers walk a chunk's children with `tChunkReader child(&reader)`.
    explicit tChunkReaderOf(const tChunkReaderOf* parent)
        : tChunkOf<Source>(parent->stream), limit(parent->End()), malformed(false) {}

    uint16_t GetId() const { return id; }
    uint32_t GetSize() const { return size; }
    uint32_t GetStart() const { return start; }
    // The stream position just past the chunk.
    uint32_t End() const { return start + size; }
    // True when the last header read could not be right (see the top of this file).
    bool Malformed() const { return malformed; }

    void ReadHeader() {
        malformed = false;
        start = stream->Tell();
        if (start >= limit || limit - start < kHeaderSize) {
            Broken();
            return;
        }
        id = stream->ReadU16();
        size = stream->ReadU32();
        if (size < kHeaderSize) {
            Broken();
        } else if (size > limit - start) {
            size = limit - start;
            malformed = true;
        }
    }

    void Skip() { stream->Seek(start + size); }

    void Next() {
        if (size != 0)
            stream->Seek(start + size);
        ReadHeader();
    }

    int AtEnd() { return stream->Tell() - start >= size; }

private:
    void Broken() {
        id = 0;
        size = start < limit ? limit - start : 0;
        malformed = true;
        stream->Seek(start + size);
    }

    uint32_t limit; // the end of the parent chunk or of the stream
    bool malformed;
};

using tChunk = tChunkOf<tStreamProxy>;
using tChunkReader = tChunkReaderOf<tStreamProxy>;
