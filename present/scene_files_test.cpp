/*
 * Builds a scratch tree with an install folder on C: and a CD on D:, then checks that the current
 * layer reads a file from the first place that has it. The drives and working directory are set
 * before LocateCd and InitFileDevice run, so that both work on the scratch tree.
 */
#include "present/scene_files.h"

#include <gtest/gtest.h>

#include <string>

#include "base/block_reader.h"
#include "base/file_access.h"
#include "shim/testing/kernel_test_support.h"

namespace {

using shim::test::ScopedCwd;
using shim::test::ScopedEnv;
using shim::test::ScratchTree;

std::string Text(const SceneBytes& bytes) {
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// The game's layer: the install folder's copy before the CD's, one read for both the place and the bytes,
// which stay the same when read by the resolved path.
TEST(GameSceneFiles, ReadTakesTheFirstPlaceThatHasTheFile) {
    ScratchTree fs;
    fs.file("d/CD_ROM.TAG");
    fs.file("c/fl/GART3/STA/BOTH.BIN", "installed");
    // The CD's names are lower case and the cases below ask in upper case, so the lookup has to
    // ignore case.
    fs.file("d/gart3/sta/both.bin", "from cd");
    fs.file("d/gart3/sta/cd.bin", "only on the cd");
    {
        // Both guards end with this block, so the LocateCd after it no longer sees the scratch
        // drives.
        ScopedEnv drives("SHIM_DRIVES", "C=" + fs.path("c") + ";D=" + fs.path("d") + ":cdrom");
        ScopedCwd cwd(fs.path("c/fl"));
        FileAccess::LocateCd();
        InitFileDevice();
        struct Case {
            const char* name;
            const char* text; // null: not found
            const char* path;
        } cases[] = {
            {"GART3\\STA\\BOTH.BIN", "installed", "C:\\fl\\GART3\\STA\\BOTH.BIN"},
            {"GART3\\STA\\CD.BIN", "only on the cd", "D:\\GART3\\STA\\CD.BIN"},
            {"GART3\\STA\\NONE.BIN", nullptr, ""},
        };
        for (const Case& c : cases) {
            SceneBytes bytes;
            std::string path;
            ASSERT_EQ(CurrentSceneFiles().Read(c.name, &bytes, &path), c.text != nullptr) << c.name;
            EXPECT_EQ(path, c.path) << c.name;
            if (!c.text) {
                // A failed read leaves both outputs as they were constructed: no bytes and an
                // empty path.
                EXPECT_TRUE(bytes.empty());
                continue;
            }
            EXPECT_EQ(Text(bytes), c.text);
            // Going through Resolve and then Load must agree with the single Read above, in place
            // and in bytes.
            std::string resolved;
            SceneBytes again;
            ASSERT_TRUE(CurrentSceneFiles().Resolve(c.name, &resolved));
            EXPECT_EQ(resolved, path) << "the place ResolvePath gives";
            ASSERT_TRUE(CurrentSceneFiles().Load(resolved, &again));
            EXPECT_EQ(Text(again), c.text);
            SceneBytes viaLoader;
            ASSERT_TRUE(LoadSceneFile(c.name, &viaLoader));
            EXPECT_EQ(Text(viaLoader), c.text);
        }
    }
    FileAccess::LocateCd(); // the places of the tests that follow
}

} // namespace
