// The plain text files of the CD and the install folder, and the CD marker.
#include "datagen.h"

namespace datagen {

void generate_texts(const Output& out) {
    // The marker's content is never read; the file's presence in a drive's root marks the CD.
    write_text(out.cd / "CD_ROM.TAG", "CD_ROM\r\n");
    for (const char* name : {"features.txt", "README.TXT", "license.txt"}) {
        const std::string text = system_lines(read_source(out, std::filesystem::path("text") / name));
        write_text(out.cd / name, text);
        write_text(out.install / name, text);
    }
}

} // namespace datagen
