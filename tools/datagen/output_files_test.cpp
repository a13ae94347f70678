#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "datagen.h"
#include "shim/testing/kernel_test_support.h"

namespace datagen {
namespace {

namespace fs = std::filesystem;

TEST(OutputFiles, FilesNoLongerMadeGoAndEverythingElseStays) {
    shim::test::ScratchTree t;
    const fs::path root = t.root();
    t.file("game3d", "program");            // built by the build, never listed
    t.file("lan/ENGLISH/old.txt", "stale"); // listed by the last run, not made now
    t.file("lan/english/menu.txt", "kept");
    t.file("outside.txt", "x");
    t.file(std::string(kManifestName),
           "lan/ENGLISH/old.txt\nlan/english/menu.txt\n../outside.txt\n" + t.path("outside.txt") + "\n\n");

    remove_stale_files(root, {root / "lan/english/menu.txt", root / "scripts/SCRIPTS.bin", "/elsewhere/x"});

    EXPECT_FALSE(fs::exists(root / "lan/ENGLISH")); // the folder it left empty goes with it
    EXPECT_EQ(t.read("lan/english/menu.txt"), "kept");
    EXPECT_EQ(t.read("game3d"), "program");
    EXPECT_EQ(t.read("outside.txt"), "x");
    EXPECT_EQ(t.read(kManifestName), "lan/english/menu.txt\nscripts/SCRIPTS.bin\n");
}

TEST(OutputFiles, OnlyATaggedCdImageIsEmptied) {
    shim::test::ScratchTree t;
    t.file("cd/CD_ROM.TAG", "CD_ROM\r\n");
    t.file("cd/GART3/old.bin", "stale");
    t.file("other/keep.txt", "mine");
    empty_folder(t.path("cd"));
    empty_folder(t.path("other"));
    empty_folder(t.path("missing"));
    EXPECT_TRUE(fs::exists(t.path("cd")));
    EXPECT_TRUE(fs::is_empty(t.path("cd")));
    EXPECT_EQ(t.read("other/keep.txt"), "mine");
}

TEST(OutputFiles, WriteFileRecordsWhatItWrote) {
    shim::test::ScratchTree t;
    const size_t before = written_files().size();
    write_text(t.path("a/b.txt"), "x");
    ASSERT_EQ(written_files().size(), before + 1);
    EXPECT_EQ(written_files().back(), fs::path(t.path("a/b.txt")));
}

// A write that fails, in the middle or at the last bytes the stream held back, is an error, and the file of
// the last build stays whole with nothing left beside it: a file-size limit fails the writes as a full disk.
TEST(OutputFiles, AFailedWriteIsAnErrorAndKeepsTheOldFile) {
    shim::test::ScratchTree t;
    t.file("out/data.bin", "old");
    const fs::path path = t.path("out/data.bin");
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
    for (const size_t size : {size_t(1) << 20, size_t(8)}) {
        rlimit small = oldLimit;
        small.rlim_cur = 4;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        bool threw = false;
        try {
            write_file(path, Bytes(size, 0x5A));
        } catch (const std::runtime_error&) {
            threw = true;
        }
        setrlimit(RLIMIT_FSIZE, &oldLimit);
        EXPECT_TRUE(threw) << size;
        EXPECT_EQ(t.read("out/data.bin"), "old") << size;
        size_t files = 0;
        for (const fs::directory_entry& e : fs::directory_iterator(t.path("out")))
            files += e.path() != path;
        EXPECT_EQ(files, 0u) << size;
    }
    std::signal(SIGXFSZ, oldSignal);
}

// The texts a player opens (the READMEs of the three languages, the features and the licence) end every line
// with CR LF on the CD and in the install folder, whichever ends their sources have.
TEST(OutputFiles, TextsEndTheirLinesAsTheSystemDoes) {
    shim::test::ScratchTree t;
    const Output out{t.path("data"), t.path("cd"), t.path("install")};
    t.file("data/text/README.TXT", "KTX\n\nThanks.\n");
    t.file("data/text/README_F.TXT", "KTX\r\nMerci.\r\n");
    t.file("data/text/README_D.TXT", "KTX\r\n\nDanke.");
    t.file("data/text/features.txt", "Features\n- one\n");
    t.file("data/text/license.txt", "Licence\n");
    generate_texts(out);
    generate_cd_layout(out);
    const struct {
        const char* file;
        std::string text;
    } written[] = {
        {"cd/README_E.TXT", "KTX\r\n\r\nThanks.\r\n"},    {"cd/README.TXT", "KTX\r\n\r\nThanks.\r\n"},
        {"install/README.TXT", "KTX\r\n\r\nThanks.\r\n"}, {"cd/README_F.TXT", "KTX\r\nMerci.\r\n"},
        {"cd/README_D.TXT", "KTX\r\n\r\nDanke."},         {"cd/features.txt", "Features\r\n- one\r\n"},
        {"install/license.txt", "Licence\r\n"},
    };
    for (const auto& w : written)
        EXPECT_EQ(t.read(w.file), w.text) << w.file;
}

// Notepad reads the texts a player opens as Windows-1252: a source saved as UTF-8 would show each accented
// letter as two wrong ones.
TEST(OutputFiles, TextsForPlayersAreWindows1252) {
    for (const char* name : {"README.TXT", "README_F.TXT", "README_D.TXT", "features.txt", "license.txt"}) {
        SCOPED_TRACE(name);
        std::ifstream in(fs::path(FL_DATA_DIR) / "text" / name, std::ios::binary);
        ASSERT_TRUE(in) << "cannot read";
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        for (size_t i = 0; i < text.size(); ++i) {
            const auto b = static_cast<uint8_t>(text[i]);
            EXPECT_FALSE(b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
                << "byte " << int(b) << " at " << i << " is no Windows-1252 character";
            const bool follows = i + 1 < text.size() && (static_cast<uint8_t>(text[i + 1]) & 0xC0) == 0x80;
            EXPECT_FALSE(b >= 0xC2 && b <= 0xF4 && follows) << "a UTF-8 sequence at " << i;
        }
    }
}

} // namespace
} // namespace datagen
