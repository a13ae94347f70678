#include "datagen.h"

namespace datagen {

// Every group of stand-in files, in the order they are written.
const std::vector<Generator>& generators() {
    static const std::vector<Generator> list = {
        {"texts", generate_texts},
        {"scripts", generate_scripts},
        {"sounds", generate_sounds},
    };
    return list;
}

} // namespace datagen
