// A desktop menu entry read back as a menu reads it: the check of the entries the stand-in writes, shared by
// their test and their fuzz target.
#pragma once

#include <cstddef>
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
