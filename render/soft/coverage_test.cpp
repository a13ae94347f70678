#include <gtest/gtest.h>

#include "render/soft/coverage.h"

namespace {
std::vector<int32_t> Pieces(int32_t count) {
    return std::vector<int32_t>(CoveragePieces(), CoveragePieces() + 2 * count);
}
} // namespace

TEST(Coverage, QueriesReportUncoveredPiecesAndMergeIntervals) {
    ASSERT_TRUE(CoverageAlloc(4, 16));
    CoverageUseQueryInsert();
    CoverageSelectRow(1);
    EXPECT_EQ(CoverageQuery(10, 20), 1); // empty row: all of it
    EXPECT_EQ(Pieces(1), (std::vector<int32_t>{10, 20}));
    CoverageSelectRow(1);
    EXPECT_EQ(CoverageQuery(30, 40), 1);
    CoverageSelectRow(1);
    // [5, 45] over [10, 20] and [30, 40]: three gaps; the span then covers the whole range.
    EXPECT_EQ(CoverageQueryOnly(5, 45), 3);
    EXPECT_EQ(Pieces(3), (std::vector<int32_t>{5, 9, 21, 29, 41, 45}));
    CoverageSelectRow(1);
    CoverageInsert(21, 29); // touches both neighbours: one interval 10..40
    CoverageSelectRow(1);
    EXPECT_EQ(CoverageQueryOnly(10, 40), 0);
    CoverageSelectRow(1);
    EXPECT_EQ(CoverageQueryOnly(0, 100), 2);
    EXPECT_EQ(Pieces(2), (std::vector<int32_t>{0, 9, 41, 100}));
    // The query moves to the next row, which is still empty; rows outside the buffer are ignored.
    EXPECT_EQ(CoverageQueryOnly(0, 5), 1);
    CoverageSelectRow(9);
    EXPECT_EQ(CoverageQueryInsert(0, 5), 0);
    CoverageFree();
}

TEST(Coverage, ExtremeColumnsAndAFullPoolStayInBounds) {
    ASSERT_TRUE(CoverageAlloc(1, 2));
    CoverageSelectRow(0);
    CoverageInsert(INT32_MIN, INT32_MIN + 5); // far beyond any column: held short of the sentinels
    CoverageInsert(100, 110);
    CoverageInsert(200, 210); // the pool is used up: not recorded
    const uint32_t runs[] = {105, 120, 300, 301};
    CoverageInsertRuns(runs, 2);
    CoverageSelectRow(0);
    EXPECT_EQ(CoverageQueryOnly(90, 400), 2);
    EXPECT_EQ(Pieces(2), (std::vector<int32_t>{90, 99, 121, 400}));
    CoverageSelectRow(0);
    EXPECT_EQ(CoverageQueryOnly(INT32_MAX - 3, INT32_MAX), 1);
    CoverageFree();
    CoverageFree(); // twice, and queries on freed storage, do nothing
    EXPECT_EQ(CoverageQuery(0, 10), 0);
}
