// Writes announcer files (".anc"): the 36-byte header, the table of 12-byte entries {clip offset, clip size,
// gap, phrase id} right after it, then the clips, each a whole RIFF WAVE. Used by the stand-in voice and by
// tests' fixtures.
#pragma once

#include <cstdint>
#include <vector>

#include "bytes.h"

namespace datagen {

struct AnnouncerClip {
    uint16_t id = 0;
    int16_t gap = 0; // ticks that move the phrase's start against the previous one's
    Bytes wave;
};

// The clips in the order given; `direct` indexes the table by phrase id - the smallest id, with an empty
// slot (size 0, id 0) for every id between that has no clip.
Bytes announcer_file(const std::vector<AnnouncerClip>& clips, bool direct);

} // namespace datagen
