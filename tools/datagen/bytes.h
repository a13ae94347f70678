// Little-endian byte building for the game's binary formats.
#pragma once

#include <cstdint>
#include <vector>

namespace datagen {

using Bytes = std::vector<uint8_t>;

void put_u8(Bytes& b, uint8_t v);
void put_u16(Bytes& b, uint16_t v);
void put_u32(Bytes& b, uint32_t v);

} // namespace datagen
