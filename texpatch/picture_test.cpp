/*
 * Exercises the BMP reader, the palette functions, the blitter and the row packer through their
 * public functions. The file tests build a bitmap as bytes, patch header fields by offset, write
 * it to the working directory and read it back with standard output captured, since the exact
 * diagnostics are part of what is checked. The palette tests build pictures and palettes in
 * memory, and within a test the calls share one palette, so later expectations depend on the
 * entries earlier calls took.
 */
#include "texpatch/picture.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <SDL.h>
#include <gtest/gtest.h>

#include "texpatch/testing/texpatch_fixtures.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Clang reports sanitizers through __has_feature, while GCC defines the __SANITIZE_ macros that
// the memory test looks at itself. The conditions are nested because a preprocessor without
// __has_feature could not parse the inner one.
#define TEXPATCH_TEST_SANITIZED 1
#endif
#endif

namespace {

using namespace texpatch_test;

using PictureTest = ScratchFolder;

// Overwrites four bytes in little-endian order, the order of BMP fields: 16384 (0x4000) becomes 00
// 40 00 00. An offset past the end throws from at() instead of growing the file.
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = uint8_t(v >> (8 * i));
}

// Reads bytes as a BMP file; the printed diagnostics come back in `printed`.
bool Read(const Bytes& bytes, Picture& picture, std::string* printed = nullptr) {
    WriteAll("in.bmp", bytes);
    FILE* f = std::fopen("in.bmp", "rb");
    testing::internal::CaptureStdout();
    const bool ok = ReadBmp(f, picture);
    std::fflush(stdout);
    const std::string out = testing::internal::GetCapturedStdout();
    if (printed)
        *printed = out;
    std::fclose(f);
    return ok;
}

// Entries after the listed colours keep usage 0 and so are free: two colours with size 4 give
// usages 1, 1, 0, 0. The list must not be longer than size.
std::vector<PaletteEntry> Entries(std::initializer_list<Rgb16> colours, int size, int usage = 1) {
    std::vector<PaletteEntry> p(size);
    int i = 0;
    for (Rgb16 c : colours)
        p[i++] = {c.r, c.g, c.b, usage};
    return p;
}

// SDL serves as a second, independent decoder, so a mistake shared by the encoder and ReadBmp
// still shows. The widths vary the row padding: 13 pixels of 4 bits fill 7 bytes and are padded to
// 8, while 64 pixels need no padding at any of the three depths.
TEST_F(PictureTest, WrittenBitmapsReadBackAndSdlSeesTheSamePixels) {
    for (int depth : {1, 4, 8}) {
        for (int width : {1, 7, 13, 64}) {
            SCOPED_TRACE(std::to_string(depth) + " bits, " + std::to_string(width) + " wide");
            const Indexed written = Pattern(width, 5, depth);
            const Bytes file = EncodeBmp(written);
            Picture read;
            ASSERT_TRUE(Read(file, read));
            EXPECT_EQ(read.coloursUsed, 1u << depth);
            EXPECT_EQ(read.height, 5) << "rows bottom-up";

            SDL_RWops* rw = SDL_RWFromConstMem(file.data(), int(file.size()));
            // The 1 makes SDL close the stream itself. The stream reads straight from the bytes of
            // file, which must outlive the call.
            SDL_Surface* sdl = SDL_LoadBMP_RW(rw, 1);
            ASSERT_NE(sdl, nullptr) << SDL_GetError();
            SDL_Surface* rgb = SDL_ConvertSurfaceFormat(sdl, SDL_PIXELFORMAT_RGB24, 0);
            ASSERT_NE(rgb, nullptr);
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < width; ++x) {
                    const PaletteEntry& want = written.palette[written.indices[y * width + x]];
                    const Rgb16 got = read.At(x, y);
                    ASSERT_EQ(got, (Rgb16{want.r, want.g, want.b})) << x << "," << y;
                    // SDL may pad its rows, so the row step is pitch and not width * 3.
                    const auto* p = static_cast<const uint8_t*>(rgb->pixels) + y * rgb->pitch + x * 3;
                    ASSERT_EQ((Rgb16{p[0], p[1], p[2]}), got) << "SDL at " << x << "," << y;
                }
            }
            SDL_FreeSurface(rgb);
            SDL_FreeSurface(sdl);
        }
    }
}

TEST_F(PictureTest, RowsFromTheTopAndIndicesPastTheColourTable) {
    Indexed p = Pattern(4, 3, 8);
    Bytes file = EncodeBmp(p);
    // The same picture stored top-down: negative height, rows in file order.
    Bytes topDown = file;
    // Offset 22 holds the height; -3 is stored in two's complement as FD FF FF FF.
    Put32(topDown, 22, uint32_t(-3));
    for (int y = 0; y < 3; ++y)
        std::copy_n(file.begin() + 1078 + (2 - y) * 4, 4, topDown.begin() + 1078 + y * 4);
    // The pixels start at 14 + 40 + 256 * 4 = 1078, and 4 one-byte pixels need no padding, so
    // whole rows can be swapped 4 bytes at a time.
    Picture a, b;
    ASSERT_TRUE(Read(file, a));
    ASSERT_TRUE(Read(topDown, b));
    EXPECT_EQ(a.pixels, b.pixels);

    // 16 colours in the table, index 200 in the pixels.
    Bytes few = file;
    // Offset 46 is the count of colours used. Cutting the table to 16 entries moves the pixels to
    // 54 + 64 = 118, so the data offset at 10 has to change with it.
    Put32(few, 46, 16);
    few.erase(few.begin() + 54 + 16 * 4, few.begin() + 1078);
    Put32(few, 10, 54 + 16 * 4);
    // The first stored byte belongs to the bottom row, which is why the check below looks at (0,
    // 2).
    few[54 + 16 * 4] = 200;
    Picture c;
    ASSERT_TRUE(Read(few, c));
    EXPECT_EQ(c.palette.size(), 16u);
    EXPECT_EQ(c.At(0, 2), (Rgb16{0, 0, 0})) << "an index past the table is black";
}

TEST_F(PictureTest, BitmapsThatCannotBeReadWholeAreRefused) {
    const Bytes good = EncodeBmp(Pattern(4, 3, 8));
    // Patches a copy, so the cases stay independent. The byte count matters for narrow fields:
    // four bytes at 28 would also overwrite the compression field at 30.
    auto with = [&](size_t at, uint32_t v, int bytes = 4) {
        Bytes b = good;
        for (int i = 0; i < bytes; ++i)
            b[at + i] = uint8_t(v >> (8 * i));
        return b;
    };
    // Each message is compared whole, which shows which check refused the file. The good file has
    // 1078 + 12 = 1090 bytes: 60 bytes end 6 bytes into the colour table, and an offset of 100
    // points inside that table, which ends at 1078.
    const struct {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"not BM", with(0, 'X', 1), "Not a BMP file\n"},
        {"cut in the header", Bytes(good.begin(), good.begin() + 30), "EOF in header\n"},
        {"cut in the colour table", Bytes(good.begin(), good.begin() + 60), "EOF in header\n"},
        {"compressed", with(30, 1), "Can't handle compressed images, sorry\n"},
        {"16 bits", with(28, 16, 2), "Cannot handle 16 bit image\n"},
        {"offset inside the colour table", with(10, 100), "Corrupt BMP file\n"},
        {"more colours than 8 bits hold", with(46, 300), "Corrupt BMP file\n"},
        {"no width", with(18, 0), "Corrupt BMP file\n"},
        {"huge height", with(22, 0x7FFFFFFF), "Corrupt BMP file\n"},
        {"pixels cut short", Bytes(good.begin(), good.end() - 1), "EOF / read error\n"},
        {"an empty file", Bytes{}, "EOF / read error\nEOF / read error\nNot a BMP file\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p;
        std::string printed;
        EXPECT_FALSE(Read(c.file, p, &printed));
        EXPECT_EQ(printed, c.message);
    }
}

// A picture that passes every check of its file but whose pixels cannot be had (a 16384-square picture of
// 1 bit a pixel, 32 MB on the disk, 1.5 GB in memory, in a child held to a few hundred MB) is refused with
// the reader's message; the program reading it goes on.
TEST_F(PictureTest, APictureTooLargeForMemoryIsRefused) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || defined(TEXPATCH_TEST_SANITIZED)
    GTEST_SKIP() << "a sanitizer's shadow memory takes no limit on the address space";
#else
    Indexed small = Pattern(8, 8, 1);
    Bytes file = EncodeBmp(small);
    const uint32_t side = 16384;
    Put32(file, 18, side);
    Put32(file, 22, side);
    const size_t pixelsAt = file.size() - 8 * 4; // rows of 4 bytes for 8 pixels of 1 bit
    file.resize(pixelsAt);
    WriteAll("huge.bmp", file);
    // The file gets its full length, 2048 bytes for each of 16384 rows, so that the refusal comes
    // from the allocation and not from missing pixel data.
    std::filesystem::resize_file("huge.bmp", pixelsAt + size_t(side / 8) * side);

    // The address space limit holds for a whole process, so a child takes it and the test program
    // keeps its own memory.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        // RLIMIT_AS also counts what is already mapped, so the limit is the current size, the
        // first number in statm, plus 400 MB.
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(400) << 20);
        const rlimit limit{room, room};
        if (pages == 0 || setrlimit(RLIMIT_AS, &limit) != 0 || !std::freopen("said.txt", "w", stdout))
            _exit(2);
        FILE* f = std::fopen("huge.bmp", "rb");
        Picture picture;
        const bool read = f && ReadBmp(f, picture);
        // _exit does not flush stdio buffers, so without this the messages could be missing from
        // said.txt.
        std::fflush(stdout);
        // 0 means refused, 1 read and 2 a failed setup. A file that did not open also gives 0, and
        // only the comparison of said.txt tells that apart.
        _exit(read ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    const Bytes said = ReadAll("said.txt");
    EXPECT_EQ(std::string(said.begin(), said.end()), "out of memory allocating an array\nOut of memory\n");
#endif
}

TEST(PaletteTest, OutputDepthFollowsTheColourCount) {
    // The depth follows the size of the table, not the source's own depth: 16 colours at 8 bits
    // give 4, 17 give 8. coloursUsed stays 0 here, so the count cannot come from that field.
    const struct {
        uint16_t bits;
        int colours;
        int depth;
    } cases[] = {{8, 256, 8}, {8, 17, 8}, {4, 16, 4}, {8, 16, 4}, {8, 3, 4}, {1, 2, 1}, {24, 0, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colours);
        Picture p;
        p.bitsPerPixel = c.bits;
        p.palette.assign(size_t(c.colours), Rgb16{1, 2, 3});
        std::vector<PaletteEntry> palette;
        int depth = 0, colours = 0;
        ReadBmpPalette(p, 256, palette, &depth, &colours);
        EXPECT_EQ(depth, c.depth);
        EXPECT_EQ(palette.size(), c.depth == 24 ? 0u : 256u);
        if (c.depth != 24) {
            EXPECT_EQ(palette[0].b, 3);
            EXPECT_EQ(palette[0].usage, 0);
        }
    }
}

TEST(PaletteTest, NearestTiesGoLowAndFreeEntriesFillFromTheTop) {
    const auto p = Entries({{10, 10, 10}, {14, 10, 10}}, 2);
    Rgb16 out;
    // Both entries are 2 away from the colour, and index 0 wins the tie.
    EXPECT_EQ(PaletteNearest(&out, {12, 10, 10}, p, 1), 2);
    EXPECT_EQ(out, (Rgb16{10, 10, 10}));
    EXPECT_EQ(PaletteFind({14, 10, 10}, p, 1), 1);
    EXPECT_EQ(PaletteFind({14, 10, 10}, p, 0), -1) << "only entries up to last";

    std::vector<PaletteEntry> full(256);
    full[255] = {1, 1, 1, 3};
    full[254] = {2, 2, 2, 1};
    full[10] = {7, 7, 7, 1};
    // 255 and 254 are in use with other colours, so 253 is the first free entry on the way down.
    // The last search stops at free entry 252 and never reaches the exact match at 10.
    EXPECT_EQ(PaletteFindOrAdd(&out, {5, 6, 7}, full, 255), 253);
    EXPECT_EQ(full[253].usage, 1);
    EXPECT_EQ(PaletteFindOrAdd(&out, {2, 2, 2}, full, 255), 254) << "an entry met first is taken";
    EXPECT_EQ(PaletteFindOrAdd(&out, {7, 7, 7}, full, 255), 252)
        << "one below the first free one is not seen";
    std::vector<PaletteEntry> busy(2, PaletteEntry{0, 0, 0, 1});
    EXPECT_EQ(PaletteFindOrAdd(&out, {9, 9, 9}, busy, 1), -1);
}

TEST(PaletteTest, BlitsMatchColoursKeepTransparencyAndClip) {
    Picture destination;
    destination.Allocate(4, 2, {0, 0, 0});
    Picture source;
    source.Allocate(3, 1);
    source.At(0, 0) = {100, 100, 100}; // exact
    source.At(1, 0) = kTransparent;
    source.At(2, 0) = {103, 101, 100}; // 4 away from the exact one: snaps to it
    auto palette = Entries({{0, 0, 0}, {100, 100, 100}}, 4);
    BlitPicture(destination, source, palette, 3, 0, 0, 0, 0, 3, 1, nullptr);
    EXPECT_EQ(destination.At(0, 0), (Rgb16{100, 100, 100}));
    EXPECT_EQ(destination.At(1, 0), (Rgb16{0, 0, 0}));
    EXPECT_EQ(destination.At(2, 0), (Rgb16{100, 100, 100}));
    // The usage was 1 and only the exact pixel added to it; the pixel that snapped to this entry
    // was not counted.
    EXPECT_EQ(palette[1].usage, 2);

    source.At(0, 0) = {200, 0, 0}; // far from every entry: takes the free entry at the top
    // The nearest entry is black at distance 200, over the limit of 5. At x = 2 only two of the
    // three source columns fit.
    BlitPicture(destination, source, palette, 3, 2, 1, 0, 0, 3, 1, nullptr);
    EXPECT_EQ(destination.At(2, 1), (Rgb16{200, 0, 0}));
    EXPECT_EQ(palette[3].r, 200);
    EXPECT_EQ(destination.At(3, 1), (Rgb16{0, 0, 0})) << "the transparent pixel";

    // Rectangles reaching past either picture are cut, on every side.
    BlitPicture(destination, source, palette, 3, -2, -1, 0, 0, 8, 8, nullptr);
    // Source column 0 would land at 3 + 5 = 8, past the 4 columns. Neither call may use up palette
    // entry 2, which the text step needs free.
    BlitPicture(destination, source, palette, 3, 3, 1, -5, 0, 20, 3, nullptr);

    // Text mode: white becomes the text colour, anything else transparent.
    Picture glyph;
    glyph.Allocate(2, 1);
    glyph.At(0, 0) = kWhite;
    glyph.At(1, 0) = {254, 255, 255};
    Picture strip;
    strip.Allocate(2, 1, {9, 9, 9});
    const Rgb16 text{0, 0, 200};
    BlitPicture(strip, glyph, palette, 3, 0, 0, 0, 0, 2, 1, &text);
    EXPECT_EQ(strip.At(0, 0), text);
    // Text mode writes the marker over the old {9, 9, 9}, unlike a plain copy, which leaves the
    // destination alone under transparent pixels.
    EXPECT_EQ(strip.At(1, 0), kTransparent);
    EXPECT_EQ(palette[2].b, 200) << "the text colour took the last free entry";
}

TEST(PaletteTest, PackedRowsEndOnWholeBytesAndFourByteBoundaries) {
    char* buffer = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&buffer, &size);
    PixelPacker packer;
    for (uint32_t v : {0x1u, 0x2u, 0x13u})
        ASSERT_TRUE(PackPixelBits(memory, packer, 4, 1, v));
    ASSERT_TRUE(EndPixelRow(memory, packer));
    // The buffer and size of a memory stream are only valid after a flush or close, and the buffer
    // is then the caller's to free.
    std::fclose(memory);
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(uint8_t(buffer[0]), 0x12);
    EXPECT_EQ(uint8_t(buffer[1]), 0x30) << "a value keeps to its 4 bits, and the last pixel sits high";
    EXPECT_EQ(buffer[2], 0);
    std::free(buffer);

    Picture h;
    h.width = 13;
    h.height = 3;
    InitBmpHeader(h, 4, 64, 16);
    // 13 pixels of 4 bits take 7 bytes, padded to 8, for 3 rows.
    EXPECT_EQ(h.imageSize, 8u * 3);
    EXPECT_EQ(h.dataOffset, 64u + 54);
    EXPECT_EQ(h.fileSize, 64u + 24 + 54);
}

} // namespace
