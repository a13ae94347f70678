/*
 * Loads clips from a scratch file through the clip driver and checks what comes out against the
 * simulated DirectSound: the sound heard, the volume set and the number of buffers still alive.
 * The fixture writes the file and initialises a voice driver first, because the clip driver takes
 * its DirectSound object from there. Time moves only when a test advances the simulated clock, so
 * playback can be measured to within a few frames.
 */
#include "audiodrv/ds/ds_clip_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "audiodrv/decibel_tables.h"
#include "audiodrv/ds/ds_voice_driver.h"
#include "audiodrv/testing/wave_bytes.h"
#include "shim/machine/dsound.h"
#include "shim/testing/dsound_fixture.h"

namespace {

namespace dsm = shim::dsound;
using audiotest::Bytes;

constexpr uint32_t kClipOffset = 100;

// 0.1 s of a 1 kHz square wave, 8-bit mono at 22050 Hz: a clip whose pitch can be counted in the output.
Bytes Square() {
    Bytes data(2205);
    // The division counts half waves of about 11 samples: samples 0 to 11 give 0 and are low,
    // sample 12 gives 24000 / 22050 = 1 and is high. The last sample gives 199, so the clip holds
    // 200 half waves.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (i * 2000 / 22050) % 2 ? 0xE0 : 0x20;
    return data;
}

// An announcer-style file: 100 bytes of anything, then the clip's RIFF WAVE.
class DsClipTest : public shim::test::DirectSoundFixture {
protected:
    void SetUp() override {
        DirectSoundFixture::SetUp();
        dir =
            std::filesystem::temp_directory_path() /
            ("ds_clip_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir);
        Bytes file(kClipOffset, 0x55);
        const Bytes wave = audiotest::WaveBytes(Square(), 22050);
        file.insert(file.end(), wave.begin(), wave.end());
        path = (dir / "clips.anc").string();
        ASSERT_TRUE(audiotest::WriteBytes(path, file));
        // One voice is enough here: Init is called for the DirectSound object it stores for the
        // whole library.
        voices.voiceCount = 1;
        voices.noVoice = 1;
        ASSERT_EQ(voices.Init(ds, nullptr, nullptr, nullptr), 0);
    }
    void TearDown() override {
        // The voices go before the base fixture, while the DirectSound object they were given
        // still exists.
        voices.Shutdown();
        std::filesystem::remove_all(dir);
        DirectSoundFixture::TearDown();
    }

    ClipHandle* Load(uint32_t offset) {
        ClipRequest request;
        request.mode = ClipRequest::kAtOffset;
        request.dataOffset = offset;
        return clips.LoadClip(path.c_str(), &request);
    }

    std::filesystem::path dir;
    std::string path;
    DsPlimDrv voices;
    DsAnnDriver clips;
};

TEST_F(DsClipTest, ClipPlaysOnceAtItsOwnPitchAndIsFreed) {
    ClipHandle* clip = Load(kClipOffset);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->dataSize, 2205u);
    EXPECT_EQ(clip->byteRate, 22050u);
    EXPECT_EQ(clip->file, nullptr);
    // The first sample can be read through the handle because the buffer stays locked after the
    // load.
    EXPECT_EQ(clip->memory[0], 0x20);
    EXPECT_EQ(clips.IsClipPlaying(clip), 0);

    dsm::start_recording();
    EXPECT_EQ(clips.PlayClip(clip), DS_OK);
    EXPECT_EQ(clips.IsClipPlaying(clip), 1);
    // 300 ms is three times the clip's length, so a clip that looped would still be playing.
    shim::clock::advance(300);
    EXPECT_EQ(clips.IsClipPlaying(clip), 0);
    const std::vector<int16_t> heard = dsm::stop_recording();

    // 0.1 s of sound on the 44.1 kHz output, changing sign 200 times: its own pitch, played once.
    long first = -1, lastFrame = -1;
    int crossings = 0;
    int16_t last = 0;
    // The recording interleaves left and right, so a step of 2 reads the left side alone. Zero
    // samples are skipped, which keeps the silence around the clip out of both the length and the
    // crossings.
    for (size_t i = 0; i < heard.size(); i += 2) {
        const int16_t left = heard[i];
        if (left != 0) {
            first = first < 0 ? static_cast<long>(i / 2) : first;
            lastFrame = static_cast<long>(i / 2);
            crossings += last != 0 && (left > 0) != (last > 0);
            last = left;
        }
    }
    // 2205 samples at 22050 Hz last as long as 4410 frames at 44100 Hz.
    EXPECT_NEAR(lastFrame - first + 1, 4410, 10);
    // 200 half waves have 199 boundaries between them.
    EXPECT_NEAR(crossings, 199, 2);

    clips.FreeClip(&clip);
    EXPECT_EQ(clip, nullptr);
    EXPECT_EQ(dsm::live_buffers(), 0);
    EXPECT_EQ(clips.IsClipPlaying(nullptr), 0);
    clips.FreeClip(&clip); // a null handle is left alone
}

TEST_F(DsClipTest, VolumeGoesThroughTheDecibelTable) {
    ClipHandle* clip = Load(kClipOffset);
    ASSERT_NE(clip, nullptr);
    // The shift by 6 turns these into table indexes 1023, 512, 625, 0 and 0, so both ends of the
    // table are covered.
    for (uint16_t volume : {65535, 32768, 40000, 63, 0}) {
        clips.SetClipVolume(clip, volume);
        // DirectSound volumes are never above 0, so a level still at 1 would show that GetVolume
        // wrote nothing.
        LONG level = 1;
        clip->buffer->GetVolume(&level);
        EXPECT_EQ(level, Decibels().volume[volume >> 6]) << volume;
    }
    // Deleting the handle alone leaves the buffer to the caller.
    IDirectSoundBuffer* buffer = clip->buffer;
    clips.DeleteClipHandle(&clip);
    EXPECT_EQ(clip, nullptr);
    EXPECT_EQ(dsm::live_buffers(), 1);
    // The pointer was saved before the handle went, since nothing else leads to the buffer now.
    buffer->Release();
}

TEST_F(DsClipTest, EveryFailedLoadLeavesNothingBehind) {
    struct Case {
        const char* what;
        uint32_t offset;
        dsm::Call fault;
    };
    // Count stands for no injected failure. In the last case the buffer already exists when its
    // lock fails, so the load has to release it again.
    const Case cases[] = {
        {"not a RIFF at the offset", kClipOffset + 1, dsm::Call::Count},
        {"offset past the end", 1u << 30, dsm::Call::Count},
        {"no buffer", kClipOffset, dsm::Call::CreateSoundBuffer},
        {"no lock", kClipOffset, dsm::Call::Lock},
    };
    for (const Case& c : cases) {
        if (c.fault != dsm::Call::Count)
            dsm::inject_fault(c.fault, DSERR_OUTOFMEMORY, 1);
        EXPECT_EQ(Load(c.offset), nullptr) << c.what;
        EXPECT_EQ(dsm::live_buffers(), 0) << c.what;
    }
    ClipRequest request;
    request.mode = ClipRequest::kAtOffset;
    request.dataOffset = kClipOffset;
    EXPECT_EQ(clips.LoadClip((dir / "missing.anc").string().c_str(), &request), nullptr);
    // A data chunk that claims more than the file holds is refused before any buffer is made.
    Bytes shortFile = audiotest::WaveBytes(Square(), 22050);
    // Only the tail is cut, so the sizes written in the header stay as they were.
    shortFile.resize(shortFile.size() - 10);
    const std::string cut = (dir / "cut.anc").string();
    ASSERT_TRUE(audiotest::WriteBytes(cut, shortFile));
    // This file has no leading bytes: its RIFF header is at offset 0.
    request.dataOffset = 0;
    EXPECT_EQ(clips.LoadClip(cut.c_str(), &request), nullptr);
    EXPECT_EQ(dsm::live_buffers(), 0);
}

} // namespace
