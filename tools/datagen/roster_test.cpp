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

} // namespace
} // namespace datagen
