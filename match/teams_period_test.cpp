// A whole period between the stand-in teams 8 and 17, played by the play scripts of the stand-in data.
#include "match/teams_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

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

TEST(TeamsPeriod, TwoStandInTeamsPlayAWholePeriod) {
    TeamsMatch m(/*lineChanges=*/1);
    PeriodRecord r = PlayPeriod(m, 60 * 60 * 6);
    Match* match = m.h.match.get();
    std::printf("frames %d carriers %d possession %d faceoffs %d stoppages %d spawned %d score %d-%d\n", r.frames,
                r.carrierChanges, r.possessionChanges, r.faceoffsDropped, r.stoppages, r.spawned,
                g_HomeTeam->score, g_AwayTeam->score);
    for (int side = 0; side < 2; ++side)
        std::printf("side %d: %zu different carriers; travelled %d %d %d %d %d %d\n", side, r.carriers[side].size(),
                    r.travelled[side][0], r.travelled[side][1], r.travelled[side][2], r.travelled[side][3],
                    r.travelled[side][4], r.travelled[side][5]);
    const TeamStats& st = m.h.data->teamStats;
    for (int side = 0; side < 2; ++side)
        std::printf("stats %d: goals %d shots %d passes %d received %d faceoffs %d/%d hits %d zone %d\n", side,
                    st.Get(side, kStatGoals), st.Get(side, kStatShots), st.Get(side, kStatPasses),
                    st.Get(side, kStatPassesReceived), st.Get(side, kStatFaceoffsWon), st.Get(side, kStatFaceoffs),
                    st.Get(side, kStatHits), st.Get(side, kStatZoneSeconds));
    std::printf("sound: saves %d frozen/icing/etc %d line changes %d\n", m.h.sound.Count(119), m.h.sound.Count(126),
                m.h.scene.lineChangeCalls);
    for (const auto& e : m.h.sound.WithCode(126))
        std::printf(" 126:%d", static_cast<int>(e.a));
    std::printf("\n");
    EXPECT_EQ(match->phase, kPhasePeriodOver);
}

} // namespace
