/*
 * Keeps a sorted linked list of covered column intervals for each scanline and works out which
 * parts of a new span they leave open. All calls work on one static buffer, which needs a
 * successful CoverageAlloc before anything is recorded. A row is selected first; the queries then
 * move to the next row by themselves, while the inserts stay on theirs. Nodes come from a fixed
 * pool that is refilled only by a reset.
 */
#include "render/soft/coverage.h"

#include <algorithm>
#include <new>

namespace {

// An interval of covered columns, both ends inclusive. Within a row the intervals ascend and at
// least one free column separates neighbours, because InsertRow merges those that touch.
struct CoverageNode {
    int32_t first;
    int32_t last;
    CoverageNode* next;
};

// Every row is bounded by two sentinel intervals, far left and far right of any column, so a walk along a
// row always ends on a node and never reads past the last one.
constexpr int32_t kLeftSentinel = INT32_MIN / 2;
constexpr int32_t kRightSentinel = INT32_MAX / 2;

struct CoverageBuffer {
    CoverageNode* heads = nullptr; // the left sentinel of each row
    CoverageNode* tails = nullptr; // the right sentinel of each row
    int32_t rowCount = 0;
    CoverageNode* pool = nullptr;
    // Nodes are handed out in order up to poolEnd. A node that a merge unlinks is not reused
    // before the next reset.
    CoverageNode* nextFree = nullptr;
    CoverageNode* poolEnd = nullptr;
    int32_t* pieces = nullptr;
    int32_t pieceCount = 0;
    int32_t pieceCapacity = 0;
    int32_t currentRow = 0;
    int32_t (*query)(int32_t, int32_t) = CoverageQueryInsert;
};

CoverageBuffer s_coverage;

// Null when there is no storage or the row lies outside it, which turns queries and inserts into
// no-ops for clipped rows and after CoverageFree.
CoverageNode* CurrentHead() {
    CoverageBuffer& c = s_coverage;
    if (c.heads == nullptr || c.currentRow < 0 || c.currentRow >= c.rowCount)
        return nullptr;
    return &c.heads[c.currentRow];
}

// Keeps a free column between any span and the sentinels. A span touching the right sentinel would
// merge with it, and InsertRow would then follow its null next pointer.
inline int32_t ClampColumn(int32_t x) {
    return std::clamp(x, kLeftSentinel + 2, kRightSentinel - 2);
}

// Clips each gap between neighbouring nodes to [x0, x1] and keeps those that are not empty. With
// 10..20 covered, a query of 15..30 clips the first gap to 15..9, which is dropped, and the second
// to 21..30, the one piece returned.
int32_t QueryRow(CoverageNode* head, int32_t x0, int32_t x1) {
    CoverageBuffer& c = s_coverage;
    c.pieceCount = 0;
    CoverageNode* prev = head;
    CoverageNode* cur = head->next;
    for (;;) {
        const int32_t gapFirst = std::max(prev->last + 1, x0);
        const int32_t gapLast = std::min(cur->first - 1, x1);
        if (gapFirst <= gapLast && c.pieceCount < c.pieceCapacity) {
            c.pieces[2 * c.pieceCount] = gapFirst;
            c.pieces[2 * c.pieceCount + 1] = gapLast;
            ++c.pieceCount;
        }
        if (cur->first > x1 || cur->next == nullptr)
            break;
        prev = cur;
        cur = cur->next;
    }
    return c.pieceCount;
}

void InsertRow(CoverageNode* head, int32_t x0, int32_t x1) {
    CoverageBuffer& c = s_coverage;
    CoverageNode* prev = head;
    CoverageNode* cur = head->next;
    // Skips the intervals that end before x0 without touching it. The right sentinel ends the
    // walk, as it lies beyond every clamped column.
    while (cur->last + 1 < x0) {
        prev = cur;
        cur = cur->next;
    }
    if (cur->first - 1 > x1) {
        // Touches nothing: a node of its own, or nothing recorded when the pool is used up.
        if (c.nextFree == c.poolEnd)
            return;
        CoverageNode* node = c.nextFree++;
        *node = {x0, x1, cur};
        prev->next = node;
        return;
    }
    // The span overlaps or touches cur, so cur grows in place and needs no node, even with the
    // pool used up. With 10..20 and 25..40 recorded, inserting 18..24 makes cur 10..24; the next
    // interval now touches it and is absorbed, leaving 10..40.
    cur->first = std::min(cur->first, x0);
    cur->last = std::max(cur->last, x1);
    while (cur->next->first - 1 <= cur->last) {
        cur->last = std::max(cur->last, cur->next->last);
        cur->next = cur->next->next;
    }
}

} // namespace

bool CoverageAlloc(int32_t rows, int32_t nodes) {
    CoverageFree();
    if (rows <= 0 || nodes <= 0)
        return false;
    CoverageBuffer& c = s_coverage;
    c.heads = new (std::nothrow) CoverageNode[size_t(rows)];
    c.tails = new (std::nothrow) CoverageNode[size_t(rows)];
    c.pool = new (std::nothrow) CoverageNode[size_t(nodes)];
    c.pieces = new (std::nothrow) int32_t[2 * (size_t(nodes) + 2)];
    if (c.heads == nullptr || c.tails == nullptr || c.pool == nullptr || c.pieces == nullptr) {
        CoverageFree();
        return false;
    }
    c.rowCount = rows;
    c.poolEnd = c.pool + nodes;
    // A row can hold at most nodes intervals, hence nodes + 1 gaps, so the piece list cannot run
    // out.
    c.pieceCapacity = nodes + 2;
    CoverageReset();
    return true;
}

void CoverageReset() {
    CoverageBuffer& c = s_coverage;
    for (int32_t y = 0; y < c.rowCount; ++y) {
        c.tails[y] = {kRightSentinel, kRightSentinel, nullptr};
        c.heads[y] = {kLeftSentinel, kLeftSentinel, &c.tails[y]};
    }
    c.nextFree = c.pool;
    c.pieceCount = 0;
    c.currentRow = 0;
}

void CoverageSelectRow(int32_t y) {
    s_coverage.currentRow = y;
}
void CoverageUseQueryInsert() {
    s_coverage.query = CoverageQueryInsert;
}
void CoverageUseQueryOnly() {
    s_coverage.query = CoverageQueryOnly;
}

int32_t CoverageQuery(int32_t x0, int32_t x1) {
    return s_coverage.query(x0, x1);
}

int32_t CoverageQueryInsert(int32_t x0, int32_t x1) {
    CoverageNode* head = CurrentHead();
    // The row advances even when nothing is drawn on it, so a caller stepping down a polygon stays
    // in line with its scanlines.
    ++s_coverage.currentRow;
    if (head == nullptr || x0 > x1)
        return 0;
    x0 = ClampColumn(x0);
    x1 = ClampColumn(x1);
    // The query has to come before the insertion, or the span would find itself already covered.
    const int32_t pieces = QueryRow(head, x0, x1);
    InsertRow(head, x0, x1);
    return pieces;
}

int32_t CoverageQueryOnly(int32_t x0, int32_t x1) {
    CoverageNode* head = CurrentHead();
    ++s_coverage.currentRow;
    if (head == nullptr || x0 > x1)
        return 0;
    return QueryRow(head, ClampColumn(x0), ClampColumn(x1));
}

void CoverageInsert(int32_t x0, int32_t x1) {
    CoverageNode* head = CurrentHead();
    if (head == nullptr || x0 > x1)
        return;
    InsertRow(head, ClampColumn(x0), ClampColumn(x1));
}

void CoverageInsertRuns(const uint32_t* runs, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        CoverageInsert(int32_t(runs[2 * i]), int32_t(runs[2 * i + 1]));
}

// Clearing the pointers and counts makes a second call harmless. The chosen query function is left
// as it was.
void CoverageFree() {
    CoverageBuffer& c = s_coverage;
    delete[] c.heads;
    delete[] c.tails;
    delete[] c.pool;
    delete[] c.pieces;
    c.heads = c.tails = nullptr;
    c.pool = c.nextFree = c.poolEnd = nullptr;
    c.pieces = nullptr;
    c.rowCount = c.pieceCount = c.pieceCapacity = c.currentRow = 0;
}

const int32_t* CoveragePieces() {
    return s_coverage.pieces;
}
