/*
 * Checks that as_spoken replaces whole words alone and that pronunciations refuses malformed
 * lines.
 */
#include "announcer_phrases.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

TEST(AnnouncerPhrases, WordsAreSaidAsWrittenOutWithTheirMarksKept) {
    const auto words = datagen::pronunciations("# a comment\nDoucet [[du:s'eI]]\nJan [[j'A:n]]\n");
    struct Case {
        const char* text;
        const char* spoken;
    };
    const Case cases[] = {
        {"Marc-Andre Doucet", "Marc-Andre [[du:s'eI]]"},
        {"Marc-Andre Doucet!", "Marc-Andre [[du:s'eI]]!"},
        {"Jan Ekstrom", "[[j'A:n]] Ekstrom"},
        {"Janne Doucette", "Janne Doucette"}, // only whole words
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(datagen::as_spoken(c.text, words), c.spoken) << c.text;

    // In turn: no phonemes, phonemes without brackets, a further word after them, and brackets
    // with nothing between, which at four characters are one short of the least accepted.
    for (const char* bad : {"Doucet\n", "Doucet du:seI\n", "Doucet [[du:s'eI]] more\n", "Doucet [[]]\n"})
        EXPECT_THROW(datagen::pronunciations(bad), std::runtime_error) << bad;
}

} // namespace
