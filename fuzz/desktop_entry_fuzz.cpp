// A desktop entry is written from outside text (an item's title, the folder the game was installed to):
// whatever they hold, the entry has its keys one a line, and reading it back as the format says gives the
// same title, folder and program.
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
        const std::vector<std::string> args = shim::test::ExecArguments(entry.keys["Exec"]);
        if (entry.keys["Name"] != fields[0] || entry.keys["Path"] != fields[2] || args.empty() ||
            args.back() != "/" + fields[1])
            std::abort();
    }
    return 0;
}
