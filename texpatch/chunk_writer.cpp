/*
 * Writes a chunk header with a size of 0 and fills the size in once the body is done, at start + 2
 * because the id takes two bytes, then returns the stream to the body's end.
 */
#include "texpatch/chunk_writer.h"

tChunkWriter::tChunkWriter(StreamHandle* handle, uint16_t chunkId) : tChunkOf<StreamHandle>(handle) {
    Begin(chunkId);
}

tChunkWriter::~tChunkWriter() {
    if (size == 0)
        End();
}

void tChunkWriter::Begin(uint16_t chunkId) {
    if (open)
        return;
    id = chunkId;
    size = 0;
    start = stream->Tell();
    ok = stream->WriteU16(id) && stream->WriteU32(0);
    open = true;
}

void tChunkWriter::End() {
    if (!open)
        return;
    const uint32_t position = stream->Tell();
    size = position - start;
    ok = stream->Seek(start + 2) && stream->WriteU32(size) && ok;
    ok = stream->Seek(position) && ok;
    open = false;
}
