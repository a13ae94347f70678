#include "announcer_phrases.h"

#include <sstream>
#include <stdexcept>

namespace datagen {
namespace {

std::map<int, std::string> MadePhrases() {
    std::map<int, std::string> made;
    for (int n = 1; n <= 99; ++n)
        made[2999 + n] = made[3999 + n] = std::to_string(n); // jersey numbers, and seconds from 10 on
    for (int m = 1; m <= 19; ++m)
        made[3139 + m] = std::to_string(m) + (m == 1 ? " minute" : " minutes");
    for (int s = 0; s <= 59; ++s)
        made[3159 + s] = std::to_string(s) + (s == 1 ? " second" : " seconds");
    for (int s = 1; s <= 9; ++s)
        made[3218 + s] = "oh " + std::to_string(s); // the seconds of 2:07
    // The minutes of 2:07 come as the minute under way, 3: phrase 3227 + n says n.
    for (int m = 1; m <= 19; ++m)
        made[3227 + m] = std::to_string(m);
    return made;
}

} // namespace

std::map<int, std::string> general_phrases(const std::string& authored) {
    std::map<int, std::string> phrases = MadePhrases();
    std::istringstream lines(authored);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream in(line);
        int id = 0;
        in >> id;
        std::string text;
        std::getline(in >> std::ws, text);
        if (id <= 0 || id > 65535 || text.empty())
            throw std::runtime_error("announcer.txt: bad line: " + line);
        phrases[id] = text;
    }
    return phrases;
}

} // namespace datagen
