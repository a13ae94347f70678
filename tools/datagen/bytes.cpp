/*
 * Appends integers low byte first by shifting the value, so the output doesn't depend on the
 * host's byte order.
 */
#include "bytes.h"

namespace datagen {

void put_u8(Bytes& b, uint8_t v) {
    b.push_back(v);
}
void put_u16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void put_u32(Bytes& b, uint32_t v) {
    put_u16(b, static_cast<uint16_t>(v));
    put_u16(b, static_cast<uint16_t>(v >> 16));
}

} // namespace datagen
