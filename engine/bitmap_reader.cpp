#include "engine/bitmap_reader.h"

#include <cstring>

BmpReader::~BmpReader() {
    // The handle is the reader's from Open on, whether or not its owner remembered to close it.
    Close();
    delete[] palette;
}

int BmpReader::Open(StreamHandle* handle) {
    stream = handle;
    aheadRows = 0;
    if (!handle || !handle->IsOpen()) {
        failure = 1;
        return 0;
    }
    uint64_t fileSize = handle->Size();
    if (fileSize < kFileHeaderSize + kInfoHeaderSize || !handle->Seek(0))
        return 0;

    // File header.
    uint16_t type = handle->ReadU16();
    handle->ReadU32(); // file size as recorded: the real one is what counts
    handle->ReadU32(); // reserved
    uint32_t offset = handle->ReadU32();
    if (type != kTypeBM)
        return 0;

    // Information header. Later versions of it are longer; the palette follows whatever its size says.
    uint32_t infoSize = handle->ReadU32();
    int32_t w = static_cast<int32_t>(handle->ReadU32());
    int32_t h = static_cast<int32_t>(handle->ReadU32());
    handle->ReadU16(); // planes
    uint16_t bits = handle->ReadU16();
    uint32_t compression = handle->ReadU32();
    handle->ReadU32(); // image size
    handle->ReadU32(); // horizontal resolution
    handle->ReadU32(); // vertical resolution
    uint32_t coloursUsed = handle->ReadU32();
    if (bits != 4 && bits != 8)
        return 0;
    if (compression != 0)
        return 0;
    if (infoSize < kInfoHeaderSize || w <= 0 || h == 0 || h == INT32_MIN)
        return 0;

    uint32_t count = bits == 4 ? 16 : 256;
    // The palette stored may be shorter than the depth allows: its colours come first, the rest are black.
    uint32_t stored = coloursUsed == 0 || coloursUsed > count ? count : coloursUsed;
    uint64_t stride =
        bits == 4 ? ((static_cast<uint64_t>(w) + 7) >> 3) * 4 : (static_cast<uint64_t>(w) + 3) & ~3ull;
    if (bits == 4 && stride > kWorkRowSize)
        return 0;
    uint64_t rows = h < 0 ? -static_cast<int64_t>(h) : h;
    uint64_t paletteAt = kFileHeaderSize + static_cast<uint64_t>(infoSize);
    if (paletteAt + stored * 4ull > fileSize)
        return 0;
    if (static_cast<uint64_t>(offset) + stride * rows > fileSize)
        return 0;

    if (!handle->Seek(static_cast<uint32_t>(paletteAt)))
        return 0;
    uint8_t quads[256 * 4] = {};
    if (!handle->Read(quads, stored * 4))
        return 0;
    delete[] palette;
    palette = new uint8_t[count * 3];
    for (uint32_t i = 0; i < count; ++i) {
        palette[i * 3 + 0] = quads[i * 4 + 2];
        palette[i * 3 + 1] = quads[i * 4 + 1];
        palette[i * 3 + 2] = quads[i * 4 + 0];
    }

    width = w;
    height = static_cast<int32_t>(rows);
    bottomUp = h >= 0;
    bitsPerPixel = bits;
    colourCount = static_cast<int32_t>(count);
    dataOffset = offset;
    rowStride = static_cast<uint32_t>(stride);
    return 1;
}

const uint8_t* BmpReader::StoredRow(uint32_t fileRow, uint8_t* direct) {
    if (fileRow - aheadFirst < aheadRows)
        return ahead.data() + static_cast<size_t>(fileRow - aheadFirst) * rowStride;
    const auto readAlone = [&]() -> const uint8_t* {
        if (!stream->Seek(fileRow * rowStride + dataOffset) || !stream->Read(direct, rowStride))
            return nullptr;
        return direct;
    };
    const uint32_t perRead = kReadAhead / rowStride;
    if (perRead <= 1)
        return readAlone();
    // The callers go down the picture, so a bottom-up file is read backwards: the rows read with this one
    // are those stored before it. A seek per row would cost a system call each.
    const uint32_t rows = static_cast<uint32_t>(height);
    uint32_t first = fileRow;
    uint32_t count = perRead < rows - fileRow ? perRead : rows - fileRow;
    if (bottomUp) {
        count = perRead < fileRow + 1 ? perRead : fileRow + 1;
        first = fileRow + 1 - count;
    }
    ahead.resize(static_cast<size_t>(count) * rowStride);
    aheadRows = 0;
    // A file cut short since it was opened still gives the rows it holds.
    if (!stream->Seek(first * rowStride + dataOffset) || !stream->Read(ahead.data(), count * rowStride))
        return readAlone();
    aheadFirst = first;
    aheadRows = count;
    return ahead.data() + static_cast<size_t>(fileRow - first) * rowStride;
}

int BmpReader::ReadRow(int row, uint8_t* buffer) {
    if (!stream || !palette || row < 0 || row >= height)
        return 0;
    uint32_t fileRow = bottomUp ? static_cast<uint32_t>(height - row - 1) : static_cast<uint32_t>(row);
    if (bitsPerPixel == 8) {
        const uint8_t* stored = StoredRow(fileRow, buffer);
        if (stored && stored != buffer)
            std::memcpy(buffer, stored, rowStride);
        return stored != nullptr;
    }

    uint8_t work[kWorkRowSize];
    const uint8_t* stored = StoredRow(fileRow, work);
    if (!stored)
        return 0;
    for (int32_t i = 0; i < width; ++i) {
        uint8_t b = stored[i / 2];
        buffer[i] = (i & 1) ? (b & 0x0F) : (b >> 4);
    }
    return 1;
}

int BmpReader::GetPalette(uint8_t* destination) {
    if (!palette)
        return 0;
    std::memcpy(destination, palette, static_cast<size_t>(colourCount) * 3);
    return 1;
}

int BmpReader::Close() {
    delete stream;
    stream = nullptr;
    aheadRows = 0;
    return 1;
}
