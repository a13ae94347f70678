/*
 * Builds an announcer file in memory. One pass over the clips finds the id range, a second fills
 * the table while the clips gather in a buffer of their own, and header, table and clips are then
 * joined.
 */
#include "announcer_file.h"

#include <algorithm>

namespace datagen {

Bytes announcer_file(const std::vector<AnnouncerClip>& clips, bool direct) {
    // With no clips both ids are written as 0; otherwise 65535 lets the first clip lower it.
    uint32_t minId = clips.empty() ? 0 : 65535, maxId = 0;
    for (const AnnouncerClip& c : clips) {
        minId = std::min<uint32_t>(minId, c.id);
        maxId = std::max<uint32_t>(maxId, c.id);
    }
    const uint32_t count = direct && !clips.empty() ? maxId - minId + 1 : static_cast<uint32_t>(clips.size());
    Bytes out;
    out.reserve(36); // the header, up to the clip table
    const char title[16] = "Announcer File";
    out.insert(out.end(), title, title + 16);
    out.insert(out.end(), {1, 'M', static_cast<uint8_t>(direct ? 1 : 0), 0});
    for (uint32_t v : {minId, maxId, count, 36u})
        put_u32(out, v);
    Bytes clipBytes;
    std::vector<Bytes> table(count, Bytes(12, 0));
    for (size_t i = 0; i < clips.size(); ++i) {
        const AnnouncerClip& c = clips[i];
        Bytes& entry = table[direct ? c.id - minId : i];
        entry.clear();
        // Offsets count from the start of the file: with 3 entries the first clip lies at 36 + 36
        // = 72.
        put_u32(entry, static_cast<uint32_t>(36 + 12 * static_cast<size_t>(count) + clipBytes.size()));
        put_u32(entry, static_cast<uint32_t>(c.wave.size()));
        put_u16(entry, static_cast<uint16_t>(c.gap));
        put_u16(entry, c.id);
        clipBytes.insert(clipBytes.end(), c.wave.begin(), c.wave.end());
    }
    for (const Bytes& entry : table)
        out.insert(out.end(), entry.begin(), entry.end());
    out.insert(out.end(), clipBytes.begin(), clipBytes.end());
    return out;
}

} // namespace datagen
