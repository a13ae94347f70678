// The ".cds" cue file beside a streamed WAV: the cue events a music stream fires as it plays past their byte
// positions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct CueNode {
    int32_t id;
    uint32_t position; // bytes into the WAV's data chunk
};

// The cues of a whole ".cds" file, in file order: one per 8 bytes of the cue array (at least one). Only cues
// that lie wholly inside the file are taken; a file without the cue flag, with an empty array or too short
// for its header has none.
std::vector<CueNode> ParseCueFile(const uint8_t* data, uint32_t size);

// The cue file of a WAV: the name cut before the first '.' of its last path part, with ".cds" appended
// (".\music\hell.wav" -> ".\music\hell.cds"). Empty when that part has no '.'.
std::string CueFileName(const char* wavName);
