/*
 * Draws textured spans into 16-bit pixels, with the loops themselves in the shared template. The
 * table picks a routine by index: bit 0 for keyed, bit 1 for palettised texels. A separate routine
 * draws keyed pixels one at a time and lists the opaque runs it meets. All of them read
 * g_MmxSpanState, so SetMmxSpanTexture must come before any drawing and InitMmxSpanTable before
 * any use of the table.
 */
#include "render/soft/mmx_spans.h"

#include "render/soft/mmx_span_loop.h"

MmxSpanState g_MmxSpanState;
MmxSpanRoutine MmxSpanTable[4];

namespace {

using namespace mmx;

// The run recorder's state: the handler for the next pixel, which draws, records and names its successor.
struct RunHandler;
using RunHandlerFn = const RunHandler* (*)(uint16_t* dest, uint32_t index);
// The struct lets a handler return its successor, since a function pointer type cannot name itself
// as its return type.
struct RunHandler {
    RunHandlerFn fn;
};

template <bool Palettised> const RunHandler* RunOutside(uint16_t* dest, uint32_t index);
template <bool Palettised> const RunHandler* RunInside(uint16_t* dest, uint32_t index);

constexpr RunHandler RunOutside16{&RunOutside<false>};
constexpr RunHandler RunOutside8{&RunOutside<true>};
constexpr RunHandler RunInside16{&RunInside<false>};
constexpr RunHandler RunInside8{&RunInside<true>};

template <bool Palettised> const RunHandler* RunOutside(uint16_t* dest, uint32_t index) {
    MmxSpanState& s = g_MmxSpanState;
    bool opaque = false;
    const uint16_t pixel = TexelAt<Palettised>(index, opaque);
    if (!opaque)
        return Palettised ? &RunOutside8 : &RunOutside16;
    *dest = pixel;
    *s.runListCursor++ = uint32_t(dest - s.runRowStart);
    // A run is counted when it opens, so one that reaches the end of the span is already included.
    ++s.runCount;
    return Palettised ? &RunInside8 : &RunInside16;
}

template <bool Palettised> const RunHandler* RunInside(uint16_t* dest, uint32_t index) {
    MmxSpanState& s = g_MmxSpanState;
    bool opaque = false;
    const uint16_t pixel = TexelAt<Palettised>(index, opaque);
    if (opaque) {
        *dest = pixel;
        return Palettised ? &RunInside8 : &RunInside16;
    }
    *s.runListCursor++ = uint32_t(dest - 1 - s.runRowStart);
    return Palettised ? &RunOutside8 : &RunOutside16;
}

} // namespace

uint16_t* MmxSpan16(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count) {
    return MmxSpan<false, false>(u, v, du, dv, dest, count);
}
uint16_t* MmxSpan16Keyed(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count) {
    return MmxSpan<false, true>(u, v, du, dv, dest, count);
}
uint16_t* MmxSpan8(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count) {
    return MmxSpan<true, false>(u, v, du, dv, dest, count);
}
uint16_t* MmxSpan8Keyed(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count) {
    return MmxSpan<true, true>(u, v, du, dv, dest, count);
}

// Writes inclusive first and last offsets from runRowStart, which the caller sets along with
// runListCursor. Texels 0, 5, 5, 0, 7 drawn from the row's start give 1, 2, 4, 4 and a result of
// 2. The list needs room for one word beyond its pairs.
uint32_t MmxSpanKeyedRecordRuns(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest,
                                int32_t count) {
    MmxSpanState& s = g_MmxSpanState;
    s.runCount = 0;
    const RunHandler* handler = s.paletteRow != nullptr ? &RunOutside8 : &RunOutside16;
    // The steps are not doubled here, so lane 0 advances by a single pixel and lane 1 goes unused.
    LaneWalk walk(u, v, du, dv);
    for (int32_t i = 0; i < count; ++i, ++dest) {
        handler = handler->fn(dest, walk.i0);
        walk.Step();
    }
    // Closes a run still open; after a closed run it is a word past the pairs, which the caller ignores.
    *s.runListCursor = uint32_t(dest - 1 - s.runRowStart);
    if (handler == &RunInside8 || handler == &RunInside16)
        ++s.runListCursor;
    return s.runCount;
}

void InitMmxSpanTable() {
    MmxSpanTable[0] = MmxSpan16;
    MmxSpanTable[1] = MmxSpan16Keyed;
    MmxSpanTable[2] = MmxSpan8;
    MmxSpanTable[3] = MmxSpan8Keyed;
}

// Keeps the pointers, so texels and palette must outlive the drawing. For 64 x 64 texels the
// shifts are 10 and 50 and the mask is 0x3FFFFFFF: column 5 of row 3 becomes index 3 * 64 + 5 =
// 197. Each side can be at most 256, as one byte holds the column and one the row.
void SetMmxSpanTexture(const void* texels, const uint16_t* paletteRow, int32_t log2Width,
                       int32_t log2Height) {
    MmxSpanState& s = g_MmxSpanState;
    s.texelBase = texels;
    s.paletteRow = paletteRow;
    s.uShift = uint64_t(16 - log2Width);
    s.indexShift = uint64_t(56 - log2Width);
    // The row sits in the top byte, where the mask wraps it at the texture's height; the fraction
    // below passes through. Columns wrap by overflowing the lane.
    s.rowMask[0] = s.rowMask[1] = (uint32_t(1 << log2Height) - 1) << 24 | 0x00FFFFFFu;
}
