// What the announcer's general files say: the words of each phrase id, before the voice speaks them. Used by
// the stand-in voice and by the tests that hold a call's words to the moment it tells of.
#pragma once

#include <map>
#include <string>

namespace datagen {

// The numbers and times the calls are put together from, and over them the authored lines of `authored`
// (announcer.txt: a phrase id, then what is said; '#' starts a comment line). Team fields ("{city 8}") are
// left as written. A malformed line throws.
std::map<int, std::string> general_phrases(const std::string& authored);

// The words the voice would say wrongly, from `authored` (pronounce.txt: a word, then how it is said in the
// voice's phonemes, "Dagenais [[d'aZ@n,eI]]"; '#' starts a comment line). A malformed line throws.
std::map<std::string, std::string> pronunciations(const std::string& authored);

// `text` with each word that `words` holds said as it gives; a word is a run of letters and apostrophes, so
// "Doucet!" and "Marc-Andre" keep their marks.
std::string as_spoken(const std::string& text, const std::map<std::string, std::string>& words);

} // namespace datagen
