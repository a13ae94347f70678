// Whole periods between the stand-in teams 8 and 17 with every rule of play on that the computer teams
// play to (offside, icing, penalties, injuries, fights, line changes): the goalies save, passes are
// received, players are hit, every kind of stoppage happens, the statistics add up and the scoreboard shows
// the match as it stands.
#include <map>

#include <gtest/gtest.h>

#include "match/game_data.h"
#include "match/scene_interface.h"
#include "match/scoreclock.h"
#include "match/testing/teams_fixture.h"

namespace {

struct Period {
    std::map<uint16_t, int> stoppages; // by play state
    int frames = 0;
    int hits = 0, bigHits = 0;
    int advantageFrames = 0; // frames whose scoreboard showed a man advantage with its clock
};

// What the scoreboard shows after a frame, held to the match it shows: both scores, the game clock, and
// the man advantage with a clock that a short penalty's two minutes bound.
void CheckScoreboard(const Match& match, Period& p) {
    const SceneObject* board = g_Scoreclock ? g_Scoreclock->clockObject : nullptr;
    ASSERT_TRUE(board);
    const uint8_t* b = board->payload;
    SCOPED_TRACE(testing::Message() << "frame " << p.frames);
    ASSERT_EQ(b[kBoardHomeGoals], g_HomeTeam->score);
    ASSERT_EQ(b[kBoardAwayGoals], g_AwayTeam->score);
    const int clock = match.gameClock.Value() >> 16;
    ASSERT_EQ(b[kBoardMinutes] * 60 + b[kBoardSeconds], clock);
    if (match.penaltyPending && !match.PenaltyShotAwarded()) {
        // The end of a man advantage keeps the board until its own time runs out; the delayed call's
        // banner comes after it.
        const bool advantageEnding = g_Scoreclock->Banner() == 1 || g_Scoreclock->Banner() == 2;
        ASSERT_EQ(b[kBoardBanner], advantageEnding ? g_Scoreclock->Banner() : 5);
        return;
    }
    const int banner = match.manpower > 0 ? 3 : match.manpower < 0 ? 4 : -1;
    if (banner < 0) {
        ASSERT_NE(b[kBoardBanner], 3);
        ASSERT_NE(b[kBoardBanner], 4);
        return;
    }
    ASSERT_EQ(b[kBoardBanner], banner);
    const uint8_t* shown = b + (banner == 3 ? kBoardHomeAdvMinutes : kBoardAwayAdvMinutes);
    ASSERT_LE(shown[0] * 600 + shown[1] * 10 + shown[2], 1200);
    ++p.advantageFrames;
}

Period PlayPeriod(TeamsMatch& m) {
    Period p;
    uint16_t last = m.h.match->playState;
    while (p.frames < 200000) {
        MatchPhase phase = m.h.Frame();
        ++p.frames;
        CheckScoreboard(*m.h.match, p);
        if (testing::Test::HasFatalFailure())
            break;
        uint16_t now = m.h.match->playState;
        if (now != last && last == kPlayInPlay)
            ++p.stoppages[now];
        last = now;
        if (phase != kPhasePlaying)
            break;
    }
    for (const RecordingSoundSink::Entry& e : m.h.sound.WithCode(kSoundHit)) {
        ++p.hits;
        p.bigHits += e.c == 2; // the kind of hit: a big one
    }
    return p;
}

int LoggedGoals(const EventLog& log, int side) {
    int n = 0;
    for (int i = 0; i < log.count; ++i) {
        int kind = log.entries[i].kind;
        if ((kind & 0x80 ? 1 : 0) == side && (kind & 0x7F) < 0x20 && (kind & 3) == 1)
            ++n;
    }
    return n;
}

int LoggedPenalties(const EventLog& log, int side) {
    int n = 0;
    for (int i = 0; i < log.count; ++i) {
        int kind = log.entries[i].kind;
        if ((kind & 0x80 ? 1 : 0) == side && (kind & 0x7F) >= 0x20 && (kind & 0x7F) < 0x40)
            ++n;
    }
    return n;
}

TEST(WholePeriod, TwentyMinutesOfHockeyWithEveryStoppageAndTheStatisticsAddingUp) {
    const int kMinutes = 20;
    // Every stoppage the rules in play allow: goal, injury, penalty, offside, frozen puck, icing, out of
    // play, fight. Some are rare (a fight comes about once in twelve periods): periods are played, two at
    // least, until each has been seen.
    const uint16_t kKinds[] = {kPlayGoal,   kPlayInjury, kPlayPenalty,   kPlayOffside,
                               kPlayFrozen, kPlayIcing,  kPlayOutOfPlay, kPlayFight};
    std::map<uint16_t, int> kinds;
    int advantageFrames = 0;
    auto allSeen = [&] {
        for (uint16_t state : kKinds)
            if (kinds[state] == 0)
                return false;
        return true;
    };
    for (uint32_t seed = 1; seed <= 40 && (seed <= 2 || !allSeen()); ++seed) {
        MatchOptions options;
        options.periodMinutes = kMinutes;
        options.offside = 1;
        options.seed = seed;
        TeamsMatch m(/*lineChanges=*/1, options);
        Period p = PlayPeriod(m);
        ASSERT_EQ(m.h.match->phase, kPhasePeriodOver) << seed;
        for (auto [state, n] : p.stoppages)
            kinds[state] += n;
        const GameData& data = *m.h.data;
        const TeamStats& stats = data.teamStats;
        int faceoffsWon = 0;
        for (int side = 0; side < 2; ++side) {
            Team* team = TeamOfSide(side);
            SCOPED_TRACE(testing::Message() << "seed " << seed << " side " << side);
            // Goals: the score, the statistics and the event log agree; there are at least as many shots.
            EXPECT_EQ(team->score, stats.Get(side, kStatGoals));
            EXPECT_EQ(LoggedGoals(data.eventLog, side), team->score);
            EXPECT_GE(stats.Get(side, kStatShots), stats.Get(side, kStatGoals));
            EXPECT_GT(stats.Get(side, kStatShots), 0);
            // The goalies stopped shots: their shots against come from the other side's shots on goal.
            int against = 0, goalsAgainst = 0;
            for (int g = 29; g < 32; ++g) {
                against += data.playerStats.At(side, g).shotsAgainst;
                goalsAgainst += data.playerStats.At(side, g).goalsAgainst;
            }
            int otherShots = stats.Get(side ^ 1, kStatShots);
            EXPECT_GT(against, goalsAgainst); // saves
            EXPECT_LE(against, otherShots);
            EXPECT_GE(against, otherShots - stats.Get(side ^ 1, kStatGoals)); // only empty nets uncounted
            // Passes were made and received, players were hit.
            EXPECT_GT(stats.Get(side, kStatPassesReceived), 0);
            EXPECT_GE(stats.Get(side, kStatPasses), stats.Get(side, kStatPassesReceived));
            EXPECT_GT(stats.Get(side, kStatHits), 0);
            // Every penalty called went to be served, and its minutes were counted.
            int penalties = stats.Get(side, kStatPenalties);
            EXPECT_EQ(LoggedPenalties(data.eventLog, side), penalties);
            EXPECT_EQ(team->box.servedTotal, penalties);
            EXPECT_GE(stats.Get(side, kStatPenaltyMinutes), 2 * penalties);
            EXPECT_LE(stats.Get(side, kStatPenaltyMinutes), 5 * penalties);
            // Ice time: at most six players at a time, at least four, through the whole period.
            int seconds = 0;
            for (int i = 0; i < 32; ++i)
                seconds += bytes::U16(data.playerStats.At(side, i).iceSeconds);
            EXPECT_LE(seconds, 6 * 60 * kMinutes + 12);
            EXPECT_GE(seconds, 4 * 60 * kMinutes);
            // Both sides count every faceoff; one side wins each.
            EXPECT_EQ(stats.Get(side, kStatFaceoffs), stats.Get(0, kStatFaceoffs));
            faceoffsWon += stats.Get(side, kStatFaceoffsWon);
        }
        EXPECT_EQ(faceoffsWon, stats.Get(0, kStatFaceoffs));
        EXPECT_GT(p.bigHits, 0);
        advantageFrames += p.advantageFrames;
    }
    EXPECT_GT(advantageFrames, 0); // the scoreboard's man advantage was seen
    for (uint16_t state : kKinds)
        EXPECT_GT(kinds[state], 0) << "no stoppage of kind " << state;
}

} // namespace
