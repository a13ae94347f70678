/*
 * Maps rink points to zones, draws the simulation's pseudo-random words, and does its angle,
 * vector and segment arithmetic in integers. Floating point serves just to fill the sine and
 * arctangent tables, built once on first use and read by every angle routine after that. The
 * point-pair helpers first reduce their points to 32-bit differences with Delta, then pass those
 * to Atan2Fixed and ApproxDistance. What lasts between calls is the presence counters in the zones
 * and the register in GameRandom, which has to be seeded before it is drawn from.
 */
#include "match/rink.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "base/fixed_math.h"

RinkZones* g_RinkZones = nullptr;
// Before Seed runs, the table and its links are all zero, so each draw returns 0.
GameRandom g_GameRandom;

namespace {

constexpr double kPi = 3.14159265358979323846;

struct AngleTables {
    uint16_t sine[257];
    uint16_t atan[513];
};

// The sine table has a 257th entry so that the mirrored lookup s[256 - i] is valid at i = 0. The
// arctangent table stops at ratio 1, an eighth of a turn; Atan2Fixed gets the other octants by
// symmetry.
AngleTables BuildAngleTables() {
    AngleTables t{};
    // Entries truncate like the engine's sine table; the top of the arc cannot hold 65536 in 16 bits and
    // is 65534, one below its neighbour's truncated 65534.77.
    for (int i = 0; i < 256; ++i)
        t.sine[i] = static_cast<uint16_t>(std::trunc(std::sin(i / 256.0 * kPi / 2.0) * 65536.0));
    t.sine[256] = 65534;
    // Angles are rounded to the nearest 10-bit unit (entry 512 is exactly 128, an eighth of a turn).
    for (int i = 0; i <= 512; ++i)
        t.atan[i] = static_cast<uint16_t>(std::lround(std::atan(i / 512.0) / (2.0 * kPi) * 1024.0));
    return t;
}

const AngleTables& Tables() {
    // A function-local static is built on the first call, so globals initialised in other files
    // can use the tables whatever the start-up order.
    static const AngleTables tables = BuildAngleTables();
    return tables;
}

// A difference of two 16.16 coordinates, kept inside 32 bits for points far outside the rink.
int32_t Delta(int32_t a, int32_t b) {
    // From 2000000000 to -2000000000 the difference is -4000000000, which clamps to -2147483647.
    // The low bound stops one short of INT32_MIN so that the result can still be negated.
    int64_t d = static_cast<int64_t>(b) - a;
    return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN + 1, INT32_MAX));
}

} // namespace

const uint16_t* RinkSineTable() {
    return Tables().sine;
}
const uint16_t* RinkAtanTable() {
    return Tables().atan;
}

// ---------------------------------------------------------------------------------------------------------
// Zones

RinkZones::RinkZones(int16_t halfWidth_, int16_t halfLength_, int16_t goalLine_, int16_t dotLine_,
                     int16_t blueLine_, int16_t creaseHalfWidth_)
    : halfWidth(halfWidth_), halfLength(halfLength_), goalLine(goalLine_), dotLine(dotLine_),
      blueLine(blueLine_), creaseHalfWidth(creaseHalfWidth_),
      laneWidth(static_cast<int16_t>(halfWidth_ * 2 / 3)),
      creaseWidth(static_cast<int16_t>(creaseHalfWidth_ * 2)) {
    // These edges must match the comparisons in Row, or GetZone's rectangles would disagree with
    // the zones ZoneAt returns.
    const int16_t rowEdges[9] = {static_cast<int16_t>(-halfLength),
                                 static_cast<int16_t>(-goalLine),
                                 static_cast<int16_t>(-dotLine),
                                 static_cast<int16_t>(-blueLine),
                                 0,
                                 blueLine,
                                 dotLine,
                                 goalLine,
                                 halfLength};
    for (int row = 0; row < 8; ++row) {
        // Zone 23 is row 7, lane 2: split at the crease, it spans x 600 to 4904 and y 8600 to
        // 10000.
        int16_t edge = (row == 0 || row == 7) ? static_cast<int16_t>(creaseWidth / 2)
                                              : static_cast<int16_t>(laneWidth / 2);
        const int16_t laneEdges[4] = {static_cast<int16_t>(-halfWidth), static_cast<int16_t>(-edge), edge,
                                      halfWidth};
        for (int lane = 0; lane < 3; ++lane) {
            Zone& z = zones_[row * 3 + lane];
            z.x1 = laneEdges[lane];
            z.x2 = laneEdges[lane + 1];
            z.y1 = rowEdges[row];
            z.y2 = rowEdges[row + 1];
            z.presence[0] = z.presence[1] = 0;
        }
    }
}

// A point on a line belongs to the row on its +y side: y = 8600 is row 7, y = -8600 is row 1.
// Points beyond the boards fall into row 0 or 7, so the zone index stays within 0..23.
int RinkZones::Row(int32_t y) const {
    if (y < -goalLine)
        return 0;
    if (y < -dotLine)
        return 1;
    if (y < -blueLine)
        return 2;
    if (y < 0)
        return 3;
    if (y < blueLine)
        return 4;
    if (y < dotLine)
        return 5;
    if (y < goalLine)
        return 6;
    return 7;
}

uint8_t RinkZones::ZoneAt(int32_t x, int32_t y, int side) {
    int row = Row(y);
    // A halved dimension rounds towards zero: the middle lane is [-1634, 1634), behind the goal lines
    // [-600, 600).
    int32_t edge = (row == 0 || row == 7) ? creaseWidth / 2 : laneWidth / 2;
    int lane = x < -edge ? 0 : (x < edge ? 1 : 2);
    uint8_t zone = static_cast<uint8_t>(row * 3 + lane);
    if (side == 0 || side == 1)
        ++zones_[zone].presence[side];
    return zone;
}

// ---------------------------------------------------------------------------------------------------------
// Random numbers

void GameRandom::Seed(const Rand15Source& rand15) {
    // Both taps return to their starting places, so equal source values give an equal sequence
    // whatever was drawn before. An empty source fills in zeros.
    second_ = 103;
    first_ = 0;
    for (int i = kSize - 1; i >= 0; --i)
        table_[i] = static_cast<uint32_t>(rand15 ? rand15() : 0);
    for (int i = 0; i < kSize; ++i)
        next_[i] = static_cast<uint8_t>(i == kSize - 1 ? 0 : i + 1);
    // Words 3, 10, ... 220 each get a leading one at a different bit, from 31 down to 0, with the
    // bits above it cleared, so no combination of them can cancel to zero. The source supplies 15
    // bits and Next merely xors, so without this the upper 17 bits would stay zero for good.
    for (int k = 0; k < 32; ++k) {
        uint32_t bit = 1u << (31 - k);
        uint32_t& word = table_[3 + 7 * k];
        word = (word & (bit - 1)) | bit;
    }
}

// The oldest word is xored with the one 103 places ahead and replaced by the result. Both indices
// advance together round the ring in next_, which keeps the gap at 103.
uint32_t GameRandom::Next() {
    uint32_t r = table_[first_] ^ table_[second_];
    table_[first_] = r;
    first_ = next_[first_];
    second_ = next_[second_];
    return r;
}

// ---------------------------------------------------------------------------------------------------------
// Angles and vectors

int32_t SineOf(int32_t angle) {
    const uint16_t* s = Tables().sine;
    // Masking wraps negative angles too: -256 becomes 768. The top two bits pick the quarter, the
    // low eight the entry; angle 300 is quarter 1, i = 44, and reads s[212].
    int a = angle & 1023;
    int i = a & 255;
    switch (a >> 8) {
    case 0:
        return s[i];
    case 1:
        return s[256 - i];
    case 2:
        return -static_cast<int32_t>(s[i]);
    default:
        return -static_cast<int32_t>(s[256 - i]);
    }
}

int32_t CosineOf(int32_t angle) {
    return SineOf(angle + 256);
}

namespace {
// By the bit count of the larger component: the whole bytes to drop to bring it under 2^22.
constexpr auto kByteShifts = [] {
    std::array<uint8_t, 33> shifts{};
    // Up to 22 bits need no shift, 23 to 30 bits need 8, and 31 or 32 bits need 16.
    for (int bits = 0; bits <= 32; ++bits)
        shifts[bits] = static_cast<uint8_t>(bits <= 22 ? 0 : (bits - 22 + 7) / 8 * 8);
    return shifts;
}();
} // namespace

int32_t Atan2Fixed(int32_t dx, int32_t dy) {
    if (dx == 0 && dy == 0)
        return 0;
    // Negating as unsigned gives INT32_MIN its magnitude 0x80000000 without signed overflow.
    uint32_t ax = dx < 0 ? 0u - static_cast<uint32_t>(dx) : static_cast<uint32_t>(dx);
    uint32_t ay = dy < 0 ? 0u - static_cast<uint32_t>(dy) : static_cast<uint32_t>(dy);
    // Bring the larger component under 2^22 (so small * 512 fits) in whole bytes, as many as its bit count
    // asks for: 0, 8 or 16.
    const int shift = kByteShifts[std::bit_width(std::max(ax, ay))];
    ax >>= shift;
    ay >>= shift;
    uint32_t big = std::max(ax, ay);
    uint32_t small = std::min(ax, ay);
    // For (100, 50) the index is 50 * 512 / 100 = 256, giving 76. For (50, 100) the same entry is
    // taken from the quarter turn: 256 - 76 = 180.
    int32_t a = big == 0 ? 0 : Tables().atan[small * 512 / big];
    int32_t theta = ax >= ay ? a : 256 - a;
    // The mask matters when dy is negative but too small to register: theta 0 must give 0, not
    // 1024.
    if (dx >= 0)
        return dy >= 0 ? theta : (1024 - theta) & 1023;
    return dy >= 0 ? 512 - theta : 512 + theta;
}

void VecToAngleDist(int32_t* angle, int32_t* distance, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    int32_t dx = Delta(x1, x2);
    int32_t dy = Delta(y1, y2);
    *angle = Atan2Fixed(dx, dy);
    *distance = ApproxDistance(dx, dy);
}

void VecLength(int32_t* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    *out = ApproxDistance(Delta(x1, x2), Delta(y1, y2));
}

void VecAngle(int32_t* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    *out = Atan2Fixed(Delta(x1, x2), Delta(y1, y2));
}

int16_t AngleDiff(int32_t from, int32_t to) {
    // Unsigned subtraction wraps harmlessly. From 1000 to 10 gives 34; a half turn stays +512 in
    // either direction.
    int32_t d = static_cast<int32_t>((static_cast<uint32_t>(to) - static_cast<uint32_t>(from)) & 1023u);
    return static_cast<int16_t>(d > 512 ? d - 1024 : d);
}

void AngleToVector(int32_t* x, int32_t* y, int32_t angle, int32_t length) {
    // Adding 0x4000 rounds up from three quarters, as WholeUnits does: 1.75 becomes 2 but 1.5
    // becomes 1.
    int64_t whole = (static_cast<int64_t>(length) + 0x4000) >> 16;
    *x = static_cast<int32_t>(whole * CosineOf(angle));
    *y = static_cast<int32_t>(whole * SineOf(angle));
}

int32_t SinScaled(int32_t angle, int32_t factor) {
    return static_cast<int32_t>(static_cast<int64_t>(factor) * SineOf(angle));
}

void HeadingSum(int32_t* angle, int32_t* length, int32_t angleA, int32_t lengthA, int32_t angleB,
                int32_t lengthB) {
    // Lengths in half units, so the sum keeps one more bit than whole units would.
    int64_t la = (static_cast<int64_t>(lengthA) + 8192) >> 15;
    // The shift by 15 counts half units, and 8192 is a quarter of one, so 10.0 becomes 20.
    int64_t lb = (static_cast<int64_t>(lengthB) + 8192) >> 15;
    int64_t x = la * CosineOf(angleA) + lb * CosineOf(angleB);
    int64_t y = la * SineOf(angleA) + lb * SineOf(angleB);
    // Only lengths far beyond the rink need the sum scaled down to fit the magnitude routine.
    int scale = 0;
    // Halving both components keeps the direction; scale remembers how often, to restore the
    // length afterwards.
    while (x > 0x3FFFFFFF || x < -0x3FFFFFFF || y > 0x3FFFFFFF || y < -0x3FFFFFFF) {
        x /= 2;
        y /= 2;
        ++scale;
    }
    *angle = Atan2Fixed(static_cast<int32_t>(x), static_cast<int32_t>(y));
    int64_t m = static_cast<int64_t>(FixedMagnitude(static_cast<int32_t>(x), static_cast<int32_t>(y)))
                << scale;
    *length = static_cast<int32_t>(std::min<int64_t>(m / 2, INT32_MAX));
}

void ClampToRink(int32_t& x, int32_t& y) {
    x = std::clamp(x, -ToFixed(kRinkHalfWidth), ToFixed(kRinkHalfWidth));
    y = std::clamp(y, -ToFixed(kRinkHalfLength), ToFixed(kRinkHalfLength));
}

bool IsPastLine(int32_t value, int32_t line, bool mirrored) {
    return mirrored ? value < -line : value > line;
}

namespace {

int64_t Cross(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    return ax * by - ay * bx;
}
int Sign(int64_t v) {
    return (v > 0) - (v < 0);
}

// num / den rounded to the nearest integer, halves away from zero.
int64_t RoundedDiv(__int128 num, __int128 den) {
    // Truncating division then rounds away from zero: 3 / 2 is (6 + 2) / 4 = 2, and -3 / 2 is (-6
    // - 2) / 4 = -2.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    __int128 q = (num >= 0 ? num * 2 + den : num * 2 - den) / (den * 2);
    return static_cast<int64_t>(q);
}

} // namespace

int SegmentIntersect(SegmentRecord* r) {
    int64_t p1x = r->p1x, p1y = r->p1y, p2x = r->p2x, p2y = r->p2y;
    int64_t q1x = r->q1x, q1y = r->q1y, q2x = r->q2x, q2y = r->q2y;
    // Boxes that merely touch go on to the side tests. Four zero signs below can mean overlap just
    // because separate boxes have left here.
    if (std::max(p1x, p2x) < std::min(q1x, q2x) || std::max(q1x, q2x) < std::min(p1x, p2x) ||
        std::max(p1y, p2y) < std::min(q1y, q2y) || std::max(q1y, q2y) < std::min(p1y, p2y))
        return 0;
    int d1 = Sign(Cross(q2x - q1x, q2y - q1y, p1x - q1x, p1y - q1y));
    int d2 = Sign(Cross(q2x - q1x, q2y - q1y, p2x - q1x, p2y - q1y));
    int d3 = Sign(Cross(p2x - p1x, p2y - p1y, q1x - p1x, q1y - p1y));
    int d4 = Sign(Cross(p2x - p1x, p2y - p1y, q2x - p1x, q2y - p1y));
    if (d1 == 0 && d2 == 0 && d3 == 0 && d4 == 0)
        return 2; // collinear, and the boxes overlap
    // Both ends strictly on one side rule out a meeting; a zero sign passes, so touching at an end
    // counts.
    if ((d1 != 0 && d1 == d2) || (d3 != 0 && d3 == d4))
        return 0;
    int64_t den = Cross(p2x - p1x, p2y - p1y, q2x - q1x, q2y - q1y);
    if (den == 0)
        return 2; // a degenerate (zero-length) segment lying on the other one
    // The crossing lies tNum / den along the first segment. For (0,0)-(3,0) and (1,-1)-(2,1), den
    // is 6 and tNum is 3, so x = 3 * 3 / 6 = 1.5, stored as 2.
    int64_t tNum = Cross(q1x - p1x, q1y - p1y, q2x - q1x, q2y - q1y);
    r->x = static_cast<int32_t>(
        RoundedDiv(static_cast<__int128>(p1x) * den + static_cast<__int128>(tNum) * (p2x - p1x), den));
    r->y = static_cast<int32_t>(
        RoundedDiv(static_cast<__int128>(p1y) * den + static_cast<__int128>(tNum) * (p2y - p1y), den));
    return 1;
}

bool SegmentFaces(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py) {
    int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    int64_t rx = int64_t{px} - x1, ry = int64_t{py} - y1;
    // For a segment from (0, 0) to (10, 0), point (5, -1) gives -10 and faces it; a point on the
    // line gives 0 and does not.
    return dx * ry - dy * rx < 0;
}
