#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "datagen.h"
#include "match/team_codes.h"
#include "shim/testing/kernel_test_support.h"

namespace datagen {
namespace {

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The player index and records the databases' generator writes from the tree's data.
struct Generated {
    shim::test::ScratchTree t;
    Bytes index, players;
    Generated() {
        generate_databases(Output{FL_DATA_DIR, t.path("cd"), t.path("install")});
        index = ReadAll(t.path("install/plyrdata/PLAYER.IDX"));
        players = ReadAll(t.path("install/plyrdata/PLAYER.PDB"));
    }
};

// A goalie misreads the height of a shot he reaches with a chance in 128 of his misread rating for its side
// and height x 25, + (100 - overall) / 4, + up to 16 for the hardest shots: every club's goalies, made up or
// written out, read some such shots right (ratings 76-81).
TEST(Databases, EveryClubsGoaliesReadSomeShotsRight) {
    const Generated g;
    const Bytes &index = g.index, &players = g.players;
    ASSERT_EQ(index.size(), 48u * 32 * 2);
    for (int team = 0; team < kLeagueTeams; ++team) {
        int goalies = 0;
        for (int slot = 29; slot < 32; ++slot) {
            const size_t at = (size_t(team) * 32 + size_t(slot)) * 2;
            const uint16_t id = uint16_t(index[at] | index[at + 1] << 8);
            if (id == 0xFFFF)
                continue;
            ASSERT_LE((size_t(id) + 1) * 140, players.size());
            const uint8_t* r = &players[size_t(id) * 140];
            ++goalies;
            for (int b = 76; b <= 81; ++b)
                EXPECT_LT(r[b] * 25 + (100 - r[74]) / 4 + 16, 128)
                    << "team " << team << ", " << reinterpret_cast<const char*>(r + 14) << ", byte " << b;
        }
        EXPECT_GE(goalies, 2) << "team " << team;
    }
}

// The lists, the players' tags and the play-by-play know a player by his name: no two players of a club share
// a last name, and no two in the league (the reserve roster included) share the whole name.
TEST(Databases, EveryPlayerHasANameOfHisOwn) {
    const Generated g;
    const Bytes &index = g.index, &players = g.players;
    ASSERT_EQ(index.size(), 48u * 32 * 2);
    std::set<std::string> fullNames;
    int named = 0;
    for (int row = 0; row < 48; ++row) {
        std::set<std::string> lastNames;
        for (int slot = 0; slot < 32; ++slot) {
            const size_t at = (size_t(row) * 32 + size_t(slot)) * 2;
            const uint16_t id = uint16_t(index[at] | index[at + 1] << 8);
            if (id == 0xFFFF)
                continue;
            ASSERT_LE((size_t(id) + 1) * 140, players.size());
            const char* r = reinterpret_cast<const char*>(&players[size_t(id) * 140]);
            const std::string full(r + 14, strnlen(r + 14, 25)), last(r + 47, strnlen(r + 47, 16));
            EXPECT_TRUE(lastNames.insert(last).second) << "row " << row << ": a second " << last;
            EXPECT_TRUE(fullNames.insert(full).second) << "row " << row << ": a second " << full;
            ++named;
        }
    }
    EXPECT_GT(named, 24 * kLeagueTeams);
}

} // namespace
} // namespace datagen
