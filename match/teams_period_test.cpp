// A whole period between the stand-in teams 8 and 17, played by the play scripts of the stand-in data.
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "match/testing/teams_fixture.h"

namespace {

struct PeriodRecord {
    int frames = 0;
    int carrierChanges = 0;
    int possessionChanges = 0;
    int faceoffsDropped = 0;
    int stoppages = 0;
    int spawned = 0; // skaters created after the opening line-up
    std::set<int> carriers[2];
    int32_t travelled[2][6] = {};
};

PeriodRecord PlayPeriod(TeamsMatch& m, int maxFrames) {
    PeriodRecord r;
    Skater* lastCarrier = nullptr;
    Team* lastTeam = nullptr;
    uint16_t lastState = m.h.match->playState;
    int seenIndex[2][6] = {{-1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1}};
    int32_t lastX[2][6] = {}, lastY[2][6] = {};
    while (r.frames < maxFrames) {
        MatchPhase phase = m.h.Frame();
        ++r.frames;
        if (phase != kPhasePlaying)
            break;
        Match* match = m.h.match.get();
        if (g_Puck->carrier && g_Puck->carrier != lastCarrier) {
            ++r.carrierChanges;
            r.carriers[g_Puck->carrier->Side()].insert(g_Puck->carrier->rosterIndex);
            if (g_Puck->carrier->team != lastTeam && lastTeam)
                ++r.possessionChanges;
            lastTeam = g_Puck->carrier->team;
        }
        lastCarrier = g_Puck->carrier;
        if (lastState != match->playState) {
            if (lastState == kPlayInPlay)
                ++r.stoppages;
            if ((lastState & kPlayFaceoff) && match->playState == kPlayInPlay)
                ++r.faceoffsDropped;
            lastState = match->playState;
        }
        for (int side = 0; side < 2; ++side) {
            Team* team = TeamOfSide(side);
            for (int s = 0; s < 6; ++s) {
                Skater* p = team->slots[s];
                if (!p)
                    continue;
                if (p->rosterIndex != seenIndex[side][s]) {
                    if (seenIndex[side][s] >= 0 && r.frames > 1)
                        ++r.spawned;
                    seenIndex[side][s] = p->rosterIndex;
                } else {
                    r.travelled[side][s] += ApproxDistanceWhole(p->x - lastX[side][s], p->y - lastY[side][s]);
                }
                lastX[side][s] = p->x;
                lastY[side][s] = p->y;
            }
        }
    }
    return r;
}

struct Outcome {
    PeriodRecord record;
    int home = 0, away = 0;
    std::vector<EventLog::Entry> log;
    int periodEndSounds = 0;
};

Outcome Play(uint32_t seed) {
    MatchOptions options;
    options.seed = seed;
    TeamsMatch m(/*lineChanges=*/1, options);
    Outcome o;
    o.record = PlayPeriod(m, 60 * 60 * 10);
    o.home = g_HomeTeam->score;
    o.away = g_AwayTeam->score;
    const EventLog& log = m.h.data->eventLog;
    o.log.assign(log.entries, log.entries + log.count);
    o.periodEndSounds = m.h.sound.periodEndRequests;
    EXPECT_EQ(m.h.match->phase, kPhasePeriodOver) << seed;
    return o;
}

class TeamsPeriod : public ::testing::TestWithParam<uint32_t> {};

TEST_P(TeamsPeriod, TwoStandInTeamsPlayAWholePeriod) {
    Outcome o = Play(GetParam());
    const PeriodRecord& r = o.record;
    // Everybody skated: each of the twelve slots covered a good part of the rink.
    for (int side = 0; side < 2; ++side)
        for (int s = 0; s < 6; ++s)
            EXPECT_GT(r.travelled[side][s], s == 5 ? 5000 : 50000) << side << " " << s;
    // The puck went from stick to stick and between the teams.
    EXPECT_GE(r.possessionChanges, 10);
    EXPECT_GE(r.carriers[0].size(), 5u);
    EXPECT_GE(r.carriers[1].size(), 5u);
    // Play stopped and restarted with faceoffs; tired players were changed.
    EXPECT_GE(r.stoppages, 1);
    EXPECT_GE(r.faceoffsDropped, 2);
    EXPECT_GE(r.spawned, 4);
    // The event log: the period's start first, a goal entry for every goal, each naming a player of the
    // scoring side, times inside the period; the end of a first period is heard, not logged.
    ASSERT_GE(o.log.size(), 1u);
    EXPECT_EQ(o.log.front().kind, 65);
    EXPECT_EQ(o.periodEndSounds, 1);
    int goals[2] = {};
    for (const EventLog::Entry& e : o.log) {
        EXPECT_NE(e.kind, 66);
        EXPECT_LE(e.minutes, 5);
        EXPECT_LT(e.seconds, 60);
        int kind = e.kind & 0x7F;
        if (kind < 0x20 && (kind & 3) == 1) { // a goal, short-handed (+4) or on the man advantage (+8)
            int side = e.kind & 0x80 ? 1 : 0;
            ++goals[side];
            EXPECT_TRUE(e.player < 22 || e.player == 29 || e.player == 30) << int(e.player);
        }
    }
    EXPECT_EQ(goals[0], o.home);
    EXPECT_EQ(goals[1], o.away);
}

INSTANTIATE_TEST_SUITE_P(Seeds, TeamsPeriod, ::testing::Values(1u, 7u, 2024u));

TEST(TeamsPeriodReplay, TheSameSeedPlaysTheSamePeriod) {
    Outcome a = Play(11);
    Outcome b = Play(11);
    ASSERT_EQ(a.log.size(), b.log.size());
    EXPECT_EQ(std::memcmp(a.log.data(), b.log.data(), a.log.size() * sizeof(EventLog::Entry)), 0);
    EXPECT_EQ(a.record.carrierChanges, b.record.carrierChanges);
    EXPECT_EQ(a.record.frames, b.record.frames);
}

} // namespace
