// The line builder: after a team's roster is set up from the databases, it fills the team record's 49 line
// slots (bytes 4-52, each a roster slot or 255) with who plays where: the starting unit, the two
// man-advantage and the two short-handed units, the four forward lines, the three defence pairs and the
// goalie order. A roster of one team's own players is first placed by the role bytes stored with each
// player; every slot still empty then takes the best remaining candidate by ratings.
#pragma once

#include <cstdint>

#include "match/game_data.h"

// Kinds: the group bits a slot belongs to, also the bits of a player's line flags (record bytes 2-3).
namespace LineKind {
constexpr uint16_t Line1 = 0x1;
constexpr uint16_t Line2 = 0x2;
constexpr uint16_t Line3 = 0x4;
constexpr uint16_t Line4 = 0x8;
constexpr uint16_t Pair1 = 0x10;
constexpr uint16_t Pair2 = 0x20;
constexpr uint16_t Pair3 = 0x40;
constexpr uint16_t Advantage1 = 0x80;
constexpr uint16_t Advantage2 = 0x100;
constexpr uint16_t ShortHanded1 = 0x200;
constexpr uint16_t ShortHanded2 = 0x400;
constexpr uint16_t Starting = 0x800;
constexpr uint16_t GoalieOrder = 0x1000;
constexpr uint16_t LinesAndPairs = 0x7F;
} // namespace LineKind

// Position types (the low three bits of the position word).
namespace PositionType {
constexpr int Goalie = 0;
constexpr int LeftDefence = 2;
constexpr int RightDefence = 3;
constexpr int Centre = 4;
constexpr int LeftWing = 6;
constexpr int RightWing = 7;
} // namespace PositionType

// The line slots.
namespace LineSlot {
constexpr int Starting = 0;      // 0-5: C, LW, RW, LD, RD, G
constexpr int Advantage1 = 6;    // 6-10: C, LW, RW, LD, RD
constexpr int Advantage2 = 11;   // 11-15
constexpr int ShortHanded1 = 16; // 16-19: LW, RW, LD, RD
constexpr int ShortHanded2 = 20; // 20-23
constexpr int Lines = 24;        // 24-35: four forward lines of C, LW, RW
constexpr int Pairs = 36;        // 36-41: three pairs of LD, RD
constexpr int Goalies = 42;      // 42-44
constexpr int Count = 49;
constexpr uint8_t Empty = 255;
} // namespace LineSlot

// Roster slots: skaters from 0, goalies from 29.
constexpr int kFirstGoalieSlot = 29;
constexpr int kRosterSlots = 32;

class LineBuilder {
public:
    // `players` are the side's 32 roster slots.
    LineBuilder(TeamRecord& team, PlayerRecord* players) : team_(team), players_(players) {}

    void Build();
    // 1 when player b is strictly better than player a for the position type and kind.
    int Better(int a, int b, int type, uint16_t kind) const;
    void PlaceByRoles(int slot);
    void PlaceGoaliesByRoles(int slot);
    // The best candidate's roster slot (its work flags get the kind), or 255.
    uint8_t BestFor(int type, uint16_t kind);
    // With line changes off (game-setup byte 86 is 0), the starting unit plays as the first line and pair.
    void NoLineChangeSwap(bool lineChangesOn);
    // Every player's line flags from the slots.
    void MarkLines();

    uint16_t workFlags[kRosterSlots] = {};

private:
    int SkaterCount() const;
    int GoalieCount() const;
    uint8_t Slot(int n) const { return team_.bytes[4 + n]; }
    void SetSlot(int n, uint8_t v) { team_.bytes[4 + n] = v; }
    // Puts the player into a slot when it is empty or the player is better than its occupant.
    void PlaceInto(int lineSlot, int player, int type, uint16_t kind);

    TeamRecord& team_;
    PlayerRecord* players_;
};
