// The CD's layout as setup copies it: the README of each language, the uninstaller's place, and at least
// one file in every folder of setup's copy table (a folder without files fails the copy). Runs after the
// generators that fill the folders.
#include <filesystem>

#include "datagen.h"

namespace datagen {

namespace {

// The folders setup copies, as they are spelt on the CD.
const char* const kCopiedFolders[] = {
    "system",
    "gart",
    "gart3/ovl/linechng",
    "gart3/ovl/pause",
    "gart3/ovl/replay",
    "gart3/ovl/scorbord",
    "gart3/ovl/scorbord/logos",
    "gart3/ovl/teambars",
    "gart3/anm",
    "gart3/clg",
    "gart3/cmn",
    "gart3/jaw",
    "gart3/jhm",
    "gart3/sta",
    "vorta",
    "plyrdata",
    "sound/data",
    "sound/announce/general",
    "sound/music/rink",
    "sound/music/frontend",
    "sound/announce/players",
    "lan",
    "scripts",
    "util",
};

bool HasFiles(const std::filesystem::path& folder) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            return true;
    return false;
}

} // namespace

void generate_cd_layout(const Output& out) {
    write_text(out.cd / "README_E.TXT", system_lines(read_source(out, "text/README.TXT")));
    write_text(out.cd / "README_F.TXT", system_lines(read_source(out, "text/README_F.TXT")));
    write_text(out.cd / "README_D.TXT", system_lines(read_source(out, "text/README_D.TXT")));
    // The uninstaller is no program of this CD: its place holds a note, which the Start menu leaves out.
    write_text(out.cd / "uninstal.exe", "The uninstaller is not part of this demonstration.\r\n");
    for (const char* folder : kCopiedFolders) {
        const std::filesystem::path path = out.cd / folder;
        if (!HasFiles(path))
            write_text(path / "contents.txt", std::string("Stand-in CD: ") + folder + "\r\n");
    }
}

} // namespace datagen
