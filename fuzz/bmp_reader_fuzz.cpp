// Feeds arbitrary bytes to the BMP reader as a file: Open must refuse what it cannot read, and every row and
// the palette of what it accepts must read inside the bytes and the buffers.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/bitmap_reader.h"

namespace {

// A file-family stream over the fuzzer's bytes.
class BytesStream : public Stream {
public:
    BytesStream(const uint8_t* d, size_t n) : data(d), size(static_cast<uint32_t>(n)) {}
    uint32_t Size() override { return size; }
    uint32_t Tell() override { return position; }
    int Seek(uint32_t p) override {
        if (p > size)
            return 0;
        position = p;
        return 1;
    }
    int Read(void* destination, uint32_t length) override {
        uint32_t n = length < size - position ? length : size - position;
        std::memcpy(destination, data + position, n);
        position += n;
        return n == length;
    }
    int Write(const void*, uint32_t) override { return 0; }
    int AtEnd() override { return position >= size; }
    int IsOpen() override { return 1; }
    Stream* SubStream(uint32_t, uint32_t) override { return nullptr; }

private:
    const uint8_t* data;
    uint32_t size;
    uint32_t position = 0;
};

void Put(std::vector<uint8_t>& b, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Most raw inputs fail at the first header checks. Half the time the input instead steers the fields of a
// well-formed header (bits, width, height, header size, offset, compression) in front of its remaining
// bytes, so that the row and palette paths are reached with sizes near and past their limits.
std::vector<uint8_t> Shape(const uint8_t* data, size_t size) {
    if (size < 12 || (data[0] & 1))
        return std::vector<uint8_t>(data, data + size);
    uint16_t bits = (data[1] & 1) ? 4 : 8;
    if ((data[1] & 6) == 6)
        bits = data[2]; // now and then any bit count
    int32_t width = static_cast<int16_t>(data[3] | data[4] << 8);
    int32_t height = static_cast<int16_t>(data[5] | data[6] << 8);
    uint32_t infoSize = 40 + (data[7] & 0x7F);
    uint32_t compression = (data[1] & 8) ? data[8] : 0;
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a signed byte, so that the offset also moves back
    int32_t offsetShift = static_cast<int8_t>(data[9]);
    uint32_t colours = bits == 4 ? 16 : 256;
    std::vector<uint8_t> b(14 + infoSize + colours * 4, 0);
    uint32_t offset = static_cast<uint32_t>(static_cast<int64_t>(b.size()) + offsetShift);
    Put(b, 0, 0x4D42, 2);
    Put(b, 10, offset, 4);
    Put(b, 14, infoSize, 4);
    Put(b, 18, static_cast<uint32_t>(width), 4);
    Put(b, 22, static_cast<uint32_t>(height), 4);
    Put(b, 26, 1, 2);
    Put(b, 28, bits, 2);
    Put(b, 30, compression, 4);
    b.insert(b.end(), data + 10, data + size);
    return b;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> file = Shape(data, size);
    auto* handle = new StreamHandle(new BytesStream(file.data(), file.size()), 1);
    BmpReader reader;
    if (reader.Open(handle)) {
        // Exactly what the reader says a row needs: the sanitizers see any byte past it.
        std::vector<uint8_t> row(reader.BitsPerPixel() == 8 ? reader.RowStride()
                                                            : static_cast<size_t>(reader.Width()));
        for (int y = 0; y < reader.Height() && y < 4096; ++y)
            reader.ReadRow(y, row.data());
        reader.ReadRow(reader.Height(), row.data());
        std::vector<uint8_t> palette(static_cast<size_t>(reader.ColourCount()) * 3);
        reader.GetPalette(palette.data());
    }
    reader.Close();
    return 0;
}
