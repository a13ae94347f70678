// What the front end's generators share: writing a data file into both the CD and the install folder, the
// game's single-byte code page, the league of stand-in teams, and the screen texts read from data/lan.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "datagen.h"
#include "match/team_codes.h"

namespace datagen {

// A data file of the game: written under both the CD image and the install folder.
void write_data(const Output& out, const std::filesystem::path& relative, const Bytes& bytes);

// UTF-8 text in the game's code page (Windows-1252); throws on a character it does not have.
std::string to_cp1252(std::string_view utf8);

// The languages of the text tables: file code and archive suffix.
struct LanguageCode {
    const char* source; // in data/lan: co, en, fr, de
    const char* file;   // in the file names: CO, EN, FR, GE
    const char* suffix; // of the screen archives: .CMN, .ENG, .FRE, .GER
    int id;
};
const std::vector<LanguageCode>& text_languages();

// One screen's texts as data/lan/sNN.txt gives them.
struct ScreenText {
    int font = 0, style = 0, x = 0, y = 0;
    std::string text; // in the code page
};
struct ScreenTexts {
    int screen = 0;
    uint32_t stamp = 0;
    // language source code -> id -> entry
    std::map<std::string, std::map<int, ScreenText>> entries;

    // The text of an id in a language (the common entry first); throws when there is none.
    const std::string& text(int id, const std::string& language) const;
};
// Reads data/lan/sNN.txt.
ScreenTexts read_screen_texts(const Output& out, int screen);

// Every team of the games (data/teams/league.txt), by team number: the league's clubs (0-25), its all-star
// sides and the international sides.
struct TeamInfo {
    int number = 0;
    std::string code; // three letters
    std::string city, name, coach;
    std::array<uint8_t, 3> primary{}, secondary{}, trim{}; // RGB
    std::array<uint8_t, 6> tactics{};                      // the coach's settings, 0-2
};
// Reads data/teams/league.txt; throws when a team is missing or its code is not the games' own.
std::vector<TeamInfo> read_league(const Output& out);

// What a team wears on one side: the jersey's body colour, then the colours of its stripes and lettering.
// At home the body is the primary colour; away it is white, or the secondary colour for a team whose
// primary colour is itself light, so that the two sides never both play in white.
struct JerseyLook {
    std::array<uint8_t, 3> body, first, second;
};
JerseyLook jersey_look(const TeamInfo& team, bool home);
// Whether a colour reads as light (lettering on it must be dark).
bool is_light(const std::array<uint8_t, 3>& rgb);

} // namespace datagen
