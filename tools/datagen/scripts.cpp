// The play scripts: data/scripts/plays.asm assembled into "scripts\SCRIPTS.bin" on the CD and in the install
// folder.
#include <stdexcept>

#include "datagen.h"
#include "script_asm.h"

namespace datagen {

void generate_scripts(const Output& out) {
    const std::string text = read_source(out, std::filesystem::path("scripts") / "plays.asm");
    scriptasm::Result r = scriptasm::Assemble(text);
    if (!r.ok)
        throw std::runtime_error("scripts/plays.asm: " + r.error);
    write_file(out.cd / "scripts" / "SCRIPTS.bin", r.bytes);
    write_file(out.install / "scripts" / "SCRIPTS.bin", r.bytes);
}

} // namespace datagen
