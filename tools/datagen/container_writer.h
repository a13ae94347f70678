// Writes the packed resource containers of the front-end art: the offset table, the objects, an optional
// directory of names, and the optional LZ packing behind the word 0xFACE (the game's reader is
// frontend/packed_container.h).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "datagen.h"

namespace datagen {

// One object of a container, with the name the directory gives it (empty: not in the directory).
struct ContainerObject {
    std::string name;
    Bytes bytes;
};

// The unpacked image: the table of offsets (the first is the table's own size), the objects each at a
// multiple of 4, then, when `directory` is set, the directory of the named objects, whose offset is the last
// table entry.
Bytes BuildContainerImage(const std::vector<ContainerObject>& objects, bool directory);

// The LZ code of `data`, ended by the end code.
Bytes LzPack(std::span<const uint8_t> data);

// The file of an image: the word 0xFACE, the unpacked size and the LZ code when `packed`, else the image.
Bytes ContainerFile(const Bytes& image, bool packed);

} // namespace datagen
