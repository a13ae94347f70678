/*
 * Decodes a BMP file held in memory into a Picture of 0x00RRGGBB pixels, top row first. It works
 * forward through the header, the colour masks, the colour table and the pixel rows, and checks
 * that each part lies within the data before reading it. The Picture is made after the size checks
 * have passed, so a header that claims huge dimensions is refused before it costs memory. Any
 * failure gives nothing rather than part of a picture.
 */
#include "gdi/bmp_file.h"

#include <bit>
#include <climits>
#include <cstdint>
#include <vector>

namespace shim::dlg {
namespace {

constexpr size_t kFileHeaderBytes = 14;
constexpr uint32_t kCoreHeaderBytes = 12; // the oldest header: 16-bit sizes, colours of three bytes
constexpr uint32_t kInfoHeaderBytes = 40;
constexpr uint32_t kMaskedHeaderBytes = 52; // a header this long carries the colour masks itself

constexpr uint32_t kUncompressed = 0;
constexpr uint32_t kBitFields = 3;
constexpr uint32_t kAlphaBitFields = 6;

uint32_t le16(const uint8_t* p) {
    return p[0] | p[1] << 8;
}

uint32_t le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// One colour of a 16- or 32-bit pixel, under its mask. Fewer bits than eight are scaled to full range
// rounding down, as the display library scales them, so that a picture looks the same whichever reads it.
class Channel {
public:
    // The shift brings the channel down to bit 0, and top_ is its largest value there. A zero mask
    // needs its own case, since countr_zero would give 32 and shifting by that is undefined; such
    // a channel reads as 0.
    explicit Channel(uint32_t mask)
        : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), top_(mask >> shift_) {}
    uint32_t operator()(uint32_t word) const {
        // For mask 0x03E0 the word 0x4210 gives 16 of 31, and 16 * 255 / 31 = 131. The product is
        // taken in 64 bits because a wide mask would overflow 32.
        return top_ ? static_cast<uint32_t>(uint64_t{(word & mask_) >> shift_} * 255 / top_) : 0;
    }

private:
    uint32_t mask_;
    int shift_;
    uint32_t top_;
};

} // namespace

std::optional<Picture> decode_bmp(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The four extra bytes hold the length of the next header, read just below. They also keep
    // size - kFileHeaderBytes from wrapping.
    if (!bytes || size < kFileHeaderBytes + 4 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const uint32_t headerBytes = le32(bytes + kFileHeaderBytes);
    if ((headerBytes != kCoreHeaderBytes && headerBytes < kInfoHeaderBytes) ||
        headerBytes > size - kFileHeaderBytes)
        return std::nullopt;
    const uint8_t* header = bytes + kFileHeaderBytes;
    const bool core = headerBytes == kCoreHeaderBytes;

    int64_t width, height;
    uint32_t depth, compression = kUncompressed, colours = 0;
    if (core) {
        width = le16(header + 4);
        height = le16(header + 6);
        depth = le16(header + 10);
    } else {
        width = static_cast<int32_t>(le32(header + 4));
        height = static_cast<int32_t>(le32(header + 8));
        depth = le16(header + 14);
        compression = le32(header + 16);
        colours = le32(header + 32);
    }
    const bool topDown = height < 0;
    // In 64 bits the lowest 32-bit height can be negated; it becomes 2147483648 and is refused as
    // more than INT_MAX.
    const int64_t rows = topDown ? -height : height;
    if (width <= 0 || rows == 0 || rows > INT_MAX)
        return std::nullopt;

    // Whatever follows the header: the masks of a short header, then the colour table.
    size_t at = kFileHeaderBytes + headerBytes;
    // The masks used when the file brings none: 5-5-5 for 16 bits, 8-8-8 for 32.
    uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
    if (depth == 32)
        masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    if (compression == kBitFields || compression == kAlphaBitFields) {
        if (depth != 16 && depth != 32)
            return std::nullopt;
        const uint8_t* from = header + kInfoHeaderBytes;
        if (headerBytes < kMaskedHeaderBytes) {
            // The alpha form has a fourth mask, which must be present though its value is not
            // used.
            const size_t maskBytes = compression == kAlphaBitFields ? 16 : 12;
            if (maskBytes > size - at)
                return std::nullopt;
            from = bytes + at;
            at += maskBytes;
        }
        for (int i = 0; i < 3; ++i)
            masks[i] = le32(from + 4 * i);
    } else if (compression != kUncompressed) {
        return std::nullopt;
    }

    std::vector<uint32_t> table;
    if (depth == 1 || depth == 2 || depth == 4 || depth == 8) {
        const uint32_t most = 1u << depth;
        // A count of 0 means a full table, and a larger count is cut to what the depth can index:
        // 300 at 8 bits becomes 256.
        table.resize(colours == 0 || colours > most ? most : colours);
        const size_t entryBytes = core ? 3 : 4;
        // Dividing the bytes that are left avoids a product that could overflow.
        if (table.size() > (size - at) / entryBytes)
            return std::nullopt;
        for (uint32_t& c : table) {
            // Entries are stored blue, green, red; the fourth byte of the longer form is skipped.
            c = uint32_t{bytes[at + 2]} << 16 | uint32_t{bytes[at + 1]} << 8 | bytes[at];
            at += entryBytes;
        }
    } else if (depth != 16 && depth != 24 && depth != 32) {
        return std::nullopt;
    }

    // Rows are padded to whole words.
    const size_t offset = le32(bytes + 10);
    // Three pixels of 24 bits are 72 bits, so (72 + 31) / 32 * 4 = 12 bytes. The width is at least
    // 1, so the stride is at least 4 and can divide below.
    const uint64_t stride = (static_cast<uint64_t>(width) * depth + 31) / 32 * 4;
    // The pixels may start after a gap but not inside the headers. Each row must be present with
    // its padding, the last one too.
    if (offset < kFileHeaderBytes + headerBytes || offset > size ||
        static_cast<uint64_t>(rows) > (size - offset) / stride)
        return std::nullopt;

    Picture picture(static_cast<int>(width), static_cast<int>(rows));
    const Channel red(masks[0]), green(masks[1]), blue(masks[2]);
    // Guarded because shifting by a depth of 32 would be undefined.
    const uint32_t indexMask = depth <= 8 ? (1u << depth) - 1 : 0;
    for (int64_t row = 0; row < rows; ++row) {
        const uint8_t* from = bytes + offset + row * stride;
        uint32_t* to = picture.Row(static_cast<int>(topDown ? row : rows - 1 - row));
        switch (depth) {
        case 24:
            for (int64_t x = 0; x < width; ++x, from += 3)
                to[x] = uint32_t{from[2]} << 16 | uint32_t{from[1]} << 8 | from[0];
            break;
        case 16:
        case 32:
            for (int64_t x = 0; x < width; ++x) {
                const uint32_t word = depth == 16 ? le16(from + 2 * x) : le32(from + 4 * x);
                to[x] = red(word) << 16 | green(word) << 8 | blue(word);
            }
            break;
        default:
            for (int64_t x = 0; x < width; ++x) {
                // The first pixel of a byte is in its high bits.
                const uint64_t bit = static_cast<uint64_t>(x) * depth;
                // At 2 bits, pixel 2 starts at bit 4, so the shift is 8 - 2 - 4 = 2: byte 0x1B
                // gives 6, and masked with 3 gives index 2.
                const uint32_t index = from[bit / 8] >> (8 - depth - bit % 8) & indexMask;
                // A table may be shorter than the depth allows, so an index must be checked
                // against its real length.
                if (index >= table.size())
                    return std::nullopt;
                to[x] = table[index];
            }
        }
    }
    return picture;
}

} // namespace shim::dlg
