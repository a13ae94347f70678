/*
 * Turns raw container entries into sprite frames that can be drawn, and paints their column-coded
 * pixels into an 8-bit page. The two file parsers run ParseSpriteFrame over the entries and record
 * in isFrame which ones passed; Frame() then answers from that record, and CheckFrames reports the
 * gaps. Nothing is decoded at load: a frame keeps a pointer into the container's bytes, so the
 * ArtFile holding the image must outlive each copy of its frames. DrawSpriteColumns walks those
 * bytes at draw time, clipping to the page as it goes.
 */
#include "game2d/sprite_art.h"

#include <cstring>
#include <string>

#include "base/bytes.h"
#include "base/damaged_file.h"

namespace {

constexpr int kPageWidth = 320;
constexpr int kPageHeight = 240;
// No frame of a 320-pixel view is wider than this; a larger count is a damaged record.
constexpr int kMaxColumns = 1024;

} // namespace

// Builds the frame in a local and moves it out only once the whole record has passed, so a failed
// parse leaves the caller's frame as it was, with width 0 if it was fresh.
bool ParseSpriteFrame(std::span<const uint8_t> entry, SpriteFrame* out) {
    if (entry.size() < SpriteFrame::kHeaderSize)
        return false;
    const uint8_t* p = entry.data();
    const int16_t width = static_cast<int16_t>(bytes::U16(p + 8));
    if (width < 0 || width > kMaxColumns)
        return false;
    // The header is followed by one 4-byte offset per column: 3 columns need 22 + 12 = 34 bytes.
    const size_t tableEnd = SpriteFrame::kHeaderSize + 4 * static_cast<size_t>(width);
    if (tableEnd > entry.size())
        return false;
    SpriteFrame f;
    f.xOffset = static_cast<int16_t>(bytes::U16(p + 4));
    f.yOffset = static_cast<int16_t>(static_cast<int16_t>(bytes::U16(p + 6)) - 120);
    f.width = width;
    f.height = static_cast<int16_t>(bytes::U16(p + 10));
    f.verticalAdjust = 0;
    const int32_t stickX = static_cast<int16_t>(bytes::U16(p + 18));
    const int32_t stickY = static_cast<int16_t>(bytes::U16(p + 20));
    // Multiplying before dividing keeps the precision, and the product of a 16-bit value fits in
    // 32 bits. The sign flips and the fraction is dropped: 10 pixels give -49040 / 178 = -275
    // units.
    f.stickX = static_cast<int16_t>(stickX * -kUnitsAcross / kPixelsAcross);
    f.stickY = static_cast<int16_t>(stickY * -kUnitsAlong / kPixelsAlong);
    f.bytes = p;
    f.size = entry.size();
    f.columns.resize(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c) {
        const uint32_t offset = bytes::U32(p + SpriteFrame::kHeaderSize + 4 * static_cast<size_t>(c));
        // Only the start of a column is checked here; its length is unknown until it is walked, so
        // the drawer tests each read against size.
        if (offset >= entry.size())
            return false;
        f.columns[static_cast<size_t>(c)] = offset;
    }
    *out = std::move(f);
    return true;
}

int DirectionRow(int directions) {
    switch (directions) {
    case 1:
        return 0;
    case 2:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    case 8:
        return 4;
    case 16:
        return 5;
    default:
        return -1;
    }
}

std::unique_ptr<Bitmap> ArtFile::TakeBitmap(size_t entry) {
    if (!image)
        return nullptr;
    std::unique_ptr<Bitmap> bitmap = Bitmap::Relocate(image->MutableEntry(entry));
    if (!bitmap && !path.empty())
        ReportDamagedFile(
            path.c_str(),
            ("entry " + std::to_string(entry) + " is not a whole picture; it is not drawn").c_str());
    return bitmap;
}

// Frame() is null past the last entry too, so a range that runs beyond the file counts as broken.
// All the failures go into one report, which names the first.
void ArtFile::CheckFrames(size_t first, size_t end) const {
    size_t broken = 0, firstBroken = 0;
    for (size_t i = first; i < end; ++i)
        if (!Frame(i) && broken++ == 0)
            firstBroken = i;
    if (!broken || path.empty())
        return;
    const std::string how = broken == 1
                                ? "entry " + std::to_string(firstBroken) + " is not a whole sprite frame"
                                : "entry " + std::to_string(firstBroken) + " and " +
                                      std::to_string(broken - 1) + " more are not whole sprite frames";
    ReportDamagedFile(path.c_str(), (how + "; not drawn").c_str());
}

std::unique_ptr<ArtFile> ParseAnimationFile(std::unique_ptr<ContainerImage> image) {
    if (!image || image->Count() < 1)
        return nullptr;
    std::span<const uint8_t> header = image->Entry(0);
    if (header.size() < 2)
        return nullptr;
    auto file = std::make_unique<ArtFile>();
    file->directions = header[0];
    // A count of 16 gives row 5 whatever the header stores; a count of 3 is not in the table, so a
    // stored row of 2 is kept and a stored 9 becomes 6.
    const int row = DirectionRow(header[0]);
    // A count the direction tables do not know keeps its stored row; a row past the tables names none.
    file->row = static_cast<uint8_t>(row >= 0 ? row : (header[1] <= 6 ? header[1] : 6));
    const size_t count = image->Count();
    file->frames.resize(count);
    file->isFrame.assign(count, false);
    // Runs from the last entry down to 1; entry 0 is the header and stays marked as no frame.
    for (size_t i = count; i-- > 1;)
        file->isFrame[i] = ParseSpriteFrame(image->Entry(i), &file->frames[i]);
    // Moving the pointer does not move the image itself, so the byte pointers already in the
    // frames stay good.
    file->image = std::move(image);
    return file;
}

std::unique_ptr<ArtFile> ParseArtFile(std::unique_ptr<ContainerImage> image,
                                      std::span<const int> frameEntries) {
    if (!image)
        return nullptr;
    auto file = std::make_unique<ArtFile>();
    const size_t count = image->Count();
    file->frames.resize(count);
    file->isFrame.assign(count, false);
    // Entries outside the file are passed over, and those not listed stay unmarked, so Frame()
    // gives null for them.
    for (int entry : frameEntries)
        if (entry >= 0 && static_cast<size_t>(entry) < count)
            file->isFrame[static_cast<size_t>(entry)] = ParseSpriteFrame(
                image->Entry(static_cast<size_t>(entry)), &file->frames[static_cast<size_t>(entry)]);
    file->image = std::move(image);
    return file;
}

namespace {

// One column's pixels from `at` down the page from `row` (at or below the page's top). The tables' presence
// is fixed for a whole sprite, so each pixel costs one test of its value.
template <bool Mapped, bool Shaded>
void DrawColumn(uint8_t* out, int row, const uint8_t* bytes, size_t at, size_t size, const uint8_t* colours,
                const uint8_t* shade) {
    // A non-zero byte is a pixel; a zero is followed by a count of rows to skip, and a count of
    // zero ends the column. The bytes 5 0 3 7 0 0 draw 5 at row r and 7 at row r + 4. A skip may
    // pass the bottom, so the row is tested before each write.
    while (at < size && row < kPageHeight) {
        const uint8_t v = bytes[at++];
        if (v) {
            // Shading reads the page, so whatever lies under the sprite must be drawn first.
            if (Shaded && v == kShadePixel)
                *out = shade[*out];
            else
                *out = Mapped ? colours[v] : v;
            ++row;
            out += kPageWidth;
            continue;
        }
        if (at >= size)
            break;
        const uint8_t n = bytes[at++];
        if (!n)
            break;
        row += n;
        out += static_cast<size_t>(n) * kPageWidth;
    }
}

} // namespace

void DrawSpriteColumns(uint8_t* page, int x, int width, int mirror, int firstColumn, int top,
                       const SpriteFrame& frame, const uint8_t* colours, const uint8_t* shade) {
    if (!page || width <= 0 || firstColumn < 0)
        return;
    const uint8_t* bytes = frame.bytes;
    const size_t size = frame.size;
    const auto draw = colours ? (shade ? DrawColumn<true, true> : DrawColumn<true, false>)
                              : (shade ? DrawColumn<false, true> : DrawColumn<false, false>);
    // With firstColumn 10 and width 4, the screen columns take stored columns 13, 12, 11, 10, or
    // 10 to 13 when mirrored.
    int column = mirror ? firstColumn : firstColumn + width - 1;
    const int step = mirror ? 1 : -1;
    for (int i = 0; i < width; ++i, column += step) {
        const int sx = x + i;
        // A clipped column is skipped, not ended on, because later ones may still fall inside both
        // the frame and the page.
        if (column < 0 || column >= frame.width || sx < 0 || sx >= kPageWidth)
            continue;
        size_t at = frame.columns[static_cast<size_t>(column)];
        int row = top;
        // Rows above the page: walk the stream without drawing.
        while (row < 0 && at < size) {
            const uint8_t v = bytes[at++];
            if (v) {
                ++row;
                continue;
            }
            if (at >= size)
                break;
            const uint8_t n = bytes[at++];
            if (!n) {
                at = size;
                break;
            }
            // A skip can carry the row past 0: from row -2, a skip of 5 starts the drawing at row
            // 3.
            row += n;
        }
        // A column still above the page has used up its stream.
        if (row < 0)
            continue;
        draw(page + static_cast<size_t>(row) * kPageWidth + sx, row, bytes, at, size, colours, shade);
    }
}
