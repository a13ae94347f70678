// The rink's dimensions and its grid of 24 zones, the game's own random-number generator, and the small
// fixed-point routines for 10-bit angles and 16.16 vectors that the whole simulation uses.
//
// Rink coordinates: x across the rink, y along it, z up, (0, 0) the centre spot. Positions are 16.16
// rink units unless a routine says whole units. Headings are 10-bit angles (1024 a full turn) counted from
// +x towards +y: 0 faces the +x side boards, 256 the +y end, 512 the -x boards, 768 the -y end.
#pragma once

#include <cstdint>
#include <functional>

// Fixed rink dimensions, in whole rink units.
constexpr int32_t kRinkHalfWidth = 4904;
constexpr int32_t kRinkHalfLength = 10000;
constexpr int32_t kRinkGoalLine = 8600;
constexpr int32_t kRinkDotLine = 6000;
constexpr int32_t kRinkBlueLine = 2800;
constexpr int32_t kRinkCreaseHalfWidth = 600;

constexpr int32_t kFixedOne = 0x10000;
// Whole units of a 16.16 value, rounded as the scene objects round them.
constexpr int32_t WholeUnits(int32_t v) {
    return (v + 0x4000) >> 16;
}
constexpr int32_t ToFixed(int32_t whole) {
    return static_cast<int32_t>(static_cast<uint32_t>(whole) << 16);
}

class RinkZones {
public:
    static constexpr int kZoneCount = 24;

    struct Zone {
        int16_t x1, y1, x2, y2; // rectangle in whole rink units
        uint16_t presence[2];   // per side, counted by ZoneAt
    };

    RinkZones(int16_t halfWidth, int16_t halfLength, int16_t goalLine, int16_t dotLine, int16_t blueLine,
              int16_t creaseHalfWidth);

    // The zone (row * 3 + lane) of a point in whole rink units. Side 0 or 1 also counts the point in that
    // side's presence counter of the zone; any other side counts nothing.
    uint8_t ZoneAt(int32_t x, int32_t y, int side);

    const Zone& GetZone(int zone) const { return zones_[zone]; }

    int16_t halfWidth, halfLength, goalLine, dotLine, blueLine, creaseHalfWidth;
    int16_t laneWidth;   // two thirds of the half width, rounded down
    int16_t creaseWidth; // twice the crease half width

private:
    int Row(int32_t y) const;
    Zone zones_[kZoneCount];
};

// The zones of the running match (created by the match).
extern RinkZones* g_RinkZones;

// The C run time's 15-bit generator rule (state * 214013 + 2531011, bits 16-30 of the new state), as a
// generator of its own: the match fills its generator from the run time's (crt_rand) unless it is given
// another source, and tests use this one for a sequence of their own.
class CRand15 {
public:
    explicit CRand15(uint32_t seed = 1) : state_(seed) {}
    void Seed(uint32_t seed) { state_ = seed; }
    int Next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7FFF);
    }

private:
    uint32_t state_;
};

// Where the match draws its 15-bit values from: the C library generator in the game, anything in a test.
using Rand15Source = std::function<int()>;

// The shift-register generator (R250, exclusive-or form) the players' decisions draw from.
class GameRandom {
public:
    static constexpr int kSize = 250;

    // Fills the table from 250 values of the 15-bit source (entries 249 down to 0), then forces the 32
    // words 3 + 7k to be independent so the register never collapses.
    void Seed(const Rand15Source& rand15);
    uint32_t Next();

private:
    uint32_t table_[kSize] = {};
    uint8_t next_[kSize] = {};
    int first_ = 0;
    int second_ = 103;
};

extern GameRandom g_GameRandom;

// 10-bit angle of the vector (dx, dy); (0, 0) gives 0.
int32_t Atan2Fixed(int32_t dx, int32_t dy);
// Angle from point 1 to point 2 and their approximate distance.
void VecToAngleDist(int32_t* angle, int32_t* distance, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void VecLength(int32_t* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void VecAngle(int32_t* out, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// to - from wrapped into -511..512.
int16_t AngleDiff(int32_t from, int32_t to);
// A 16.16 vector of the given 16.16 length (rounded to whole units first) along a 10-bit angle.
void AngleToVector(int32_t* x, int32_t* y, int32_t angle, int32_t length);
// factor x sin(angle) from the quarter-turn table: 16.16 when the factor is in whole units.
int32_t SinScaled(int32_t angle, int32_t factor);
// Quarter-turn sine table entry for a 10-bit angle, signed: 65534 at the top of the arc.
int32_t SineOf(int32_t angle);
int32_t CosineOf(int32_t angle);
// Sum of two polar vectors (16.16 lengths), returned as its angle and its length (16.16).
void HeadingSum(int32_t* angle, int32_t* length, int32_t angleA, int32_t lengthA, int32_t angleB,
                int32_t lengthB);
// Clamps a 16.16 point to the boards.
void ClampToRink(int32_t& x, int32_t& y);
// value beyond line towards +y, or towards -y for a team attacking -y.
bool IsPastLine(int32_t value, int32_t line, bool mirrored);

struct SegmentRecord {
    int32_t p1x, p1y, p2x, p2y; // first segment
    int32_t q1x, q1y, q2x, q2y; // second segment
    int32_t x, y;               // the crossing point, when they cross
};
// 0 when the segments do not meet, 2 when collinear and overlapping, 1 when they cross (the crossing point
// written into the record, rounded to the nearest unit, halves away from zero).
int SegmentIntersect(SegmentRecord* record);
// Whether a point lies on the outward side of a frame segment from (x1, y1) to (x2, y2): the side to the
// right of its direction, where the nets' outlines face the ice.
bool SegmentFaces(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t px, int32_t py);

// The two tables, built by their rules on first use; exposed so that the rules can be checked.
const uint16_t* RinkSineTable(); // 257 entries: a quarter turn
const uint16_t* RinkAtanTable(); // 513 entries: atan(i / 512) in 10-bit units
