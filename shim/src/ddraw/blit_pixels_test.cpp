/*
 * Draws blits through IDirectDrawSurface::Blt and checks them against a slow scalar model of the
 * same operation. For each pixel depth and shape, paint fills a surface and returns the same
 * values as a Picture, reference_blit applies the expected result to that Picture, and read
 * fetches what Blt really left behind. The Picture must be painted before the blit and the surface
 * read after it, since the comparison covers pixels that should stay untouched as well as those
 * drawn. The choice of masked or sixteen-byte loops is process-wide state, so the test sets it
 * before each pass and puts it back at the end.
 */
#include "ddraw/blit_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "shim/ddraw.h"
#include "shim/machine/ddraw.h"
#include "shim/testing/ddraw_fixture.h"

namespace {

// A width of 75 is no multiple of any vector piece, so full rows end in a partial one: at 8 bits
// 75 = 2 * 32 + 11 for the masked loop and 4 * 16 + 11 for the SSE2 loop; at 32 bits both leave 3
// pixels over.
constexpr int kW = 75, kH = 14;

// A surface's pixels, one value a pixel, as a plain copy that the reference blit works on.
struct Picture {
    int bytes = 2;
    // Values are held zero-extended to 32 bits at any depth, so pictures compare directly as
    // integers.
    std::vector<uint32_t> pixels = std::vector<uint32_t>(kW * kH);
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * kW + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * kW + x]; }
};

// What a blit must do, pixel by pixel: each destination pixel inside the surface takes the source pixel
// its place maps to (by nearest pixel when stretched), read before the blit, unless the value is keyed.
void reference_blit(Picture& dst, const RECT& d, const Picture& src, const RECT& s, const DDCOLORKEY* key) {
    // The scale comes from the unclipped rectangles. With d.left = -5 and equal sizes, the first
    // visible column 0 still takes source column s.left + 5, not s.left.
    const int64_t dw = d.right - d.left, dh = d.bottom - d.top, sw = s.right - s.left, sh = s.bottom - s.top;
    const Picture before = src; // NOLINT(performance-unnecessary-copy-initialization): src may be dst
    for (int y = std::max<int>(d.top, 0); y < std::min<int>(d.bottom, kH); ++y)
        for (int x = std::max<int>(d.left, 0); x < std::min<int>(d.right, kW); ++x) {
            // The offsets from d.left and d.top are never negative here, so the division rounds
            // down as the column table in copy_pixels does. For a destination 1..70 over a source
            // 3..30, x = 10 gives 9 * 27 / 69 = 3, hence source column 6.
            const uint32_t v = before.at(static_cast<int>(s.left + (x - d.left) * sw / dw),
                                         static_cast<int>(s.top + (y - d.top) * sh / dh));
            if (key && v >= key->dwColorSpaceLowValue && v <= key->dwColorSpaceHighValue)
                continue;
            dst.at(x, y) = v;
        }
}

struct Depth {
    int bits;
    DDCOLORKEY key;   // a single value
    DDCOLORKEY range; // a range that reaches past the values of 8 and 16-bit pixels
    DDCOLORKEY other; // a key given with the blit instead of the surface's
};

// The 8-bit range must be cut to 0xF0..0xFF, a span of 0x0F; keeping just the low byte of 0x1234
// would give 0x34, below the low end. The 32-bit range crosses 0x80000000, where a signed
// comparison would order its ends wrongly.
const Depth kDepths[] = {
    {8, {0x00, 0x00}, {0xF0, 0x1234}, {0x5A, 0x5A}},
    {16, {0xF81F, 0xF81F}, {0xFFF0, 0x123456}, {0x0000, 0x0000}},
    {32, {0x00FF00FF, 0x00FF00FF}, {0x7FFFFFF0, 0x80000010}, {0x00000000, 0x00000001}},
};

// kValue and kRange set the key on the source surface; kOverride passes one with the blit while
// the surface holds a different one.
enum class Key { kNone, kValue, kRange, kOverride };

struct BlitCase {
    const char* name;
    RECT dest, source;
    Key key;
    bool sameSurface = false;
    bool clipped = false; // a clipper on the destination: the destination may reach past the surface
};

// Rectangles are left, top, right, bottom, with right and bottom exclusive. The widths pick the
// loop's path: 63 leaves a partial last piece, 16 fits the SSE2 loop exactly, and 7 is narrower
// than its piece at 8 and 16 bits, which sends it to the plain loop. The one-wide case sits in the
// last column, where a wider store would run past the row's pixels.
const BlitCase kCases[] = {
    {"plain", {3, 2, 66, 11}, {5, 1, 68, 10}, Key::kNone},
    {"keyed", {3, 2, 66, 11}, {5, 1, 68, 10}, Key::kValue},
    {"keyed, seven wide", {10, 3, 17, 9}, {0, 0, 7, 6}, Key::kValue},
    {"keyed, one wide", {74, 0, 75, 14}, {0, 0, 1, 14}, Key::kValue},
    {"keyed, sixteen wide", {0, 0, 16, 5}, {40, 8, 56, 13}, Key::kValue},
    {"keyed, whole surface", {0, 0, kW, kH}, {0, 0, kW, kH}, Key::kValue},
    {"range of values keyed", {3, 2, 66, 11}, {5, 1, 68, 10}, Key::kRange},
    {"key given with the blit", {3, 2, 66, 11}, {5, 1, 68, 10}, Key::kOverride},
    {"overlapping, down and right", {6, 4, 60, 13}, {2, 1, 56, 10}, Key::kNone, true},
    {"overlapping, down and right, keyed", {6, 4, 60, 13}, {2, 1, 56, 10}, Key::kValue, true},
    {"overlapping, up and left, keyed", {2, 1, 56, 10}, {6, 4, 60, 13}, Key::kValue, true},
    {"overlapping, up and left", {2, 1, 56, 10}, {6, 4, 60, 13}, Key::kNone, true},
    {"overlapping on the same rows, right", {4, 3, 70, 8}, {1, 3, 67, 8}, Key::kNone, true},
    {"overlapping on the same rows, right, keyed", {4, 3, 70, 8}, {1, 3, 67, 8}, Key::kValue, true},
    {"overlapping on the same rows, left, keyed", {1, 3, 67, 8}, {4, 3, 70, 8}, Key::kValue, true},
    {"apart on one surface, keyed", {0, 0, 20, 5}, {40, 7, 60, 12}, Key::kValue, true},
    {"stretched, keyed", {1, 1, 70, 13}, {3, 2, 30, 7}, Key::kValue},
    {"shrunk", {2, 2, 20, 6}, {0, 0, kW, kH}, Key::kNone},
    {"stretched down only, keyed", {5, 0, 45, 14}, {10, 3, 50, 7}, Key::kValue},
    {"stretched over itself, keyed", {0, 0, 60, 14}, {10, 2, 40, 9}, Key::kValue, true},
    {"clipped left and top, keyed", {-5, -3, 30, 8}, {0, 0, 35, 11}, Key::kValue, false, true},
    {"clipped right and bottom", {50, 9, 90, 20}, {1, 1, 41, 12}, Key::kNone, false, true},
    {"clipped over itself, keyed", {45, -2, 85, 10}, {35, 0, 75, 12}, Key::kValue, true, true},
};

struct BlitPixelsTest : shim::test::DirectDrawFixture {
    // The caller owns the returned reference and must release it.
    IDirectDrawSurface* surface(int bits) {
        DDSURFACEDESC desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = kW;
        desc.dwHeight = kH;
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
        desc.ddpfPixelFormat.dwFlags = bits == 8 ? DDPF_PALETTEINDEXED8 : DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = static_cast<DWORD>(bits);
        desc.ddpfPixelFormat.dwRBitMask = bits == 16 ? 0xF800 : 0xFF0000;
        desc.ddpfPixelFormat.dwGBitMask = bits == 16 ? 0x07E0 : 0x00FF00;
        desc.ddpfPixelFormat.dwBBitMask = bits == 16 ? 0x001F : 0x0000FF;
        IDirectDrawSurface* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        return s;
    }

    // Fills a surface with values around the depth's keys and random ones, and returns them.
    static Picture paint(IDirectDrawSurface* s, const Depth& depth, uint32_t seed) {
        Picture p;
        p.bytes = depth.bits / 8;
        // Shifting a 32-bit one by 32 is undefined, so the full mask is spelled out for that
        // depth.
        const uint32_t top = depth.bits == 32 ? 0xFFFFFFFFu : (1u << depth.bits) - 1;
        // Values on the key bounds and one step outside them catch an off-by-one in the span test.
        // Those that exceed the depth are cut by the mask: 0x1234 becomes 0x34 at 8 bits.
        const uint32_t near[] = {depth.key.dwColorSpaceLowValue,    depth.key.dwColorSpaceLowValue + 1,
                                 depth.range.dwColorSpaceLowValue,  depth.range.dwColorSpaceLowValue - 1,
                                 depth.range.dwColorSpaceHighValue, depth.range.dwColorSpaceHighValue + 1,
                                 depth.other.dwColorSpaceLowValue,  depth.other.dwColorSpaceHighValue + 1};
        std::mt19937 rng(seed);
        // About half the pixels come from the list above, because random 32-bit values alone would
        // practically never hit a key.
        for (uint32_t& v : p.pixels)
            v = (rng() % 2 ? near[rng() % 8] : rng()) & top;
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        // Rows are reached through lPitch, which may be larger than the width in bytes. Copying
        // the first bytes of the 32-bit value stores its low part on a little-endian processor.
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                std::memcpy(static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * p.bytes, &p.at(x, y),
                            static_cast<size_t>(p.bytes));
        s->Unlock(nullptr);
        return p;
    }

    static Picture read(IDirectDrawSurface* s, int bytes) {
        Picture p;
        p.bytes = bytes;
        DDSURFACEDESC d{};
        d.dwSize = sizeof d;
        EXPECT_EQ(s->Lock(nullptr, &d, DDLOCK_WAIT, nullptr), DD_OK);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // The copy fills only one or two bytes at the smaller depths, so the rest must
                // already be zero to match the Picture.
                uint32_t v = 0;
                std::memcpy(&v, static_cast<uint8_t*>(d.lpSurface) + y * d.lPitch + x * bytes,
                            static_cast<size_t>(bytes));
                p.at(x, y) = v;
            }
        s->Unlock(nullptr);
        return p;
    }
};

// Every depth, plain and keyed, every row width the loops treat apart, overlapping, stretched and clipped,
// with and without the masked stores: the whole destination surface must come out as the pixel-by-pixel
// reference makes it.
TEST_F(BlitPixelsTest, EveryDepthAndShapeMatchesThePlainReference) {
    for (const bool masked : {false, true}) {
        // Asking for masked stores answers false where the processor lacks them, which skips that
        // pass; the pass with false runs on any machine.
        if (shim::dd::use_masked_blits(masked) != masked)
            continue;
        for (const Depth& depth : kDepths)
            for (const BlitCase& c : kCases) {
                SCOPED_TRACE(testing::Message()
                             << depth.bits << " bits, " << c.name << (masked ? ", masked" : ""));
                IDirectDrawSurface* dst = surface(depth.bits);
                IDirectDrawSurface* src = c.sameSurface ? dst : surface(depth.bits);
                // Different seeds keep the two surfaces apart, so a keyed pixel drawn by mistake
                // shows up as a difference. On one surface the source is a copy of the pixels from
                // before the blit.
                Picture want = paint(dst, depth, 1);
                const Picture source = c.sameSurface ? want : paint(src, depth, 2);
                IDirectDrawClipper* clipper = nullptr;
                if (c.clipped) {
                    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
                    ASSERT_EQ(dst->SetClipper(clipper), DD_OK);
                }
                DWORD flags = DDBLT_WAIT;
                DDBLTFX fx{};
                fx.dwSize = sizeof fx;
                const DDCOLORKEY* key = nullptr;
                if (c.key == Key::kValue || c.key == Key::kRange) {
                    DDCOLORKEY k = c.key == Key::kValue ? depth.key : depth.range;
                    // Without DDCKEY_COLORSPACE, DirectDraw takes a key as a single value, so a
                    // range needs the flag.
                    ASSERT_EQ(
                        src->SetColorKey(DDCKEY_SRCBLT | (c.key == Key::kRange ? DDCKEY_COLORSPACE : 0), &k),
                        DD_OK);
                    key = c.key == Key::kValue ? &depth.key : &depth.range;
                    flags |= DDBLT_KEYSRC;
                } else if (c.key == Key::kOverride) {
                    // The surface gets a key that must lose to the one in fx. Both keys' values
                    // occur in the painted pixels, so using the wrong one changes the picture.
                    ASSERT_EQ(src->SetColorKey(DDCKEY_SRCBLT, const_cast<DDCOLORKEY*>(&depth.key)), DD_OK);
                    fx.ddckSrcColorkey = depth.other;
                    key = &depth.other;
                    flags |= DDBLT_KEYSRCOVERRIDE;
                }
                // Blt takes pointers to non-const rectangles, so it gets copies and the reference
                // works from the untouched case.
                RECT d = c.dest, s = c.source;
                ASSERT_EQ(dst->Blt(&d, src, &s, flags, &fx), DD_OK);
                reference_blit(want, c.dest, source, c.source, key);
                const Picture got = read(dst, depth.bits / 8);
                // The whole surface is compared, so a store outside the destination rectangle
                // fails too.
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        ASSERT_EQ(got.at(x, y), want.at(x, y)) << "at " << x << ", " << y;
                if (clipper)
                    clipper->Release();
                // With one surface both pointers share a single reference, which must be released
                // only once.
                if (src != dst)
                    src->Release();
                dst->Release();
            }
    }
    shim::dd::use_masked_blits(true);
}

} // namespace
