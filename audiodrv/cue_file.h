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
// for its header has none. `damage` (may be null) gets what is wrong with a file that has the cue flag but
// not all the cues it declares, or is too short to say, and the cues the stream goes without; null for a
// whole file, and for one without the flag, which has no cues by its own word.
std::vector<CueNode> ParseCueFile(const uint8_t* data, uint32_t size, const char** damage = nullptr);

// The cues of the ".cds" file of a WAV (CueFileName), loaded whole as a loose file; none when there is no
// such file. `damage` as ParseCueFile's, also for a file that is there but cannot be read whole.
std::vector<CueNode> LoadCueFile(const char* wavName, const char** damage = nullptr);

// The cue file of a WAV: the name cut before the first '.' of its last path part, with ".cds" appended
// (".\music\hell.wav" -> ".\music\hell.cds"). Empty when that part has no '.'.
std::string CueFileName(const char* wavName);
