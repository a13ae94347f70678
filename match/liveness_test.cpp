// Matches on team data and settings at the edges of what the files and the set-up allow keep moving: the
// clock runs, every faceoff is dropped with its players in place, every whistle ends, and so does the
// period.
#include <cstdio>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "match/testing/liveness.h"
#include "match/testing/play_fixture.h"

namespace {

// Who a change of the player records reaches: the home side's first centre, the home side's skaters, the
// goalies of both sides, or every player.
enum class Who { OneSkater, HomeSkaters, Goalies, Everyone };

const char* WhoName(Who who) {
    switch (who) {
    case Who::OneSkater:
        return "one skater";
    case Who::HomeSkaters:
        return "home skaters";
    case Who::Goalies:
        return "goalies";
    case Who::Everyone:
        return "everyone";
    }
    return "";
}

struct LiveCase {
    LiveCase(std::string n, std::function<void(GameData*)> e = nullptr,
             std::function<void(Match&)> s = nullptr, int m = 1)
        : name(std::move(n)), edit(std::move(e)), start(std::move(s)), minutes(m) {}

    std::string name;
    std::function<void(GameData*)> edit; // the data and settings as the set-up left them
    std::function<void(Match&)> start;   // the match's own state, changed once the opening faceoff is dropped
    int minutes = 1;
    bool slowPlayers = false; // players so slow that a faceoff may wait for them until its time runs out
};

void ForPlayers(GameData* d, Who who, const std::function<void(PlayerRecord&)>& change) {
    for (int side = 0; side < 2; ++side) {
        LineupSide& l = d->lineup[side];
        for (int i = 0; i < 32; ++i) {
            const bool goalie = i >= 29;
            const bool in = who == Who::Everyone || (who == Who::Goalies && goalie) ||
                            (who == Who::HomeSkaters && side == 0 && !goalie) ||
                            (who == Who::OneSkater && side == 0 && i == l.record.UnitByte(24));
            if (in)
                change(l.players[i]);
        }
    }
}

LiveCase RatingCase(Who who, int byte, int value) {
    return {
        std::string(WhoName(who)) + " rating " + std::to_string(byte) + " = " + std::to_string(value),
        [=](GameData* d) { ForPlayers(d, who, [&](PlayerRecord& p) { p.bytes[byte] = uint8_t(value); }); }};
}

// The position word's byte of flags, all set or all clear; the position itself stays.
LiveCase FlagsCase(Who who, uint8_t flags) {
    return {std::string(WhoName(who)) + " flags " + std::to_string(flags), [=](GameData* d) {
                ForPlayers(d, who,
                           [&](PlayerRecord& p) { p.bytes[12] = uint8_t((flags & ~7) | (p.bytes[12] & 7)); });
            }};
}

LiveCase UnitsCase(const std::string& name, std::vector<std::pair<int, int>> unitBytes) {
    return {"home units: " + name, [=](GameData* d) {
                for (auto [n, v] : unitBytes)
                    d->lineup[0].record.SetUnitByte(size_t(n), uint8_t(v));
            }};
}

LiveCase HomeCase(const std::string& name, const std::function<void(LineupSide&)>& change) {
    return {"home " + name, [=](GameData* d) { change(d->lineup[0]); }};
}

LivenessReport PlayLive(const LiveCase& c, uint32_t seed, bool game2d) {
    MatchOptions options;
    options.periodMinutes = c.minutes;
    options.offside = 1;
    options.icing = 1;
    options.seed = seed;
    options.game2d = game2d;
    options.editData = c.edit;
    TeamsMatch m(/*lineChanges=*/1, options);
    LivenessBounds bounds;
    bounds.placesReached = !c.slowPlayers;
    LivenessWatch watch(bounds);
    bool started = !c.start;
    while (watch.Observe(*m.h.match, m.h.Frame())) {
        if (!started && PuckDropped(*m.h.match)) {
            c.start(*m.h.match);
            started = true;
        }
    }
    return watch.Report();
}

// Each game plays its cases on a seed of its own; the measure below plays several.
struct GameCase {
    const char* name;
    bool game2d;
    uint32_t seed;
};

void PrintTo(const GameCase& game, std::ostream* out) {
    *out << game.name;
}

class LiveMatch : public ::testing::TestWithParam<GameCase> {
protected:
    void ExpectLively(const std::vector<LiveCase>& cases) {
        for (const LiveCase& c : cases) {
            const LivenessReport r = PlayLive(c, GetParam().seed, GetParam().game2d);
            EXPECT_TRUE(r.stall == Stall::None && r.finished) << c.name << ": " << r.Describe();
        }
    }
};

// A player's thrust, from a skater's rating 68 or a goalie's 67, is added to his speed and heading by a
// vector sum that counts in half units: a low rating (0, or up to about 14 in a frame of one tick) added
// nothing, and he could neither start, turn nor stop. A skater's cruising speed, from rating 67, caps his
// speed with the puck: the lowest ratings gave none, and his penalty shot never ended.
TEST_P(LiveMatch, PlayersOfTheLowestRatingsStillSkate) {
    LiveCase penaltyShot = RatingCase(Who::HomeSkaters, 67, 0);
    penaltyShot.name = "a penalty shot by a shooter of speed rating 0";
    penaltyShot.start = [](Match& m) { m.AwardPenaltyShot(0, 0); };
    penaltyShot.slowPlayers = true;
    std::vector<LiveCase> cases = {
        RatingCase(Who::OneSkater, 68, 0),
        RatingCase(Who::OneSkater, 68, 13),
        RatingCase(Who::HomeSkaters, 68, 0),
        RatingCase(Who::Goalies, 67, 0),
        RatingCase(Who::Goalies, 67, 14),
        RatingCase(Who::Everyone, 68, 0),
        penaltyShot,
    };
    // Long enough for a goalie who cannot turn to stray from his net.
    for (LiveCase& c : cases)
        c.minutes = 2;
    ExpectLively(cases);
}

// A goalie flagged injured in the player file keeps the flag through the set-up (only skaters' flags come
// from the injury table), so the line-up's goalie cannot dress and the other one takes the net. So does a
// line-up whose goalie slot is empty, names no player or a goalie playing up front. The net is his: he is
// not sent off for a starting goalie who cannot come on. With no goalie who can play a skater keeps it.
TEST_P(LiveMatch, TheGoalieWhoCanPlayKeepsTheNet) {
    ExpectLively({
        FlagsCase(Who::Goalies, 0xFF),
        HomeCase("starting goalie injured", [](LineupSide& l) { l.players[29].SetInjured(true); }),
        HomeCase("both goalies injured",
                 [](LineupSide& l) {
                     l.players[29].SetInjured(true);
                     l.players[30].SetInjured(true);
                 }),
        HomeCase("the one goalie injured",
                 [](LineupSide& l) {
                     l.record.bytes[54] = 1;
                     l.players[29].SetInjured(true);
                 }),
        HomeCase("no goalies on the roster", [](LineupSide& l) { l.record.bytes[54] = 0; }),
        UnitsCase("no goalies", {{42, 255}, {43, 255}}),
        UnitsCase("no starting goalie", {{42, 255}}),
        UnitsCase("starting goalie beyond the roster", {{42, 31}}),
        UnitsCase("starting goalie at centre", {{24, 29}}),
    });
}

// Records and line-ups as a careless editor might leave them, and the settings at their extremes (the
// periods here are the shortest; whole ones are the period figures' test): none stops the match.
TEST_P(LiveMatch, CarelessDataAndExtremeSettings) {
    auto rules = [](const std::string& name, uint8_t on, uint8_t lineChanges) {
        return LiveCase{name, [=](GameData* d) { d->setup.SetRules(on, on, on, on, on, lineChanges, on); }};
    };
    LiveCase late = {"the last minute of the third, home a goal behind", nullptr,
                     [](Match& m) {
                         m.period = 3;
                         g_AwayTeam->score = 1;
                     },
                     1};
    LiveCase slowTeam = RatingCase(Who::HomeSkaters, 67, 0);
    slowTeam.slowPlayers = true;
    ExpectLively({
        slowTeam,
        LiveCase{"every record zeroed",
                 [](GameData* d) {
                     ForPlayers(d, Who::Everyone, [](PlayerRecord& p) {
                         const uint8_t position = p.bytes[12] & 7;
                         std::memset(p.bytes + 13, 0, sizeof p.bytes - 13);
                         p.bytes[12] = position;
                     });
                 }},
        RatingCase(Who::Everyone, 67, 99),
        FlagsCase(Who::Everyone, 0xFF),
        FlagsCase(Who::Everyone, 0),
        UnitsCase("the same centre on every line", {{24, 0}, {27, 0}, {30, 0}, {33, 0}}),
        UnitsCase("one player twice on a line", {{24, 0}, {25, 0}}),
        UnitsCase("a forward also in the first pair", {{36, 0}}),
        UnitsCase("no wings",
                  {{25, 255}, {26, 255}, {28, 255}, {29, 255}, {31, 255}, {32, 255}, {34, 255}, {35, 255}}),
        UnitsCase("no special units", {{6, 255}, {11, 255}, {16, 255}, {20, 255}}),
        HomeCase("five skaters", [](LineupSide& l) { l.record.bytes[53] = 5; }),
        HomeCase("no skaters", [](LineupSide& l) { l.record.bytes[53] = 0; }),
        HomeCase("every skater injured",
                 [](LineupSide& l) {
                     for (int i = 0; i < 29; ++i)
                         l.players[i].SetInjured(true);
                 }),
        rules("every rule off", 0, 0),
        rules("every rule on", 1, 1),
        LiveCase{"both goalies pulled",
                 [](GameData* d) {
                     d->setup.SetGoaliePulled(0, kGoaliePulled);
                     d->setup.SetGoaliePulled(1, kGoaliePulled);
                 }},
        late,
        LiveCase{"a period of no minutes", nullptr, nullptr, 0},
    });
}

INSTANTIATE_TEST_SUITE_P(BothGames, LiveMatch,
                         ::testing::Values(GameCase{"game3d", false, 1}, GameCase{"game2d", true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// Plays on to the next drop, which comes with every player in place rather than when its set-up gives up
// waiting for one, and with the match moving all the while.
void ExpectTheDropWithEveryoneInPlace(TeamsMatch& m) {
    LivenessWatch watch;
    while (watch.Observe(*m.h.match, m.h.Frame()) && !PuckDropped(*m.h.match)) {
    }
    EXPECT_EQ(watch.Report().stall, Stall::None) << watch.Report().Describe();
    EXPECT_EQ(watch.Report().forcedDrops, 0);
}

// A goal with the goalie pulled leaves the extra attacker celebrating; when the goalie comes back at the
// faceoff, the extra attacker leaves for the bench rather than celebrating on, and the faceoff is dropped
// with every player in place.
TEST(LiveMatchGoalie, TheExtraAttackerMakesWayAfterAGoal) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    m.h.Setup().SetPullGoalieOnDelayedPenalty(0, 0);
    // No icing before the extra attacker is on: at its faceoff the computer would put the goalie back.
    m.h.Setup().SetIcingRule(0);
    m.h.Setup().SetGoaliePulled(0, kGoaliePulled);
    m.h.match->UpdateGoaliePull();
    ASSERT_TRUE(m.h.RunUntil([] { return PlayMatch::Home(5) && !PlayMatch::Home(5)->IsGoalie(); }, 1200));
    ShootAtAwayNet();
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->playState == kPlayGoal; }, 120));
    ASSERT_TRUE(PlayMatch::Home(5)->flags & kSkaterCelebrating);
    // A computer team down no goals puts its goalie back at the faceoff.
    ExpectTheDropWithEveryoneInPlace(m);
    ASSERT_TRUE(PlayMatch::Home(5));
    EXPECT_TRUE(PlayMatch::Home(5)->IsGoalie());
}

// A human side pulls its goalie from the pause menu while he is still down about the goal just let in: he
// leaves for the bench rather than sulking on in his crease, and the faceoff is dropped with every player
// in place.
TEST(LiveMatchGoalie, AGoaliePulledAfterAGoalAgainstLeaves) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    g_AwayTeam->AddController(0, 1, 0x80); // a human's pull stays as he chose it
    ShootAtAwayNet();
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->playState == kPlayGoal; }, 120));
    ASSERT_TRUE(m.h.RunUntil([] { return g_AwayTeam->slots[5]->flags & kSkaterPlayIcedPuck; }, 120));
    m.h.Setup().SetGoaliePulled(1, kGoaliePulled);
    m.h.match->UpdateGoaliePull();
    ExpectTheDropWithEveryoneInPlace(m);
    ASSERT_TRUE(g_AwayTeam->slots[5]);
    EXPECT_FALSE(g_AwayTeam->slots[5]->IsGoalie()) << "an extra attacker in his place";
}

// A human side pulls its goalie from the pause menu while the players skate to a faceoff and thinks better
// of it before he is off: he goes back to his place, and the faceoff is dropped with every player in place
// rather than when its set-up gives up waiting for him.
TEST(LiveMatchGoalie, AGoalieCalledBackDuringAFaceoffSetUpTakesHisPlace) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    g_HomeTeam->AddController(0, 1, 0x80); // a human's pull stays as he chose it
    m.h.match->CallOffside();
    ASSERT_TRUE(m.h.RunUntil([&] { return (m.h.match->playState & kPlaySkatingToPlaces) != 0; }, 300));
    Skater* goalie = g_HomeTeam->Goalie();
    ASSERT_TRUE(goalie);
    for (uint8_t choice : {kGoaliePulled, uint8_t(0)}) {
        m.h.Setup().SetGoaliePulled(0, choice);
        m.h.match->UpdateGoaliePull();
        m.h.Frame();
    }
    ASSERT_EQ(g_HomeTeam->Goalie(), goalie);
    ExpectTheDropWithEveryoneInPlace(m);
}

// A human steering his own goalie pulls him from the pause menu while the players skate to a faceoff, then
// throws him into a save on his way off: the dive does not call off the pull, so he still leaves, and the
// faceoff is dropped with every player in place rather than when its set-up gives up waiting for him.
TEST(LiveMatchGoalie, AHumanGoalieWhoDivesOnHisWayOffStillLeaves) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    ScriptedPads pads;
    g_HomeTeam->AddController(0, 1, 0x80);
    m.h.match->CallOffside();
    ASSERT_TRUE(m.h.RunUntil([&] { return (m.h.match->playState & kPlaySkatingToPlaces) != 0; }, 300));
    Skater* goalie = g_HomeTeam->Goalie();
    ASSERT_TRUE(goalie);
    g_HomeTeam->MoveController(0, 5);
    m.h.Setup().SetGoaliePulled(0, kGoaliePulled);
    m.h.match->UpdateGoaliePull();
    m.h.Frame();
    ASSERT_EQ(goalie->handler, Skater::GoalieUserControl);
    pads.pads[1].held = 1u << kInputLeft;
    pads.pads[1].pressed = ScriptedPads::Button(1);
    m.h.Frame();
    pads.pads[1] = ScriptedPad{};
    ASSERT_TRUE(goalie->flags & kSkaterDiveSave);
    ExpectTheDropWithEveryoneInPlace(m);
    ASSERT_TRUE(g_HomeTeam->slots[5]);
    EXPECT_FALSE(g_HomeTeam->slots[5]->IsGoalie()) << "an extra attacker in his place";
}

// A human side pulls its goalie from the pause menu at the whistle he has just frozen the puck for: he
// leaves his cover for the bench, and the faceoff is dropped with every player in place.
TEST(LiveMatchGoalie, AGoaliePulledWhileCoveringThePuckLeaves) {
    TeamsMatch m;
    ASSERT_TRUE(m.h.RunToDrop());
    g_HomeTeam->AddController(0, 1, 0x80); // a human's pull stays as he chose it
    Skater* goalie = g_HomeTeam->Goalie();
    ASSERT_TRUE(goalie);
    g_Puck->SetCarrier(nullptr, nullptr);
    g_Puck->SetPosition(goalie->x, goalie->y, 0);
    goalie->GoalieCatchPuck();
    goalie->GoalieStartCover();
    ASSERT_TRUE(m.h.RunUntil([&] { return m.h.match->playState == kPlayFrozen; }, 600));
    ASSERT_TRUE(goalie->flags & kSkaterGoalieCover);
    m.h.Setup().SetGoaliePulled(0, kGoaliePulled);
    m.h.match->UpdateGoaliePull();
    ExpectTheDropWithEveryoneInPlace(m);
    ASSERT_TRUE(g_HomeTeam->slots[5]);
    EXPECT_FALSE(g_HomeTeam->slots[5]->IsGoalie()) << "an extra attacker in his place";
}

// Every rating and flag byte of a player at 0 and at its maximum, for one skater, a side's skaters, the
// goalies and everyone; every unit-table byte empty and naming the first skater; each coach setting at 0
// and at its maximum; each rule alone off and alone on; in both games over several seeds, by hand
// (--gtest_also_run_disabled_tests): each stall, and each drop that a faceoff's time limit forced.
TEST(LiveMatchMeasure, DISABLED_EveryByteAtItsEdges) {
    std::vector<LiveCase> cases;
    for (Who who : {Who::OneSkater, Who::HomeSkaters, Who::Goalies, Who::Everyone}) {
        for (int byte = 63; byte <= 82; ++byte)
            for (int value : {0, 99})
                cases.push_back(RatingCase(who, byte, value));
        for (uint8_t flags : {uint8_t(0), uint8_t(0xFF)})
            cases.push_back(FlagsCase(who, flags));
    }
    for (int n = 6; n <= 43; ++n)
        for (int value : {255, 0})
            cases.push_back(
                UnitsCase("byte " + std::to_string(n) + " = " + std::to_string(value), {{n, value}}));
    for (int n = 0; n < 6; ++n)
        for (int32_t value : {0, 255})
            cases.push_back(
                {"coach setting " + std::to_string(n) + " = " + std::to_string(value), [=](GameData* d) {
                     d->setup.SetCoachSetting(0, n, value);
                     d->setup.SetCoachSetting(1, n, value);
                 }});
    for (int rule = 0; rule < 7; ++rule)
        for (uint8_t alone : {uint8_t(0), uint8_t(1)})
            cases.push_back(
                {"rule " + std::to_string(rule) + " alone " + (alone ? "on" : "off"), [=](GameData* d) {
                     uint8_t rules[7];
                     for (uint8_t& r : rules)
                         r = alone ? 0 : 1;
                     rules[rule] = alone;
                     d->setup.SetRules(rules[0], rules[1], rules[2], rules[3], rules[4], rules[5], rules[6]);
                 }});
    for (const GameCase& game : {GameCase{"game3d", false, 0}, GameCase{"game2d", true, 0}})
        for (const LiveCase& c : cases)
            for (uint32_t seed = 1; seed <= 4; ++seed) {
                MatchOptions options;
                options.periodMinutes = 5;
                options.offside = 1;
                options.seed = seed;
                options.game2d = game.game2d;
                options.editData = c.edit;
                TeamsMatch m(/*lineChanges=*/1, options);
                LivenessBounds bounds;
                bounds.placesReached = false;
                const LivenessReport r = PlayPeriodLive(m.h, bounds);
                if (r.stall != Stall::None || !r.finished || r.forcedDrops > 0)
                    std::printf("%s %-32s seed %u: %s, %d drops forced\n", game.name, c.name.c_str(), seed,
                                r.Describe().c_str(), r.forcedDrops);
            }
}

} // namespace
