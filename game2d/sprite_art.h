// game2d's match art as read from its packed containers: sprite frames with their column-coded pixels,
// animation files (a direction header and frames), and the column drawer. Every record is read through the
// container's checked offset table and checked against the bytes it lies in before anything is drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "frontend/bitmap.h"
#include "frontend/packed_container.h"

// Rink units to view pixels: 178 pixels across the half width of 4904, 382 along the half length of 10000.
constexpr int32_t kPixelsAcross = 178;
constexpr int32_t kUnitsAcross = 4904;
constexpr int32_t kPixelsAlong = 382;
constexpr int32_t kUnitsAlong = 10000;

// The pixel value that shades the page pixel under it.
constexpr uint8_t kShadePixel = 199;

// A sprite frame record: x and y offsets of the hot spot, columns, height, the depth adjustment, the stick
// point's offset in rink units, and each column's byte stream.
struct SpriteFrame {
    static constexpr size_t kHeaderSize = 22;
    int16_t xOffset = 0;
    int16_t yOffset = 0; // less 120
    int16_t width = 0;
    int16_t height = 0;
    int16_t verticalAdjust = 0;
    int16_t stickX = 0, stickY = 0;
    const uint8_t* bytes = nullptr; // the record, to the end of its container
    size_t size = 0;
    std::vector<uint32_t> columns; // each column's offset from the record's start, inside `size`
};

// Reads the frame record at the start of `entry` (width columns, each offset inside the entry) and prepares
// it: the stick offsets from pixels to rink units, the y offset less 120, no vertical adjustment. False when
// the record does not fit the entry.
bool ParseSpriteFrame(std::span<const uint8_t> entry, SpriteFrame* out);

// An art file read whole: its image, every entry's frame (where the entry is one) and, for animation
// files, the direction count and direction-table row of its header.
struct ArtFile {
    std::unique_ptr<ContainerImage> image;
    std::string path; // where it was read: an entry that is not what the match takes it for names the file
    std::vector<SpriteFrame> frames; // by entry; an entry that is not a frame has width 0
    std::vector<bool> isFrame;
    uint8_t directions = 1;
    uint8_t row = 6; // the direction table; 6 names no direction

    size_t Count() const { return image ? image->Count() : 0; }
    const SpriteFrame* Frame(size_t entry) const {
        return entry < frames.size() && isFrame[entry] ? &frames[entry] : nullptr;
    }
    // The entry as a bitmap whose rows lie in the image (which the file keeps); null when it is not one,
    // and then the file is named as damaged.
    std::unique_ptr<Bitmap> TakeBitmap(size_t entry);
    // Names the file as damaged when an entry from `first` up to `end` is not a whole sprite frame.
    void CheckFrames(size_t first, size_t end) const;
    std::span<const uint8_t> Entry(size_t entry) const {
        return image ? image->Entry(entry) : std::span<const uint8_t>{};
    }
};

// The direction-table row of an animation header's direction count, or -1 for a count it does not know.
int DirectionRow(int directions);

// Reads an animation file: header entry 0 (directions, row), frames from entry 1 on. Null when the image
// has no header.
std::unique_ptr<ArtFile> ParseAnimationFile(std::unique_ptr<ContainerImage> image);
// Reads a file of mixed entries; the given entries are read as frames.
std::unique_ptr<ArtFile> ParseArtFile(std::unique_ptr<ContainerImage> image,
                                      std::span<const int> frameEntries);

// Draws `width` columns of a frame into a 320 x 240 page at 320 bytes a row: screen columns x, x + 1, ...
// from stored column `firstColumn`, rising when mirrored, else from firstColumn + width - 1 falling. Rows
// start at `top`; rows above 0 are walked without drawing; a column ends at its end code, at row 240 or at
// the end of the record's bytes. Pixels go through `colours`; the shading value through `shade` (without a
// shade table it is drawn as a pixel).
void DrawSpriteColumns(uint8_t* page, int x, int width, int mirror, int firstColumn, int top,
                       const SpriteFrame& frame, const uint8_t* colours, const uint8_t* shade);
