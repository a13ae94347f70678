/*
 * Decides what is said for a phrase id and how the voice is to pronounce it. general_phrases
 * starts from the made numbers and times and lays the authored lines over them; pronunciations
 * reads the word list that as_spoken then applies to a text. Both readers share for_each_line and
 * throw on a malformed line.
 */
#include "announcer_phrases.h"

#include <cctype>
#include <sstream>
#include <stdexcept>

namespace datagen {
namespace {

std::map<int, std::string> MadePhrases() {
    std::map<int, std::string> made;
    // Both voices get the numbers: 7 is phrase 3006 and phrase 4006.
    for (int n = 1; n <= 99; ++n)
        made[2999 + n] = made[3999 + n] = std::to_string(n); // jersey numbers, and seconds from 10 on
    // The ranges must not overlap: minutes take 3140-3158, seconds 3159-3218, "oh" seconds
    // 3219-3227 and bare minutes 3228-3246.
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

// Calls `take` with each line of an authored file that is neither empty nor a '#' comment.
template <typename Take> void for_each_line(const std::string& authored, Take take) {
    std::istringstream lines(authored);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && line[0] != '#')
            take(line);
}

} // namespace

std::map<int, std::string> general_phrases(const std::string& authored) {
    std::map<int, std::string> phrases = MadePhrases();
    for_each_line(authored, [&](const std::string& line) {
        std::istringstream in(line);
        int id = 0;
        in >> id;
        std::string text;
        // The text is the rest of the line, inner blanks included. An id that does not parse
        // leaves the text empty too, so the line is refused.
        std::getline(in >> std::ws, text);
        if (id <= 0 || id > 65535 || text.empty())
            throw std::runtime_error("announcer.txt: bad line: " + line);
        // An authored line replaces a made phrase, or an earlier line, of the same id.
        phrases[id] = text;
    });
    return phrases;
}

std::map<std::string, std::string> pronunciations(const std::string& authored) {
    std::map<std::string, std::string> words;
    for_each_line(authored, [&](const std::string& line) {
        std::istringstream in(line);
        std::string word, said, more;
        in >> word >> said >> more;
        // Five characters are the least: both bracket pairs and one phoneme.
        if (word.empty() || said.size() < 5 || !more.empty() || said.compare(0, 2, "[[") != 0 ||
            said.compare(said.size() - 2, 2, "]]") != 0)
            throw std::runtime_error("pronounce.txt: bad line: " + line);
        words[word] = said;
    });
    return words;
}

std::string as_spoken(const std::string& text, const std::map<std::string, std::string>& words) {
    auto inWord = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '\''; };
    std::string spoken;
    for (size_t at = 0; at < text.size();) {
        size_t end = at;
        while (end < text.size() && inWord(text[end]))
            ++end;
        // Other characters are copied one at a time, which also keeps the loop moving.
        if (end == at) {
            spoken += text[at++];
            continue;
        }
        const std::string word = text.substr(at, end - at);
        // The lookup is by exact spelling, capitals included.
        const auto it = words.find(word);
        spoken += it == words.end() ? word : it->second;
        at = end;
    }
    return spoken;
}

} // namespace datagen
