// The announcer's raw speech: espeak-ng's output for each phrase, kept in a cache folder under a name made of
// what was said and how, so a rebuild only speaks the phrases that changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace datagen {

// How a voice speaks: espeak-ng's voice, words a minute and pitch; the peak its clips are brought to.
struct Voice {
    const char* name;
    int speed, pitch;
    float peak;
};

struct Phrase {
    uint16_t id;
    std::string text;
    const Voice* voice;
};

// Where the phrase's speech lies in the cache.
std::filesystem::path cached_speech(const std::filesystem::path& cache, const Phrase& p);

// Speaks every phrase whose speech is not in the cache yet, a dozen at a time; each lands under a temporary
// name and is renamed when whole, so an interrupted build leaves no half phrase in the cache. When one
// espeak-ng fails or cannot be started, the others are waited for and every temporary is removed before
// the error is thrown.
void speak_missing(const std::vector<Phrase>& phrases, const std::filesystem::path& cache);

} // namespace datagen
