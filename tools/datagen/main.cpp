// datagen DATA_DIR CD_DIR INSTALL_DIR
#include <cstdio>
#include <exception>

#include "datagen.h"

// Empties the CD folder, runs the generators in list order, then clears stale install files; a
// generator that throws ends the run with status 1.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: datagen DATA_DIR CD_DIR INSTALL_DIR\n");
        return 2;
    }
    const datagen::Output out{argv[1], argv[2], argv[3]};
    datagen::empty_folder(out.cd);
    for (const datagen::Generator& g : datagen::generators()) {
        try {
            g.run(out);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "datagen: %s: %s\n", g.name, e.what());
            return 1;
        }
    }
    try {
        // Reached only once every generator has returned normally, since after a failure the list
        // of written files could be incomplete.
        datagen::remove_stale_files(out.install, datagen::written_files());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "datagen: %s\n", e.what());
        return 1;
    }
    return 0;
}
