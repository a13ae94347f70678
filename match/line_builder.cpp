/*
 * Fills a team record's line slots by weighing roster players against each other and keeps track
 * of who is already used. Build first places players by their role bytes when the roster is one
 * team's, then hands the slots still empty to BestFor; both paths decide with Better and note the
 * kind in workFlags, which has to stay in step with the slots. The order of filling matters,
 * because the special units draw on skaters already marked for a line or pair. NoLineChangeSwap
 * and MarkLines work on the slots as they stand, so they belong after Build.
 */
#include "match/line_builder.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

// The role byte a kind is placed by: 80 + this index.
int RoleIndex(uint16_t kind) {
    // A line and the pair of the same number share an index, because one byte can name either a
    // forward place (1-3) or a defence place (4-5). GoalieOrder has no index and gives -1, which
    // has to be tested before a byte is read with it.
    switch (kind) {
    case LineKind::Starting:
        return 0;
    case LineKind::Line1:
    case LineKind::Pair1:
        return 1;
    case LineKind::Line2:
    case LineKind::Pair2:
        return 2;
    case LineKind::Line3:
    case LineKind::Pair3:
        return 3;
    case LineKind::Line4:
        return 4;
    case LineKind::Advantage1:
        return 5;
    case LineKind::Advantage2:
        return 6;
    case LineKind::ShortHanded1:
        return 7;
    case LineKind::ShortHanded2:
        return 8;
    default:
        return -1;
    }
}

// The role value of a position type: 1 C, 2 LW, 3 RW, 4 LD, 5 RD.
int RoleValue(int type) {
    // A goalie gives 0, but Better has already returned for goalies before it compares this value
    // with a role byte.
    switch (type) {
    case PositionType::Centre:
        return 1;
    case PositionType::LeftWing:
        return 2;
    case PositionType::RightWing:
        return 3;
    case PositionType::LeftDefence:
        return 4;
    case PositionType::RightDefence:
        return 5;
    default:
        return 0;
    }
}

// The position type a role value names.
int TypeOfRole(int value) {
    // The inverse of RoleValue. Index 0 is a filler so that role values index the table directly.
    static const int kTypes[6] = {-1,
                                  PositionType::Centre,
                                  PositionType::LeftWing,
                                  PositionType::RightWing,
                                  PositionType::LeftDefence,
                                  PositionType::RightDefence};
    return value >= 1 && value <= 5 ? kTypes[value] : -1;
}

struct Scoring {
    int sum[5];   // rating bytes added up (0 ends the list)
    int ties[3];  // rating bytes that break ties, in order (0 ends the list)
    bool starter; // + 100 for a player preferred for the starting unit (position word 0x200)
};

Scoring ScoringFor(uint16_t kind, int type) {
    switch (kind) {
    case LineKind::Line1:
    case LineKind::Advantage1:
    case LineKind::Advantage2:
        return {{67, 76, 72, 73, 0}, {67, 72, 73}, false};
    case LineKind::Line2:
        return {{67, 74, 72, 73, 0}, {67, 72, 73}, false};
    case LineKind::Line3:
        return {{67, 65, 74, 75, 0}, {67, 74, 75}, false};
    case LineKind::Line4:
        return {{79, 74, 65, 68, 0}, {65, 79, 68}, false};
    case LineKind::Pair1:
    case LineKind::Pair2:
    case LineKind::Pair3:
        return {{65, 75, 67, 72, 74}, {67, 72, 74}, false};
    case LineKind::ShortHanded1:
    case LineKind::ShortHanded2:
        return {{67, 65, 74, 68, 0}, {68, 74, 65}, false};
    case LineKind::Starting:
        if (type == PositionType::Goalie)
            return {{74, 0}, {74, 68, 0}, true};
        return {{67, 73, 77, 0}, {77, 67, 73}, true};
    case LineKind::GoalieOrder:
        return {{74, 0}, {68, 0, 0}, false};
    default:
        return {{0}, {0}, false};
    }
}

uint16_t PositionWord(const PlayerRecord& p) {
    return bytes::U16(p.bytes + 12);
}

// MarkLines rewrites these two bytes, so the goalie bonus in Better sees the flags as loaded only
// until MarkLines has run.
uint16_t DatabaseLineFlags(const PlayerRecord& p) {
    return bytes::U16(p.bytes + 2);
}

} // namespace

// The count is the byte right after the 49 line slots. The cap of 29 keeps the skater loops out of
// the goalie slots even when that byte is larger.
int LineBuilder::SkaterCount() const {
    return std::min<int>(team_.bytes[53], kFirstGoalieSlot);
}

int LineBuilder::GoalieCount() const {
    return std::min<int>(team_.bytes[54], kRosterSlots - kFirstGoalieSlot);
}

// Scores both players by the same rule and compares the totals; only equal totals go on to the tie
// bytes, read in order until one differs. Both arguments must be real roster slots, so callers
// handle an empty line slot first.
int LineBuilder::Better(int a, int b, int type, uint16_t kind) const {
    const Scoring s = ScoringFor(kind, type);
    auto score = [&](const PlayerRecord& p) {
        int total = 0;
        for (int r : s.sum)
            if (r)
                total += p.bytes[r];
        const uint16_t position = PositionWord(p);
        if (s.starter && (position & 0x200))
            total += 100;
        // Goalies skip the role and position bonuses below. A flag already stored for this kind is
        // worth just 2 points, so it decides only between goalies with nearly equal ratings.
        if (type == PositionType::Goalie) {
            if (DatabaseLineFlags(p) & kind)
                total += 2;
            return total;
        }
        const int index = RoleIndex(kind);
        if (index >= 0 && p.bytes[80 + index] == RoleValue(type))
            total += 15;
        const int own = position & 7;
        if (own == type)
            total += 15;
        // Types 4, 6 and 7 (forwards) have bit 4 set, and types 2 and 3 (defence) both give 2
        // under mask 6. For a centre slot a centre gets 15 + 60 + 35 = 110, a winger 60 and a
        // defenceman 0. For a left wing slot a left wing gets 75, a right wing or centre 60.
        const bool forwards = (own & 4) && (type & 4);
        const bool defence = (own & 6) == 2 && (type & 6) == 2;
        if (forwards || defence)
            total += 60;
        if ((own & 6) == 4 && (type & 6) == 4)
            total += 35;
        return total;
    };
    // The mask keeps the index within the 32 roster slots, but it would also turn 255 into slot
    // 31.
    const PlayerRecord& pa = players_[a & 31];
    const PlayerRecord& pb = players_[b & 31];
    const int sa = score(pa), sb = score(pb);
    if (sb != sa)
        return sb > sa ? 1 : 0;
    for (int r : s.ties) {
        if (!r)
            break;
        if (pb.bytes[r] != pa.bytes[r])
            return pb.bytes[r] > pa.bytes[r] ? 1 : 0;
    }
    // Complete equality counts as not better, so an occupant keeps its slot and BestFor keeps the
    // lower roster slot.
    return 0;
}

// Runs once over the possible candidates, keeping the best so far. Position only adds points and
// excludes no skater, so a defenceman can fill a forward slot when the others are used up. When
// nobody qualifies the slot stays empty and no flag is set.
uint8_t LineBuilder::BestFor(int type, uint16_t kind) {
    int best = -1;
    auto consider = [&](int slot) {
        if (best < 0 || Better(best, slot, type, kind))
            best = slot;
    };
    if (type != PositionType::Goalie) {
        for (int s = 0; s < SkaterCount(); ++s) {
            const uint16_t f = workFlags[s];
            bool candidate;
            // A skater on a line or pair is out for all seven of those kinds. The man-advantage
            // and short-handed units take only skaters who are on a line or pair and not yet on
            // either unit of the same sort, so one skater may serve on both an advantage and a
            // short-handed unit.
            if (kind & LineKind::LinesAndPairs)
                candidate = (f & LineKind::LinesAndPairs) == 0;
            else if (kind == LineKind::Starting)
                candidate = (f & LineKind::Starting) == 0;
            else if (kind == LineKind::Advantage1 || kind == LineKind::Advantage2)
                candidate =
                    (f & LineKind::LinesAndPairs) && !(f & (LineKind::Advantage1 | LineKind::Advantage2));
            else
                candidate =
                    (f & LineKind::LinesAndPairs) && !(f & (LineKind::ShortHanded1 | LineKind::ShortHanded2));
            if (candidate)
                consider(s);
        }
    } else {
        for (int s = kFirstGoalieSlot; s < kFirstGoalieSlot + GoalieCount(); ++s) {
            // Goalies are checked against the order slots themselves, not workFlags. The check
            // applies to GoalieOrder alone, so the starting goalie may also stand in the order.
            bool ordered = false;
            for (int g = LineSlot::Goalies; g < LineSlot::Goalies + 3; ++g)
                ordered = ordered || Slot(g) == s;
            if (kind == LineKind::GoalieOrder && ordered)
                continue;
            consider(s);
        }
    }
    if (best < 0)
        return LineSlot::Empty;
    workFlags[best] |= kind;
    return static_cast<uint8_t>(best);
}

void LineBuilder::PlaceInto(int lineSlot, int player, int type, uint16_t kind) {
    const uint8_t occupant = Slot(lineSlot);
    if (occupant == LineSlot::Empty) {
        SetSlot(lineSlot, static_cast<uint8_t>(player));
        workFlags[player] |= kind;
    } else if (Better(occupant, player, type, kind)) {
        // The displaced player loses this kind's bit, which makes him a candidate for BestFor
        // again.
        workFlags[occupant & 31] &= static_cast<uint16_t>(~kind);
        SetSlot(lineSlot, static_cast<uint8_t>(player));
        workFlags[player] |= kind;
    }
}

// Players are placed one after another, so when two claim the same slot PlaceInto keeps the better
// one.
void LineBuilder::PlaceByRoles(int slot) {
    const PlayerRecord& p = players_[slot & 31];
    // Each role byte: its value names a position in a group (1 C, 2 LW, 3 RW, 4 LD, 5 RD).
    const int starting = p.bytes[80];
    if (starting >= 1 && starting <= 5)
        PlaceInto(LineSlot::Starting + starting - 1, slot, TypeOfRole(starting), LineKind::Starting);
    static const uint16_t kLineKinds[4] = {LineKind::Line1, LineKind::Line2, LineKind::Line3,
                                           LineKind::Line4};
    static const uint16_t kPairKinds[3] = {LineKind::Pair1, LineKind::Pair2, LineKind::Pair3};
    for (int n = 0; n < 4; ++n) {
        const int v = p.bytes[81 + n];
        if (v >= 1 && v <= 3)
            PlaceInto(LineSlot::Lines + 3 * n + v - 1, slot, TypeOfRole(v), kLineKinds[n]);
        else if (n < 3 && (v == 4 || v == 5))
            PlaceInto(LineSlot::Pairs + 2 * n + v - 4, slot, TypeOfRole(v), kPairKinds[n]);
    }
    for (int n = 0; n < 2; ++n) {
        const int v = p.bytes[85 + n];
        if (v >= 1 && v <= 5)
            PlaceInto((n ? LineSlot::Advantage2 : LineSlot::Advantage1) + v - 1, slot, TypeOfRole(v),
                      n ? LineKind::Advantage2 : LineKind::Advantage1);
    }
    for (int n = 0; n < 2; ++n) {
        const int v = p.bytes[87 + n];
        // These units have no centre, so value 1 is ignored and 2 maps to the unit's first slot.
        if (v >= 2 && v <= 5)
            PlaceInto((n ? LineSlot::ShortHanded2 : LineSlot::ShortHanded1) + v - 2, slot, TypeOfRole(v),
                      n ? LineKind::ShortHanded2 : LineKind::ShortHanded1);
    }
}

// For goalies bytes 83-86 are plain yes or no marks, unlike the position values they hold for
// skaters. The second and third order slots are used only when the team has that many goalies.
void LineBuilder::PlaceGoaliesByRoles(int slot) {
    const PlayerRecord& p = players_[slot & 31];
    if (p.bytes[83])
        PlaceInto(LineSlot::Starting + 5, slot, PositionType::Goalie, LineKind::Starting);
    if (p.bytes[84])
        PlaceInto(LineSlot::Goalies, slot, PositionType::Goalie, LineKind::GoalieOrder);
    if (p.bytes[85] && GoalieCount() >= 2)
        PlaceInto(LineSlot::Goalies + 1, slot, PositionType::Goalie, LineKind::GoalieOrder);
    if (p.bytes[86] && GoalieCount() >= 3)
        PlaceInto(LineSlot::Goalies + 2, slot, PositionType::Goalie, LineKind::GoalieOrder);
}

void LineBuilder::Build() {
    for (int n = 0; n < 48; ++n)
        SetSlot(n, LineSlot::Empty);
    std::fill(std::begin(workFlags), std::end(workFlags), uint16_t(0));
    const int skaters = SkaterCount(), goalies = GoalieCount();

    // A roster of one team's own players keeps the places the database gives them.
    const uint8_t teamByte = players_[0].bytes[39];
    // Byte 39 is compared with that of roster slot 0; one differing player is enough to skip the
    // role bytes for the whole roster.
    bool oneTeam = true;
    for (int s = 0; s < skaters; ++s)
        oneTeam = oneTeam && players_[s].bytes[39] == teamByte;
    for (int g = kFirstGoalieSlot; g < kFirstGoalieSlot + goalies; ++g)
        oneTeam = oneTeam && players_[g].bytes[39] == teamByte;
    if (oneTeam) {
        for (int s = 0; s < skaters; ++s)
            PlaceByRoles(s);
        for (int g = kFirstGoalieSlot; g < kFirstGoalieSlot + goalies; ++g)
            PlaceGoaliesByRoles(g);
    }

    auto fill = [&](int slot, int type, uint16_t kind) {
        // The test comes first because BestFor marks the player it picks, even if the result were
        // then thrown away.
        if (Slot(slot) == LineSlot::Empty)
            SetSlot(slot, BestFor(type, kind));
    };
    const int forwards[3] = {PositionType::Centre, PositionType::LeftWing, PositionType::RightWing};
    const int defence[2] = {PositionType::LeftDefence, PositionType::RightDefence};
    const uint16_t lines[4] = {LineKind::Line1, LineKind::Line2, LineKind::Line3, LineKind::Line4};
    const uint16_t pairs[3] = {LineKind::Pair1, LineKind::Pair2, LineKind::Pair3};
    // Lines and pairs come before the special units, which would otherwise find no candidates.
    // With 15 skaters and no role placing, the lines take 12, the pairs get 3 and the last three
    // pair slots stay 255.
    for (int n = 0; n < 4; ++n)
        for (int k = 0; k < 3; ++k)
            fill(LineSlot::Lines + 3 * n + k, forwards[k], lines[n]);
    for (int n = 0; n < 3; ++n)
        for (int k = 0; k < 2; ++k)
            fill(LineSlot::Pairs + 2 * n + k, defence[k], pairs[n]);
    const int five[5] = {PositionType::Centre, PositionType::LeftWing, PositionType::RightWing,
                         PositionType::LeftDefence, PositionType::RightDefence};
    for (int k = 0; k < 5; ++k)
        fill(LineSlot::Advantage1 + k, five[k], LineKind::Advantage1);
    for (int k = 0; k < 5; ++k)
        fill(LineSlot::Advantage2 + k, five[k], LineKind::Advantage2);
    for (int k = 0; k < 4; ++k)
        fill(LineSlot::ShortHanded1 + k, five[k + 1], LineKind::ShortHanded1);
    for (int k = 0; k < 4; ++k)
        fill(LineSlot::ShortHanded2 + k, five[k + 1], LineKind::ShortHanded2);
    for (int g = 0; g < goalies; ++g)
        fill(LineSlot::Goalies + g, PositionType::Goalie, LineKind::GoalieOrder);
    for (int k = 0; k < 5; ++k)
        fill(LineSlot::Starting + k, five[k], LineKind::Starting);
    fill(LineSlot::Starting + 5, PositionType::Goalie, LineKind::Starting);
}

// Exchanges the places instead of copying them, so the former first line and pair move into the
// starting slots. A second call would swap them back.
void LineBuilder::NoLineChangeSwap(bool lineChangesOn) {
    if (lineChangesOn)
        return;
    const int pairs[5][2] = {{0, 24}, {1, 25}, {2, 26}, {3, 36}, {4, 37}};
    for (const auto& p : pairs) {
        const uint8_t a = Slot(p[0]);
        SetSlot(p[0], Slot(p[1]));
        SetSlot(p[1], a);
    }
    // The starting goalie becomes the first of the goalie order.
    const uint8_t starter = Slot(5);
    // Starts at 1 because nothing needs to move when the starter already leads the order. With 30
    // in slot 5 and the order 29, 30, 31, the result is 29 in slot 5 and the order 30, 29, 31.
    for (int i = 1; i < GoalieCount(); ++i)
        if (Slot(LineSlot::Goalies + i) == starter) {
            const uint8_t first = Slot(LineSlot::Goalies);
            SetSlot(5, first);
            SetSlot(LineSlot::Goalies, starter);
            SetSlot(LineSlot::Goalies + i, first);
            break;
        }
}

void LineBuilder::MarkLines() {
    for (int s = 0; s < kRosterSlots; ++s)
        bytes::SetU16(players_[s].bytes + 2, 0);
    auto mark = [&](int from, int to, uint16_t kind) {
        for (int n = from; n <= to; ++n)
            if (const uint8_t s = Slot(n); s < kRosterSlots)
                bytes::SetU16(players_[s].bytes + 2,
                              static_cast<uint16_t>(bytes::U16(players_[s].bytes + 2) | kind));
    };
    // Only the first goalie of the order is marked, and the starting slots 0-5 leave no bit.
    mark(LineSlot::Goalies, LineSlot::Goalies, LineKind::GoalieOrder);
    mark(6, 10, LineKind::Advantage1);
    mark(11, 15, LineKind::Advantage2);
    mark(16, 19, LineKind::ShortHanded1);
    mark(20, 23, LineKind::ShortHanded2);
    mark(24, 26, LineKind::Line1);
    mark(27, 29, LineKind::Line2);
    mark(30, 32, LineKind::Line3);
    mark(33, 35, LineKind::Line4);
    mark(36, 37, LineKind::Pair1);
    mark(38, 39, LineKind::Pair2);
    mark(40, 41, LineKind::Pair3);
}
