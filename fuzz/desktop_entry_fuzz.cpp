// A desktop entry is written from outside text (an item's title, the folder the game was installed to):
// whatever they hold, the entry has its keys one a line, and reading it back as the format says gives the
// same title, folder and program.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "shim/machine/scripts.h"

namespace {

std::string Unescape(const std::string& value) {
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

// The last argument of an Exec value: quoted, with `"`, `` ` ``, `$` and `\` escaped and "%%" a percent.
std::string LastArgument(const std::string& exec) {
    std::string arg;
    bool quoted = false;
    for (size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (quoted && c == '\\' && i + 1 < exec.size()) {
            arg += exec[++i];
        } else if (c == '"') {
            if (!quoted)
                arg.clear();
            quoted = !quoted;
        } else if (c == '%' && i + 1 < exec.size() && exec[i + 1] == '%') {
            arg += exec[++i];
        } else if (c == ' ' && !quoted) {
            arg.clear();
        } else {
            arg += c;
        }
    }
    return arg;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Title, program and folder, parted by zero bytes.
    std::vector<std::string> fields(1);
    for (size_t i = 0; i < size && fields.size() <= 3; ++i) {
        if (data[i] == 0)
            fields.emplace_back();
        else
            fields.back() += static_cast<char>(data[i]);
    }
    fields.resize(3);
    for (bool program : {true, false}) {
        const std::string entry = shim::desktop_entry(fields[0], "/" + fields[1], fields[2], program);
        std::map<std::string, std::string> keys;
        std::istringstream lines(entry);
        std::string line;
        while (std::getline(lines, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) {
                if (line != "[Desktop Entry]")
                    std::abort();
                continue;
            }
            if (!keys.emplace(line.substr(0, eq), Unescape(line.substr(eq + 1))).second)
                std::abort(); // a key written twice: a value broke its line
        }
        if (keys["Name"] != fields[0] || keys["Path"] != fields[2] ||
            LastArgument(keys["Exec"]) != "/" + fields[1])
            std::abort();
    }
    return 0;
}
