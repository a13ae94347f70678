#include "roster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace datagen {
namespace {

std::string Field(const std::vector<uint8_t>& record, size_t at, size_t size) {
    const char* text = reinterpret_cast<const char*>(record.data() + at);
    return std::string(text, strnlen(text, size));
}

// The names as the games read them back: the full name (25 bytes at 14), the first name (7 at 40) and the
// last name (16 at 47), each ending within its field.
TEST(Roster, NamesAreWholeInTheirFieldsOrGivenByTheInitial) {
    const struct {
        const char *first, *last, *shortFirst;
    } cases[] = {
        {"Mats", "Lindqvist", "Mats"},
        {"Andrej", "Kovac", "Andrej"},             // six letters: the field's whole room
        {"Patrice", "Lemaire", "P."},              // would show as "Patric"
        {"Marc-Andre", "Doucet", "M."},            // would show as "Marc-A"
        {"Al", "Vanderstraeten-L", nullptr},       // a last name of 16 letters has no room for its end
        {"Bartholomew", "Oberhollenzer", nullptr}, // 25 letters and the space: no room for the zero
    };
    for (const auto& c : cases) {
        RosterPlayer p;
        p.first = c.first;
        p.last = c.last;
        if (!c.shortFirst) {
            EXPECT_THROW(player_record(p, 1, 8), std::runtime_error) << c.first << " " << c.last;
            continue;
        }
        const std::vector<uint8_t> r = player_record(p, 1, 8);
        EXPECT_EQ(Field(r, 14, 25), std::string(c.first) + " " + c.last);
        EXPECT_EQ(Field(r, 40, 7), c.shortFirst) << c.first;
        EXPECT_EQ(Field(r, 47, 16), c.last);
        EXPECT_EQ(r[39], 8);
    }
}

// The ratings where the games read them: a skater's overall at 77 (the lists, the starting unit, the
// referee's call), a goalie's at 74 with his six save misreads at 76-81 and the low close one at 82, each
// player's role bytes where the line builder reads them: a skater's 80-88, a goalie's 83-86.
TEST(Roster, RatingsAndRolesSitWhereTheGamesReadThem) {
    const std::vector<RosterPlayer> roster =
        parse_roster("19 C  Mats    Lindqvist L  86 80 84 80 62 78 82 90 88 20  2  110001020\n"
                     "30 G  Patrice Lemaire   R  82 80 70 74 70 60 80 70 72 10  2  000110000\n"
                     " 1 G  Jesse   Korhonen  L  70 78 64 68 68 56 70 64 66 15  2  000001000\n",
                     "fixture");
    ASSERT_EQ(roster.size(), 3u);
    const std::vector<uint8_t> centre = player_record(roster[0], 1, 8);
    EXPECT_EQ(centre[77], 86);
    EXPECT_EQ(centre[78], 20);
    EXPECT_EQ(centre[79], 2);
    const uint8_t centreRoles[9] = {1, 1, 0, 0, 0, 1, 0, 2, 0};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(centre[80 + i], centreRoles[i]) << "role byte " << 80 + i;

    const struct {
        size_t player;
        int overall, misread;
        uint8_t starter, first, second;
    } goalies[] = {
        {1, 82, 1, 1, 1, 0},
        {2, 70, 2, 0, 0, 1},
    };
    for (const auto& g : goalies) {
        const std::vector<uint8_t> r = player_record(roster[g.player], 2, 8);
        EXPECT_EQ(r[74], g.overall);
        for (int b = 76; b <= 81; ++b)
            EXPECT_EQ(r[size_t(b)], g.misread) << roster[g.player].last << ", byte " << b;
        EXPECT_EQ(r[82], 0) << roster[g.player].last;
        EXPECT_EQ(r[83], g.starter) << roster[g.player].last;
        EXPECT_EQ(r[84], g.first) << roster[g.player].last;
        EXPECT_EQ(r[85], g.second) << roster[g.player].last;
    }
}

} // namespace
} // namespace datagen
