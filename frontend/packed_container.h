// The packed resource container of the front-end art (screen archives, swipes, photos, the loading screen)
// and of game2d's match art: an optional LZ-packed image behind the word 0xFACE, then a table of u32 offsets
// counted from the image start whose first entry is the table size, then the objects. An archive of named
// objects keeps the offset of its directory in the last table entry: 148-byte records {name (140 bytes),
// u32 offset, u32 unused} ended by a record with an empty name.
//
// Every reader goes through ContainerImage, which keeps the unpacked bytes and the offset table apart, so
// no address is ever written into the image and every offset is checked against the bytes there are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

constexpr uint16_t kPackedMagic = 0xFACE;
constexpr size_t kPackedHeaderSize = 6; // the magic word and the u32 unpacked size
constexpr size_t kDirectoryRecordSize = 148;
constexpr size_t kDirectoryNameSize = 140;

// LZ control bytes.
namespace Lz {
constexpr uint8_t kShortCopyLast = 0x7F; // 0x00-0x7F: ((b >> 4) & 7) + 2 bytes from (b & 15) + 1 back
constexpr uint8_t kLongCopyLast = 0xBF;  // 0x80-0xBF, d: (b & 0x3F) + 3 bytes from d + 1 back
constexpr uint8_t kLiteralsLast = 0xFE;  // 0xC0-0xFE: (b & 0x3F) + 1 literal bytes follow
constexpr uint8_t kEnd = 0xFF;
// The most bytes one input byte can yield (a long copy: 66 bytes from two input bytes).
constexpr size_t kMaxExpansion = 33;
} // namespace Lz

// Unpacks LZ code into `output`, which holds `capacity` bytes. Returns the number of bytes written, or -1
// when the code is corrupt: a copy reaching before the output's start, output beyond `capacity`, or input
// ending before the end code. Nothing outside either buffer is read or written; the output's bytes past
// the count returned may have been written.
int64_t LzUnpack(uint8_t* output, size_t capacity, const uint8_t* packed, size_t packedSize);

// An unpacked container image with its checked offset table.
class ContainerImage {
public:
    // The image of a container file as read: unpacked when it starts with 0xFACE. Null when the bytes are
    // not a container: packed data that is corrupt or does not give its stated size, a table whose first
    // offset is below 4 or runs past the image; `problem`, when given, then says which.
    static std::unique_ptr<ContainerImage> FromFile(std::vector<uint8_t> file,
                                                    const char** problem = nullptr);
    // An image that is already unpacked; null as above.
    static std::unique_ptr<ContainerImage> FromImage(std::vector<uint8_t> image,
                                                     const char** problem = nullptr);

    // The number of table entries (the first offset / 4).
    size_t Count() const { return offsets_.size(); }
    uint32_t Offset(size_t index) const { return index < offsets_.size() ? offsets_[index] : 0; }

    // The bytes of entry `index`, from its offset to the end of the image; empty for an entry out of the
    // table or whose offset lies at or past the end. The object's own header says how much of it is its.
    std::span<const uint8_t> Entry(size_t index) const;
    std::span<uint8_t> MutableEntry(size_t index);

    // The object of that name in the directory (the last table entry), compared without regard to ASCII
    // case; empty when there is no such name or its offset lies outside the image. A name is at most 140
    // characters; the walk ends at the empty name or at the end of the image.
    std::span<const uint8_t> Find(std::string_view name) const;
    std::span<uint8_t> MutableFind(std::string_view name);

    const std::vector<uint8_t>& Bytes() const { return bytes_; }
    std::vector<uint8_t>& MutableBytes() { return bytes_; }

private:
    ContainerImage() = default;
    std::vector<uint8_t> bytes_;
    std::vector<uint32_t> offsets_;
};
