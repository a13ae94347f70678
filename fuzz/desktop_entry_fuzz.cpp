// A desktop entry is written from outside text (an item's title, the folder the game was installed to):
// whatever they hold, the entry has its keys one a line, and reading it back as the format says gives the
// same title, folder and program, in values a menu reads as text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_fields.h"
#include "shim/machine/scripts.h"
#include "shim/testing/desktop_entry_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Title, program and folder, parted by zero bytes.
    const std::vector<std::string> fields = FuzzFields(data, size, 3);
    for (bool program : {true, false}) {
        const std::string text = shim::desktop_entry(fields[0], "/" + fields[1], fields[2], program);
        shim::test::DesktopEntry entry = shim::test::ReadDesktopEntry(text);
        if (!entry.well_formed)
            std::abort();
        const bool hasPath = entry.keys.count("Path") != 0;
        // A menu drops a value that is no UTF-8: the item would start nothing.
        if (!shim::test::IsUtf8(entry.keys["Exec"]) || !shim::test::IsUtf8(entry.keys["Path"]))
            std::abort();
        const std::vector<std::string> args = shim::test::ExecArguments(entry.keys["Exec"]);
        if (entry.keys["Name"] != fields[0] || args.empty())
            std::abort();
        if (args.size() == 3 && args[0] == "sh" && args[1] == "-c") {
            // Spelled by a script: the folder first, then the command, the program last.
            const std::vector<std::string> values = shim::test::SpelledValues(args[2]);
            if (hasPath || values.size() < 2 || values.front() != fields[2] ||
                values.back() != "/" + fields[1])
                std::abort();
        } else if (entry.keys["Path"] != fields[2] || args.back() != "/" + fields[1]) {
            std::abort();
        }
    }
    return 0;
}
