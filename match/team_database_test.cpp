// The player, team and coach databases and the line builder, on small rosters made in code.
#include "match/team_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_access.h"
#include "match/line_builder.h"
#include "shim/testing/kernel_test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A player of a position type with every rating `rating`, on team `team`, with role bytes.
PlayerRecord Player(int type, int rating, int team = 3, std::vector<uint8_t> roles = {}) {
    PlayerRecord p{};
    bytes::SetU16(p.bytes + PlayerField::Position, static_cast<uint16_t>(type));
    for (int r = 64; r < 80; ++r)
        p.bytes[r] = static_cast<uint8_t>(rating);
    p.bytes[PlayerField::TeamByte] = static_cast<uint8_t>(team);
    for (size_t i = 0; i < roles.size() && i < 9; ++i)
        p.bytes[PlayerField::Roles + i] = roles[i];
    return p;
}

struct Roster {
    TeamRecord team{};
    PlayerRecord players[32]{};
    Roster(const std::vector<PlayerRecord>& skaters, const std::vector<PlayerRecord>& goalies) {
        for (size_t i = 0; i < skaters.size(); ++i)
            players[i] = skaters[i];
        for (size_t i = 0; i < goalies.size(); ++i)
            players[29 + i] = goalies[i];
        team.bytes[53] = static_cast<uint8_t>(skaters.size());
        team.bytes[54] = static_cast<uint8_t>(goalies.size());
    }
    uint8_t Slot(int n) const { return team.bytes[4 + n]; }
    LineBuilder Builder() { return LineBuilder(team, players); }
};

// Twelve forwards (four lines of C, LW, RW), six defencemen, two goalies; ratings fall down the roster.
Roster FullRoster(int team = 3) {
    std::vector<PlayerRecord> skaters;
    const int types[3] = {PositionType::Centre, PositionType::LeftWing, PositionType::RightWing};
    for (int i = 0; i < 12; ++i)
        skaters.push_back(Player(types[i % 3], 90 - i, team));
    for (int i = 0; i < 6; ++i)
        skaters.push_back(
            Player(i % 2 ? PositionType::RightDefence : PositionType::LeftDefence, 85 - i * 3, team));
    return Roster(skaters, {Player(PositionType::Goalie, 80, team), Player(PositionType::Goalie, 70, team)});
}

TEST(LineBuilder, BuildsLinesPairsAndUnitsFromRatings) {
    Roster r = FullRoster();
    LineBuilder b = r.Builder();
    b.Build();
    // The forward lines by position and rating: line 1 the best centre, left wing and right wing.
    const int lines[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(r.Slot(LineSlot::Lines + n), lines[n]) << n;
    for (int n = 0; n < 6; ++n)
        EXPECT_EQ(r.Slot(LineSlot::Pairs + n), 12 + n) << n;
    EXPECT_EQ(r.Slot(LineSlot::Goalies), 29);
    EXPECT_EQ(r.Slot(LineSlot::Goalies + 1), 30);
    EXPECT_EQ(r.Slot(LineSlot::Goalies + 2), LineSlot::Empty);
    EXPECT_EQ(r.Slot(5), 29) << "the better goalie starts";
    // A player is on one man-advantage unit at most, and only players of a line or pair play on units.
    for (int s = 0; s < 18; ++s)
        EXPECT_NE((b.workFlags[s] & LineKind::Advantage1) && (b.workFlags[s] & LineKind::Advantage2), true)
            << s;
    // Line 2's centre (slot 3) is never on line 3 or a pair.
    EXPECT_FALSE(b.workFlags[3] & (LineKind::Line3 | LineKind::Pair1 | LineKind::Pair2 | LineKind::Pair3));

    b.MarkLines();
    EXPECT_EQ(bytes::U16(r.players[29].bytes + 2), LineKind::GoalieOrder);
    EXPECT_TRUE(bytes::U16(r.players[0].bytes + 2) & LineKind::Line1);
    EXPECT_FALSE(bytes::U16(r.players[30].bytes + 2) & LineKind::GoalieOrder) << "only slot 42 is marked";
}

TEST(LineBuilder, EqualPlayersKeepTheLowerSlotAndShortRostersLeaveGaps) {
    std::vector<PlayerRecord> skaters(5, Player(PositionType::Centre, 70));
    Roster r(skaters, {Player(PositionType::Goalie, 70)});
    LineBuilder b = r.Builder();
    EXPECT_EQ(b.Better(0, 1, PositionType::Centre, LineKind::Line1), 0);
    r.players[1].bytes[67] = 71; // a tie-break rating
    EXPECT_EQ(b.Better(0, 1, PositionType::Centre, LineKind::Line1), 1);
    r.players[1].bytes[67] = 70;
    b.Build();
    EXPECT_EQ(r.Slot(LineSlot::Lines), 0);
    EXPECT_EQ(r.Slot(LineSlot::Lines + 1), 1);
    EXPECT_EQ(r.Slot(LineSlot::Lines + 4), 4);
    for (int n = LineSlot::Lines + 5; n < LineSlot::Goalies; ++n)
        EXPECT_EQ(r.Slot(n), LineSlot::Empty) << n;
    b.MarkLines(); // empty slots are skipped
    EXPECT_EQ(bytes::U16(r.players[5].bytes + 2), 0);
}

TEST(LineBuilder, OneTeamsRosterKeepsItsRolesAMixedOneIsBuiltByRatings) {
    for (int mixed = 0; mixed < 2; ++mixed) {
        Roster r = FullRoster();
        r.players[11].bytes[PlayerField::Roles + 1] = 3; // the weakest right wing's place: line 1
        if (mixed)
            r.players[6].bytes[PlayerField::TeamByte] = 255; // a custom player makes the roster mixed
        LineBuilder b = r.Builder();
        b.Build();
        EXPECT_EQ(r.Slot(LineSlot::Lines + 2), mixed ? 2 : 11) << mixed;
    }
    // Two players with the same role: the better one takes the place, the other loses its mark.
    Roster r = FullRoster();
    r.players[11].bytes[PlayerField::Roles + 1] = 3;
    r.players[5].bytes[PlayerField::Roles + 1] = 3;
    LineBuilder b = r.Builder();
    b.Build();
    EXPECT_EQ(r.Slot(LineSlot::Lines + 2), 5);
    EXPECT_FALSE(b.workFlags[11] & LineKind::Line1);
    // Two goalies with the first-goalie role: the one placed first keeps it unless the other is better.
    Roster g = FullRoster();
    g.players[29].bytes[84] = 1;
    g.players[30].bytes[84] = 1;
    LineBuilder gb = g.Builder();
    gb.Build();
    EXPECT_EQ(g.Slot(LineSlot::Goalies), 29);
    g.players[30].bytes[74] = 95;
    LineBuilder gb2 = g.Builder();
    gb2.Build();
    EXPECT_EQ(g.Slot(LineSlot::Goalies), 30);
    EXPECT_EQ(g.Slot(LineSlot::Goalies + 1), 29);
}

TEST(LineBuilder, WithoutLineChangesTheStartersPlayTheFirstLineAndPair) {
    Roster r = FullRoster();
    LineBuilder b = r.Builder();
    b.Build();
    uint8_t before[49];
    std::memcpy(before, r.team.bytes + 4, 49);
    r.team.bytes[4 + 5] = 30; // the backup starts
    before[5] = 30;
    b.NoLineChangeSwap(false);
    const int pairs[5][2] = {{0, 24}, {1, 25}, {2, 26}, {3, 36}, {4, 37}};
    for (const auto& p : pairs) {
        EXPECT_EQ(r.Slot(p[0]), before[p[1]]);
        EXPECT_EQ(r.Slot(p[1]), before[p[0]]);
    }
    EXPECT_EQ(r.Slot(LineSlot::Goalies), 30) << "the starting goalie is the first goalie";
    EXPECT_EQ(r.Slot(LineSlot::Goalies + 1), 29);
    EXPECT_EQ(r.Slot(5), 29);
    std::memcpy(before, r.team.bytes + 4, 49);
    b.NoLineChangeSwap(true);
    EXPECT_EQ(std::memcmp(before, r.team.bytes + 4, 49), 0);
}

// --- the databases
// -------------------------------------------------------------------------------------------

class DatabaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        AllocGameData();
        for (auto& row : g_GameData->playerIndex)
            for (uint16_t& id : row)
                id = kNoPlayerId;
        // Players 0-24 belong to team 3: 20 skaters and 2 goalies, numbered 1-25.
        for (int i = 0; i < 25; ++i) {
            const int forwards[3] = {PositionType::Centre, PositionType::LeftWing, PositionType::RightWing};
            PlayerRecord p =
                Player(i >= 22 ? PositionType::Goalie : (i % 5 < 3 ? forwards[i % 3] : 2 + i % 2), 60 + i);
            bytes::SetU16(p.bytes + PlayerField::Id, static_cast<uint16_t>(i));
            p.bytes[PlayerField::Number] = static_cast<uint8_t>(i + 1);
            players_.insert(players_.end(), p.bytes, p.bytes + PlayerRecord::kSize);
        }
        for (int s = 0; s < 20; ++s)
            g_GameData->playerIndex[3][s] = static_cast<uint16_t>(s);
        g_GameData->playerIndex[3][29] = 22;
        g_GameData->playerIndex[3][30] = 23;
        g_GameData->playerIndex[kSameTeamRow][0] = 24;
        g_GameData->playerIndex[kSameTeamRow][1] = 500;                // beyond the player file
        g_GameData->playerIndex[kSameTeamRow][2] = kFirstCustomId + 4; // a custom player never made
        teams_.assign(48 * TeamRecord::kSize, 0);
        extras_.assign(48 * kTeamExtraSize + 48, 0);
        for (int t = 0; t < 48; ++t) {
            teams_[size_t(t) * TeamRecord::kSize + 55] = static_cast<uint8_t>(t);
            extras_[size_t(t) * kTeamExtraSize] = static_cast<uint8_t>(100 + t);
        }
        TeamDatabase::UseImages(players_, extras_, teams_);
    }
    void TearDown() override {
        TeamDatabase::Free();
        FreeGameData();
    }
    // Sets both sides of a normal match up; what is named on standard error meanwhile.
    static std::string SetUpSides(uint8_t home, uint8_t away) {
        GameSetup& s = g_GameData->setup;
        s.SetTeamNumber(0, home);
        s.SetTeamNumber(1, away);
        s.SetModeWord(kModeNormalMatch);
        testing::internal::CaptureStderr();
        TeamDatabase::SetupTeams(2);
        return testing::internal::GetCapturedStderr();
    }
    Bytes players_, teams_, extras_;
};

TEST_F(DatabaseTest, RostersComeFromTheIndexAndUnknownIdsStayEmpty) {
    EXPECT_EQ(SetUpSides(3, 3),
              "plyrdata\\PLAYER.PDB is damaged: has no player 500 of team 3; the team plays without them\n")
        << "a player file cut short of a roster is named";
    const LineupSide& home = g_GameData->lineup[0];
    EXPECT_EQ(home.record.SkaterCount(), 20);
    EXPECT_EQ(home.record.GoalieCount(), 2);
    EXPECT_EQ(home.players[19].Number(), 20);
    EXPECT_EQ(home.players[29].Number(), 23);
    for (int slot : {20, 28, 31})
        for (uint8_t b : home.players[slot].bytes)
            ASSERT_EQ(b, 0) << slot;
    EXPECT_EQ(g_GameData->teamBuffer[0], 103) << "the extras of team 3";
    EXPECT_EQ(home.record.bytes[55], 3);
    // A team that plays itself takes its away roster from row 47, its record and extras from its number.
    const LineupSide& away = g_GameData->lineup[1];
    EXPECT_EQ(away.record.SkaterCount(), 1) << "the unknown id and the unmade custom player leave no player";
    EXPECT_EQ(away.players[0].Number(), 25);
    EXPECT_EQ(g_GameData->teamBuffer[12], 103);
    EXPECT_EQ(away.record.bytes[55], 3);
    // Teams the files do not have, and no team at all, build nothing and read nothing outside.
    GameSetup& s = g_GameData->setup;
    s.SetTeamNumber(0, 47);
    TeamDatabase::UseImages(players_, extras_, Bytes(10 * TeamRecord::kSize, 0));
    s.SetTeamNumber(1, 255);
    TeamDatabase::SetupTeams(2);
    EXPECT_EQ(g_GameData->lineup[0].record.SkaterCount(), 0);
}

// An edited index can leave holes among a team's ids: the players after a hole move up, so that slots 0 to
// the skater count and 29 on by the goalie count, which everyone reads, hold the whole roster.
TEST_F(DatabaseTest, PlayersAfterAHoleInTheIndexMoveUpIntoTheCountedSlots) {
    uint16_t* row = g_GameData->playerIndex[5];
    const uint16_t ids[] = {0, kNoPlayerId, 1, 500, kFirstCustomId + 4, 2};
    std::copy(std::begin(ids), std::end(ids), row);
    row[29] = kNoPlayerId;
    row[30] = 23;
    row[31] = 22;
    SetUpSides(5, 3);
    const LineupSide& home = g_GameData->lineup[0];
    ASSERT_EQ(home.record.SkaterCount(), 3);
    ASSERT_EQ(home.record.GoalieCount(), 2);
    EXPECT_EQ(home.players[0].Number(), 1);
    EXPECT_EQ(home.players[1].Number(), 2);
    EXPECT_EQ(home.players[2].Number(), 3);
    EXPECT_EQ(home.players[29].Number(), 24);
    EXPECT_EQ(home.players[30].Number(), 23);
    for (int slot : {3, 5, 28, 31})
        for (uint8_t b : home.players[slot].bytes)
            ASSERT_EQ(b, 0) << slot;
    // The lines name players, never an empty record.
    for (int n = 0; n < 49; ++n) {
        const uint8_t slot = home.record.bytes[4 + n];
        if (slot != 255) {
            EXPECT_NE(home.players[slot & 31].Number(), 0) << "line slot " << n << " names " << int(slot);
        }
    }
}

// A side whose team the files lack, or whose index row yields no player, has no match to play: the set-up
// check fails and names the file at fault, which the front end's box shows.
TEST_F(DatabaseTest, ASideWithoutItsRecordsOrAnyPlayerHasNoMatch) {
    g_GameData->playerIndex[5][0] = 500;                 // beyond the player file
    g_GameData->playerIndex[6][29] = kFirstCustomId + 9; // a custom player never made
    g_GameData->playerIndex[7][31] = 22;                 // a lone goalie is a roster
    const struct {
        int home, away;
        size_t teamRecords, extraRecords;
        const char* missing; // nullptr: the set-up goes ahead
    } cases[] = {
        {3, 3, 48, 48, nullptr},
        {3, 255, 48, 48, nullptr},
        {3, 7, 48, 48, nullptr},
        {3, 4, 48, 48, "plyrdata\\PLAYER.IDX"},
        {4, 3, 48, 48, "plyrdata\\PLAYER.IDX"},
        {3, 5, 48, 48, "plyrdata\\PLAYER.PDB"},
        {3, 6, 48, 48, "plyrdata\\PLAYER.IDX"},
        {3, 48, 48, 48, "plyrdata\\PLAYER.IDX"},
        {3, 7, 7, 48, "plyrdata\\TEAM.TDB"},
        {3, 7, 48, 7, "plyrdata\\TEAM.ODB"},
    };
    GameSetup& s = g_GameData->setup;
    s.SetModeWord(kModeNormalMatch);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.home << " against " << c.away);
        s.SetTeamNumber(0, static_cast<uint8_t>(c.home));
        s.SetTeamNumber(1, static_cast<uint8_t>(c.away));
        TeamDatabase::UseImages(players_,
                                Bytes(extras_.begin(), extras_.begin() + c.extraRecords * kTeamExtraSize),
                                Bytes(teams_.begin(), teams_.begin() + c.teamRecords * TeamRecord::kSize));
        EXPECT_EQ(TeamDatabase::CheckImages(), c.missing == nullptr);
        if (c.missing) {
            EXPECT_STREQ(TeamDatabase::MissingFile(), c.missing);
        }
    }
}

TEST_F(DatabaseTest, InjuriesMarkOnlySkatersOfTheirTeamsRow) {
    GameSetup& s = g_GameData->setup;
    s.SetTeamNumber(0, 3);
    s.SetTeamNumber(1, 3);
    s.SetModeWord(kModeNormalMatch);
    TeamDatabase::SetupTeams(2);
    g_GameData->injuries.rows[0][2] = 5;  // home side's row in a normal match
    g_GameData->injuries.rows[0][29] = 1; // a goalie's slot: untouched
    g_GameData->lineup[0].players[4].SetInjured(true);
    TeamDatabase::ApplySlotFlags();
    EXPECT_TRUE(g_GameData->lineup[0].players[2].Injured());
    EXPECT_FALSE(g_GameData->lineup[0].players[4].Injured());
    EXPECT_FALSE(g_GameData->lineup[0].players[29].Injured());
    // Other modes use the team's row: team 3's, and none for a team beyond the table (no read outside it).
    s.SetModeWord(0);
    g_GameData->injuries.rows[3][1] = 1;
    s.SetTeamNumber(1, 40); // row 12
    s.SetTeamNumber(0, 27); // no row
    TeamDatabase::ApplySlotFlags();
    EXPECT_TRUE(g_GameData->lineup[0].players[2].Injured()) << "team 27 has no row: its marks stay";
    s.SetTeamNumber(0, 3);
    TeamDatabase::ApplySlotFlags();
    EXPECT_TRUE(g_GameData->lineup[0].players[1].Injured());
    EXPECT_FALSE(g_GameData->lineup[0].players[2].Injured());
    // Mode bit 0x2000: nothing changes.
    s.SetModeWord(0x2000);
    g_GameData->injuries.rows[3][1] = 0;
    TeamDatabase::ApplySlotFlags();
    EXPECT_TRUE(g_GameData->lineup[0].players[1].Injured());
}

TEST_F(DatabaseTest, CustomPlayersDrawTheirRatingsFromTheirSeed) {
    struct Case {
        uint8_t c39, rating;
    };
    for (Case c : {Case{0, 19}, Case{155, 19}, Case{156, 20}, Case{200, 64}, Case{235, 99}, Case{236, 99},
                   Case{255, 99}})
        EXPECT_EQ(ConvertStrength(c.c39), c.rating) << int(c.c39);

    uint8_t* c = g_GameData->customPlayers[7];
    bytes::SetU32(c, 12345);
    bytes::SetU16(c + 4, 0x24);       // centre, with a bit above the low four that is dropped
    std::memcpy(c + 6, "Jean-Pi", 7); // fills the field: no terminator
    std::memcpy(c + 13, "Tremblay-Gagnon!", 16);
    c[29] = 66;
    const uint8_t ratings[7] = {80, 70, 75, 60, 72, 85, 90}; // C30-C36
    std::memcpy(c + 30, ratings, 7);
    c[39] = 220;
    std::memcpy(c + 43, "ABCDEFG", 7);
    std::memset(c + 50, 'x', 34);
    PlayerRecord p;
    TeamDatabase::MakeCustomPlayer(7, &p);
    // The C library's rule, by hand: state = state * 214013 + 2531011, bits 16-30.
    uint32_t state = 12345;
    auto next = [&](int m) {
        state = state * 214013u + 2531011u;
        return int((state >> 16) & 0x7FFF) % m;
    };
    const int r66 = next(50) + 50, r68 = std::clamp(80 + next(21) - 10, 40, 99), r70 = next(50) + 50;
    const int r76 = next(50) + 50;
    EXPECT_EQ(p.bytes[66], r66);
    EXPECT_EQ(p.bytes[68], r68);
    EXPECT_EQ(p.bytes[70], r70);
    EXPECT_EQ(p.bytes[76], r76);
    EXPECT_EQ(p.bytes[69], 84);
    // Overall: ((72 + 74 + 75 + 67) x 15 + (68 + 73) x 16 + 65 x 8) / 100 of the record's bytes.
    EXPECT_EQ(p.bytes[77], ((70 + 72 + 60 + 80) * 15 + (r68 + 75) * 16 + 85 * 8) / 100);
    EXPECT_EQ(p.bytes[78], next(30) + 70) << "strong (C39 >= 215) and fast (65 >= 80): the fighters' draw";
    EXPECT_EQ(p.bytes[79], next(35) + 65);
    EXPECT_EQ(bytes::U16(p.bytes + PlayerField::Id), 8007);
    EXPECT_EQ(bytes::U16(p.bytes + PlayerField::MediaId), 8007);
    EXPECT_EQ(bytes::U16(p.bytes + PlayerField::Position), 4);
    EXPECT_EQ(p.bytes[PlayerField::TeamByte], 255);
    EXPECT_EQ(p.Number(), 66);
    EXPECT_STREQ(reinterpret_cast<const char*>(p.bytes + PlayerField::FullName), "Jean-Pi Tremblay-Gagnon!");
    EXPECT_EQ(p.bytes[PlayerField::Text17 + 16], 0) << "the long text stays in its field";
    EXPECT_EQ(p.bytes[119], 0);
    // The same seed and data always give the same record.
    PlayerRecord again;
    TeamDatabase::MakeCustomPlayer(7, &again);
    EXPECT_EQ(std::memcmp(p.bytes, again.bytes, sizeof p.bytes), 0);
    // A goalie: its own draws, its overall from five ratings.
    bytes::SetU16(c + 4, 0);
    TeamDatabase::MakeCustomPlayer(7, &p);
    state = 12345;
    EXPECT_EQ(p.bytes[65], next(60) + 40);
    EXPECT_EQ(p.bytes[66], next(60) + 40);
    EXPECT_EQ(p.bytes[74], (p.bytes[71] + p.bytes[70] + p.bytes[65] + p.bytes[67] + p.bytes[69]) / 5);
}

TEST_F(DatabaseTest, CoachSettingsAndMissingFiles) {
    GameSetup& s = g_GameData->setup;
    s.SetTeamNumber(0, 1);
    s.SetTeamNumber(1, 2);
    Bytes tactics(48 * kCoachTacticsSize, 0), coaches(48 * kCoachRecordSize, 0);
    for (int k = 0; k < 6; ++k) {
        tactics[6 + size_t(k)] = static_cast<uint8_t>(k);
        tactics[12 + size_t(k)] = 200;
    }
    coaches[kCoachRecordSize * 2] = 0x77;
    TeamDatabase::UseCoachImages(tactics, coaches);
    TeamDatabase::SetupCoaches(2);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(s.CoachSetting(0, k), k);
        EXPECT_EQ(s.CoachSetting(1, k), 200) << "zero-extended";
    }
    EXPECT_EQ(g_GameData->coachRecords[kCoachRecordSize], 0x77);
    TeamDatabase::FreeCoaches();
    // Without the files (there is no install here) the loads fail and say which file is missing.
    EXPECT_FALSE(TeamDatabase::Load());
    EXPECT_STREQ(TeamDatabase::MissingFile(), "plyrdata\\PLAYER.PDB");
    EXPECT_FALSE(TeamDatabase::LoadCoaches());
    EXPECT_STREQ(TeamDatabase::MissingFile(), "plyrdata\\COACH.ODB");
    EXPECT_FALSE(TeamDatabase::LoadIndex());
    EXPECT_EQ(g_GameData->playerIndex[5][5], kNoPlayerId);
}

// A coach file cut short of a playing team's record leaves that coach as it was, takes what the other file
// has, and names the short file once.
TEST_F(DatabaseTest, ACoachFileShortOfATeamsRecordIsNamed) {
    GameSetup& s = g_GameData->setup;
    s.SetTeamNumber(0, 1);
    s.SetTeamNumber(1, 2);
    Bytes tactics(48 * kCoachTacticsSize, 9), coaches(48 * kCoachRecordSize, 0x77);
    const std::string said = " is damaged: has no record for team 2; its coach keeps ";
    const struct {
        size_t tacticsRecords, coachRecords;
        std::string stderrText;
    } cases[] = {
        {48, 48, ""},
        {2, 48, "plyrdata\\COACH.ODB" + said + "the settings it had\n"},
        {48, 2, "plyrdata\\COACH.TDB" + said + "the record it had\n"},
        {2, 2, ""}, // named once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tacticsRecords << " and " << c.coachRecords << " records");
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < 6; ++k)
                s.SetCoachSetting(side, k, 1);
        std::memset(g_GameData->coachRecords, 0, 2 * kCoachRecordSize);
        TeamDatabase::UseCoachImages(
            Bytes(tactics.begin(), tactics.begin() + c.tacticsRecords * 6),
            Bytes(coaches.begin(), coaches.begin() + c.coachRecords * kCoachRecordSize));
        testing::internal::CaptureStderr();
        TeamDatabase::SetupCoaches(2);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
        EXPECT_EQ(s.CoachSetting(0, 5), 9);
        EXPECT_EQ(s.CoachSetting(1, 5), c.tacticsRecords > 2 ? 9 : 1);
        EXPECT_EQ(g_GameData->coachRecords[kCoachRecordSize], c.coachRecords > 2 ? 0x77 : 0);
    }
    TeamDatabase::FreeCoaches();
}

// The team-extras file is read at start for the table after its records: one cut short of that table is
// named, and the table stays empty.
TEST(TeamDatabaseFiles, ATeamExtrasFileShortOfItsTableIsNamed) {
    shim::test::ScratchTree tree("team_database_test");
    tree.file("c/fl/plyrdata/TEAM.ODB", std::string(kTeamOdbTail + 47, '\x05'));
    {
        shim::test::ScopedEnv drives("SHIM_DRIVES", "C=" + tree.path("c"));
        shim::test::ScopedCwd inInstall(tree.path("c/fl"));
        FileAccess::LocateCd();
        testing::internal::CaptureStderr();
        AllocGameData();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "plyrdata\\TEAM.ODB is damaged: ends before its "
                                                          "closing 48-byte table; the table is left empty\n");
        EXPECT_EQ(TeamDatabase::OdbTail()[0], 0);
        FreeGameData();
    }
    FileAccess::LocateCd();
}

// The database files as the disk holds them, each cut short in turn: the load that needs the file fails and
// names it, whatever the files after it hold. An index cut short keeps the rows it holds, leaves the rest
// without players and is named with what it loses.
TEST(TeamDatabaseFiles, FilesCutShortFailTheirLoadsAndAreNamed) {
    const size_t player = PlayerRecord::kSize, extra = kTeamExtraSize, team = TeamRecord::kSize;
    const struct {
        const char* what;
        std::vector<std::pair<const char*, size_t>> files; // in plyrdata, with their sizes
        bool (*load)();
        const char* missing;
    } cases[] = {
        {"a player file short of a record",
         {{"PLAYER.PDB", player - 1}, {"TEAM.ODB", extra}, {"TEAM.TDB", team}},
         TeamDatabase::Load,
         "plyrdata\\PLAYER.PDB"},
        {"an empty player file",
         {{"PLAYER.PDB", 0}, {"TEAM.ODB", extra}, {"TEAM.TDB", team}},
         TeamDatabase::Load,
         "plyrdata\\PLAYER.PDB"},
        {"a team-extras file short of a record",
         {{"PLAYER.PDB", player}, {"TEAM.ODB", extra - 1}, {"TEAM.TDB", team}},
         TeamDatabase::Load,
         "plyrdata\\TEAM.ODB"},
        {"a team file short of a record",
         {{"PLAYER.PDB", player}, {"TEAM.ODB", extra}, {"TEAM.TDB", team - 1}},
         TeamDatabase::Load,
         "plyrdata\\TEAM.TDB"},
        {"a tactics file short of a record",
         {{"COACH.ODB", kCoachTacticsSize - 1}, {"COACH.TDB", kCoachRecordSize}},
         TeamDatabase::LoadCoaches,
         "plyrdata\\COACH.ODB"},
        {"a coach file short of a record",
         {{"COACH.ODB", kCoachTacticsSize}, {"COACH.TDB", kCoachRecordSize - 1}},
         TeamDatabase::LoadCoaches,
         "plyrdata\\COACH.TDB"},
    };
    shim::test::ScratchTree tree("team_database_test");
    tree.folder("c/fl/plyrdata");
    shim::test::ScopedEnv drives("SHIM_DRIVES", "C=" + tree.path("c"));
    {
        shim::test::ScopedCwd inInstall(tree.path("c/fl"));
        FileAccess::LocateCd();
        AllocGameData();
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            for (const auto& [name, size] : c.files)
                tree.file(std::string("c/fl/plyrdata/") + name, std::string(size, '\x01'));
            testing::internal::CaptureStderr();
            EXPECT_FALSE(c.load());
            testing::internal::GetCapturedStderr();
            EXPECT_STREQ(TeamDatabase::MissingFile(), c.missing);
            TeamDatabase::Free();
            TeamDatabase::FreeCoaches();
        }

        // Two whole rows of 32 players and one player more.
        Bytes index(2 * (2 * 32 + 1), 0);
        for (size_t slot = 0; slot < 65; ++slot)
            index[2 * slot] = static_cast<uint8_t>(slot + 1);
        tree.file("c/fl/plyrdata/PLAYER.IDX", std::string(index.begin(), index.end()));
        testing::internal::CaptureStderr();
        EXPECT_FALSE(TeamDatabase::LoadIndex());
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  "plyrdata\\PLAYER.IDX is damaged: shorter than a whole index; the players past its end are "
                  "left out\n");
        EXPECT_EQ(g_GameData->playerIndex[1][31], 64);
        EXPECT_EQ(g_GameData->playerIndex[2][0], 65);
        EXPECT_EQ(g_GameData->playerIndex[2][1], kNoPlayerId);
        EXPECT_EQ(g_GameData->playerIndex[47][31], kNoPlayerId);
        FreeGameData();
    }
    FileAccess::LocateCd();
}

} // namespace
