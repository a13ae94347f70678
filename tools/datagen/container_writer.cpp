/*
 * Lays objects out behind a table of 32-bit offsets and can compress the result with a greedy LZ
 * coder. BuildContainerImage reserves the table first, notes each offset as it appends, and fills
 * the table in last. ContainerFile passes an image through unchanged or puts a 6-byte header
 * before the code LzPack makes of it.
 */
#include "container_writer.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace datagen {

namespace {

constexpr size_t kNameSize = 140;
constexpr size_t kRecordSize = 148;

void pad4(Bytes& b) {
    while (b.size() % 4)
        b.push_back(0);
}

} // namespace

Bytes BuildContainerImage(const std::vector<ContainerObject>& objects, bool directory) {
    const size_t entries = objects.size() + (directory ? 1 : 0);
    if (entries == 0)
        throw std::runtime_error("a container needs at least one entry");
    // The table's room is taken up front because offsets count from the image's start: two objects
    // and a directory put the first object at 12.
    Bytes image(4 * entries, 0);
    std::vector<uint32_t> offsets;
    for (const ContainerObject& o : objects) {
        pad4(image);
        offsets.push_back(static_cast<uint32_t>(image.size()));
        image.insert(image.end(), o.bytes.begin(), o.bytes.end());
    }
    if (directory) {
        pad4(image);
        offsets.push_back(static_cast<uint32_t>(image.size()));
        for (size_t i = 0; i < objects.size(); ++i) {
            const std::string& name = objects[i].name;
            // An empty name would read as the end of the directory, so an unnamed object is
            // reachable only through the offset table.
            if (name.empty())
                continue;
            // A name of at most 139 bytes leaves a zero after it in the record.
            if (name.size() >= kNameSize)
                throw std::runtime_error("container name too long: " + name);
            Bytes record(kRecordSize, 0);
            std::memcpy(record.data(), name.data(), name.size());
            for (int k = 0; k < 4; ++k)
                record[kNameSize + k] = static_cast<uint8_t>(offsets[i] >> (8 * k));
            image.insert(image.end(), record.begin(), record.end());
        }
        image.insert(image.end(), kRecordSize, 0); // the empty name ends the directory
    }
    for (size_t i = 0; i < offsets.size(); ++i)
        for (int k = 0; k < 4; ++k)
            image[4 * i + k] = static_cast<uint8_t>(offsets[i] >> (8 * k));
    return image;
}

Bytes LzPack(std::span<const uint8_t> data) {
    constexpr size_t kShortMaxDistance = 16, kShortMaxLength = 9;
    constexpr size_t kLongMaxDistance = 256, kLongMaxLength = 66;
    constexpr size_t kMaxLiterals = 63; // 0xC0-0xFE: 0xFF is the end code
    Bytes out;
    size_t literalStart = 0, i = 0;
    // Literals wait until a match or the end of the data, then go out in runs: 100 of them become
    // 0xFE with 63 bytes and 0xE4 with 37.
    auto flushLiterals = [&](size_t end) {
        while (literalStart < end) {
            const size_t n = std::min(kMaxLiterals, end - literalStart);
            out.push_back(static_cast<uint8_t>(0xC0 | (n - 1)));
            out.insert(out.end(), data.begin() + literalStart, data.begin() + literalStart + n);
            literalStart += n;
        }
    };
    while (i < data.size()) {
        size_t bestLength = 0, bestDistance = 0;
        const size_t maxLength = std::min(kLongMaxLength, data.size() - i);
        for (size_t d = 1; d <= std::min(kLongMaxDistance, i); ++d) {
            size_t n = 0;
            // The match may overlap the bytes being coded, so distance 1 can repeat a single byte
            // many times.
            while (n < maxLength && data[i + n] == data[i + n - d])
                ++n;
            // A nearer match of the same length packs into the shorter code.
            if (n > bestLength) {
                bestLength = n;
                bestDistance = d;
                if (n == maxLength)
                    break;
            }
        }
        const bool shortFits = bestDistance <= kShortMaxDistance;
        // A match of 2 fits only the one-byte code, as the long code's lengths start at 3.
        if (bestLength >= 3 || (bestLength == 2 && shortFits)) {
            flushLiterals(i);
            if (shortFits && bestLength <= kShortMaxLength) {
                // Length 5 at distance 3 gives 0x32; the top bit stays clear, which tells this
                // code from the others.
                out.push_back(static_cast<uint8_t>(((bestLength - 2) << 4) | (bestDistance - 1)));
            } else {
                // Length 20 at distance 100 gives 0x91 0x63.
                out.push_back(static_cast<uint8_t>(0x80 | (bestLength - 3)));
                out.push_back(static_cast<uint8_t>(bestDistance - 1));
            }
            i += bestLength;
            literalStart = i;
        } else {
            ++i;
        }
    }
    flushLiterals(data.size());
    out.push_back(0xFF);
    return out;
}

Bytes ContainerFile(const Bytes& image, bool packed) {
    if (!packed)
        return image;
    Bytes file;
    put_u16(file, 0xFACE);
    put_u32(file, static_cast<uint32_t>(image.size()));
    const Bytes code = LzPack(image);
    file.insert(file.end(), code.begin(), code.end());
    return file;
}

} // namespace datagen
