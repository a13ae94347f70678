#include "match/team_codes.h"

#include <cctype>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "match/game_data.h"

// Both games file a team's art under its code alone (game3d's jerseys and logos carry no club or
// international prefix), and texpatch finds a jersey style by the first row with the code: two teams with
// one code would wear each other's art.
TEST(TeamCodesTest, EveryTeamHasItsOwnThreeLetterCode) {
    std::set<std::string> seen;
    for (int team = 0; team < kTeamCodes; ++team) {
        const std::string code = kTeamCode[team];
        ASSERT_EQ(code.size(), 3u) << team;
        for (char c : code)
            EXPECT_TRUE(std::isupper(static_cast<unsigned char>(c))) << code;
        EXPECT_TRUE(seen.insert(code).second) << code << " twice";
    }
}

TEST(TeamCodesTest, DefaultTeamsAreTheOnesSetupInstallsJerseysFor) {
    // setup copies "GART3\JTR\KRV\..." and "GART3\JTR\TVL\..." by name.
    EXPECT_STREQ(TeamCode(kDefaultHomeTeam), "KRV");
    EXPECT_STREQ(TeamCode(kDefaultAwayTeam), "TVL");
    GameSetup setup{};
    setup.SetMatchDefaults();
    EXPECT_EQ(setup.HomeTeam(), kDefaultHomeTeam);
    EXPECT_EQ(setup.AwayTeam(), kDefaultAwayTeam);
}

TEST(TeamCodesTest, NumbersOutsideTheTableFallBackToTheFirstTeam) {
    for (int team : {-1, kTeamCodes, 255})
        EXPECT_STREQ(TeamCode(team), kTeamCode[0]) << team;
    EXPECT_STREQ(TeamCode(kTeamCodes - 1), "KAZ");
}
