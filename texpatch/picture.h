// The jersey composer's small picture library: BMP files read into pictures of RGB pixels, rectangles
// copied between pictures with every colour matched into one usage-counting output palette, and palettised
// BMP files written back. Diagnostics go to standard output.
//
// Every header field, size and offset of a file read here is checked against the file: a picture that
// cannot be read whole is refused (ReadBmp answers false) rather than read in part.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

// A pixel: 8-bit colour values in 16-bit fields, so that the marker below is no colour of any picture.
struct Rgb16 {
    uint16_t r = 0;
    uint16_t g = 0;
    uint16_t b = 0;
    bool operator==(const Rgb16&) const = default;
};

// Pixels of this colour are transparent: copies leave the destination under them as it was.
constexpr Rgb16 kTransparent{256, 256, 256};
constexpr Rgb16 kWhite{255, 255, 255};

// One picture: the BMP headers' fields with their widths in the file, the colour table and the pixels.
struct Picture {
    uint8_t signature[2] = {'B', 'M'};
    uint32_t fileSize = 0;
    uint16_t reserved1 = 0;
    uint16_t reserved2 = 0;
    uint32_t dataOffset = 0;
    uint32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0; // as stored: negative for a file whose rows run from the top
    uint16_t planes = 0;
    uint16_t bitsPerPixel = 0;
    uint32_t compression = 0;
    uint32_t imageSize = 0;
    uint32_t xResolution = 0;
    uint32_t yResolution = 0;
    uint32_t coloursUsed = 0;
    uint32_t coloursImportant = 0;

    std::vector<Rgb16> palette; // coloursUsed entries for 1, 4 and 8 bits per pixel; none for 24
    std::vector<Rgb16> pixels;  // rows of width pixels, row 0 the top

    int32_t Rows() const { return height < 0 ? -height : height; }
    Rgb16& At(int32_t x, int32_t y) {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
    }
    const Rgb16& At(int32_t x, int32_t y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x];
    }
    bool Inside(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < Rows(); }
    // Gives the picture width x rows pixels of the colour.
    void Allocate(int32_t w, int32_t rows, Rgb16 fill = {});
};

// A colour of an output palette and how many pixels use it; an entry whose usage is 0 is free.
struct PaletteEntry {
    uint16_t r = 0;
    uint16_t g = 0;
    uint16_t b = 0;
    int32_t usage = 0;
};

// Pictures larger than this either way are refused: no jersey art comes near it.
constexpr int32_t kMaxPictureSide = 16384;

// Reads an open BMP file (uncompressed, 1, 4, 8 or 24 bits per pixel, rows bottom-up or top-down) into the
// picture. A pixel whose index lies past the colour table is black. False, after its message, when the file
// is not a BMP that can be read whole.
bool ReadBmp(FILE* file, Picture& picture);

// The picture's colour table as a new usage-counting palette of entryCount entries (all usages 0; entries
// the picture lacks are free black), and the output depth its colour count calls for: up to 2 colours 1 bit,
// up to 16 4 bits, up to 256 8 bits, more (a picture without a colour table) 24 bits and no palette.
void ReadBmpPalette(const Picture& picture, int entryCount, std::vector<PaletteEntry>& palette, int* depth,
                    int* colours);

void SetPaletteEntry(PaletteEntry& entry, uint16_t r, uint16_t g, uint16_t b);
// The lowest index 0..last whose colour is exactly the colour, or -1.
int PaletteFind(Rgb16 colour, const std::vector<PaletteEntry>& palette, int last);
// The entry 0..last nearest the colour by the sum of the channel differences (ties to the lower index);
// its colour goes to `out` and the distance is the result (65535 when there is no entry).
int PaletteNearest(Rgb16* out, Rgb16 colour, const std::vector<PaletteEntry>& palette, int last);
// Walking from `last` down: an entry of exactly the colour, or the first free entry, which takes the colour
// with usage 1. Its index (its colour to `out`), or -1 when neither is met.
int PaletteFindOrAdd(Rgb16* out, Rgb16 colour, std::vector<PaletteEntry>& palette, int last);

// Copies a width x height rectangle of `source` at (sx, sy) to `destination` at (dx, dy), clipped to both
// pictures. Without a text colour each colour is matched into the palette (exact entries count a use; a
// colour farther than 5 from its nearest entry takes a free entry when there is one); transparent pixels
// leave the destination as it was. With a text colour the source is a glyph mask: white becomes the text
// colour and every other pixel transparent.
int BlitPicture(Picture& destination, const Picture& source, std::vector<PaletteEntry>& palette, int last,
                int dx, int dy, int sx, int sy, int width, int height, const Rgb16* textColour);

// Fills the header fields for writing a picture of `bits` per pixel with `paletteBytes` of colour table
// holding `colours` entries; width and height must be set.
void InitBmpHeader(Picture& header, int bits, int paletteBytes, int colours);
// The 14-byte file header and the 40-byte information header, little-endian. False when a write failed.
bool WriteBmpHeader(FILE* file, const Picture& header);
// Entries 0..last as blue, green, red, 0.
bool WriteBmpPalette(FILE* file, const std::vector<PaletteEntry>& palette, int last);

// Packs pixel values into bytes, the first pixel in a byte's highest bits.
struct PixelPacker {
    int bitCount = 0;       // bits waiting in the accumulator
    uint32_t byteCount = 0; // bytes written since the pixel data began
    uint32_t accumulator = 0;
};
// Appends n pixels of `value` (kept to its `bits` low bits, so that no value spills into its neighbours).
bool PackPixelBits(FILE* file, PixelPacker& packer, int bits, int n, uint32_t value);
// Writes a partly filled byte (its pixels in the high bits) and zero bytes up to a multiple of 4: a row's
// end.
bool EndPixelRow(FILE* file, PixelPacker& packer);

// A whole palettised BMP: headers, a colour table of 1 << depth entries from the palette, and the rows of
// width x height palette indices (row 0 the top) bottom-up. False when a write failed.
bool WritePalettisedBmp(FILE* file, int width, int height, int depth,
                        const std::vector<PaletteEntry>& palette, const uint8_t* indices);

// Little-endian stdio helpers. The readers answer 0, or -1 at the end of the file.
int ReadBmpByte(FILE* file); // 255 at the end of the file
int ReadLittleShort(FILE* file, uint16_t* out);
int ReadLittleLong(FILE* file, uint32_t* out);
bool WriteLittleShort(FILE* file, uint16_t value);
bool WriteLittleLong(FILE* file, uint32_t value);
