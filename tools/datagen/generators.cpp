#include "datagen.h"
#include "jersey_art.h"

namespace datagen {

// Every group of stand-in files, in the order they are written.
const std::vector<Generator>& generators() {
    static const std::vector<Generator> list = {
        {"texts", generate_texts},
        {"scripts", generate_scripts},
        {"text tables", generate_text_tables},
        {"fonts", generate_fonts},
        {"menu art", generate_menu_art},
        {"databases", generate_databases},
        {"replay panels", generate_replay_panels},
        {"jersey art", generate_jersey_art},
        {"3d art", generate_art3d},
        {"overhead match art", generate_rink2d_art},
        {"sounds", generate_sounds},
        {"music", generate_music},
        {"videocheck", generate_videocheck},
        // Last: it fills what the others left empty.
        {"cd layout", generate_cd_layout},
    };
    return list;
}

} // namespace datagen
