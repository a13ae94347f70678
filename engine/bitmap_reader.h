// Readers of palettised pictures, row by row: one 8-bit palette index per pixel, top row first, and the
// palette as red, green, blue triples. BmpReader reads uncompressed Windows bitmaps of 4 or 8 bits.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/stream.h"

class ImageReader {
public:
    virtual ~ImageReader() = default;
    virtual int Open(StreamHandle* handle) = 0;
    // Row 0 is the top of the picture.
    virtual int ReadRow(int row, uint8_t* buffer) = 0;
    virtual int GetPalette(uint8_t* destination) = 0;
    virtual int Close() { return 1; }

    int32_t Width() const { return width; }
    int32_t Height() const { return height; }
    int32_t ColourCount() const { return colourCount; }
    uint16_t BitsPerPixel() const { return bitsPerPixel; }
    uint32_t Failed() const { return failure; }

protected:
    int32_t width = 0;
    int32_t height = 0; // always positive
    uint32_t failure = 0;
    uint16_t bitsPerPixel = 0;
    int32_t colourCount = 0;
};

class BmpReader : public ImageReader {
public:
    BmpReader() = default;
    ~BmpReader() override;
    BmpReader(const BmpReader&) = delete;
    BmpReader& operator=(const BmpReader&) = delete;

    // Takes the handle over (Close, or the reader's end, deletes it). Answers 0 for a missing stream, a file
    // that is not "BM", a bit count other than 4 or 8, a compressed file, and for headers whose sizes do not
    // fit the file.
    int Open(StreamHandle* handle) override;
    // 8 bits: the whole stored row, padding included (the buffer holds RowStride() bytes).
    // 4 bits: Width() indices, high nibble first. Answers 0 for a row outside the picture or a failed read.
    int ReadRow(int row, uint8_t* buffer) override;
    // Copies ColourCount() x 3 bytes: red, green, blue.
    int GetPalette(uint8_t* destination) override;
    int Close() override;

    uint32_t RowStride() const { return rowStride; }
    bool BottomUp() const { return bottomUp != 0; }

    static constexpr uint16_t kTypeBM = 0x4D42;
    static constexpr uint32_t kFileHeaderSize = 14;
    static constexpr uint32_t kInfoHeaderSize = 40;
    // 4-bit rows are unpacked from a work row of this many bytes (pictures up to 2048 pixels wide).
    static constexpr uint32_t kWorkRowSize = 1024;
    // Rows are read from the file this many bytes of them at a time (a row longer than that alone).
    static constexpr uint32_t kReadAhead = 64 * 1024;

private:
    // The stored row's bytes, from the rows read ahead or, for a row longer than they hold, into `direct`.
    // Null when the file's bytes cannot be read.
    const uint8_t* StoredRow(uint32_t fileRow, uint8_t* direct);

    StreamHandle* stream = nullptr;
    uint8_t* palette = nullptr;
    uint32_t dataOffset = 0;
    uint32_t rowStride = 0;
    uint32_t bottomUp = 0;
    // Stored rows [aheadFirst, aheadFirst + aheadRows) as read from the file.
    std::vector<uint8_t> ahead;
    uint32_t aheadFirst = 0;
    uint32_t aheadRows = 0;
};
