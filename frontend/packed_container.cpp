#include "frontend/packed_container.h"

#include <cstring>

#include "base/bytes.h"

namespace {

// The fast loop moves whole 16-byte blocks: a code's last block may write up to 15 bytes past its end (bytes
// that later codes write again), and a run of literals reads whole blocks, up to 64 bytes, whatever its
// length. It runs while both buffers have that much room left; the exact loop does the rest.
constexpr size_t kBlock = 16;
constexpr size_t kOutputSlack = 80;    // the longest copy, 66 bytes, in whole blocks
constexpr size_t kInputSlack = 1 + 64; // the code byte and the blocks of the longest literal run

inline void CopyBlock(uint8_t* to, const uint8_t* from) {
    uint8_t block[kBlock];
    std::memcpy(block, from, kBlock);
    std::memcpy(to, block, kBlock);
}

} // namespace

int64_t LzUnpack(uint8_t* output, size_t capacity, const uint8_t* packed, size_t packedSize) {
    if (!packed || (!output && capacity))
        return -1;
    size_t in = 0, out = 0;
    while (packedSize - in >= kInputSlack && capacity - out >= kOutputSlack) {
        const uint8_t b = packed[in++];
        size_t length, distance;
        if (b <= Lz::kShortCopyLast) {
            length = ((b >> 4) & 7) + 2;
            distance = (b & 0x0F) + 1;
        } else if (b <= Lz::kLongCopyLast) {
            length = (b & 0x3F) + 3;
            distance = size_t(packed[in++]) + 1;
        } else if (b <= Lz::kLiteralsLast) {
            length = (b & 0x3F) + 1;
            for (size_t k = 0; k < length; k += kBlock)
                CopyBlock(output + out + k, packed + in + k);
            in += length;
            out += length;
            continue;
        } else {
            return static_cast<int64_t>(out);
        }
        if (distance > out)
            return -1;
        uint8_t* to = output + out;
        const uint8_t* from = to - distance;
        out += length;
        // A block copy is right for its first `distance` bytes: a copy that reaches no further than its
        // source, or whose source lies a whole block back, goes block by block.
        if (distance >= length || distance >= kBlock) {
            for (size_t k = 0; k < length; k += kBlock)
                CopyBlock(to + k, from + k);
        } else if (distance == 1) {
            for (size_t k = 0; k < length; k += kBlock)
                std::memset(to + k, *from, kBlock);
        } else {
            for (size_t i = 0; i < length; ++i)
                to[i] = from[i];
        }
    }
    // A back-reference copies byte by byte, so it may overlap what it writes (distance 1 repeats).
    auto copy = [&](size_t length, size_t distance) {
        if (distance > out || length > capacity - out)
            return false;
        if (distance >= length) {
            std::memcpy(output + out, output + out - distance, length);
            out += length;
            return true;
        }
        for (size_t i = 0; i < length; ++i, ++out)
            output[out] = output[out - distance];
        return true;
    };
    while (in < packedSize) {
        const uint8_t b = packed[in++];
        if (b <= Lz::kShortCopyLast) {
            if (!copy(((b >> 4) & 7) + 2, (b & 0x0F) + 1))
                return -1;
        } else if (b <= Lz::kLongCopyLast) {
            if (in >= packedSize)
                return -1;
            const uint8_t d = packed[in++];
            if (!copy((b & 0x3F) + 3, size_t(d) + 1))
                return -1;
        } else if (b <= Lz::kLiteralsLast) {
            const size_t length = (b & 0x3F) + 1;
            if (length > packedSize - in || length > capacity - out)
                return -1;
            std::memcpy(output + out, packed + in, length);
            in += length;
            out += length;
        } else {
            return static_cast<int64_t>(out);
        }
    }
    return -1; // no end code
}

namespace {

std::unique_ptr<ContainerImage> RefuseContainer(const char** problem, const char* why) {
    if (problem)
        *problem = why;
    return nullptr;
}

} // namespace

std::unique_ptr<ContainerImage> ContainerImage::FromFile(std::vector<uint8_t> file, const char** problem) {
    if (file.size() < 2 || bytes::U16(file.data()) != kPackedMagic)
        return FromImage(std::move(file), problem);
    if (file.size() < kPackedHeaderSize)
        return RefuseContainer(problem, "shorter than its packing header");
    const size_t unpacked = bytes::U32(file.data() + 2);
    const size_t packedSize = file.size() - kPackedHeaderSize;
    // A stated size the code could never reach is refused before anything is allocated for it.
    if (unpacked > packedSize * Lz::kMaxExpansion)
        return RefuseContainer(problem, "its packed code cannot give the size it states");
    std::vector<uint8_t> image(unpacked);
    const int64_t got = LzUnpack(image.data(), image.size(), file.data() + kPackedHeaderSize, packedSize);
    if (got != static_cast<int64_t>(unpacked))
        return RefuseContainer(problem, got < 0 ? "its packed code is corrupt"
                                                : "its packed code gives less than it states");
    return FromImage(std::move(image), problem);
}

std::unique_ptr<ContainerImage> ContainerImage::FromImage(std::vector<uint8_t> image, const char** problem) {
    if (image.size() < 4)
        return RefuseContainer(problem, "shorter than an offset table");
    const uint32_t tableSize = bytes::U32(image.data());
    if (tableSize < 4 || tableSize > image.size())
        return RefuseContainer(problem, "its offset table does not fit it");
    std::unique_ptr<ContainerImage> c(new ContainerImage);
    c->offsets_.resize(tableSize / 4);
    for (size_t i = 0; i < c->offsets_.size(); ++i)
        c->offsets_[i] = bytes::U32(image.data() + 4 * i);
    c->bytes_ = std::move(image);
    return c;
}

std::span<const uint8_t> ContainerImage::Entry(size_t index) const {
    if (index >= offsets_.size() || offsets_[index] >= bytes_.size())
        return {};
    return std::span<const uint8_t>(bytes_).subspan(offsets_[index]);
}

std::span<uint8_t> ContainerImage::MutableEntry(size_t index) {
    if (index >= offsets_.size() || offsets_[index] >= bytes_.size())
        return {};
    return std::span<uint8_t>(bytes_).subspan(offsets_[index]);
}

namespace {

bool NameMatches(const uint8_t* stored, std::string_view wanted) {
    size_t length = 0;
    while (length < kDirectoryNameSize && stored[length])
        ++length;
    if (length != wanted.size())
        return false;
    for (size_t i = 0; i < length; ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : char(c); };
        if (lower(stored[i]) != lower(static_cast<unsigned char>(wanted[i])))
            return false;
    }
    return true;
}

} // namespace

std::span<uint8_t> ContainerImage::MutableFind(std::string_view name) {
    std::span<const uint8_t> found = Find(name);
    if (found.empty())
        return {};
    return std::span<uint8_t>(bytes_).subspan(static_cast<size_t>(found.data() - bytes_.data()));
}

std::span<const uint8_t> ContainerImage::Find(std::string_view name) const {
    if (offsets_.empty())
        return {};
    size_t at = offsets_.back();
    // A table whose last entry is the table itself has no directory.
    if (at == 0 || at < 4 * offsets_.size())
        return {};
    while (at <= bytes_.size() && bytes_.size() - at >= kDirectoryRecordSize) {
        const uint8_t* record = bytes_.data() + at;
        if (record[0] == 0)
            return {};
        if (NameMatches(record, name)) {
            const uint32_t offset = bytes::U32(record + kDirectoryNameSize);
            if (offset >= bytes_.size())
                return {};
            return std::span<const uint8_t>(bytes_).subspan(offset);
        }
        at += kDirectoryRecordSize;
    }
    return {};
}
