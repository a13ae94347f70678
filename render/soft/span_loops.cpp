/*
 * Draws one horizontal run of textured 16-bit pixels, with a separate loop instance for each
 * texture size. A size index picks the instance from one of four tables, by texel width and by
 * whether the loop is keyed. Row step, texel base and palette row come from the shared
 * g_SpanState, so they must be set before a call. The run recorder works for any size, taking its
 * masks from that state too.
 */
#include "render/soft/span_loops.h"

#include <array>
#include <utility>

SpanState g_SpanState;

namespace {

// One loop of the family. The masks are constants of the instance, so the pixel loop holds no size test.
template <int Group, int Log2W, int Log2H>
uint16_t* SpanLoopOf(uint16_t* dest, int32_t count, uint32_t u, uint32_t v, uint32_t du) {
    constexpr uint32_t kUMask = (uint32_t(1) << (Log2W + 16)) - 1;
    // Row bits sit directly above the column bits, so masked v joined with u and shifted down 16
    // gives row * width + column. For 4 x 2 the masks are 0x3FFFF and 0x40000. At 256 x 256 the
    // shift wraps to 0 and the subtraction still gives 0xFF000000.
    constexpr uint32_t kVMask = ((uint32_t(1) << (Log2W + 16)) << Log2H) - (uint32_t(1) << (Log2W + 16));
    return SpanPixels<Group>(dest, count, u, v, du, uint32_t(g_SpanState.vStep), kUMask, kVMask,
                             g_SpanState.texelBase, g_SpanState.paletteRow);
}

// Entry 19 has 19 / 8 = 2 and 19 mod 8 = 3, so it serves 8 x 16.
template <int Group, std::size_t... I> constexpr auto MakeSpanTable(std::index_sequence<I...>) {
    // Entry i serves w = 2 << (i / 8) and h = 2 << (i mod 8).
    return std::array<SpanLoop, sizeof...(I)>{&SpanLoopOf<Group, int(I / 8) + 1, int(I % 8) + 1>...};
}

} // namespace

const std::array<SpanLoop, kSpanSizes> SpanTable16 =
    MakeSpanTable<kGroup16>(std::make_index_sequence<kSpanSizes>());
const std::array<SpanLoop, kSpanSizes> SpanTable16Keyed =
    MakeSpanTable<kGroup16Keyed>(std::make_index_sequence<kSpanSizes>());
const std::array<SpanLoop, kSpanSizes> SpanTable8 =
    MakeSpanTable<kGroup8>(std::make_index_sequence<kSpanSizes>());
const std::array<SpanLoop, kSpanSizes> SpanTable8Keyed =
    MakeSpanTable<kGroup8Keyed>(std::make_index_sequence<kSpanSizes>());

// The index is not checked: it must be from 0 to kSpanSizes - 1.
uint16_t* DispatchSpan16(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                         uint32_t du) {
    return SpanTable16[sizeIndex](dest, count, u, v, du);
}
uint16_t* DispatchSpan16Keyed(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                              uint32_t du) {
    return SpanTable16Keyed[sizeIndex](dest, count, u, v, du);
}
uint16_t* DispatchSpan8(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                        uint32_t du) {
    return SpanTable8[sizeIndex](dest, count, u, v, du);
}
uint16_t* DispatchSpan8Keyed(int32_t sizeIndex, uint16_t* dest, int32_t count, uint32_t u, uint32_t v,
                             uint32_t du) {
    return SpanTable8Keyed[sizeIndex](dest, count, u, v, du);
}

// Runs are stored as pairs of first and last column, both inclusive and counted from runRowStart,
// not dest. With dest at column 10 and opaque pixels at 11, 12, 14 and 15, the list is 11, 12, 14,
// 15 and the result 2. An odd count can need count + 1 entries.
uint32_t SpanKeyedRecordRuns(uint16_t* runRowStart, uint32_t* runList, uint16_t* dest, int32_t count,
                             uint32_t u, uint32_t v, uint32_t du) {
    SpanState& s = g_SpanState;
    s.runRowStart = runRowStart;
    s.runListCursor = runList;
    s.runCount = 0;
    const uint32_t uMask = s.uWrapMask;
    const uint32_t vMask = s.vRowMask;
    const uint32_t vStep = uint32_t(s.vStep);
    bool inside = false;
    for (int32_t i = 0; i < count; ++i, ++dest) {
        // Wrapped before the merge, or a carry out of u would change the row.
        u &= uMask;
        const uint32_t index = ((v & vMask) | u) >> 16;
        u += du;
        v += vStep;
        uint16_t pixel = 0;
        bool opaque;
        if (s.paletteRow != nullptr) {
            const uint8_t texel = static_cast<const uint8_t*>(s.texelBase)[index];
            // The index decides, not the colour: a black entry other than 0 is still drawn.
            opaque = texel != 0;
            pixel = s.paletteRow[texel];
        } else {
            pixel = static_cast<const uint16_t*>(s.texelBase)[index];
            opaque = pixel != 0;
        }
        const uint32_t column = uint32_t(dest - runRowStart);
        if (opaque) {
            *dest = pixel;
            if (!inside) {
                *s.runListCursor++ = column;
                inside = true;
            }
        } else if (inside) {
            *s.runListCursor++ = column - 1;
            ++s.runCount;
            inside = false;
        }
    }
    // A run that reaches the span's end has met no transparent texel to close it.
    if (inside) {
        *s.runListCursor++ = uint32_t(dest - 1 - runRowStart);
        ++s.runCount;
    }
    return s.runCount;
}
