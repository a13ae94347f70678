// The span coverage buffer: per scanline, the sorted x intervals that polygons have already drawn, so that
// polygons drawn front to back could skip what nearer ones cover. The textured handlers consult it only when
// g_RasterState.coverageOn is set, which nothing in the driver does; the render context frees its storage.
#pragma once

#include <cstdint>

// Makes storage for rows scanlines with a pool of nodes intervals, every row empty. False when the memory
// cannot be had (the buffer then stays unallocated).
bool CoverageAlloc(int32_t rows, int32_t nodes);
// Empties every row and returns every node to the pool.
void CoverageReset();

void CoverageSelectRow(int32_t y);
void CoverageUseQueryInsert();
void CoverageUseQueryOnly();
// Runs the chosen query on [x0, x1] of the current scanline: the number of uncovered pieces, written to the
// piece list; then the current scanline moves on by one.
int32_t CoverageQuery(int32_t x0, int32_t x1);
int32_t CoverageQueryInsert(int32_t x0, int32_t x1);
int32_t CoverageQueryOnly(int32_t x0, int32_t x1);
void CoverageInsert(int32_t x0, int32_t x1);
void CoverageInsertRuns(const uint32_t* runs, int32_t n);
void CoverageFree();

// The pieces of the last query: pairs (first, last), both inclusive.
const int32_t* CoveragePieces();
