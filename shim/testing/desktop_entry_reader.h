// A desktop menu entry read back as a menu reads it: the check of the entries the stand-in writes, shared by
// their test and their fuzz target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace shim::test {

// A string value with its escapes undone.
inline std::string UnescapeDesktopValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// An Exec value's arguments as a menu splits them: blanks part them, double quotes hold blanks and take a
// backslash before `"`, `` ` ``, `$` and `\`; "%%" is one percent sign.
inline std::vector<std::string> ExecArguments(const std::string& exec) {
    std::vector<std::string> out;
    std::string arg;
    bool quoted = false;
    bool any = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            arg += exec[++i];
        } else if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            arg += exec[++i];
        } else if (c == ' ' && !quoted) {
            if (any || !arg.empty())
                out.push_back(arg);
            arg.clear();
            any = false;
        } else {
            arg += c;
        }
    }
    if (any || !arg.empty())
        out.push_back(arg);
    return out;
}

// Whether a menu takes the bytes as text: well-formed UTF-8, no overlong forms, surrogates or code points
// past U+10FFFF.
inline bool IsUtf8(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        uint32_t point = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next >> 6) != 2)
                return false;
            point = (point << 6) | (next & 0x3F);
        }
        const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (point < least[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// The values a spelled command's script names (`sh -c 'a0=$(printf '...x/'); ...'`), in order: the folder
// it starts in first, then the command's words. printf's octal escapes are undone and each value's end mark
// taken off. Empty when the script is not of that form.
inline std::vector<std::string> SpelledValues(const std::string& script) {
    std::vector<std::string> out;
    const std::string open = "=$(printf '";
    for (size_t at = script.find(open); at != std::string::npos; at = script.find(open, at)) {
        at += open.size();
        const size_t end = script.find("/')", at);
        if (end == std::string::npos)
            return {};
        std::string value;
        for (size_t i = at; i < end; ++i) {
            if (script[i] == '\\' && i + 3 < end) {
                value += static_cast<char>(std::stoi(script.substr(i + 1, 3), nullptr, 8));
                i += 3;
            } else {
                value += script[i];
            }
        }
        out.push_back(value);
        at = end;
    }
    return out;
}

// An entry's keys with their values unescaped. Not well formed: a line that is neither the group's header
// nor a key, or a key written twice (a value broke its line).
struct DesktopEntry {
    std::map<std::string, std::string> keys;
    bool well_formed = true;
};

inline DesktopEntry ReadDesktopEntry(const std::string& text) {
    DesktopEntry entry;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) {
            entry.well_formed &= line == "[Desktop Entry]";
            continue;
        }
        entry.well_formed &=
            entry.keys.emplace(line.substr(0, eq), UnescapeDesktopValue(line.substr(eq + 1))).second;
    }
    return entry;
}

} // namespace shim::test
