/*
 * Reads uncompressed BMP files into pictures of plain colours, matches and blits those colours
 * against a limited palette, and writes palettised BMP files. ReadBmp turns indices into colours
 * at once, so later steps work on colours and the palette is a separate vector. An entry's usage
 * count ties the steps together: zero means that PaletteFindOrAdd may overwrite it, so the colours
 * a picture already uses must be counted before new ones are added. WritePalettisedBmp takes
 * ready-made indices and drives the header, palette and bit-packing helpers in file order.
 */
#include "texpatch/picture.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace {

constexpr uint32_t kFileHeaderBytes = 14;
constexpr uint32_t kInfoHeaderBytes = 40;
// Farther than this from its nearest palette colour, a colour is worth a palette entry of its own.
constexpr int kMatchDistance = 5;

// Sum of the channel differences: (100, 100, 100) against (102, 99, 100) gives 3.
int Distance(const PaletteEntry& e, Rgb16 c) {
    return std::abs(e.r - c.r) + std::abs(e.g - c.g) + std::abs(e.b - c.b);
}

bool SameColour(const PaletteEntry& e, Rgb16 c) {
    return e.r == c.r && e.g == c.g && e.b == c.b;
}

Rgb16 ColourOf(const PaletteEntry& e) {
    return {e.r, e.g, e.b};
}

// Bytes from the file's position to its end, or -1 when the file cannot tell.
long BytesLeft(FILE* file) {
    long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    long end = std::ftell(file);
    // The position is put back, so the caller can go on reading where it was.
    if (end < 0 || std::fseek(file, here, SEEK_SET) != 0)
        return -1;
    return end - here;
}

// Seeking past the end of a file is not an error in itself. ReadBmp notices it later, when the
// colour table cannot be read or BytesLeft comes out negative.
bool Skip(FILE* file, uint32_t count) {
    return count == 0 || std::fseek(file, static_cast<long>(count), SEEK_CUR) == 0;
}

// The header fields after the signature, in file order; false at the end of the file.
bool ReadHeaderFields(FILE* file, Picture& p) {
    uint32_t width = 0;
    uint32_t height = 0;
    bool ok = ReadLittleLong(file, &p.fileSize) == 0 && ReadLittleShort(file, &p.reserved1) == 0 &&
              ReadLittleShort(file, &p.reserved2) == 0 && ReadLittleLong(file, &p.dataOffset) == 0 &&
              ReadLittleLong(file, &p.infoSize) == 0 && ReadLittleLong(file, &width) == 0 &&
              ReadLittleLong(file, &height) == 0 && ReadLittleShort(file, &p.planes) == 0 &&
              ReadLittleShort(file, &p.bitsPerPixel) == 0 && ReadLittleLong(file, &p.compression) == 0 &&
              ReadLittleLong(file, &p.imageSize) == 0 && ReadLittleLong(file, &p.xResolution) == 0 &&
              ReadLittleLong(file, &p.yResolution) == 0 && ReadLittleLong(file, &p.coloursUsed) == 0 &&
              ReadLittleLong(file, &p.coloursImportant) == 0;
    // The height is signed in the file: a negative one means that rows are stored top-down.
    // 0xFFFFFFC0, for example, becomes -64.
    p.width = static_cast<int32_t>(width);
    p.height = static_cast<int32_t>(height);
    return ok;
}

} // namespace

// Neither size may be negative, as the casts to size_t would turn it into a huge count. The
// positive height also marks the picture as bottom-up for the header.
void Picture::Allocate(int32_t w, int32_t rows, Rgb16 fill) {
    width = w;
    height = rows;
    pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(rows), fill);
}

// ---------------------------------------------------------------------------------------------------------
// Reading

bool ReadBmp(FILE* file, Picture& p) {
    // Emptied first, so a picture object used before does not keep old colours when reading fails
    // early.
    p.palette.clear();
    p.pixels.clear();
    // At the end of the file ReadBmpByte answers 255, which is neither letter, so an empty file is
    // turned down as not being a BMP.
    int first = ReadBmpByte(file);
    int second = ReadBmpByte(file);
    if (first != 'B' || second != 'M') {
        std::printf("Not a BMP file\n");
        return false;
    }
    p.signature[0] = 'B';
    p.signature[1] = 'M';
    if (!ReadHeaderFields(file, p)) {
        std::printf("EOF in header\n");
        return false;
    }
    if (p.compression != 0) {
        std::printf("Can't handle compressed images, sorry\n");
        return false;
    }
    const uint32_t bits = p.bitsPerPixel;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
        std::printf("Cannot handle %d bit image\n", static_cast<int>(bits));
        return false;
    }
    // INT32_MIN has no positive counterpart in 32 bits; taken as 0 rows, it is refused by the
    // check below.
    const int32_t rows = p.height == INT32_MIN ? 0 : p.Rows();
    if (p.infoSize < kInfoHeaderBytes || p.width <= 0 || rows <= 0 || p.width > kMaxPictureSide ||
        rows > kMaxPictureSide) {
        std::printf("Corrupt BMP file\n");
        return false;
    }
    // The colour table follows the information header, whatever its size.
    uint32_t consumed = kFileHeaderBytes + kInfoHeaderBytes;
    if (!Skip(file, p.infoSize - kInfoHeaderBytes)) {
        std::printf("Corrupt BMP file\n");
        return false;
    }
    consumed += p.infoSize - kInfoHeaderBytes;
    if (bits <= 8) {
        // A count of 0 stands for the full table. At 4 bits, 0 becomes 16, 5 is kept as a short
        // table and 17 is refused.
        const uint32_t most = 1u << bits;
        if (p.coloursUsed == 0)
            p.coloursUsed = most;
        if (p.coloursUsed > most) {
            std::printf("Corrupt BMP file\n");
            return false;
        }
        p.palette.resize(p.coloursUsed);
        for (Rgb16& c : p.palette) {
            uint8_t quad[4];
            if (std::fread(quad, 1, 4, file) != 4) {
                std::printf("EOF in header\n");
                return false;
            }
            // The file stores blue, green, red and a spare byte.
            c = {quad[2], quad[1], quad[0]};
        }
        consumed += p.coloursUsed * 4;
    }
    // Pixel data may not begin inside the headers or the table. With 256 colours and a 40-byte
    // information header, the smallest valid offset is 14 + 40 + 1024 = 1078; a gap beyond that is
    // skipped.
    if (p.dataOffset < consumed) {
        std::printf("Corrupt BMP file\n");
        return false;
    }
    if (!Skip(file, p.dataOffset - consumed)) {
        std::printf("Corrupt BMP file\n");
        return false;
    }

    // Rows are padded to 4 bytes: 61 pixels of 8 bits are 488 bits and take 64 bytes. The total is
    // worked out in 64 bits and held against what is left of the file before memory is asked for,
    // so a short file with large sides in its header is refused here.
    const uint64_t rowBytes = ((static_cast<uint64_t>(p.width) * bits + 31) / 32) * 4;
    const long left = BytesLeft(file);
    if (left < 0 || rowBytes * static_cast<uint64_t>(rows) > static_cast<uint64_t>(left)) {
        std::printf("EOF / read error\n");
        return false;
    }
    // A picture whose file fits on the disk may still not fit in memory, six bytes a pixel.
    try {
        p.pixels.resize(static_cast<size_t>(p.width) * static_cast<size_t>(rows));
    } catch (const std::bad_alloc&) {
        std::printf("out of memory allocating an array\n");
        std::printf("Out of memory\n");
        return false;
    }
    std::vector<uint8_t> row(rowBytes);
    const bool bottomUp = p.height > 0;
    for (int32_t n = 0; n < rows; ++n) {
        if (std::fread(row.data(), 1, row.size(), file) != row.size()) {
            std::printf("EOF / read error\n");
            return false;
        }
        // Memory is top-down whatever the file's order: of 3 bottom-up rows, the first one read
        // goes to y = 2.
        const int32_t y = bottomUp ? rows - 1 - n : n;
        Rgb16* out = &p.At(0, y);
        if (bits == 24) {
            for (int32_t x = 0; x < p.width; ++x)
                out[x] = {row[x * 3 + 2], row[x * 3 + 1], row[x * 3]};
            continue;
        }
        const uint32_t perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        for (int32_t x = 0; x < p.width; ++x) {
            // The leftmost pixel sits in the highest bits. At 4 bits, x = 0 gives a shift of 4 and
            // x = 1 a shift of 0.
            const uint32_t shift = 8 - bits * (x % perByte + 1);
            const uint32_t index = (row[x / perByte] >> shift) & mask;
            // A short colour table can leave indices without an entry; those pixels become black.
            out[x] = index < p.palette.size() ? p.palette[index] : Rgb16{0, 0, 0};
        }
    }
    return true;
}

void ReadBmpPalette(const Picture& picture, int entryCount, std::vector<PaletteEntry>& palette, int* depth,
                    int* colours) {
    // The depth follows from the number of colours in the table, not from the file's bits: 2 give
    // 1, 3 to 16 give 4, and 17 or more give 8. A 24-bit picture has no table and comes back with
    // an empty palette and depth 24.
    const int count = picture.bitsPerPixel <= 8 ? static_cast<int>(picture.palette.size()) : 1 << 24;
    *colours = count;
    palette.assign(static_cast<size_t>(std::max(entryCount, 0)), PaletteEntry{});
    if (count > 256) {
        palette.clear();
        *depth = 24;
        return;
    }
    // Loaded entries start with usage 0, the same as the blank ones after them. Until the
    // picture's pixels have been counted, PaletteFindOrAdd would take them for free entries and
    // overwrite them.
    for (int i = 0; i < count && i < entryCount; ++i)
        SetPaletteEntry(palette[i], picture.palette[i].r, picture.palette[i].g, picture.palette[i].b);
    *depth = count <= 2 ? 1 : count <= 16 ? 4 : 8;
}

// ---------------------------------------------------------------------------------------------------------
// Colour matching

void SetPaletteEntry(PaletteEntry& entry, uint16_t r, uint16_t g, uint16_t b) {
    // Setting a colour also resets the usage, so a caller that wants to keep the entry has to mark
    // it afterwards.
    entry = {r, g, b, 0};
}

int PaletteFind(Rgb16 colour, const std::vector<PaletteEntry>& palette, int last) {
    // `last` is an inclusive index. Cut to the palette's size, it becomes -1 for an empty palette;
    // the loop does not run and the answer is -1.
    last = std::min(last, static_cast<int>(palette.size()) - 1);
    for (int i = 0; i <= last; ++i)
        if (SameColour(palette[i], colour))
            return i;
    return -1;
}

// Answers the distance, not an index; the colour itself goes to `out`. Among equally near entries
// the lowest index wins. With an empty palette the answer is 65535 and `out` is left alone.
int PaletteNearest(Rgb16* out, Rgb16 colour, const std::vector<PaletteEntry>& palette, int last) {
    last = std::min(last, static_cast<int>(palette.size()) - 1);
    int best = 65535;
    for (int i = 0; i <= last; ++i) {
        const int d = Distance(palette[i], colour);
        if (d < best) {
            best = d;
            *out = ColourOf(palette[i]);
        }
    }
    return best;
}

int PaletteFindOrAdd(Rgb16* out, Rgb16 colour, std::vector<PaletteEntry>& palette, int last) {
    last = std::min(last, static_cast<int>(palette.size()) - 1);
    // Goes down from `last` and settles on what it meets first, the colour itself or an unused
    // entry. New colours therefore gather at the top end of the palette, away from a picture's own
    // low entries. With no unused entry and no match the answer is -1 and `out` is not written.
    for (int i = last; i >= 0; --i) {
        PaletteEntry& e = palette[i];
        if (SameColour(e, colour)) {
            *out = colour;
            return i;
        }
        if (e.usage == 0) {
            SetPaletteEntry(e, colour.r, colour.g, colour.b);
            // Marks the entry as taken, so the next new colour goes to another one.
            e.usage = 1;
            *out = colour;
            return i;
        }
    }
    return -1;
}

// Works in two ways. With a text colour the source is a glyph mask: white becomes the text colour
// and the rest is written as transparent, ready for a later blit to skip. Without one it is a
// picture, whose colours are fitted to the palette. The answer is 0 in both.
int BlitPicture(Picture& destination, const Picture& source, std::vector<PaletteEntry>& palette, int last,
                int dx, int dy, int sx, int sy, int width, int height, const Rgb16* textColour) {
    Rgb16 text{};
    if (textColour) {
        // Done once, before the pixels, so that a blit of text takes at most one palette entry. In
        // a full palette the nearest colour stands in.
        if (PaletteFindOrAdd(&text, *textColour, palette, last) < 0)
            PaletteNearest(&text, *textColour, palette, last);
    }
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            // Clipping is done pixel by pixel on both pictures, so a rectangle may hang over an
            // edge of either, and a blank glyph of width 0 draws nothing.
            if (!source.Inside(sx + i, sy + j) || !destination.Inside(dx + i, dy + j))
                continue;
            const Rgb16 colour = source.At(sx + i, sy + j);
            Rgb16& target = destination.At(dx + i, dy + j);
            if (textColour) {
                target = colour == kWhite ? text : kTransparent;
                continue;
            }
            if (colour == kTransparent)
                continue;
            const int exact = PaletteFind(colour, palette, last);
            if (exact >= 0) {
                // The raised count keeps the entry from being given to another colour later.
                palette[exact].usage++;
                target = colour;
                continue;
            }
            Rgb16 matched = colour;
            // A colour at distance 5 or less takes the nearest entry's colour. Against (100, 100,
            // 100), (102, 102, 101) is 5 away and is replaced, while (102, 102, 102) is 6 away and
            // gets its own entry. When no entry is free, `matched` still holds the nearest colour.
            if (PaletteNearest(&matched, colour, palette, last) > kMatchDistance) {
                Rgb16 added;
                if (PaletteFindOrAdd(&added, colour, palette, last) >= 0)
                    matched = added;
            }
            target = matched;
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------------------
// Writing

void InitBmpHeader(Picture& h, int bits, int paletteBytes, int colours) {
    h.signature[0] = 'B';
    h.signature[1] = 'M';
    // Width and height must be set beforehand, since the sizes derive from them. For 64 x 64 at 8
    // bits with 1024 palette bytes, the image takes 4096 bytes and the file 5174.
    const uint32_t rowBytes = ((static_cast<uint32_t>(h.width) * bits + 31) / 32) * 4;
    h.imageSize = rowBytes * static_cast<uint32_t>(h.Rows());
    h.fileSize = static_cast<uint32_t>(paletteBytes) + h.imageSize + kFileHeaderBytes + kInfoHeaderBytes;
    h.reserved1 = 0;
    h.reserved2 = 0;
    h.dataOffset = static_cast<uint32_t>(paletteBytes) + kFileHeaderBytes + kInfoHeaderBytes;
    h.infoSize = kInfoHeaderBytes;
    h.planes = 1;
    h.bitsPerPixel = static_cast<uint16_t>(bits);
    h.compression = 0;
    h.xResolution = 0;
    h.yResolution = 0;
    h.coloursUsed = static_cast<uint32_t>(colours);
    h.coloursImportant = static_cast<uint32_t>(colours);
}

// Field order and widths must match ReadHeaderFields. The chain of && stops at the first failed
// write.
bool WriteBmpHeader(FILE* file, const Picture& h) {
    bool ok = std::fputc(h.signature[0], file) != EOF && std::fputc(h.signature[1], file) != EOF;
    ok = ok && WriteLittleLong(file, h.fileSize) && WriteLittleShort(file, h.reserved1) &&
         WriteLittleShort(file, h.reserved2) && WriteLittleLong(file, h.dataOffset) &&
         WriteLittleLong(file, h.infoSize) && WriteLittleLong(file, static_cast<uint32_t>(h.width)) &&
         WriteLittleLong(file, static_cast<uint32_t>(h.height)) && WriteLittleShort(file, h.planes) &&
         WriteLittleShort(file, h.bitsPerPixel) && WriteLittleLong(file, h.compression) &&
         WriteLittleLong(file, h.imageSize) && WriteLittleLong(file, h.xResolution) &&
         WriteLittleLong(file, h.yResolution) && WriteLittleLong(file, h.coloursUsed) &&
         WriteLittleLong(file, h.coloursImportant);
    return ok;
}

bool WriteBmpPalette(FILE* file, const std::vector<PaletteEntry>& palette, int last) {
    for (int i = 0; i <= last; ++i) {
        // Entries past the end of the palette are written as blanks, so the table has the length
        // that the header and the data offset announce.
        const PaletteEntry e = i < static_cast<int>(palette.size()) ? palette[i] : PaletteEntry{};
        const uint8_t quad[4] = {static_cast<uint8_t>(e.b), static_cast<uint8_t>(e.g),
                                 static_cast<uint8_t>(e.r), 0};
        if (std::fwrite(quad, 1, 4, file) != 4)
            return false;
    }
    return true;
}

// Appends the low `bits` bits of a value n times. The packer carries incomplete bytes from call to
// call: at 4 bits, 0xA is held back, and a following 0x5 completes the byte 0xA5.
bool PackPixelBits(FILE* file, PixelPacker& p, int bits, int n, uint32_t value) {
    // Shifting a 32-bit value by 32 is undefined, hence the separate case.
    const uint32_t mask = bits >= 32 ? ~0u : (1u << bits) - 1;
    for (int i = 0; i < n; ++i) {
        p.accumulator = (p.accumulator << bits) | (value & mask);
        p.bitCount += bits;
        while (p.bitCount >= 8) {
            p.bitCount -= 8;
            if (std::fputc(static_cast<int>((p.accumulator >> p.bitCount) & 0xFF), file) == EOF)
                return false;
            p.byteCount++;
        }
        // Drops the bits already written; fewer than 8 remain, so the shift stays in range.
        p.accumulator &= (1u << p.bitCount) - 1;
    }
    return true;
}

bool EndPixelRow(FILE* file, PixelPacker& p) {
    if (p.bitCount > 0) {
        // Left-over bits move to the high end of the last byte: 101 with a bitCount of 3 is
        // written as 0xA0.
        if (std::fputc(static_cast<int>((p.accumulator << (8 - p.bitCount)) & 0xFF), file) == EOF)
            return false;
        p.byteCount++;
        p.accumulator = 0;
        p.bitCount = 0;
    }
    // The byte count runs on over the whole picture. As each row ends on a multiple of 4, the
    // remainder is still right for the next one.
    while (p.byteCount % 4 != 0) {
        if (std::fputc(0, file) == EOF)
            return false;
        p.byteCount++;
    }
    return true;
}

// Expects width x height indices, top row first, one byte each. An index too large for the depth
// loses its high bits in the packer, so the caller has to choose a depth that covers them all.
bool WritePalettisedBmp(FILE* file, int width, int height, int depth,
                        const std::vector<PaletteEntry>& palette, const uint8_t* indices) {
    const int colours = 1 << depth;
    Picture header;
    header.width = width;
    header.height = height;
    InitBmpHeader(header, depth, colours * 4, colours);
    if (!WriteBmpHeader(file, header) || !WriteBmpPalette(file, palette, colours - 1))
        return false;
    PixelPacker packer;
    // The header's positive height promises the bottom row first.
    for (int y = height - 1; y >= 0; --y) {
        const uint8_t* row = indices + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x)
            if (!PackPixelBits(file, packer, depth, 1, row[x]))
                return false;
        if (!EndPixelRow(file, packer))
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------------------
// Little-endian stdio

int ReadBmpByte(FILE* file) {
    int c = std::fgetc(file);
    if (c == EOF) {
        std::printf("EOF / read error\n");
        // The same value as a real 0xFF byte; only the printed line tells them apart.
        return 255;
    }
    return c;
}

// Answers 0 for success, the opposite of the writers below, which answer true. On a short read
// `out` keeps its old value.
int ReadLittleShort(FILE* file, uint16_t* out) {
    uint8_t b[2];
    if (std::fread(b, 1, 2, file) != 2)
        return -1;
    *out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return 0;
}

int ReadLittleLong(FILE* file, uint32_t* out) {
    // Put together byte by byte, so the result does not depend on the machine's byte order. The
    // casts come before the shifts because a byte of 0x80 or more shifted by 24 would not fit a
    // signed int.
    uint8_t b[4];
    if (std::fread(b, 1, 4, file) != 4)
        return -1;
    *out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return 0;
}

bool WriteLittleShort(FILE* file, uint16_t value) {
    const uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return std::fwrite(b, 1, 2, file) == 2;
}

bool WriteLittleLong(FILE* file, uint32_t value) {
    // Lowest byte first: 1078, which is 0x436, is written as 36 04 00 00.
    const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                          static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return std::fwrite(b, 1, 4, file) == 4;
}
