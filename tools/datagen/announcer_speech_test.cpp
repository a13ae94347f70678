#include "announcer_speech.h"

#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shim/testing/kernel_test_support.h"

namespace datagen {
namespace {

namespace fs = std::filesystem;

// An espeak-ng that writes the start of its file and then fails on a text holding "bad": the failed file
// and those of the speakers still running must not be left in the cache.
TEST(AnnouncerSpeech, AFailedSpeakerLeavesNoTemporaryBehind) {
    shim::test::ScratchTree tree("announcer_speech");
    tree.file("bin/espeak-ng", "#!/bin/sh\n"
                               "printf RIFF > \"$8\"\n"
                               "case \"$9\" in *bad*) exit 1 ;; esac\n");
    ASSERT_EQ(chmod(tree.path("bin/espeak-ng").c_str(), 0755), 0);
    const char* path = std::getenv("PATH");
    shim::test::ScopedEnv search("PATH", tree.path("bin") + ":" + (path ? path : "/usr/bin:/bin"));
    static constexpr Voice kVoice = {"en-us", 165, 42, 0.8f};
    std::vector<Phrase> phrases;
    for (int i = 0; i < 30; ++i)
        phrases.push_back(
            {static_cast<uint16_t>(i), (i == 3 ? "bad " : "good ") + std::to_string(i), &kVoice});
    const fs::path cache = tree.path("cache");
    EXPECT_THROW(speak_missing(phrases, cache), std::runtime_error);
    for (const auto& entry : fs::directory_iterator(cache))
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    EXPECT_FALSE(fs::exists(cached_speech(cache, phrases[3])));
}

} // namespace
} // namespace datagen
