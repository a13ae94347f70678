/*
 * Builds cue files in memory and checks both the cues and the damage text that ParseCueFile gives
 * for them, from whole files to ones cut short. A second test checks how the cue file's name is
 * derived. Nothing is read from disk, so LoadCueFile is not exercised here.
 */
#include "audiodrv/cue_file.h"

#include <gtest/gtest.h>

namespace {

// A cue file: the flag word, the array's offset and size, and the words written at that offset.
std::vector<uint8_t> CueFile(uint32_t flag, uint32_t offset, uint32_t bytes,
                             const std::vector<uint32_t>& words) {
    std::vector<uint8_t> f(36, 0);
    auto put = [&f](size_t at, uint32_t v) {
        // Grows the file just far enough for the word, so it ends at the last word written. With
        // no words it stays at 36 bytes, even when the declared offset is huge.
        if (f.size() < at + 4)
            f.resize(at + 4);
        for (int i = 0; i < 4; ++i)
            f[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put(24, flag);
    put(28, offset);
    put(32, bytes);
    for (size_t i = 0; i < words.size(); ++i)
        put(offset + 4 * i, words[i]);
    return f;
}

// What the file holds, and what is said of a file that has the cue flag but not the cues it declares.
TEST(CueFile, CuesAreReadInFileOrderWithinTheFile) {
    const char* const none = "the tune plays without its cues";
    // In the row with more cues than the file holds, three words at offset 36 make 48 bytes. The
    // 12 bytes after the header fit one whole cue, and the third word is dropped.
    const struct {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<CueNode> cues;
        std::string damage; // empty for a whole file
    } cases[] = {
        {"two cues", CueFile(1, 36, 16, {7, 1000, 0xFFFFFFFF, 44100}), {{7, 1000}, {-1, 44100}}, ""},
        {"a size of 20 gives two", CueFile(1, 36, 20, {1, 2, 3, 4, 5}), {{1, 2}, {3, 4}}, ""},
        {"a size below 8 gives one", CueFile(1, 36, 3, {9, 10}), {{9, 10}}, ""},
        {"no flag", CueFile(0, 36, 16, {1, 2, 3, 4}), {}, ""},
        {"an empty array", CueFile(1, 36, 0, {1, 2}), {}, std::string("its cue array is empty; ") + none},
        {"an array past the end",
         CueFile(1, 0x7FFFFFF0, 16, {}),
         {},
         std::string("its cue array lies past its end; ") + none},
        {"an array at the very end",
         CueFile(1, 36, 8, {}),
         {},
         std::string("its cue array lies past its end; ") + none},
        {"more cues than the file holds",
         CueFile(1, 36, 0xFFFFFFF8, {5, 6, 7}),
         {{5, 6}},
         "its cue array runs past its end; the cues past it are left out"},
        {"a header cut short",
         std::vector<uint8_t>(30, 1),
         {},
         std::string("shorter than its 36-byte header; ") + none},
        {"an empty file", {}, {}, std::string("shorter than its 36-byte header; ") + none},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts non-null, so a whole file passes only if ParseCueFile itself stores null.
        const char* damage = "unset";
        const auto cues = ParseCueFile(c.file.data(), static_cast<uint32_t>(c.file.size()), &damage);
        EXPECT_EQ(damage ? damage : "", c.damage);
        // Stops the test here on a mismatch, since the loop below would index past the expected
        // cues.
        ASSERT_EQ(cues.size(), c.cues.size());
        for (size_t i = 0; i < cues.size(); ++i) {
            EXPECT_EQ(cues[i].id, c.cues[i].id);
            EXPECT_EQ(cues[i].position, c.cues[i].position);
        }
    }
}

TEST(CueFile, TheNameIsCutAtTheFirstDotOfTheFileName) {
    EXPECT_EQ(CueFileName(".\\music\\hell.wav"), ".\\music\\hell.cds");
    EXPECT_EQ(CueFileName("sound/music/rink/a.b.wav"), "sound/music/rink/a.cds");
    EXPECT_EQ(CueFileName("hell.wav"), "hell.cds");
    EXPECT_EQ(CueFileName(".\\music\\hell"), "");
    EXPECT_EQ(CueFileName(nullptr), "");
}

} // namespace
