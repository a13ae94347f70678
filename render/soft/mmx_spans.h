// The MMX span routines: one routine per texel kind and transparency for every texture size, drawing two
// pixels per step from two lanes of coordinates. They draw exactly the pixels of the span loops; only the
// order and width of the stores differ. On x86-64 the lanes live in SSE2 registers (the 64-bit MMX forms
// of the same operations); elsewhere in plain integers.
#pragma once

#include <cstdint>

struct MmxSpanState {
    const void* texelBase;
    const uint16_t* paletteRow; // 8-bit texels: the full-intensity palette row; else null
    uint64_t uShift;            // 16 - log2 w
    uint64_t indexShift;        // 56 - log2 w
    uint32_t rowMask[2];        // ((h - 1) << 24) | 0x00FFFFFF, one per lane
    uint16_t* runRowStart;      // MmxSpanKeyedRecordRuns only
    uint32_t* runListCursor;
    uint32_t runCount;
};

extern MmxSpanState g_MmxSpanState;

// (u, v, du, dv in 16.16 texels, v not scaled by the width; destination; count >= 1) -> destination + count.
using MmxSpanRoutine = uint16_t* (*)(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest,
                                     int32_t count);

extern MmxSpanRoutine MmxSpanTable[4];

uint16_t* MmxSpan16(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count);
uint16_t* MmxSpan16Keyed(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count);
uint16_t* MmxSpan8(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count);
uint16_t* MmxSpan8Keyed(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest, int32_t count);

// Draws a keyed span and appends (first, last) of each opaque run, in pixels from the run row start, at the
// run list cursor; the list needs room for one word more than the pairs. Returns the number of runs.
uint32_t MmxSpanKeyedRecordRuns(uint32_t u, uint32_t v, uint32_t du, uint32_t dv, uint16_t* dest,
                                int32_t count);

void InitMmxSpanTable();

// Fills the per-polygon fields of g_MmxSpanState.
void SetMmxSpanTexture(const void* texels, const uint16_t* paletteRow, int32_t log2Width, int32_t log2Height);
