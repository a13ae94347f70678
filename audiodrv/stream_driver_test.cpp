#include "audiodrv/stream_driver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "audiodrv/decibel_tables.h"
#include "audiodrv/sound_file.h"
#include "audiodrv/testing/memory_stream.h"
#include "shim/testing/kernel_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kRate = 22050;
constexpr uint32_t kBytesPerSecond = 88200;
constexpr uint32_t kChunk = 2048;
// What the device plays in one 16 ms tick, in whole frames.
constexpr uint32_t kTickBytes = 1408;

std::vector<int32_t> s_events;
void Record(int32_t event) {
    s_events.push_back(event);
}

// Stereo 16-bit frames that each hold their number from 1: what was heard tells which frame it was.
std::vector<uint8_t> NumberedFrames(uint32_t frames) {
    std::vector<uint8_t> data(frames * 4);
    for (uint32_t i = 0; i < frames; ++i) {
        const uint32_t v = i + 1;
        std::memcpy(&data[i * 4], &v, 4);
    }
    return data;
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteWave(const fs::path& path, const std::vector<uint8_t>& data, uint32_t rate = kRate,
               uint16_t channels = 2, uint16_t bits = 16) {
    const uint16_t align = static_cast<uint16_t>(channels * bits / 8);
    WAVEFORMATEX format{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
    ClipRequest request;
    request.dataSize = static_cast<uint32_t>(data.size());
    ASSERT_EQ(WriteWaveFile(path.string().c_str(), &format, &request, data.data()), 0);
}

// A cue file: the flag, the array at byte 36, the cues.
void WriteCues(const fs::path& path, const std::vector<CueNode>& cues) {
    std::vector<uint8_t> f(36 + cues.size() * 8, 0);
    auto put = [&f](size_t at, uint32_t v) { std::memcpy(&f[at], &v, 4); };
    put(24, 1);
    put(28, 36);
    put(32, static_cast<uint32_t>(cues.size() * 8));
    for (size_t i = 0; i < cues.size(); ++i) {
        put(36 + i * 8, static_cast<uint32_t>(cues[i].id));
        put(40 + i * 8, cues[i].position);
    }
    WriteFile(path, f);
}

class StreamDriverTest : public ::testing::Test {
protected:
    void SetUp() override { s_events.clear(); }
    void TearDown() override {
        if (stream_)
            stream_->Destroy();
    }

    // A stream of the music's format over a ring of `chunks` chunks, opened, refill on.
    MemoryStream& Open(uint32_t chunks = 16) {
        stream_ = new MemoryStream;
        format_ = {WAVE_FORMAT_PCM, 2, kRate, kBytesPerSecond, 4, 16, 18};
        const DSBUFFERDESC desc{DSBUFFERDESC_SIZE32, 0x88, chunks * kChunk, 0, &format_};
        EXPECT_EQ(stream_->SetFormat(&desc), 0);
        EXPECT_EQ(stream_->Open(), 0);
        EXPECT_EQ(stream_->SetFormat(&desc), 1); // the ring exists
        stream_->refillEnabled = 1;
        return *stream_;
    }

    std::string Path(const char* name) const { return (dir_ / name).string(); }

    // One tick of the device and the timer: what plays is heard, the play position moves, the stream is
    // serviced. Frames heard are appended to `heard` (silence as 0).
    void Tick(std::vector<uint32_t>& heard) {
        MemoryStream& s = *stream_;
        if (s.playing) {
            for (uint32_t i = 0; i < kTickBytes; i += 4) {
                uint32_t v;
                std::memcpy(&v, &s.ring[(s.play + i) % s.ring.size()], 4);
                heard.push_back(v);
            }
            s.play = static_cast<uint32_t>((s.play + kTickBytes) % s.ring.size());
        }
        s.Service();
    }

    shim::test::ScratchTree tree_{"stream_driver_test"};
    fs::path dir_ = tree_.root();
    WAVEFORMATEX format_{};
    MemoryStream* stream_ = nullptr;
};

// The frames heard up to the first silence must be 1, 2, 3 ... with nothing skipped or repeated (the
// frame numbers wrap at `frames` when the file loops). Answers how many there were.
size_t ExpectContinuous(const std::vector<uint32_t>& heard, uint32_t frames) {
    size_t i = 0;
    for (; i < heard.size() && heard[i] != 0; ++i)
        if (heard[i] != i % frames + 1) {
            ADD_FAILURE() << "frame " << heard[i] << " heard where " << i % frames + 1 << " was due";
            return i;
        }
    for (size_t k = i; k < heard.size(); ++k)
        if (heard[k] != 0) {
            ADD_FAILURE() << "frame " << heard[k] << " heard after the end";
            break;
        }
    return i;
}

TEST_F(StreamDriverTest, PlaysTheFileThroughTheRingThenDrainsAndStops) {
    const uint32_t frames = 40000; // a little under two seconds, several laps of a 32 KB ring
    WriteWave(Path("tune.wav"), NumberedFrames(frames));
    WriteCues(Path("tune.cds"), {{100, 4000}, {101, 60000}, {102, 150000}});
    MemoryStream& s = Open();
    ASSERT_EQ(s.Play(Path("tune.wav").c_str(), Record, 0), 0);
    EXPECT_EQ(s_events, (std::vector<int32_t>{kStreamOpened}));
    EXPECT_EQ(s.Status(), 3);

    std::vector<uint32_t> heard;
    std::vector<std::pair<int32_t, size_t>> cueAt; // cue id and bytes heard when it fired
    for (int tick = 0; tick < 200 && s.Status(); ++tick) {
        const size_t before = s_events.size();
        Tick(heard);
        if (tick == 0) {
            EXPECT_EQ(s_events.back(), kStreamStarted);
            EXPECT_EQ(s.WritePosition(), 4 * kChunk); // primed with four chunks
        }
        for (size_t e = before; e < s_events.size(); ++e)
            if (s_events[e] >= 100)
                cueAt.emplace_back(s_events[e], heard.size() * 4);
    }
    EXPECT_EQ(s.Status(), 0);
    ASSERT_GE(s_events.size(), 2u);
    EXPECT_EQ(std::vector<int32_t>(s_events.end() - 2, s_events.end()),
              (std::vector<int32_t>{kStreamStopping, kStreamStopped}));
    // Every frame heard once, in order; the drain, counted in 17 ms, lets nearly all of the end be heard.
    const size_t played = ExpectContinuous(heard, frames);
    EXPECT_GT(played, frames * 9 / 10);
    // Cues fire in order within a tick of the play position reaching them.
    ASSERT_EQ(cueAt.size(), 3u);
    const uint32_t positions[] = {4000, 60000, 150000};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(cueAt[i].first, 100 + static_cast<int32_t>(i));
        EXPECT_GE(cueAt[i].second, positions[i]);
        EXPECT_LT(cueAt[i].second, positions[i] + 2 * kTickBytes);
    }
}

TEST_F(StreamDriverTest, LoopingRestartsTheFileWithoutAGapAndReplaysItsCues) {
    const uint32_t frames = 9000; // 36000 bytes: not a whole number of chunks, longer than the ring
    WriteWave(Path("organ.wav"), NumberedFrames(frames));
    WriteCues(Path("organ.cds"), {{200, 1000}, {201, 20000}});
    MemoryStream& s = Open();
    s.loop = 1;
    ASSERT_EQ(s.Play(Path("organ.wav").c_str(), Record, 0), 0);
    std::vector<uint32_t> heard;
    for (int tick = 0; tick < 250; ++tick) {
        const size_t before = s_events.size();
        Tick(heard);
        // Each pass's cues fire within a tick of the play position reaching them in that pass.
        for (size_t e = before; e < s_events.size(); ++e)
            if (s_events[e] >= 200) {
                const uint32_t inPass = static_cast<uint32_t>(heard.size() * 4 % (frames * 4));
                const uint32_t position = s_events[e] == 200 ? 1000 : 20000;
                EXPECT_GE(inPass, position) << "tick " << tick;
                EXPECT_LT(inPass, position + 2 * kTickBytes) << "tick " << tick;
            }
    }
    EXPECT_EQ(s.Status(), 3);
    EXPECT_EQ(ExpectContinuous(heard, frames), heard.size());
    // 250 ticks hear 88000 frames: passes 1-9 end, each reported once, each pass's cues again from the first.
    std::vector<int32_t> cues;
    int loops = 0;
    for (int32_t e : s_events) {
        loops += e == kStreamLooped;
        if (e >= 200)
            cues.push_back(e);
    }
    EXPECT_GE(loops, 8);
    EXPECT_LE(loops, 9);
    ASSERT_GE(cues.size(), 2u * loops);
    for (size_t i = 0; i < cues.size(); ++i)
        EXPECT_EQ(cues[i], 200 + static_cast<int32_t>(i % 2));
}

TEST_F(StreamDriverTest, RefillHeldDuringALoadLosesAndRepeatsNothing) {
    const uint32_t frames = 60000;
    WriteWave(Path("tune.wav"), NumberedFrames(frames));
    MemoryStream& s = Open(32); // 64 KB: about 0.74 s
    ASSERT_EQ(s.Play(Path("tune.wav").c_str(), nullptr, 0), 0);
    std::vector<uint32_t> heard;
    for (int tick = 0; tick < 10; ++tick)
        Tick(heard);
    // Before a load: fill the ring as far as it goes, then hold the refill while the load reads.
    s.refillEnabled = 1;
    EXPECT_EQ(s.CatchUp(), 0);
    const uint32_t full = s.WritePosition();
    EXPECT_LE((s.play + s.RingBytes() - full) % s.RingBytes(), kChunk); // the ring is full up to a chunk
    EXPECT_EQ(s.SuspendRefill(0), 1);
    EXPECT_EQ(s.refillEnabled.load(), 0);
    EXPECT_EQ(s.Play(Path("tune.wav").c_str(), nullptr, 0), 1); // nothing new starts while held
    EXPECT_EQ(s.CatchUp(), -1);
    for (int tick = 0; tick < 30; ++tick) // a load of half a second
        Tick(heard);
    EXPECT_EQ(s.WritePosition(), full);
    s.refillEnabled = 1;
    EXPECT_EQ(s.CatchUp(), 0);
    for (int tick = 0; tick < 40; ++tick)
        Tick(heard);
    EXPECT_EQ(ExpectContinuous(heard, frames), heard.size());
    EXPECT_EQ(heard.size(), 79u * kTickBytes / 4); // the first tick primes the ring and starts it
}

TEST_F(StreamDriverTest, FadeStepsTheVolumeDownThenStops) {
    WriteWave(Path("tune.wav"), NumberedFrames(200000));
    const struct { int32_t ms, ticks, step; } cases[] = {{1000, 58, -51}, {10, 0, -3000}, {-500, 0, -3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        MemoryStream& s = Open();
        ASSERT_EQ(s.Play(Path("tune.wav").c_str(), Record, 0), 0);
        s.SetVolume(65535);
        s.FadeOut(c.ms);
        EXPECT_EQ(s.FadeTicksLeft(), c.ticks);
        EXPECT_EQ(s.FadeStep(), c.step);
        s.volumes.clear();
        std::vector<uint32_t> heard;
        for (int tick = 0; tick <= c.ticks; ++tick)
            Tick(heard);
        EXPECT_EQ(s.Status(), 0);
        ASSERT_EQ(s.volumes.size(), static_cast<size_t>(c.ticks));
        for (size_t i = 0; i < s.volumes.size(); ++i)
            EXPECT_EQ(s.volumes[i],
                      Decibels().volume[1023] + c.step * static_cast<int32_t>(i)); // only ever down
        stream_->Destroy();
        stream_ = nullptr;
    }
}

TEST_F(StreamDriverTest, DrainCountsTicksOfSeventeenMilliseconds) {
    // 44100 bytes of data, all written while the play position stays at the start: the end lies 44100 bytes
    // ahead, 29.4 ticks of 17 ms.
    WriteWave(Path("short.wav"), std::vector<uint8_t>(44100, 1));
    MemoryStream& s = Open(32);
    ASSERT_EQ(s.Play(Path("short.wav").c_str(), Record, 0), 0);
    for (int i = 0; i < 30 && s.DrainTicksLeft() == 0; ++i)
        s.Service();
    EXPECT_EQ(s.DrainTicksLeft(), 29);
    for (int i = 0; i < 28; ++i)
        s.Service();
    EXPECT_EQ(s.Status(), 3);
    s.Service();
    EXPECT_EQ(s.Status(), 0);
    EXPECT_EQ(std::vector<int32_t>(s_events.end() - 2, s_events.end()),
              (std::vector<int32_t>{kStreamStopping, kStreamStopped}));
}

TEST_F(StreamDriverTest, CueFileSitsBesideTheWaveNamedUpToTheFirstDotOfTheFileName) {
    fs::create_directories(dir_ / "music.v2");
    WriteWave(dir_ / "music.v2" / "a.b.wav", NumberedFrames(5000));
    WriteCues(dir_ / "music.v2" / "a.cds", {{1, 2}, {3, 4}});
    WriteCues(dir_ / "music.cds", {{9, 9}});
    MemoryStream& s = Open();
    ASSERT_EQ(s.Play((dir_ / "music.v2" / "a.b.wav").string().c_str(), Record, 0), 0);
    EXPECT_EQ(s.CueCount(), 2u);
    ASSERT_EQ(s.Play((dir_ / "music.v2" / "a.b.wav").string().c_str(), nullptr, 0), 0);
    EXPECT_EQ(s.CueCount(), 0u); // cues only for a caller that listens
}

TEST_F(StreamDriverTest, UnplayableFilesAreRefusedAndSlowRatesDivideByNothing) {
    WriteWave(Path("mono.wav"), std::vector<uint8_t>(4000, 0x80), kRate, 1, 16);
    WriteWave(Path("slow.wav"), std::vector<uint8_t>(4000, 0x80), 900, 1, 8);
    WriteFile(Path("broken.wav"), {'R', 'I', 'F', 'F', 1, 2});
    const char* refused[] = {"mono.wav", "missing.wav", "broken.wav"};
    MemoryStream& s = Open();
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_EQ(s.Play(Path(name).c_str(), Record, 0), 1);
        EXPECT_EQ(s.Status(), 0);
    }
    stream_->Destroy();

    // A stream made for 8-bit mono at 900 Hz (under 1,000 bytes a second, below 11,025 Hz).
    stream_ = new MemoryStream;
    WAVEFORMATEX slow{WAVE_FORMAT_PCM, 1, 900, 900, 1, 8, 18};
    const DSBUFFERDESC desc{DSBUFFERDESC_SIZE32, 0x88, 16 * 1024, 0, &slow};
    stream_->SetFormat(&desc);
    ASSERT_EQ(stream_->Open(), 0);
    stream_->refillEnabled = 1;
    ASSERT_EQ(stream_->Play(Path("slow.wav").c_str(), Record, 0), 0);
    EXPECT_EQ(stream_->ChunkBytes(), 1024u);
    EXPECT_EQ(stream_->CatchUp(), 0);
    EXPECT_EQ(stream_->MsUntilCue(-1), -1);
    EXPECT_EQ(stream_->WritePosition(), 3072u); // three whole chunks, then the end inside the fourth
    EXPECT_GT(stream_->DrainTicksLeft(), 0);
}

TEST_F(StreamDriverTest, SuspendRefillComparesWithoutSign) {
    WriteWave(Path("tune.wav"), NumberedFrames(100000));
    MemoryStream& s = Open(64);
    ASSERT_EQ(s.Play(Path("tune.wav").c_str(), nullptr, 0), 0);
    s.Service();
    // Four chunks ahead: 92 ms, less 20 ms of latency and twice 300 ms of reserve.
    EXPECT_EQ(s.BufferedMs(), 4 * 2048 * 1000 / 88200 - 620);
    EXPECT_EQ(s.SuspendRefill(60000), 1); // negative counts as more than any hold
    s.refillEnabled = 1;
    s.play = 4096;
    EXPECT_EQ(s.CatchUp(), 0);
    // Filled round the ring up to the chunk before the play position, and no further.
    EXPECT_EQ(s.WritePosition(), 2048u);
    EXPECT_EQ(s.BufferedMs(), static_cast<int32_t>((64 - 1) * 2048 * 1000LL / 88200 - 620));
    EXPECT_EQ(s.SuspendRefill(60000), 0);
    EXPECT_EQ(s.SuspendRefill(500), 1);
}

// The timer thread services the stream while the main thread starts, holds, fills and stops it.
TEST_F(StreamDriverTest, ServiceOnTheTimerThreadMeetsTheMainThreadSafely) {
    WriteWave(Path("tune.wav"), NumberedFrames(30000));
    WriteCues(Path("tune.cds"), {{7, 100}});
    MemoryStream& s = Open();
    s.loop = 1;
    std::atomic<bool> done{false};
    std::thread timer([&s, &done] {
        while (!done.load())
            s.Service();
    });
    for (int round = 0; round < 200; ++round) {
        s.refillEnabled = 1;
        s.Play(
            Path("tune.wav").c_str(), [](int32_t) {}, round & 1);
        s.Start();
        s.CatchUp();
        s.SuspendRefill(0);
        s.refillEnabled = 1;
        s.SetVolume(static_cast<uint16_t>(round * 300));
        s.UpdatePlayPosition();
        if (round % 3 == 0)
            s.FadeOut(50);
        if (round % 5 == 0)
            s.Stop();
    }
    done = true;
    timer.join();
}

} // namespace
