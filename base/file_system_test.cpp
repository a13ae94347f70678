#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/block_reader.h"
#include "base/file_access.h"
#include "base/file_system.h"
#include "base/tick_services.h"
#include "base/timer_wheel.h"
#include "shim/machine/kernel_faults.h"
#include "shim/testing/kernel_test_support.h"

namespace {

// Bytes that differ from their neighbours, so a misplaced or missing block shows.
std::string Pattern(size_t size, unsigned seed = 7) {
    std::string bytes(size, '\0');
    uint32_t x = seed;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>((x >> 16) | 1); // never 0, so zeroed bytes stand out
    }
    return bytes;
}

// Where two byte strings first differ, or -1; keeps failure messages short.
long FirstDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return -2;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return -1;
}

std::atomic<int> s_soundUpdates{0};
std::atomic<bool> s_voicesReady{true};
// A service that asks to run between load steps, and one that does not.
const TickService kCountingSound = {[] { ++s_soundUpdates; }, [] { return s_voicesReady.load(); }, true};
const TickService kTickOnly = {[] { ++s_soundUpdates; }, nullptr, false};

// Drive C is the install drive; the game runs in C:\game.
class FilesTest : public ::testing::Test {
protected:
    FilesTest() : drives_("SHIM_DRIVES", "C=" + fs.path("c")) {
        fs.folder("c/game");
        cwd_ = std::make_unique<shim::test::ScopedCwd>(fs.path("c/game"));
        FileAccess::LocateCd();
        InitFileDevice();
        if (!g_TimerPool)
            CreateTimerPool(40);
        SoundTickCount = 1; // no sound servicing unless a test asks for it
    }
    ~FilesTest() override {
        UnregisterTickService(&kCountingSound);
        UnregisterTickService(&kTickOnly);
        s_voicesReady = true;
    }

    void Put(const std::string& name, const std::string& bytes) { fs.file("c/game/" + name, bytes); }
    std::string HostPath(const std::string& name) { return fs.path("c/game/" + name); }

    // Services until the load channel is idle; the number of calls, or -1 when it never got there.
    static int ServiceUntilIdle(FileSystem& files) {
        for (int calls = 0; calls < 10000; ++calls) {
            if (files.LoadIdle())
                return calls;
            files.Service();
        }
        return -1;
    }

    shim::test::ScratchTree fs;
    shim::test::ScopedEnv drives_;
    std::unique_ptr<shim::test::ScopedCwd> cwd_;
};

TEST_F(FilesTest, FileSystemLoadsInStepsOfAtMost10240Bytes) {
    struct Case {
        size_t size;
        int steps;
    };
    const Case cases[] = {{0, 1}, {10240, 1}, {10241, 2}, {30000, 3}};
    for (const Case& c : cases) {
        const std::string bytes = Pattern(c.size);
        Put("art.pak", bytes);
        FileSystem files;
        uint32_t offset = 99, size = 0;
        ASSERT_EQ(files.GetFileInfo("ART.PAK", &offset, &size), 1);
        EXPECT_EQ(offset, 0u);
        ASSERT_EQ(size, c.size);
        std::string loaded(size, '\0');
        ASSERT_EQ(files.RequestLoad("art.pak", loaded.data(), 0, 0), 1);
        EXPECT_EQ(ServiceUntilIdle(files), c.steps) << c.size;
        EXPECT_EQ(files.LoadFailed(), 0);
        EXPECT_EQ(FirstDifference(loaded, bytes), -1);
    }
}

TEST_F(FilesTest, ARequestWhileLoadingIsRefusedAndDisturbsNothing) {
    const std::string first = Pattern(25000, 1), second = Pattern(3000, 2);
    Put("first.pak", first);
    Put("second.pak", second);
    FileSystem files;
    std::string a(first.size(), '\0'), b(second.size(), '\0');
    ASSERT_EQ(files.RequestLoad("first.pak", a.data(), 0, 0), 1);
    EXPECT_EQ(files.RequestLoad("second.pak", b.data(), 0, 0), 0); // pending
    files.Service();
    EXPECT_EQ(files.LoadIdle(), 0);
    EXPECT_EQ(files.RequestLoad("second.pak", b.data(), 0, 0), 0); // reading
    EXPECT_EQ(ServiceUntilIdle(files), 2);
    EXPECT_EQ(FirstDifference(a, first), -1);
    ASSERT_EQ(files.RequestLoad("second.pak", b.data(), 0, 0), 1);
    EXPECT_EQ(ServiceUntilIdle(files), 1);
    EXPECT_EQ(FirstDifference(b, second), -1);
}

TEST_F(FilesTest, OffsetAndLengthSelectAPartOfTheFile) {
    const std::string bytes = Pattern(20000);
    Put("data.bin", bytes);
    FileSystem files;
    std::string part(5000, '\0');
    ASSERT_EQ(files.RequestLoad("data.bin", part.data(), 12000, 5000), 1);
    // One step opens the file and moves to the offset, the next reads.
    EXPECT_EQ(ServiceUntilIdle(files), 2);
    EXPECT_EQ(FirstDifference(part, bytes.substr(12000, 5000)), -1);
    // Length 0: from the offset to the end.
    std::string rest(bytes.size() - 15000, '\0');
    ASSERT_EQ(files.RequestLoad("data.bin", rest.data(), 15000, 0), 1);
    EXPECT_EQ(ServiceUntilIdle(files), 2);
    EXPECT_EQ(FirstDifference(rest, bytes.substr(15000)), -1);
}

TEST_F(FilesTest, MissingShrinkingOrOverrunFilesEndTheLoadAsFailed) {
    FileSystem files;
    uint32_t offset = 1, size = 1;
    EXPECT_EQ(files.GetFileInfo("none.pak", &offset, &size), 0);
    EXPECT_EQ(size, 0u);

    std::string buffer(100, 'x');
    ASSERT_EQ(files.RequestLoad("none.pak", buffer.data(), 0, 100), 1);
    EXPECT_EQ(ServiceUntilIdle(files), 1);
    EXPECT_EQ(files.LoadFailed(), 1);
    EXPECT_EQ(buffer, std::string(100, '\0'));

    Put("small.bin", Pattern(50));
    ASSERT_EQ(files.RequestLoad("small.bin", buffer.data(), 60, 10), 1);
    EXPECT_EQ(ServiceUntilIdle(files), 1);
    EXPECT_EQ(files.LoadFailed(), 1);

    const std::string bytes = Pattern(30000);
    Put("shrinks.pak", bytes);
    std::string loaded(bytes.size(), 'x');
    ASSERT_EQ(files.RequestLoad("shrinks.pak", loaded.data(), 0, 0), 1);
    files.Service();
    std::filesystem::resize_file(HostPath("shrinks.pak"), 15000);
    EXPECT_GE(ServiceUntilIdle(files), 1);
    EXPECT_EQ(files.LoadFailed(), 1);
    EXPECT_EQ(FirstDifference(loaded.substr(0, 10240), bytes.substr(0, 10240)), -1);
    EXPECT_EQ(FirstDifference(loaded.substr(20480), std::string(30000 - 20480, '\0')), -1);

    // A length past the end (the size the caller was told before the file got shorter): the bytes there
    // are read, the rest zeroed, and the load fails.
    std::string told(80, 'x');
    ASSERT_EQ(files.RequestLoad("small.bin", told.data(), 0, 80), 1);
    EXPECT_EQ(ServiceUntilIdle(files), 1);
    EXPECT_EQ(files.LoadFailed(), 1);
    EXPECT_EQ(FirstDifference(told, Pattern(50) + std::string(30, '\0')), -1);

    // A file too large for the 32-bit size is not given a size cut down to 32 bits.
    Put("huge.pak", "");
    std::filesystem::resize_file(HostPath("huge.pak"), (uint64_t(1) << 32) + 100);
    size = 1;
    EXPECT_EQ(files.GetFileInfo("huge.pak", &offset, &size), 0);
    EXPECT_EQ(size, 0u);
    std::filesystem::remove(HostPath("huge.pak"));

    // A good load afterwards clears the failure.
    ASSERT_EQ(files.RequestLoad("small.bin", buffer.data(), 0, 0), 1);
    ServiceUntilIdle(files);
    EXPECT_EQ(files.LoadFailed(), 0);
}

TEST_F(FilesTest, ReadsServiceTheSoundOnEveryFifthSoundTick) {
    Put("data.bin", Pattern(30000));
    RegisterTickService(&kCountingSound);
    RegisterTickService(&kTickOnly);
    FileSystem files;
    std::string loaded(30000, '\0');
    for (uint32_t tick : {10u, 11u}) {
        SoundTickCount = tick;
        s_soundUpdates = 0;
        ASSERT_EQ(files.RequestLoad("data.bin", loaded.data(), 0, 0), 1);
        ServiceUntilIdle(files);
        EXPECT_EQ(s_soundUpdates.load(), tick % 5 == 0 ? 3 : 0) << tick; // one per reading step
    }
    // Not while the voices are not ready.
    s_voicesReady = false;
    SoundTickCount = 10;
    s_soundUpdates = 0;
    ASSERT_EQ(files.RequestLoad("data.bin", loaded.data(), 0, 0), 1);
    ServiceUntilIdle(files);
    EXPECT_EQ(s_soundUpdates.load(), 0);
}

TEST_F(FilesTest, BlockReaderLoadsWholeFilesOfEverySize) {
    for (size_t size : {0u, 1u, 904u, 2047u, 2048u, 2049u, 5000u, 16384u, 40000u, 100000u}) {
        const std::string bytes = Pattern(size, static_cast<unsigned>(size));
        Put("Scene.GEO", bytes);
        void* block = BlockReader::LoadFile("scene.geo");
        ASSERT_NE(block, nullptr) << size;
        EXPECT_EQ(FirstDifference(std::string(static_cast<char*>(block), size), bytes), -1) << size;
        RootHeap()->Free(block);
    }
    EXPECT_EQ(BlockReader::LoadFile("missing.geo"), nullptr);
    EXPECT_EQ(BlockReader::Read(nullptr, "missing.geo"), nullptr);
}

TEST_F(FilesTest, BlockReaderReadsAFewBlocksPerPumpAndTheGameWheelFinishesIt) {
    const size_t size = 100 * 1024;
    Put("big.bin", std::string(size, '\x7f'));
    std::vector<char> out(size, 0);
    auto read_so_far = [&] {
        size_t n = 0;
        while (n < size && out[n] != 0)
            ++n;
        return n;
    };
    ASSERT_EQ(BlockReader::Read(out.data(), "big.bin"), out.data());
    // The first pump reads 16 KB (the start and one step), the pump of queueing the close 8 KB more.
    EXPECT_EQ(read_so_far(), 24u * 1024);
    EXPECT_EQ(BlockReader::Pump(), 0);
    EXPECT_EQ(read_so_far(), 32u * 1024);
    // The rest comes from the game wheel's pump timer, one pump per tick.
    for (int i = 0; i < 20 && BlockReader::Pump() == 0; ++i)
        GameWheel.AdvanceTo(GameWheel.now);
    EXPECT_EQ(read_so_far(), size);
    GameWheel.AdvanceTo(GameWheel.now + 2); // the timer sees the empty queue and goes
    EXPECT_EQ(GameWheel.FirstTimer(), nullptr);
}

TEST_F(FilesTest, BlockReaderEndsAShrinkingFileWithZeroes) {
    const size_t size = 60 * 1024 + 100; // whole blocks, then a tail through the bounce block
    const size_t kept = 50 * 1024;
    const std::string bytes = Pattern(size);
    Put("shrinks.bin", bytes);
    std::vector<char> out(size, 'x');
    // Queueing the five operations pumps five times: 16 KB, then 8 KB each, 48 KB in all.
    ASSERT_EQ(BlockReader::Read(out.data(), "shrinks.bin"), out.data());
    std::filesystem::resize_file(HostPath("shrinks.bin"), kept);
    BlockReader::WaitAll(); // finishes instead of waiting for bytes that are not there
    const std::string got(out.begin(), out.end());
    EXPECT_EQ(FirstDifference(got.substr(0, kept), bytes.substr(0, kept)), -1);
    EXPECT_EQ(FirstDifference(got.substr(kept), std::string(size - kept, '\0')), -1);
}

TEST_F(FilesTest, LoadFileGivesNullWhenAReadFails) {
    Put("scene.bin", Pattern(9000));
    BlockHeap* root = RootHeap();
    const uint32_t free_before = root->FreeBytes();
    shim::fail_next(shim::KernelCall::ReadFile, 1, ERROR_READ_FAULT);
    EXPECT_EQ(BlockReader::LoadFile("scene.bin"), nullptr);
    shim::clear_faults();
    EXPECT_EQ(root->FreeBytes(), free_before); // the block, the record and the bounce block are given back
    void* block = BlockReader::LoadFile("scene.bin");
    EXPECT_NE(block, nullptr);
    root->Free(block);
}

} // namespace
