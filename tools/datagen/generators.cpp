#include "datagen.h"

namespace datagen {

// Every group of stand-in files, in the order they are written.
const std::vector<Generator>& generators() {
    static const std::vector<Generator> list = {
        {"texts", generate_texts},
        {"scripts", generate_scripts},
        {"3d art", generate_art3d},
    };
    return list;
}

} // namespace datagen
