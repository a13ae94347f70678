// Whether a team's quality shows: whole matches between the league's teams as the databases of the stand-in
// data hold them, the strongest against the weakest and a team against itself, in both games. By hand only:
// it prints the figures to read, and asserts nothing a change of the data could move.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "match/goalie_saves.h"
#include "match/team_codes.h"
#include "match/team_database.h"
#include "match/testing/teams_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadInstalled(const char* name) {
    std::ifstream in(std::string(FL_INSTALL_DIR "/plyrdata/") + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The databases as the installation holds them, handed to the set-up as its file images.
struct Databases {
    Bytes index = ReadInstalled("PLAYER.IDX"), players = ReadInstalled("PLAYER.PDB"),
          extras = ReadInstalled("TEAM.ODB"), teams = ReadInstalled("TEAM.TDB"),
          tactics = ReadInstalled("COACH.ODB"), coaches = ReadInstalled("COACH.TDB");

    bool Loaded() const { return !index.empty() && !players.empty() && !teams.empty(); }

    // The mean overall of a team's dressed skaters (its first 18 by the index) and its better goalie's.
    void Strength(int team, double* skaters, int* goalie) const {
        int sum = 0, n = 0;
        *goalie = 0;
        for (int slot = 0; slot < 32; ++slot) {
            const size_t at = (size_t(team) * 32 + size_t(slot)) * 2;
            const int id = index[at] | index[at + 1] << 8;
            if (id == kNoPlayerId || size_t(id + 1) * PlayerRecord::kSize > players.size())
                continue;
            const uint8_t* p = players.data() + size_t(id) * PlayerRecord::kSize;
            if (slot >= 29) {
                *goalie = std::max<int>(*goalie, p[74]);
            } else if (n < 18) {
                sum += p[77];
                ++n;
            }
        }
        *skaters = n ? double(sum) / n : 0.0;
    }

    // Sets the two sides up from the databases as the front end does before a match.
    void SetUp(GameData* data, int home, int away) const {
        data->setup.SetModeWord(0);
        data->setup.SetTeamNumber(0, static_cast<uint8_t>(home));
        data->setup.SetTeamNumber(1, static_cast<uint8_t>(away));
        TeamDatabase::ApplyIndex(index);
        TeamDatabase::UseImages(players, extras, teams);
        TeamDatabase::SetupTeams(2);
        TeamDatabase::Free();
        TeamDatabase::UseCoachImages(tactics, coaches);
        TeamDatabase::SetupCoaches(2);
        TeamDatabase::FreeCoaches();
    }
};

struct MatchFigures {
    int matches = 0;
    int wins[2] = {}, ties = 0;
    int goals[2] = {}, shots[2] = {}, passes[2] = {}, faceoffsWon[2] = {}, hits[2] = {}, penalties[2] = {};
    long possession[2] = {}; // frames in play with a carrier of the side
    long framesInPlay = 0;

    void Print(const char* title) const {
        const double n = matches ? matches : 1;
        const long held = possession[0] + possession[1];
        std::printf("%-34s %3d matches  wins %3d-%3d ties %3d  goals %4.1f-%4.1f  shots %4.1f-%4.1f  "
                    "possession %2.0f%%  passes %4.0f-%4.0f  faceoffs %3.0f-%3.0f  hits %3.0f-%3.0f  "
                    "pens %3.1f-%3.1f\n",
                    title, matches, wins[0], wins[1], ties, goals[0] / n, goals[1] / n, shots[0] / n,
                    shots[1] / n, held ? 100.0 * possession[0] / held : 0.0, passes[0] / n, passes[1] / n,
                    faceoffsWon[0] / n, faceoffsWon[1] / n, hits[0] / n, hits[1] / n, penalties[0] / n,
                    penalties[1] / n);
    }
};

// Plays the options' period to its end and adds its figures to `f`, side 0 of the figures being the home
// side, or the away side when `firstAway`.
void PlayAndCount(const MatchOptions& options, bool firstAway, MatchFigures& f) {
    TeamsMatch m(/*lineChanges=*/1, options);
    long held[2] = {};
    for (int frame = 0; frame < options.periodMinutes * 60 * 60 * 3; ++frame) {
        if (m.h.Frame() != kPhasePlaying)
            break;
        if (m.h.match->playState == kPlayInPlay) {
            ++f.framesInPlay;
            if (g_Puck && g_Puck->carrier)
                ++held[g_Puck->carrier->Side()];
        }
    }
    EXPECT_EQ(m.h.match->phase, kPhasePeriodOver) << "seed " << options.seed;
    const TeamStats& stats = m.h.data->teamStats;
    const int sideOf[2] = {firstAway ? 1 : 0, firstAway ? 0 : 1};
    for (int k = 0; k < 2; ++k) {
        const int side = sideOf[k];
        f.goals[k] += stats.Get(side, kStatGoals);
        f.shots[k] += stats.Get(side, kStatShots);
        f.passes[k] += stats.Get(side, kStatPassesReceived);
        f.faceoffsWon[k] += stats.Get(side, kStatFaceoffsWon);
        f.hits[k] += stats.Get(side, kStatHits);
        f.penalties[k] += stats.Get(side, kStatPenalties);
        f.possession[k] += held[side];
    }
    const int a = stats.Get(sideOf[0], kStatGoals), b = stats.Get(sideOf[1], kStatGoals);
    ++(a > b ? f.wins[0] : b > a ? f.wins[1] : f.ties);
    ++f.matches;
}

// One match of `minutes` played as a single period (the sides keep their ends) between two teams of the
// databases, side 0 of the figures the team `first` names, at home unless `firstAway`.
// `edit`, when given, changes the line-ups after the set-up; it is told the side of the team `first` names.
using LineupEdit = std::function<void(GameData*, int firstSide)>;
void PlayMatch(const Databases& db, int first, int second, bool firstAway, uint32_t seed, bool game2d,
               MatchFigures& f, const LineupEdit& edit = nullptr, int minutes = 60) {
    MatchOptions options = WholePeriodOptions(seed, game2d, minutes);
    const int home = firstAway ? second : first, away = firstAway ? first : second;
    options.editData = [&db, &edit, home, away, firstAway](GameData* data) {
        db.SetUp(data, home, away);
        if (edit)
            edit(data, firstAway ? 1 : 0);
    };
    PlayAndCount(options, firstAway, f);
}

// Forty 60-minute matches a pairing, half with each team at home; the league's strongest and weakest club
// by the mean overall of their dressed skaters, each of them against itself, and the demonstration match,
// also with the home side's goalies given the away starter's hand (a goalie with the handedness flag plays
// the mirrored saves).
TEST(TeamStrengthMeasure, DISABLED_StrongestAgainstWeakestAndEqualTeams) {
    const Databases db;
    ASSERT_TRUE(db.Loaded()) << "no databases under " FL_INSTALL_DIR "/plyrdata";
    int strongest = 0, weakest = 0;
    double best = 0, worst = 100;
    std::printf("team  skaters goalie\n");
    for (int team = 0; team < kLeagueTeams; ++team) {
        double skaters = 0;
        int goalie = 0;
        db.Strength(team, &skaters, &goalie);
        std::printf("%4d  %6.1f  %4d\n", team, skaters, goalie);
        if (skaters > best)
            best = skaters, strongest = team;
        if (skaters < worst)
            worst = skaters, weakest = team;
    }
    const int kMatches = 40;
    struct Pairing {
        const char* name;
        int first, second;
        LineupEdit edit;
    };
    const LineupEdit handedGoalies = [](GameData* data, int firstSide) {
        for (int i = 29; i < 32; ++i)
            data->Players(firstSide)[i].bytes[12] |= 0x08;
    };
    const Pairing pairings[] = {
        {"strongest v weakest", strongest, weakest, nullptr},
        {"strongest v itself", strongest, strongest, nullptr},
        {"weakest v itself", weakest, weakest, nullptr},
        {"demonstration 8 v 17", kDefaultHomeTeam, kDefaultAwayTeam, nullptr},
        {"8 v 17, 8's goalies handed", kDefaultHomeTeam, kDefaultAwayTeam, handedGoalies},
    };
    for (bool game2d : {false, true}) {
        std::printf("%s (strongest %d, weakest %d)\n", game2d ? "game2d" : "game3d", strongest, weakest);
        for (const Pairing& p : pairings) {
            MatchFigures f;
            for (int n = 0; n < kMatches; ++n)
                PlayMatch(db, p.first, p.second, n % 2 == 1, uint32_t(1000 + n), game2d, f, p.edit);
            f.Print(p.name);
        }
    }
}

// Where the shots reach the goalies and where their rebounds go: the demonstration match, forty 60-minute
// matches in each game, half with each team at home. By goalie hand: the dives to each side of him
// (+ is his facing + 256 side), the rebounds off them that leave on the side of the save or back across
// him, and the goals that follow such a rebound within a second.
TEST(TeamStrengthMeasure, DISABLED_SavesByTheGoaliesSide) {
    const Databases db;
    ASSERT_TRUE(db.Loaded()) << "no databases under " FL_INSTALL_DIR "/plyrdata";
    for (bool game2d : {false, true}) {
        int dives[2][2] = {}, rebounds[2][2] = {}, goalsAfter[2][2] = {}; // [hand][+ side, across]
        for (int n = 0; n < 40; ++n) {
            const bool swap = n % 2 == 1;
            MatchOptions options = WholePeriodOptions(uint32_t(1000 + n), game2d, 60);
            options.editData = [&db, swap](GameData* data) {
                db.SetUp(data, swap ? kDefaultAwayTeam : kDefaultHomeTeam,
                         swap ? kDefaultHomeTeam : kDefaultAwayTeam);
            };
            TeamsMatch m(/*lineChanges=*/1, options);
            bool diving[2] = {};
            int16_t index[2] = {-1, -1};
            int reboundFrame[2] = {-1000, -1000}, reboundKind[2][2] = {};
            int goals[2] = {};
            for (int frame = 0; frame < 60 * 60 * 60 * 3 && m.h.Frame() == kPhasePlaying; ++frame) {
                for (int side = 0; side < 2; ++side) {
                    Skater* g = TeamOfSide(side) ? TeamOfSide(side)->Goalie() : nullptr;
                    if (!g)
                        continue;
                    const int hand = g->Handed() ? 1 : 0;
                    const bool dive = (g->flags & kSkaterDiveSave) != 0;
                    if (dive && !diving[side] && g->diveIndex >= 0) {
                        const bool plus = (GoalieSaves::ReachOf(g->diveIndex).length >= 0) != g->Handed();
                        ++dives[hand][plus ? 0 : 1];
                    }
                    if (index[side] >= 0 && g->diveIndex < 0 && g_Puck && !g_Puck->carrier) {
                        const bool plus = (GoalieSaves::ReachOf(index[side]).length >= 0) != g->Handed();
                        const int turn = AngleDiff(g->facing, g_Puck->heading);
                        const int across = turn != 0 && (turn > 0) != plus ? 1 : 0;
                        ++rebounds[hand][across];
                        reboundFrame[side] = frame;
                        reboundKind[side][0] = hand;
                        reboundKind[side][1] = across;
                    }
                    diving[side] = dive;
                    index[side] = g->diveIndex;
                    const int against = m.h.data->teamStats.Get(1 - side, kStatGoals);
                    if (against > goals[side] && frame - reboundFrame[side] <= 60)
                        ++goalsAfter[reboundKind[side][0]][reboundKind[side][1]];
                    goals[side] = against;
                }
            }
        }
        std::printf("%s\nhand  dives + side  - side  rebounds out  across  goals after out  across\n",
                    game2d ? "game2d" : "game3d");
        for (int hand = 0; hand < 2; ++hand)
            std::printf("%4d  %12d  %6d  %12d  %6d  %15d  %6d\n", hand, dives[hand][0], dives[hand][1],
                        rebounds[hand][0], rebounds[hand][1], goalsAfter[hand][0], goalsAfter[hand][1]);
    }
}

// One rating at a time: the demonstration match (8 at home against 17) with one rating of every home skater
// (or of the home goalie) set low and then high, the rest as the data has them. Ten 20-minute periods a
// setting; side 0 is the home side.
TEST(TeamStrengthMeasure, DISABLED_OneRatingAtATime) {
    struct Setting {
        const char* name;
        int first, last; // the record bytes set
        bool goalie;     // the home goalie's bytes rather than the skaters'
        int low, high;
    };
    const Setting settings[] = {
        {"none (as the data has them)", 0, -1, false, 0, 0},
        {"67 speed", 67, 67, false, 40, 95},
        {"68 thrust", 68, 68, false, 40, 95},
        {"72 acceleration", 72, 72, false, 40, 95},
        {"73 shooting accuracy", 73, 73, false, 40, 95},
        {"74 puck handling", 74, 74, false, 40, 95},
        {"75 pass speed", 75, 75, false, 40, 95},
        {"69 weight", 69, 69, false, 40, 95},
        {"66 speed at a carrier", 66, 66, false, 40, 95},
        {"goalie 76-81 misreads", 76, 81, true, 4, 0},
        {"goalie 74 overall", 74, 74, true, 40, 95},
        {"goalie 67 agility", 67, 67, true, 40, 95},
    };
    for (bool game2d : {false, true}) {
        std::printf("%s\n", game2d ? "game2d" : "game3d");
        for (const Setting& s : settings) {
            for (int level : {s.low, s.high}) {
                MatchFigures f;
                for (uint32_t seed = 1; seed <= 10; ++seed) {
                    MatchOptions options = WholePeriodOptions(seed, game2d);
                    options.editData = [&](GameData* data) {
                        PlayerRecord* players = data->Players(0);
                        for (int i = 0; i < 32; ++i) {
                            const bool goalie = i >= 29;
                            if (goalie != s.goalie)
                                continue;
                            for (int b = s.first; b <= s.last; ++b)
                                players[i].bytes[b] = static_cast<uint8_t>(level);
                        }
                    };
                    PlayAndCount(options, false, f);
                }
                char title[64];
                std::snprintf(title, sizeof title, "%s = %d", s.name, level);
                f.Print(title);
                if (s.first > s.last)
                    break;
            }
        }
    }
}

} // namespace
