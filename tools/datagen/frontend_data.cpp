/*
 * Turns the authored text sources into checked records and puts finished files into both output
 * folders. The two readers load a whole source through read_source, go through it line by line,
 * skip blank lines and those starting with '#', and pass quoted text through to_cp1252, so the
 * records hold single-byte text. Malformed input throws rather than being skipped, which stops a
 * build on bad data. No state is kept between calls except constant tables, so the readers can run
 * in any order.
 */
#include "frontend_data.h"

#include <sstream>
#include <stdexcept>

namespace datagen {

// The CD copy goes first; if it cannot be written, write_file throws and the install copy is not
// attempted. The path must be relative, since joining an absolute one would discard both roots.
void write_data(const Output& out, const std::filesystem::path& relative, const Bytes& bytes) {
    write_file(out.cd / relative, bytes);
    write_file(out.install / relative, bytes);
}

// Decodes one code point at a time, then maps it to one byte. Sequences of one to three bytes are
// enough, because the code page has no character above U+FFFF; a four-byte lead is refused.
std::string to_cp1252(std::string_view utf8) {
    // The code page's characters above 0x7F that are not Latin-1 at the same value.
    static const std::map<uint32_t, uint8_t> kExtra = {
        {0x20AC, 0x80}, {0x201A, 0x82}, {0x0192, 0x83}, {0x201E, 0x84}, {0x2026, 0x85}, {0x2020, 0x86},
        {0x2021, 0x87}, {0x02C6, 0x88}, {0x2030, 0x89}, {0x0160, 0x8A}, {0x2039, 0x8B}, {0x0152, 0x8C},
        {0x017D, 0x8E}, {0x2018, 0x91}, {0x2019, 0x92}, {0x201C, 0x93}, {0x201D, 0x94}, {0x2022, 0x95},
        {0x2013, 0x96}, {0x2014, 0x97}, {0x02DC, 0x98}, {0x2122, 0x99}, {0x0161, 0x9A}, {0x203A, 0x9B},
        {0x0153, 0x9C}, {0x017E, 0x9E}, {0x0178, 0x9F},
    };
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<uint8_t>(utf8[i]);
        uint32_t cp;
        size_t n;
        if (b < 0x80) {
            cp = b;
            n = 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            n = 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            n = 3;
        } else {
            throw std::runtime_error("text outside the code page: " + std::string(utf8));
        }
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text cannot index past it.
        if (i + n > utf8.size())
            throw std::runtime_error("cut UTF-8 text: " + std::string(utf8));
        // Each further byte adds six bits: the euro sign E2 82 AC goes 0x2, 0x82, 0x20AC, which
        // kExtra turns into 0x80.
        for (size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<uint8_t>(utf8[i + k]) & 0x3F);
        i += n;
        // U+0080 to U+009F are left out here and so refused: copied as they are, they would turn
        // into the bytes that kExtra gives to other characters.
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            out.push_back(static_cast<char>(cp));
        } else if (auto it = kExtra.find(cp); it != kExtra.end()) {
            out.push_back(static_cast<char>(it->second));
        } else {
            throw std::runtime_error("text outside the code page: " + std::string(utf8));
        }
    }
    return out;
}

// The ids skip 3, so they are not positions in this list.
const std::vector<LanguageCode>& text_languages() {
    static const std::vector<LanguageCode> list = {
        {"co", "CO", ".CMN", 0}, {"en", "EN", ".ENG", 1}, {"fr", "FR", ".FRE", 2}, {"de", "GE", ".GER", 4}};
    return list;
}

// An id in "co" hides the same id in the language's own table. The language is the source code
// ("de", not "GE"), and the returned reference lasts only as long as this object's entry.
const std::string& ScreenTexts::text(int id, const std::string& language) const {
    for (const std::string& table : {std::string("co"), language}) {
        auto t = entries.find(table);
        if (t == entries.end())
            continue;
        if (auto e = t->second.find(id); e != t->second.end())
            return e->second.text;
    }
    throw std::runtime_error("screen " + std::to_string(screen) + " has no text " + std::to_string(id) +
                             " in " + language);
}

ScreenTexts read_screen_texts(const Output& out, int screen) {
    char name[16];
    std::snprintf(name, sizeof name, "s%02d.txt", screen);
    const std::string source = read_source(out, std::filesystem::path("lan") / name);
    ScreenTexts texts;
    texts.screen = screen;
    std::istringstream lines(source);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& why) {
        throw std::runtime_error(std::string(name) + ":" + std::to_string(number) + ": " + why);
    };
    while (std::getline(lines, line)) {
        ++number;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        // Handled before the quote check, which a stamp line without quoted text would fail.
        if (first == "stamp") {
            words >> texts.stamp;
            continue;
        }
        // The first and last quotes delimit the text, so it may contain quotes itself. A lone
        // quote gives close == open and fails, while "" passes as an empty text.
        const size_t open = line.find('"'), close = line.rfind('"');
        if (open == std::string::npos || close <= open)
            fail("no quoted text");
        ScreenText entry;
        entry.text = to_cp1252(std::string_view(line).substr(open + 1, close - open - 1));
        std::istringstream head(line.substr(0, open));
        int id = -1;
        std::string table, option;
        head >> id >> table;
        // Catches unreadable ids too: a word that is no number sets id to 0, and an empty head
        // leaves it at -1.
        if (id <= 0)
            fail("bad id");
        // Without this check a mistyped table name would silently create a new table in entries
        // below.
        bool known = false;
        for (const LanguageCode& l : text_languages())
            known = known || table == l.source;
        if (!known)
            fail("unknown table " + table);
        while (head >> option) {
            if (option.size() < 3 || option[1] != '=')
                fail("bad option " + option);
            const int v = std::stoi(option.substr(2));
            switch (option[0]) {
            case 'f':
                entry.font = v;
                break;
            case 's':
                entry.style = v;
                break;
            case 'x':
                entry.x = v;
                break;
            case 'y':
                entry.y = v;
                break;
            default:
                fail("bad option " + option);
            }
        }
        // emplace keeps the first entry and reports the second. Ids need only be unique within one
        // table.
        if (!texts.entries[table].emplace(id, entry).second)
            fail("id " + std::to_string(id) + " twice in " + table);
    }
    return texts;
}

std::vector<TeamInfo> read_league(const Output& out) {
    const std::string source = read_source(out, "teams/league.txt");
    std::istringstream lines(source);
    std::string line;
    std::vector<TeamInfo> teams;
    // Reads the next quoted field and consumes its closing quote, so names may hold spaces and the
    // following >> starts on the next field.
    auto quoted = [](std::istringstream& in) {
        std::string word, text;
        in >> std::ws;
        if (in.peek() != '"')
            throw std::runtime_error("league.txt: a name without its quotes");
        in.get();
        std::getline(in, text, '"');
        return text;
    };
    // Splits a 24-bit hex value by its bytes: 1E90FF gives 0x1E, 0x90, 0xFF.
    auto colour = [](const std::string& hex) {
        const unsigned long v = std::stoul(hex, nullptr, 16);
        return std::array<uint8_t, 3>{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    };
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        TeamInfo t;
        std::string primary, secondary, trim;
        in >> t.number >> t.code;
        t.city = to_cp1252(quoted(in));
        t.name = to_cp1252(quoted(in));
        in >> primary >> secondary >> trim;
        t.coach = to_cp1252(quoted(in));
        for (uint8_t& v : t.tactics) {
            // Stays -1 when the line has run out of values, so a missing tactic is refused like
            // one out of range.
            int n = -1;
            in >> n;
            if (n < 0 || n > 2)
                throw std::runtime_error("league.txt: team " + std::to_string(t.number) +
                                         ": a tactic outside 0-2");
            v = static_cast<uint8_t>(n);
        }
        t.primary = colour(primary);
        t.secondary = colour(secondary);
        t.trim = colour(trim);
        // Keeps each team's index in the list equal to its number, and must come before kTeamCode
        // is indexed with that number.
        if (t.number != int(teams.size()) || t.number >= kTeamCodes)
            throw std::runtime_error("league.txt: team " + std::to_string(t.number) +
                                     " out of order or one too many");
        if (t.code != kTeamCode[t.number])
            throw std::runtime_error("league.txt: team " + std::to_string(t.number) + " has the code " +
                                     t.code + " where the games file its art under " + kTeamCode[t.number]);
        teams.push_back(t);
    }
    if (teams.size() != kTeamCodes)
        throw std::runtime_error("league.txt: " + std::to_string(kTeamCodes) + " teams are needed");
    return teams;
}

// The weights add up to 1000, so this tests for a brightness above 170 without dividing. Yellow
// (255, 255, 0) gives 225930 and is light; pure green gives 149685 and is not.
bool is_light(const std::array<uint8_t, 3>& c) {
    return 299 * c[0] + 587 * c[1] + 114 * c[2] > 170 * 1000;
}

JerseyLook jersey_look(const TeamInfo& t, bool home) {
    if (home)
        return {t.primary, t.secondary, t.trim};
    if (is_light(t.primary))
        return {t.secondary, t.primary, t.trim};
    // The primary colour is dark here, so it stands out on the near-white body. A light secondary
    // would be lost on it, and the trim takes its place.
    return {{240, 240, 244}, t.primary, is_light(t.secondary) ? t.trim : t.secondary};
}

} // namespace datagen
